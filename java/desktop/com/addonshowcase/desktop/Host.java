package com.addonshowcase.desktop;

/**
 * What the native host offers the desktop stand-ins: its log, its count of work in flight on
 * other threads (a fixed-step run keeps pace with real time while any is pending) and the app's
 * identifier. The host registers these natives before it starts the stand-ins.
 */
final class Host {
    static final int INFO = 0;
    static final int WARNING = 1;
    static final int ERROR = 2;

    private Host() {}

    static native void log(int level, String text);

    static native long beginWork();

    static native void endWork(long token);

    static native String appIdentifier();
}
