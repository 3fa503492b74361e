#pragma once

#include <string>

#include "platform/engine/Component.h"

// Receives the connectivity results and decides the next install step.
class ConnectionHandlers : public engine::Component {
    ENGINE_COMPONENT(ConnectionHandlers)

public:
    // The pending install's add-on and save-file names, kept until the next install tap.
    std::string OpenModPath;
    std::string OpenModFileName;

    void InternetConnectionHandlerRewarded(bool result);
    void InternetConnectionHandlerRewardedManual(bool result);
    void InternetAvailableHandler(bool result);
    void InternetConnectionHandler(bool result);
    void OpenWindowHandler();
};
