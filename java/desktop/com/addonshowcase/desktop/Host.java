package com.addonshowcase.desktop;

/**
 * What the native host offers the desktop stand-ins: its log, its count of work in flight on
 * other threads (a fixed-step run keeps pace with real time while any is pending), the app's
 * identifier, the game folder's free space (tests set it) and the game's notices (a window
 * shows them). The host registers these natives before it starts the stand-ins.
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

    /** Bytes free for the folder; -1 when that can't be told. */
    static native long freeSpace(String folder);

    /** What the game shows after an import, or the phone when no app takes a file. */
    static native void notice(boolean ok, String text, String detail);
}
