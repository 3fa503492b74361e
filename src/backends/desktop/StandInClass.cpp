#include "backends/desktop/StandInClass.h"

#include <cstdio>

namespace desktop {

namespace {

std::string_view ParamName(Param param) {
    switch (param) {
        case Param::String:
            return "string";
        case Param::Bool:
            return "bool";
        case Param::Object:
            return "object";
    }
    return "?";
}

bool Accepts(Param param, const bridge::Value& arg) {
    // Null arrives in two forms, as Null or as an ObjectRef with id 0. Both fit String and Object
    // and neither fits Bool, so an ObjectRef with id 0 passes for a string while one with id 5
    // does not.
    const bool isNull = std::holds_alternative<bridge::Null>(arg) ||
                        (std::holds_alternative<bridge::ObjectRef>(arg) &&
                         std::get<bridge::ObjectRef>(arg).id == 0);
    switch (param) {
        case Param::String:
            return isNull || std::holds_alternative<std::string>(arg);
        case Param::Bool:
            return std::holds_alternative<bool>(arg);
        case Param::Object:
            return isNull || std::holds_alternative<bridge::ObjectRef>(arg);
    }
    return false;
}

std::string_view ReturnName(bridge::ReturnKind kind) {
    return kind == bridge::ReturnKind::Bool ? "bool" : "void";
}

}  // namespace

std::string StandInObject::Describe() const {
    // A 64-bit serial takes at most 16 hex digits, so with "@" and the terminator 18 bytes are
    // enough. Serial 26 gives "@1a".
    char serial[24];
    std::snprintf(serial, sizeof serial, "@%llx", static_cast<unsigned long long>(m_serial));
    return std::string(ClassName()) + serial;
}

std::string MismatchOf(std::span<const Param> params, std::span<const bridge::Value> args) {
    if (params.size() != args.size()) {
        return "takes " + std::to_string(params.size()) + " argument(s), given " +
               std::to_string(args.size());
    }
    // The sizes are equal from here on, so args[i] is in range. The first misfit ends the check,
    // and positions in the text count from 1.
    for (size_t i = 0; i < params.size(); ++i) {
        if (!Accepts(params[i], args[i])) {
            return "argument " + std::to_string(i + 1) + " must be " +
                   std::string(ParamName(params[i])) + ", given " +
                   std::string(bridge::KindName(args[i]));
        }
    }
    return {};
}

bridge::Result<std::shared_ptr<StandInObject>> StandInClass::Construct(
    DesktopBackend&, std::span<const bridge::Value>) {
    return bridge::Result<std::shared_ptr<StandInObject>>::Fail(m_name + " has no constructor");
}

bridge::Result<std::shared_ptr<StandInObject>> StandInClass::GetStaticObject(
    DesktopBackend&, std::string_view field) {
    return bridge::Result<std::shared_ptr<StandInObject>>::Fail(m_name + " has no static field " +
                                                                std::string(field));
}

bridge::Result<bridge::Returned> StandInClass::CallStatic(DesktopBackend& backend,
                                                          std::string_view method,
                                                          std::span<const bridge::Value> args,
                                                          bridge::ReturnKind kind) {
    using R = bridge::Result<bridge::Returned>;
    auto found = m_methods.find(method);
    if (found == m_methods.end())
        return R::Fail(Fault(method, "no such static method"));
    const Method& declared = found->second;
    if (declared.returns != kind) {
        return R::Fail(Fault(method, "returns " + std::string(ReturnName(declared.returns)) +
                                         ", called for " + std::string(ReturnName(kind))));
    }
    if (std::string mismatch = MismatchOf(declared.params, args); !mismatch.empty()) {
        return R::Fail(Fault(method, mismatch));
    }
    return declared.run(backend, args);
}

void StandInClass::DefineStatic(std::string name, bridge::ReturnKind returns,
                                std::vector<Param> params, StaticMethod run) {
    // Methods are keyed by name alone, so a second definition of a name replaces the first and
    // there are no overloads.
    m_methods[std::move(name)] = Method{returns, std::move(params), std::move(run)};
}

std::string StandInClass::Fault(std::string_view method, std::string_view message) const {
    return m_name + "." + std::string(method) + ": " + std::string(message);
}

}  // namespace desktop
