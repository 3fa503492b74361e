package com.addonshowcase.desktop;

/** Receives what the app asked of the stand-ins, in order (see StandIns.Report). */
public interface Records {
    void onApplyMod(String path, String saveFileName, String authority);

    void onOpenContent(String path);

    void onLaunch(String packageName);
}
