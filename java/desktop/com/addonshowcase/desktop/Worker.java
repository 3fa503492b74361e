package com.addonshowcase.desktop;

import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.List;

/**
 * The stand-in side's own thread, as the plugin has one on the phone: runs posted jobs in order.
 * Each job counts as the host's pending work from its post to its end. Shutting down lets the
 * running job finish and drops the waiting ones.
 */
final class Worker {
    private static final class Job {
        final Runnable body;
        final long work;

        Job(Runnable body, long work) {
            this.body = body;
            this.work = work;
        }
    }

    private final ArrayDeque<Job> queue = new ArrayDeque<>();
    private final Thread thread;
    private boolean running;
    private boolean stopping;

    Worker(String name) {
        // A class rather than a method reference: the VM's first lambda costs its start time.
        thread = new Thread(new Runnable() {
            @Override
            public void run() {
                loop();
            }
        }, name);
        thread.setDaemon(true);
        thread.start();
    }

    /** False once shut down: the job is dropped. */
    synchronized boolean post(Runnable body) {
        if (stopping) {
            return false;
        }
        queue.add(new Job(body, Host.beginWork()));
        notifyAll();
        return true;
    }

    synchronized boolean isIdle() {
        return queue.isEmpty() && !running;
    }

    /**
     * Stops taking jobs and waits for the running one for at most `waitMillis` (forever when
     * negative): whether the thread has ended.
     */
    boolean shutdown(long waitMillis) {
        List<Job> dropped;
        synchronized (this) {
            stopping = true;
            dropped = new ArrayList<>(queue);
            queue.clear();
            notifyAll();
        }
        for (Job job : dropped) {
            Host.endWork(job.work);
        }
        if (Thread.currentThread() == thread) {
            return false;
        }
        final long deadline = System.nanoTime() + Math.max(waitMillis, 0) * 1_000_000L;
        boolean interrupted = false;
        while (thread.isAlive()) {
            long left = (deadline - System.nanoTime()) / 1_000_000L;
            if (waitMillis >= 0 && left <= 0) {
                break;
            }
            try {
                thread.join(waitMillis >= 0 ? left : 0);
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
        return !thread.isAlive();
    }

    private void loop() {
        while (true) {
            Job job;
            synchronized (this) {
                while (!stopping && queue.isEmpty()) {
                    try {
                        wait();
                    } catch (InterruptedException e) {
                        // Only shutdown ends the thread.
                    }
                }
                if (stopping) {
                    return;
                }
                job = queue.poll();
                running = true;
            }
            try {
                job.body.run();
            } catch (RuntimeException e) {
                Host.log(Host.WARNING, thread.getName() + ": " + e);
            } finally {
                Host.endWork(job.work);
                synchronized (this) {
                    running = false;
                    notifyAll();
                }
            }
        }
    }
}
