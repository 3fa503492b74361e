package com.addonshowcase.bridge;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;

/**
 * Makes a native object look like an implementation of a Java interface: the native bridge
 * creates one per proxy and registers the two natives. Every call of an interface method goes to
 * the native side on the calling thread; a failure there comes back as an
 * IllegalStateException. The three methods of Object are answered here, so a proxy can be kept in
 * collections and logged like any object, also after its native side is gone.
 */
public final class NativeInvocationHandler implements InvocationHandler {
    private final long peer;
    private final String interfaceName;

    public NativeInvocationHandler(long peer, String interfaceName) {
        this.peer = peer;
        this.interfaceName = interfaceName;
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) {
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "equals":
                    return proxy == args[0];
                case "hashCode":
                    return System.identityHashCode(proxy);
                case "toString":
                    String text = describe(peer);
                    return text != null
                            ? text
                            : interfaceName + "@" + Integer.toHexString(System.identityHashCode(proxy));
                default:
                    break;
            }
        }
        if (method.getReturnType() != void.class) {
            throw new UnsupportedOperationException(
                    interfaceName + "." + method.getName() + ": a native proxy answers no values");
        }
        String failure = invoke(peer, interfaceName, method.getName(), args);
        if (failure != null) {
            throw new IllegalStateException(failure);
        }
        return null;
    }

    // Null on success, else why the call failed.
    private static native String invoke(long peer, String interfaceName, String method, Object[] args);

    // Null once the native side is gone.
    private static native String describe(long peer);
}
