package com.addonshowcase;

import com.addonshowcase.engine.PlayerActivity;

/** Asks the platform to open a file with the app that handles it (the game imports add-ons). */
public final class ContentOpener {
    private ContentOpener() {}

    public static void OpenContent(PlayerActivity activity, String path) {
        if (activity == null) {
            throw new IllegalArgumentException("needs the current activity");
        }
        if (path == null) {
            throw new IllegalArgumentException("null path");
        }
        activity.viewFile(path);
    }
}
