package com.addonshowcase.engine;

/**
 * The activity that hosts the native app. On the phone it is an Android activity; here it
 * offers the one thing of the phone the app's Java side asks of it: to view a file with the app
 * that handles it. How that is done is up to the host (the desktop hands it to the game's
 * stand-in).
 */
public class PlayerActivity {
    /** Opens files the way the phone would, for the host this activity runs in. */
    public interface FileViewer {
        void view(PlayerActivity activity, String path);
    }

    private final FileViewer viewer;

    public PlayerActivity(FileViewer viewer) {
        this.viewer = viewer;
    }

    /** Returns at once; the outcome is not reported back. */
    public void viewFile(String path) {
        viewer.view(this, path);
    }
}
