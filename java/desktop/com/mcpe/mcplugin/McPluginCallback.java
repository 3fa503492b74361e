package com.mcpe.mcplugin;

/** What the plugin calls when an ApplyMod has ended: exactly one of the two, once. */
public interface McPluginCallback {
    void onSuccess();

    void onError(String errorMessage);
}
