#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/StandInObject.h"
#include "platform/bridge/BridgeResult.h"
#include "platform/bridge/BridgeValue.h"

namespace desktop {

class DesktopBackend;

// The declared type of one parameter of a stand-in method. A string or object parameter also
// accepts null, as Java's do.
enum class Param { String, Bool, Object };

// A class on the stand-in side: a constructor, static methods with declared signatures and
// static object fields. Calls that don't match a signature fail the way a JNI lookup would,
// so the app's call forms are checked here. Methods are declared by the constructor of a
// derived class and never change afterwards, so calls may come from any thread.
class StandInClass {
public:
    using StaticMethod = std::function<bridge::Result<bridge::Returned>(
        DesktopBackend& backend, std::span<const bridge::Value> args)>;

    explicit StandInClass(std::string name) : m_name(std::move(name)) {}
    virtual ~StandInClass() = default;
    StandInClass(const StandInClass&) = delete;
    StandInClass& operator=(const StandInClass&) = delete;

    const std::string& Name() const { return m_name; }

    // A class without a constructor of its own can't be instantiated.
    virtual bridge::Result<std::shared_ptr<StandInObject>> Construct(
        DesktopBackend& backend, std::span<const bridge::Value> args);
    bridge::Result<bridge::Returned> CallStatic(DesktopBackend& backend, std::string_view method,
                                                std::span<const bridge::Value> args,
                                                bridge::ReturnKind kind);
    // Null when the field holds null.
    virtual bridge::Result<std::shared_ptr<StandInObject>> GetStaticObject(DesktopBackend& backend,
                                                                           std::string_view field);

protected:
    void DefineStatic(std::string name, bridge::ReturnKind returns, std::vector<Param> params,
                      StaticMethod run);
    // "Class.method: message", for failures of a call.
    std::string Fault(std::string_view method, std::string_view message) const;

private:
    struct Method {
        bridge::ReturnKind returns;
        std::vector<Param> params;
        StaticMethod run;
    };

    const std::string m_name;
    std::map<std::string, Method, std::less<>> m_methods;
};

// Checks a call's arguments against declared parameters; empty when they match.
std::string MismatchOf(std::span<const Param> params, std::span<const bridge::Value> args);

}  // namespace desktop
