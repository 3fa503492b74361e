#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "install/AtomicEvent.h"
#include "platform/bridge/Arg.h"
#include "platform/bridge/BridgeResult.h"
#include "platform/bridge/ObjectHandle.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Task.h"

class McPluginCallback;

// The add-on installer: copies the add-on into the persistent add-on folder and is the only part
// of the app that talks to the app's platform plugin. Creates its own scene object on first use.
//
// An install whose copy fails ends as a failure the user sees: the manual path hands it to the
// error action given to SetCallbacks, the open path shows the unsuccessful result popup. A copy
// replaces the previous one only once it is complete, and streams from the asset to the add-on
// folder: it holds a chunk in memory, never the whole add-on. Every path takes only a plain file
// name as the add-on's name (no path separator, not "." or ".."). The temporary copies a killed
// copy left in the add-on folder are removed when the component is created.
class MinecraftPlugin : public engine::Component {
    ENGINE_COMPONENT(MinecraftPlugin)

public:
    static constexpr std::string_view kPluginClass = "com.mcpe.mcplugin.PluginMinecraft";

    using DownloadProgressDelegate = std::function<void(float)>;
    using DownloadCompletedDelegate = std::function<void(bool)>;

    // Each starts with one no-op subscriber. Subscribing and unsubscribing are safe from any
    // thread; both are raised on the main thread.
    AtomicEvent<float> OnDownloadProgress;
    AtomicEvent<bool> OnDownloadCompleted;

    MinecraftPlugin();

    // After the component is destroyed (application shutdown) no new one is made: the answer is
    // then null.
    static MinecraftPlugin* Instance();

    // A null action is skipped: the proxy then only logs that outcome.
    void SetCallbacks(std::function<void()> OnSuccess,
                      std::function<void(const std::string&)> OnError);
    // False also when the plugin can't be asked.
    bool CheckMcpeInstalled();
    bool CheckAppInstalled(const std::string& packageName);
    void OpenApp(const std::string& packageName);

    void AddModFromApp(const std::string& modName);
    void AddModFromAppManually(const std::string& modName, const std::string& saveFileName);
    // A `modName` that is not a file name is refused with an error line and a false completion.
    void AddModFromNetwork(const std::string& url, const std::string& modName);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    template <class R>
    bridge::Result<R> CallPlugin(std::string_view method,
                                 std::initializer_list<bridge::Arg> args = {});
    void CallAddModNative(const std::string& modName, const std::string& saveFileName);
    // False, with the reason, when nothing usable was written.
    bool MoveModToPersistFolder(const std::string& modName, std::string& failure);
    bool CheckDirectory(std::string* failure = nullptr);
    void ReportManualFailure(const std::string& failure);
    void DownloadMod(const std::string& url, const std::string& modName,
                     std::function<void(bool)> onComplete);
    engine::Task FileDownloader(std::string url, std::string path,
                                std::function<void(bool)> onComplete);

    bridge::ObjectHandle minecraftPlugin;
    std::string persistPath;
    std::string addonsPath;
    // One proxy serves every manual install of the run.
    std::shared_ptr<McPluginCallback> m_callback;

    static inline engine::Handle<MinecraftPlugin> instance;
    // Set when the component is destroyed, for the rest of the run (the engine's generation).
    static inline std::uint64_t isDestroyingRun = 0;
    static bool IsDestroying();
};
