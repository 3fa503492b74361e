package com.addonshowcase.engine;

/** The engine's player class: it knows the activity the app runs in. */
public final class Player {
    /** Set by the activity when it starts, before the native app runs. */
    public static volatile PlayerActivity currentActivity;

    private Player() {}
}
