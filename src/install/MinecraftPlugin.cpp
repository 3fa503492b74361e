#include "install/MinecraftPlugin.h"

#include <filesystem>
#include <system_error>

#include "core/Core.h"
#include "install/AndroidContentOpenerWrapper.h"
#include "install/McPluginCallback.h"
#include "platform/bridge/ClassHandle.h"
#include "platform/bridge/EnginePlayer.h"
#include "platform/engine/Application.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/web/FileSink.h"
#include "platform/web/WebRequest.h"
#include "screens/WindowsManager.h"

ENGINE_REGISTER_COMPONENT(MinecraftPlugin);

namespace {

bool IsFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

// The copy is written beside the target and renamed over it, so a failed write never leaves half
// an add-on and the previous copy goes only once the new one is whole. Not synced to disk: every
// install makes this copy again, and a sync would more than double its time.
bool CopyWriteFailed(const std::string& target, const std::string& temporary, std::error_code error,
                     std::string& failure) {
    engine::Files::Delete(temporary);
    failure = "Could not write the add-on to " + target + ": " + error.message();
    engine::Log::Error(failure);
    return false;
}

// A downloaded add-on is trusted as it is by later installs, so it must also survive a crash.
bool WriteDownload(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    if (engine::Files::WriteAllBytesAtomic(path, bytes, &error))
        return true;
    engine::Log::Error("Could not write the add-on to " + path + ": " + error.message());
    return false;
}

}  // namespace

MinecraftPlugin::MinecraftPlugin() {
    OnDownloadProgress.Subscribe([](float) {});
    OnDownloadCompleted.Subscribe([](bool) {});
}

MinecraftPlugin* MinecraftPlugin::Instance() {
    if (!instance && !IsDestroying()) {
        auto& object = engine::Engine::Current().GetScene().CreateObject("AddonInstaller");
        instance = object.AddComponent<MinecraftPlugin>();
    }
    return instance.Get();
}

bool MinecraftPlugin::IsDestroying() {
    return isDestroyingRun == engine::Engine::Generation();
}

void MinecraftPlugin::OnCreate() {
    persistPath = engine::Application::PersistentDataPath();
    addonsPath = persistPath + "/addons/";
    // A copy killed mid-write leaves its temporary file; nothing else writes there yet.
    engine::Files::RemoveTemporarySiblings(addonsPath);

    // Every handle below is released when this returns, whichever step fails.
    auto fail = [](const std::string& reason) {
        engine::Log::Error("The platform plugin is not available: " + reason);
    };
    auto player = bridge::ClassHandle::Find(bridge::kPlayerClassName);
    if (!player)
        return fail(player.Error());
    auto activity = player.Value().GetStaticObject(bridge::kCurrentActivityField);
    if (!activity)
        return fail(activity.Error());
    auto plugin = bridge::ObjectHandle::New(kPluginClass);
    if (!plugin)
        return fail(plugin.Error());
    if (auto init = plugin.Value().CallStatic("Init", {activity.Value()}); !init) {
        return fail(init.Error());
    }
    minecraftPlugin = std::move(plugin.Value());
    engine::Log::Info("PLUGIN INIT");
}

void MinecraftPlugin::OnDestroy() {
    isDestroyingRun = engine::Engine::Generation();
}

template <class R>
bridge::Result<R> MinecraftPlugin::CallPlugin(std::string_view method,
                                              std::initializer_list<bridge::Arg> args) {
    if (minecraftPlugin.IsNull()) {
        auto failed =
            bridge::Result<R>::Fail(std::string(method) + ": the platform plugin is not available");
        engine::Log::Error(failed.Error());
        return failed;
    }
    auto result = minecraftPlugin.CallStatic<R>(method, args);
    if (!result)
        engine::Log::Error(result.Error());
    return result;
}

void MinecraftPlugin::SetCallbacks(std::function<void()> OnSuccess,
                                   std::function<void(const std::string&)> OnError) {
    m_callback = McPluginCallback::Create();
    if (OnSuccess)
        m_callback->OnOperationSuccess = OnSuccess;
    if (OnError)
        m_callback->OnOperationError = OnError;
    engine::Log::Info("Set callbacks: " + m_callback->ToString() + " " +
                      (OnSuccess ? "Action" : "") + " " + (OnError ? "Action<string>" : ""));
    (void)CallPlugin<void>("SetCallbacks", {*m_callback});
}

bool MinecraftPlugin::CheckMcpeInstalled() {
    auto installed = CallPlugin<bool>("IsMcpeInstalled");
    return installed && installed.Value();
}

bool MinecraftPlugin::CheckAppInstalled(const std::string& packageName) {
    auto installed = CallPlugin<bool>("IsAppInstalled", {packageName});
    return installed && installed.Value();
}

void MinecraftPlugin::OpenApp(const std::string& packageName) {
    (void)CallPlugin<void>("OpenAppByName", {packageName});
}

void MinecraftPlugin::AddModFromApp(const std::string& modName) {
    std::string failure;
    if (!MoveModToPersistFolder(modName, failure)) {
        // Nothing to open: the user sees the same result as a failed manual install.
        Core* core = Core::Instance();
        if (core && core->WindowsManager()) {
            core->WindowsManager()->ShowSaveResultPopup(SaveStatus::Unsuccessful);
        }
        return;
    }
    AndroidContentOpenerWrapper::OpenContent(addonsPath + modName);
}

void MinecraftPlugin::AddModFromAppManually(const std::string& modName,
                                            const std::string& saveFileName) {
    std::string failure;
    if (!MoveModToPersistFolder(modName, failure))
        return ReportManualFailure(failure);
    CallAddModNative(modName, saveFileName);
}

// The saving popup is up and waits for the plugin's answer; a failure before the plugin was asked
// must end it the same way, or the popup would stay for good.
void MinecraftPlugin::ReportManualFailure(const std::string& failure) {
    if (m_callback && m_callback->OnOperationError)
        m_callback->OnOperationError(failure);
}

bool MinecraftPlugin::MoveModToPersistFolder(const std::string& modName, std::string& failure) {
    // The name comes from the scene or the command line; joined to both folders, a path in it
    // would read and write outside them.
    if (!IsFileName(modName)) {
        failure = "The add-on name \"" + modName + "\" is not a file name";
        engine::Log::Error(failure);
        return false;
    }
    const std::string source = engine::Application::AssetsUrl("addons/" + modName);
    const std::string target = addonsPath + modName;

    // The body streams into the temporary copy as it is read, so the copy holds a chunk in memory
    // whatever the add-on's size; the folder must be there before the first chunk.
    if (!CheckDirectory(&failure))
        return false;
    const std::string temporary = engine::Files::TemporarySibling(target).string();
    std::error_code error;
    auto sink = web::FileSink::Open(temporary, error);
    if (!sink)
        return CopyWriteFailed(target, temporary, error, failure);

    // Released on every path when it goes out of scope.
    auto request = web::WebRequest::Get(source);
    request->SetBodySink(sink);
    request->SendWebRequest();
    // The copy blocks the main thread by design: the frame loop waits until the read has ended.
    // Only regular files are read, so the read always ends.
    request->WaitBlocking();

    if (sink->Error())
        return CopyWriteFailed(target, temporary, sink->Error(), failure);
    if (request->Result() != web::WebResult::Success) {
        engine::Files::Delete(temporary);
        failure = "Could not read the add-on " + source + ": " + request->Error();
        engine::Log::Error(failure);
        return false;
    }
    if (auto closed = sink->Close())
        return CopyWriteFailed(target, temporary, closed, failure);
    std::filesystem::rename(temporary, target, error);
    if (error)
        return CopyWriteFailed(target, temporary, error, failure);
    return true;
}

bool MinecraftPlugin::CheckDirectory(std::string* failure) {
    if (engine::Files::DirectoryExists(addonsPath))
        return true;
    std::error_code error;
    if (engine::Files::CreateDirectory(addonsPath, &error))
        return true;
    std::string text = "Could not create the add-on folder " + addonsPath + ": " + error.message();
    engine::Log::Error(text);
    if (failure)
        *failure = std::move(text);
    return false;
}

void MinecraftPlugin::CallAddModNative(const std::string& modName,
                                       const std::string& saveFileName) {
    engine::Log::Info("->>>> CAMN");
    const std::string authority = engine::Application::Identifier() + ".provider";
    auto applied = CallPlugin<void>("ApplyMod", {addonsPath + modName, saveFileName, authority});
    // A plugin that was never asked will never answer.
    if (!applied)
        ReportManualFailure(applied.Error());
}

void MinecraftPlugin::AddModFromNetwork(const std::string& url, const std::string& modName) {
    if (!IsFileName(modName)) {
        engine::Log::Error("AddModFromNetwork: \"" + modName + "\" is not a file name");
        OnDownloadCompleted.Invoke(false);
        return;
    }
    CheckDirectory();
    if (engine::Files::Exists(addonsPath + modName)) {
        CallAddModNative(modName, "");
        return;
    }
    DownloadMod(url, modName, [this, modName](bool status) {
        OnDownloadCompleted.Invoke(status);
        if (!status)
            return;
        engine::PlayerPrefs& prefs = engine::Application::Prefs();
        prefs.SetString("lastModName", modName);
        prefs.Save();
        CallAddModNative(modName, "");
    });
}

void MinecraftPlugin::DownloadMod(const std::string& url, const std::string& modName,
                                  std::function<void(bool)> onComplete) {
    StartTask(FileDownloader(url, addonsPath + modName, std::move(onComplete)));
}

engine::Task MinecraftPlugin::FileDownloader(std::string url, std::string path,
                                             std::function<void(bool)> onComplete) {
    // A local of the task: released when the task ends, is stopped or its host goes.
    auto request = web::WebRequest::Get(url);
    request->SendWebRequest();
    while (!request->IsDone()) {
        OnDownloadProgress.Invoke(request->DownloadProgress());
        co_await engine::Seconds{0.1f};
    }
    const web::WebResult result = request->Result();
    // A data-processing error means the body is not what was sent: nothing of it is kept.
    if (result == web::WebResult::ConnectionError || result == web::WebResult::ProtocolError ||
        result == web::WebResult::DataProcessingError) {
        engine::Log::Info(request->Error());
        if (onComplete)
            onComplete(false);
        co_return;
    }
    const bool written = CheckDirectory() && WriteDownload(path, request->Bytes());
    if (onComplete)
        onComplete(written);
}
