#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

class WindowsManager;
class SoundsManager;
class AdsManager;
class ConnectionHandlers;
class TweenController;

// The app's central component: the managers on its own scene object, the add-on's identity, the
// app-wide flags and the start sequence.
class Core : public engine::Component {
    ENGINE_COMPONENT(Core)

public:
    static Core* Instance() { return s_instance.Get(); }

    ::WindowsManager* WindowsManager() const;
    ::SoundsManager* SoundsManager() const;
    ::AdsManager* AdsManager() const;
    ::ConnectionHandlers* ConnectionHandlers() const;
    ::TweenController* TweenController() const;

    bool IsInternetConnected = false;
    bool IsFirstAdRun = true;
    bool InstallBlocked = false;

    const std::string& GetModName() const { return modName; }
    const std::string& GetModSaveName() const { return modFileName; }

    void Reflect(engine::FieldVisitor& v) override {
        v.Field("modName", modName);
        v.Field("modFileName", modFileName);
    }
    // Every screen reaches these through Instance() without checking; the ads manager may be
    // left out, closes then go straight on.
    std::span<const std::string_view> RequiredComponents() const override;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void SavingSucceful();
    void SavingUnssucceful(const std::string& error);

    engine::Handle<::WindowsManager> m_windowsManager;
    engine::Handle<::SoundsManager> m_soundsManager;
    engine::Handle<::AdsManager> m_adsManager;
    engine::Handle<::ConnectionHandlers> m_connectionHandlers;
    engine::Handle<::TweenController> m_tweenController;

    std::string modName;
    std::string modFileName;

    static inline engine::Handle<Core> s_instance;
};
