package com.addonshowcase.desktop;

import com.addonshowcase.engine.Player;
import com.addonshowcase.engine.PlayerActivity;
import com.mcpe.mcplugin.McPluginCallback;
import java.util.ArrayList;
import java.util.List;

/**
 * The phone's side on this machine, as the Java bridge sees it: the activity the app runs in, the
 * plugin's state and the thread on which the plugin and the file viewer work. The game itself
 * (its folder, the import of add-ons, the sweep of an interrupted import) is the native host's,
 * reached through Host. The host starts this before the app runs and stops it at the end; a new
 * start replaces everything. It also records what the app asked, for tests.
 */
public final class StandIns {
    private static volatile StandIns current;

    final PlayerActivity activity;
    private final Worker worker = new Worker("PluginMinecraft");
    private volatile List<String> installedApps;
    private final List<String[]> applyModCalls = new ArrayList<>();
    private final List<String> opened = new ArrayList<>();
    private final List<String> launched = new ArrayList<>();

    // Set by the plugin's Init and SetCallbacks.
    volatile PlayerActivity pluginActivity;
    volatile McPluginCallback pluginCallbacks;

    private StandIns(List<String> installedApps) {
        this.installedApps = installedApps;
        this.activity = new PlayerActivity(new PlayerActivity.FileViewer() {
            @Override
            public void view(PlayerActivity from, String path) {
                viewFile(path);
            }
        });
    }

    private static List<String> lines(String text) {
        List<String> list = new ArrayList<>();
        if (text != null) {
            for (String line : text.split("\n")) {
                if (!line.isEmpty()) {
                    list.add(line);
                }
            }
        }
        return list;
    }

    /** `installedApps`: the package names IsAppInstalled answers true for, one a line. */
    public static synchronized void Start(String installedApps) {
        Stop();
        current = new StandIns(lines(installedApps));
        Player.currentActivity = current.activity;
    }

    /** A running import finishes; queued ones are dropped unanswered. */
    public static synchronized void Stop() {
        StopWithin("-1");
    }

    /**
     * As Stop, but waits for a running import only `millis` (none: forever): whether the
     * stand-ins' thread has ended. The app ends promptly, as with the C++ stand-ins.
     */
    public static synchronized boolean StopWithin(String millis) {
        StandIns running = current;
        return running == null || running.worker.shutdown(Long.parseLong(millis));
    }

    public static void SetInstalledApps(String installedApps) {
        running().installedApps = lines(installedApps);
    }

    /** True once every job asked for has ended and its answer has been given. */
    public static boolean IsIdle() {
        return running().worker.isIdle();
    }

    /** Hands every recorded call to `records`, in order, on the calling thread. */
    public static void Report(Records records) {
        StandIns s = running();
        List<String[]> calls;
        List<String> paths;
        List<String> apps;
        synchronized (s) {
            calls = new ArrayList<>(s.applyModCalls);
            paths = new ArrayList<>(s.opened);
            apps = new ArrayList<>(s.launched);
        }
        for (String[] call : calls) {
            records.onApplyMod(call[0], call[1], call[2]);
        }
        for (String path : paths) {
            records.onOpenContent(path);
        }
        for (String app : apps) {
            records.onLaunch(app);
        }
    }

    /** The stand-ins of the last Start; they may have been stopped since. */
    public static StandIns running() {
        StandIns s = current;
        if (s == null) {
            throw new IllegalStateException("the desktop stand-ins were never started");
        }
        return s;
    }

    public static void log(int level, String text) {
        Host.log(level, text);
    }

    public static String appIdentifier() {
        return Host.appIdentifier();
    }

    public boolean post(Runnable job) {
        return worker.post(job);
    }

    public boolean isMinecraftInstalled() {
        return Host.gameInstalled();
    }

    /** Blocks while it unpacks; null once imported, else why not. */
    public String tryImport(String path, String installName) {
        try {
            Host.importArchive(path, installName);
            return null;
        } catch (Host.ImportFailure e) {
            return e.getMessage();
        }
    }

    public boolean isAppInstalled(String packageName) {
        return installedApps.contains(packageName);
    }

    public synchronized void recordApplyMod(String path, String saveFileName, String authority) {
        applyModCalls.add(new String[] {path, saveFileName, authority});
    }

    public synchronized void recordLaunch(String packageName) {
        launched.add(packageName);
    }

    public PlayerActivity pluginActivity() {
        return pluginActivity;
    }

    public void setPluginActivity(PlayerActivity activity) {
        pluginActivity = activity;
    }

    public McPluginCallback pluginCallbacks() {
        return pluginCallbacks;
    }

    public void setPluginCallbacks(McPluginCallback callbacks) {
        pluginCallbacks = callbacks;
    }

    // The phone would open the file with the game through an intent; here the game stand-in
    // imports it under the file's name, on the stand-ins' thread. Nothing is reported back.
    private void viewFile(String path) {
        synchronized (this) {
            opened.add(path);
        }
        String name = path.substring(path.lastIndexOf('/') + 1);
        if (!Host.gameInstalled()) {
            Host.log(Host.WARNING, "ContentOpener: no app can open " + path);
            Host.notice(false, "No app can open " + name, "");
            return;
        }
        worker.post(() -> {
            try {
                String places = Host.importArchive(path, "");
                Host.log(Host.INFO, "Minecraft: imported " + name + ": " + places);
            } catch (Host.ImportFailure e) {
                Host.log(Host.WARNING, "Minecraft: could not import " + name + ": " + e.getMessage());
            }
        });
    }
}
