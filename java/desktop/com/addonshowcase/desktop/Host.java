package com.addonshowcase.desktop;

/**
 * What the native host offers the desktop stand-ins: its log, its count of work in flight on
 * other threads (a fixed-step run keeps pace with real time while any is pending), the app's
 * identifier, and the game, which lives on the native side: whether it is installed, the import
 * of an add-on (the one importer both bridges share) and the game's notices (a window shows
 * them). The host registers these natives before it starts the stand-ins.
 */
final class Host {
    static final int INFO = 0;
    static final int WARNING = 1;
    static final int ERROR = 2;

    /** Why the game did not import an add-on, as the importer words it. */
    static final class ImportFailure extends Exception {
        private static final long serialVersionUID = 1L;

        ImportFailure(String reason) {
            super(reason);
        }
    }

    private Host() {}

    static native void log(int level, String text);

    static native long beginWork();

    static native void endWork(long token);

    static native String appIdentifier();

    static native boolean gameInstalled();

    /**
     * Blocks while it unpacks; an empty install name takes the archive's name. Returns where each
     * pack went, relative to the game's folder, for the log. The game shows the outcome itself.
     */
    static native String importArchive(String path, String installName) throws ImportFailure;

    /** What the phone shows when no app takes a file. */
    static native void notice(boolean ok, String text, String detail);
}
