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

    void shutdown() {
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
            return;
        }
        boolean interrupted = false;
        while (thread.isAlive()) {
            try {
                thread.join();
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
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
