package com.addonshowcase.bridgetest;

/** A class whose static initializer fails. */
public final class Uninitializable {
    static {
        if (true) {
            throw new IllegalStateException("refuses to load");
        }
    }

    private Uninitializable() {}
}
