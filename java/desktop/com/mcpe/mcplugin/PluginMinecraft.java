package com.mcpe.mcplugin;

import com.addonshowcase.desktop.StandIns;
import com.addonshowcase.engine.PlayerActivity;

/**
 * The app's plugin on this machine. As static methods after Init(activity):
 * SetCallbacks(callback or null); ApplyMod(path, save-file name, authority), which returns at once
 * and, on the plugin's own thread, imports the archive into the game under the save-file name,
 * then calls the callback's onSuccess, or onError with the reason (game not installed, unknown
 * authority, not an add-on archive, an I/O error); the authority must be the app identifier
 * followed by ".provider", as the app's content provider declares it. IsMcpeInstalled,
 * IsAppInstalled(package) from a settable list, and OpenAppByName(package), which logs what it
 * would launch. Every call before Init fails, as the real plugin needs its context first.
 */
public final class PluginMinecraft {
    private static final int INFO = 0;
    private static final int WARNING = 1;

    public PluginMinecraft() {}

    public static void Init(PlayerActivity activity) {
        if (activity == null) {
            throw new IllegalArgumentException("needs the current activity");
        }
        StandIns.running().setPluginActivity(activity);
    }

    private static StandIns initialized() {
        StandIns s = StandIns.running();
        if (s.pluginActivity() == null) {
            throw new IllegalStateException("Init was not called");
        }
        return s;
    }

    public static void SetCallbacks(McPluginCallback callbacks) {
        initialized().setPluginCallbacks(callbacks);
    }

    public static void ApplyMod(String path, String saveFileName, String authority) {
        StandIns s = initialized();
        if (path == null || saveFileName == null || authority == null) {
            throw new IllegalArgumentException("null argument");
        }
        s.recordApplyMod(path, saveFileName, authority);
        // Read here, on the caller's thread, where the identifier belongs.
        boolean authorityKnown = authority.equals(StandIns.appIdentifier() + ".provider");
        boolean posted = s.post(() -> {
            if (!authorityKnown) {
                answer(s, "unknown content-provider authority \"" + authority + "\"");
                return;
            }
            String failure;
            try {
                failure = s.tryImport(path, saveFileName);
            } catch (RuntimeException e) {
                // Whatever goes wrong, the app waits for an answer.
                failure = e.toString();
            }
            answer(s, failure);
        });
        if (!posted) {
            throw new IllegalStateException("the plugin has shut down");
        }
    }

    // On the plugin's thread. `failure` is null on success.
    private static void answer(StandIns s, String failure) {
        McPluginCallback callbacks = s.pluginCallbacks();
        if (callbacks == null) {
            StandIns.log(WARNING, "PluginMinecraft: ApplyMod ended with no callbacks set");
            return;
        }
        try {
            if (failure == null) {
                callbacks.onSuccess();
            } else {
                callbacks.onError(failure);
            }
        } catch (RuntimeException e) {
            StandIns.log(WARNING, "PluginMinecraft: callback failed: " + e.getMessage());
        }
    }

    public static boolean IsMcpeInstalled() {
        return initialized().isMinecraftInstalled();
    }

    public static boolean IsAppInstalled(String packageName) {
        StandIns s = initialized();
        return packageName != null && s.isAppInstalled(packageName);
    }

    public static void OpenAppByName(String packageName) {
        StandIns s = initialized();
        if (packageName == null) {
            throw new IllegalArgumentException("null argument");
        }
        s.recordLaunch(packageName);
        StandIns.log(INFO, "PluginMinecraft: would launch " + packageName);
    }
}
