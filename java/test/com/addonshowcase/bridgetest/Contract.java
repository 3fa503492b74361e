package com.addonshowcase.bridgetest;

/** A class with one of each thing the bridge can reach, for the bridge's own tests. */
public class Contract {
    public static Contract instance = new Contract("instance");
    public static Contract nothing = null;
    public static int count = 3;

    private final String label;

    public Contract() {
        this("unnamed");
    }

    public Contract(String label) {
        if (label == null) {
            throw new IllegalArgumentException("no label");
        }
        this.label = label;
    }

    @Override
    public String toString() {
        return "Contract " + label;
    }

    public static boolean Echo(boolean value) {
        return value;
    }

    public static void Nothing() {}

    public static int Count() {
        return count;
    }

    public void InstanceOnly() {}

    /** Hands the values back through the listener, on this thread. */
    public static void Repeat(Listener listener, String text, boolean flag, Object object) {
        listener.onValues(text, flag, object);
    }

    public static boolean Same(Object a, Object b) {
        return a == b;
    }

    public static boolean IsLabelled(Contract contract, String label) {
        return contract != null && contract.label.equals(label);
    }

    /** Whether `text` is exactly the named text, as UTF-16. */
    public static boolean Matches(String text, String which) {
        switch (which) {
            case "emoji":
                return "\uD83D\uDE00 \uD83C\uDDF7\uD83C\uDDFA".equals(text);
            case "nul":
                return "a\u0000b\u0000".equals(text) && text.length() == 4;
            case "russian":
                return "\u041F\u0440\u0438\u0432\u0435\u0442".equals(text);
            case "empty":
                return text != null && text.isEmpty();
            case "null":
                return text == null;
            default:
                throw new IllegalArgumentException("no text named " + which);
        }
    }

    /** Sends the named text back through the listener. */
    public static void Send(Listener listener, String which) {
        switch (which) {
            case "emoji":
                listener.onText("\uD83D\uDE00 \uD83C\uDDF7\uD83C\uDDFA");
                break;
            case "nul":
                listener.onText("a\u0000b\u0000");
                break;
            case "lone surrogate":
                listener.onText("x\uD83Dy");
                break;
            default:
                throw new IllegalArgumentException("no text named " + which);
        }
    }

    public static void Fail(String message) {
        throw new IllegalStateException(message);
    }

    public static boolean FailBool(String message) {
        throw new UnsupportedOperationException(message);
    }

    /** Calls the listener from a new thread and returns at once. */
    public static void CallFromNewThread(Listener listener, String text) {
        new Thread(() -> listener.onText(text), "contract-caller").start();
    }

    /** Whether the listener's onNothing went through without an exception. */
    public static boolean CallCatching(Listener listener) {
        try {
            listener.onNothing();
            return true;
        } catch (IllegalStateException e) {
            return false;
        }
    }

    private static Listener kept;

    /** Holds on to the listener, as a plugin holds its callbacks. */
    public static synchronized void Keep(Listener listener) {
        kept = listener;
    }

    /** Whether the kept listener's onNothing went through without an exception. */
    public static synchronized boolean CallKeptCatching() {
        return kept != null && CallCatching(kept);
    }

    /** The three methods of Object on a proxy, as collections would use them. */
    public static boolean BehavesAsObject(Object proxy, Object other) {
        return proxy.equals(proxy) && !proxy.equals(other) && !proxy.equals(null)
                && proxy.hashCode() == proxy.hashCode() && proxy.toString() != null;
    }

    /** `times` calls of onNothing from one new thread; waits for them. */
    public static void CallRepeatedly(Listener listener, String times) throws InterruptedException {
        int n = Integer.parseInt(times);
        Thread caller = new Thread(() -> {
            for (int i = 0; i < n; i++) {
                listener.onNothing();
            }
        }, "contract-repeater");
        caller.start();
        caller.join();
    }

    public static void Either(Listener listener) {}

    public static void Either(Contract contract) {}

    public static boolean Kind(String text) {
        return true;
    }

    public static boolean Kind(boolean flag) {
        return false;
    }
}
