#pragma once

#include <string>
#include <string_view>

#include "platform/bridge/BridgeResult.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/ObjectHandle.h"

// Asks the app's content-opener class on the Android side to open a file with the app that
// handles it; nothing comes back. The class and the activity are looked up on first use and kept
// for the run (a new bridge backend, as in tests, starts a new run).
class AndroidContentOpenerWrapper {
public:
    static constexpr std::string_view kClassName = "com.addonshowcase.ContentOpener";

    AndroidContentOpenerWrapper() = delete;

    // Logs an error and makes no call when the path is empty or no file is there.
    static void OpenContent(const std::string& filePath);

private:
    static bridge::Result<const bridge::ClassHandle*> AJC();
    static bridge::Result<const bridge::ObjectHandle*> Context();

    static inline bridge::ClassHandle m_ajc;
    static inline bridge::ObjectHandle m_context;
};
