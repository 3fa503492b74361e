package com.addonshowcase.bridgetest;

/** Implemented by native proxies in the bridge's tests. */
public interface Listener {
    void onText(String text);

    void onFlag(boolean flag);

    void onObject(Object object);

    void onNothing();

    void onValues(String text, boolean flag, Object object);
}
