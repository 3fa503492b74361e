package com.addonshowcase.bridgetest;

import com.addonshowcase.desktop.StandIns;
import java.util.concurrent.CountDownLatch;

/** A job on the desktop stand-ins' own thread that runs until released, for shutdown tests. */
public final class Blocker {
    private static volatile CountDownLatch release = new CountDownLatch(0);
    private static volatile boolean started;
    private static volatile boolean finished;

    private Blocker() {}

    public static boolean Post() {
        release = new CountDownLatch(1);
        started = false;
        finished = false;
        final CountDownLatch latch = release;
        return StandIns.running().post(new Runnable() {
            @Override
            public void run() {
                started = true;
                try {
                    latch.await();
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
                finished = true;
            }
        });
    }

    public static boolean Started() {
        return started;
    }

    public static boolean Finished() {
        return finished;
    }

    public static void Release() {
        release.countDown();
    }
}
