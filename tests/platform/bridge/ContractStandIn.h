/*
 * Builds a table of static methods, a constructor and two static fields that a desktop backend can
 * reach by name. Each method is a lambda that unpacks bridge values, resolves object arguments
 * through the backend passed to it, and answers with a result or a fault text. Methods that take a
 * listener call back through its Invoke, on the calling thread or on a new one. One listener can
 * be kept between calls, guarded by a mutex. MakeContractBackend puts the class and the listener
 * interface into a new backend, ready to be installed.
 */
#pragma once

// The desktop backend's twin of the Java test class com.addonshowcase.bridgetest.Contract, so one
// contract suite runs against both backends: the same names, parameters and answers.

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "backends/desktop/DesktopBackend.h"
#include "backends/desktop/StandInClass.h"

namespace bridgetest {

// Passed to the class's base and returned by ContractObject::ClassName, so an object and its class
// agree on the name.
inline constexpr const char* kContractClass = "com.addonshowcase.bridgetest.Contract";
inline constexpr const char* kListenerInterface = "com.addonshowcase.bridgetest.Listener";

// The texts Contract.Matches and Contract.Send know by name, as UTF-8.
inline const std::string kEmojiText = "\xF0\x9F\x98\x80 \xF0\x9F\x87\xB7\xF0\x9F\x87\xBA";
// The length is given because a string built from the bare literal would stop at the first NUL and
// hold only "a". With 4 it keeps both NULs, including the trailing one.
inline const std::string kNulText = std::string("a\0b\0", 4);
inline const std::string kRussianText = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

class ContractObject final : public desktop::StandInObject {
public:
    explicit ContractObject(std::string label) : label(std::move(label)) {}
    std::string_view ClassName() const override { return kContractClass; }
    std::string Describe() const override { return "Contract " + label; }
    // Const, so IsLabelled can read it from any thread without a lock.
    const std::string label;
};

class ContractStandIn final : public desktop::StandInClass {
public:
    ContractStandIn() : StandInClass(kContractClass) {
        using bridge::ReturnKind;
        using desktop::Param;
        using R = bridge::Result<bridge::Returned>;
        // The handlers read required arguments with std::get, which throws on another type, so
        // they rely on the parameter list declared here having been matched first.
        DefineStatic(
            "Echo", ReturnKind::Bool, {Param::Bool},
            [this](desktop::DesktopBackend&, auto args) { return R::Ok(std::get<bool>(args[0])); });
        DefineStatic("Nothing", ReturnKind::Void, {},
                     [this](desktop::DesktopBackend&, auto) { return R::Ok({}); });
        DefineStatic("Repeat", ReturnKind::Void,
                     {Param::Object, Param::String, Param::Bool, Param::Object},
                     [this](desktop::DesktopBackend& backend, auto args) {
                         auto listener = Listener(backend, args[0]);
                         if (!listener)
                             return R::Fail(Fault("Repeat", "null listener"));
                         // Drops the listener and passes the other three arguments on unchanged,
                         // so onValues receives the string, the bool and the object in that order.
                         auto called = listener->Invoke("onValues", args.subspan(1));
                         // A failure in the listener becomes this method's own failure and carries
                         // the listener's text, unlike in CallCatching, which reduces it to false.
                         return called ? R::Ok({}) : R::Fail(Fault("Repeat", called.Error()));
                     });
        DefineStatic("Same", ReturnKind::Bool, {Param::Object, Param::Object},
                     [this](desktop::DesktopBackend& backend, auto args) {
                         // Compares what the ids resolve to, not the ids, so two references to one
                         // object count as the same.
                         return R::Ok(backend.Resolve(Id(args[0])) == backend.Resolve(Id(args[1])));
                     });
        DefineStatic("IsLabelled", ReturnKind::Bool, {Param::Object, Param::String},
                     [this](desktop::DesktopBackend& backend, auto args) {
                         // An object that isn't a ContractObject, or a null label, gives false
                         // instead of a failure.
                         auto contract = backend.ResolveAs<ContractObject>(args[0]);
                         const auto* label = std::get_if<std::string>(&args[1]);
                         return R::Ok(contract && label && contract->label == *label);
                     });
        DefineStatic("Matches", ReturnKind::Bool, {Param::String, Param::String},
                     [this](desktop::DesktopBackend&, auto args) {
                         // A null string leaves this pointer null. The "null" case must come
                         // before the check below, which answers false for a null text and so
                         // keeps the later comparisons from dereferencing it.
                         const auto* text = std::get_if<std::string>(&args[0]);
                         const std::string which = std::get<std::string>(args[1]);
                         if (which == "null")
                             return R::Ok(text == nullptr);
                         if (!text)
                             return R::Ok(false);
                         if (which == "emoji")
                             return R::Ok(*text == kEmojiText);
                         // String comparison uses the full length, so text cut at its first NUL,
                         // or missing only the last one, does not match.
                         if (which == "nul")
                             return R::Ok(*text == kNulText);
                         if (which == "russian")
                             return R::Ok(*text == kRussianText);
                         if (which == "empty")
                             return R::Ok(text->empty());
                         return R::Fail(Fault("Matches", "no text named " + which));
                     });
        DefineStatic("Send", ReturnKind::Void, {Param::Object, Param::String},
                     [this](desktop::DesktopBackend& backend, auto args) {
                         auto listener = Listener(backend, args[0]);
                         if (!listener)
                             return R::Fail(Fault("Send", "null listener"));
                         const std::string which = std::get<std::string>(args[1]);
                         const bridge::Value text = which == "emoji" ? kEmojiText : kNulText;
                         // The span views the single local value, which stays alive until Invoke
                         // returns.
                         auto called = listener->Invoke("onText", std::span(&text, 1));
                         return called ? R::Ok({}) : R::Fail(Fault("Send", called.Error()));
                     });
        DefineStatic("Fail", ReturnKind::Void, {Param::String},
                     [this](desktop::DesktopBackend&, auto args) {
                         return R::Fail(Fault("Fail", std::get<std::string>(args[0])));
                     });
        // The same failure as Fail but declared to return a bool, so the path that expects a value
        // is tried as well.
        DefineStatic("FailBool", ReturnKind::Bool, {Param::String},
                     [this](desktop::DesktopBackend&, auto args) {
                         return R::Fail(Fault("FailBool", std::get<std::string>(args[0])));
                     });
        DefineStatic("CallFromNewThread", ReturnKind::Void, {Param::Object, Param::String},
                     [this](desktop::DesktopBackend& backend, auto args) {
                         auto listener = Listener(backend, args[0]);
                         if (!listener)
                             return R::Fail(Fault("CallFromNewThread", "null listener"));
                         // The handler returns without waiting, so the thread owns a share of the
                         // listener and a copy of the text; a reference into args could dangle.
                         // Success only means that the thread was started, as the callback's
                         // result is dropped.
                         std::thread([listener, text = args[1]] {
                             (void)listener->Invoke("onText", std::span(&text, 1));
                         }).detach();
                         return R::Ok({});
                     });
        DefineStatic("CallCatching", ReturnKind::Bool, {Param::Object},
                     [this](desktop::DesktopBackend& backend, auto args) {
                         auto listener = Listener(backend, args[0]);
                         // A missing listener and a failing callback both give false, so the
                         // caller gets an answer, not an error.
                         return R::Ok(listener && listener->Invoke("onNothing", {}).IsOk());
                     });
        DefineStatic("CallRepeatedly", ReturnKind::Void, {Param::Object, Param::String},
                     [this](desktop::DesktopBackend& backend, auto args) {
                         auto listener = Listener(backend, args[0]);
                         if (!listener)
                             return R::Fail(Fault("CallRepeatedly", "null listener"));
                         // The count travels as text: "3" gives three callbacks, and zero or a
                         // negative number gives none. std::stoi throws if the text doesn't start
                         // with a number or doesn't fit an int.
                         const int times = std::stoi(std::get<std::string>(args[1]));
                         // Makes all the callbacks from one new thread. Capturing by reference
                         // works only because the join comes before the locals go out of scope.
                         std::thread([&] {
                             for (int i = 0; i < times; ++i)
                                 (void)listener->Invoke("onNothing", {});
                         }).join();
                         return R::Ok({});
                     });
        DefineStatic("Keep", ReturnKind::Void, {Param::Object},
                     [this](desktop::DesktopBackend& backend, auto args) {
                         std::lock_guard lock(m_mutex);
                         // Replaces the listener kept before. If the argument resolves to no
                         // proxy, nothing is kept and CallKeptCatching answers false.
                         m_kept = Listener(backend, args[0]);
                         return R::Ok({});
                     });
        DefineStatic("CallKeptCatching", ReturnKind::Bool, {},
                     [this](desktop::DesktopBackend&, auto) {
                         // Held while the listener runs, so a Keep on another thread waits until
                         // the callback has returned.
                         std::lock_guard lock(m_mutex);
                         return R::Ok(m_kept && m_kept->Invoke("onNothing", {}).IsOk());
                     });
    }

    bridge::Result<std::shared_ptr<desktop::StandInObject>> Construct(
        desktop::DesktopBackend&, std::span<const bridge::Value> args) override {
        using Made = bridge::Result<std::shared_ptr<desktop::StandInObject>>;
        if (args.empty())
            return Made::Ok(std::make_shared<ContractObject>("unnamed"));
        // The size is checked before the first argument is touched. A null or non-string argument
        // leaves the label null and ends in the mismatch failure, as do two or more arguments.
        const auto* label = args.size() == 1 ? std::get_if<std::string>(&args[0]) : nullptr;
        if (!label) {
            return Made::Fail(
                Fault("<init>", desktop::MismatchOf(std::vector{desktop::Param::String}, args)));
        }
        return Made::Ok(std::make_shared<ContractObject>(*label));
    }

    // Repeated reads of "instance" give the same object, so Same can recognise it. "nothing" is a
    // successful read of null, and other names are left to the base class.
    bridge::Result<std::shared_ptr<desktop::StandInObject>> GetStaticObject(
        desktop::DesktopBackend& backend, std::string_view field) override {
        if (field == "instance")
            return bridge::Result<std::shared_ptr<desktop::StandInObject>>::Ok(m_instance);
        if (field == "nothing")
            return bridge::Result<std::shared_ptr<desktop::StandInObject>>::Ok(nullptr);
        return StandInClass::GetStaticObject(backend, field);
    }

private:
    // Anything but an object reference, such as Null, becomes id 0, so two null arguments to Same
    // resolve alike.
    static bridge::RefId Id(const bridge::Value& value) {
        const auto* ref = std::get_if<bridge::ObjectRef>(&value);
        return ref ? ref->id : 0;
    }
    // Returns an empty pointer when the value doesn't resolve to a proxy, so callers test the
    // result before they invoke it.
    static std::shared_ptr<desktop::ProxyObject> Listener(desktop::DesktopBackend& backend,
                                                          const bridge::Value& value) {
        return backend.ResolveAs<desktop::ProxyObject>(value);
    }

    const std::shared_ptr<ContractObject> m_instance = std::make_shared<ContractObject>("instance");
    // Guards m_kept, which Keep and CallKeptCatching may reach from different threads.
    std::mutex m_mutex;
    std::shared_ptr<desktop::ProxyObject> m_kept;
};

// A desktop backend that knows the contract class and the listener interface.
inline std::shared_ptr<desktop::DesktopBackend> MakeContractBackend() {
    auto backend = std::make_shared<desktop::DesktopBackend>();
    // Each backend gets its own class object, so the kept listener and the static instance are not
    // shared between backends.
    backend->AddClass(std::make_shared<ContractStandIn>());
    backend->AddInterface(kListenerInterface);
    return backend;
}

}  // namespace bridgetest
