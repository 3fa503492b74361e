/*
 * Hands a file path to a static method of an Android class, together with the current activity.
 * OpenContent checks the file first, then gets the class from AJC and the activity from Context,
 * and calls across the bridge only when both are there. Each failure ends in a log line, so the
 * caller learns nothing of it.
 */
#include "install/AndroidContentOpenerWrapper.h"

#include "platform/bridge/EnginePlayer.h"
#include "platform/engine/Log.h"
#include "platform/storage/Files.h"

bridge::Result<const bridge::ClassHandle*> AndroidContentOpenerWrapper::AJC() {
    using R = bridge::Result<const bridge::ClassHandle*>;
    // IsNull goes first, so Ref is read only on a handle that holds something. A failed lookup
    // leaves m_ajc as it was, and the next call looks again.
    if (m_ajc.IsNull() || !m_ajc.Ref().IsFromCurrentBackend()) {
        auto found = bridge::ClassHandle::Find(kClassName);
        if (!found)
            return R::Fail(found.Error());
        m_ajc = std::move(found.Value());
    }
    return R::Ok(&m_ajc);
}

bridge::Result<const bridge::ObjectHandle*> AndroidContentOpenerWrapper::Context() {
    using R = bridge::Result<const bridge::ObjectHandle*>;
    if (m_context.IsNull() || !m_context.Ref().IsFromCurrentBackend()) {
        // The player-class handle goes out of scope on every path, the failing ones included.
        auto player = bridge::ClassHandle::Find(bridge::kPlayerClassName);
        if (!player)
            return R::Fail(player.Error());
        auto activity = player.Value().GetStaticObject(bridge::kCurrentActivityField);
        if (!activity)
            return R::Fail(activity.Error());
        m_context = std::move(activity.Value());
    }
    return R::Ok(&m_context);
}

void AndroidContentOpenerWrapper::OpenContent(const std::string& filePath) {
    // An empty path is caught before the file system is asked.
    if (filePath.empty() || !engine::Files::Exists(filePath)) {
        engine::Log::Error("File does not exist at path or permission denied: " + filePath);
        return;
    }
    auto opener = AJC();
    if (!opener) {
        engine::Log::Error("The content opener is not available: " + opener.Error());
        return;
    }
    auto context = Context();
    if (!context) {
        engine::Log::Error("The current activity is not available: " + context.Error());
        return;
    }
    if (auto opened = opener.Value()->CallStatic("OpenContent", {*context.Value(), filePath});
        !opened) {
        engine::Log::Error("OpenContent failed: " + opened.Error());
    }
}
