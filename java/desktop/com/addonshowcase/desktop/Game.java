package com.addonshowcase.desktop;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.Comparator;
import java.util.concurrent.ThreadLocalRandom;
import java.util.stream.Stream;

/**
 * The game on this machine, as a folder: "installed" while the folder exists and the game is not
 * switched off. Importing an add-on archive puts its packs in {@code <folder>/<install name>/},
 * replacing a previous import under that name only once the new one is complete. An install name
 * must be a plain file name (no "/", not "." or ".."); an empty one takes the archive's file name
 * without its extension.
 */
final class Game {
    private final Path folder;
    private volatile boolean switchedOff;

    Game(Path folder, boolean switchedOff) {
        this.folder = folder;
        this.switchedOff = switchedOff;
    }

    Path folder() {
        return folder;
    }

    boolean isInstalled() {
        return !switchedOff && Files.isDirectory(folder);
    }

    void setSwitchedOff(boolean off) {
        switchedOff = off;
    }

    private static boolean isPlainName(String name) {
        return !name.isEmpty() && !name.equals(".") && !name.equals("..") && name.indexOf('/') < 0
                && name.indexOf('\0') < 0;
    }

    // A sibling no other import uses, hidden so a half-made one never looks like an add-on. Only
    // unique, not secret: a secure generator would cost the VM's start tens of milliseconds.
    private Path freshSibling(String name, String purpose) {
        return folder.resolve("." + name + "." + purpose + "-" + Integer.toUnsignedString(ThreadLocalRandom.current().nextInt()));
    }

    /** Blocks while it unpacks; returns the folder the packs went to. */
    synchronized Path importArchive(Path archivePath, String installName) throws AddonArchive.Failure {
        if (!isInstalled()) {
            throw new AddonArchive.Failure("Minecraft is not installed");
        }
        if (installName.isEmpty()) {
            installName = AddonArchive.stem(archivePath);
        }
        if (!isPlainName(installName)) {
            throw new AddonArchive.Failure("invalid save-file name \"" + installName + "\"");
        }
        try (AddonArchive archive = AddonArchive.open(archivePath)) {
            Path staging = freshSibling(installName, "import");
            try {
                Files.createDirectory(staging);
            } catch (IOException e) {
                throw new AddonArchive.Failure("cannot write " + staging + ": " + AddonArchive.reason(e));
            }
            try {
                archive.extractPacks(staging);
            } catch (AddonArchive.Failure e) {
                removeAll(staging);
                throw e;
            }
            // The previous import is set aside first and removed only once the new one is in place.
            Path target = folder.resolve(installName);
            Path previous = freshSibling(installName, "previous");
            boolean hadPrevious = Files.exists(target, LinkOption.NOFOLLOW_LINKS);
            if (hadPrevious) {
                try {
                    Files.move(target, previous, StandardCopyOption.ATOMIC_MOVE);
                } catch (IOException e) {
                    removeAll(staging);
                    throw new AddonArchive.Failure("cannot replace " + target + ": " + AddonArchive.reason(e));
                }
            }
            try {
                Files.move(staging, target, StandardCopyOption.ATOMIC_MOVE);
            } catch (IOException e) {
                if (hadPrevious) {
                    try {
                        Files.move(previous, target, StandardCopyOption.ATOMIC_MOVE);
                    } catch (IOException ignored) {
                        // The previous import stays under its hidden name.
                    }
                }
                removeAll(staging);
                throw new AddonArchive.Failure("cannot write " + target + ": " + AddonArchive.reason(e));
            }
            if (hadPrevious) {
                removeAll(previous);
            }
            return target;
        }
    }

    private static void removeAll(Path path) {
        if (!Files.exists(path, LinkOption.NOFOLLOW_LINKS)) {
            return;
        }
        try (Stream<Path> walk = Files.walk(path)) {
            walk.sorted(Comparator.reverseOrder()).forEach(p -> {
                try {
                    Files.deleteIfExists(p);
                } catch (IOException ignored) {
                    // Left behind under a hidden name.
                }
            });
        } catch (IOException ignored) {
            // Left behind under a hidden name.
        }
    }
}
