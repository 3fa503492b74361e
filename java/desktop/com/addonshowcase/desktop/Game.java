package com.addonshowcase.desktop;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.ThreadLocalRandom;
import java.util.stream.Stream;

/**
 * The game on this machine, as a folder, as the C++ stand-in has it: "installed" while the folder
 * exists and the game is not switched off. Importing an add-on archive checks it against Limits
 * and the folder's free space before anything is written; each pack lands in
 * {@code <folder>/<kind>/<uuid>/}, so a pack imported again, by either install path and under
 * any name, replaces its earlier import. The packs of one archive replace their earlier imports
 * together, through a journal that the start-up sweep undoes if the import was cut short. The
 * install name must be a plain file name; an empty one takes the archive's name without its
 * extension. Each outcome is also a notice, as the game shows its user.
 */
final class Game {
    private static final String STAGING = "import";
    private static final String JOURNAL = "previous";
    private static final String DONE = "done";

    /** Where each pack of an import went. */
    static final class Placed {
        final String name;
        final String uuid;
        final String kind;
        final boolean replaced;

        Placed(String name, String uuid, String kind, boolean replaced) {
            this.name = name;
            this.uuid = uuid;
            this.kind = kind;
            this.replaced = replaced;
        }
    }

    /** What an import did. */
    static final class Outcome {
        final List<Placed> packs = new ArrayList<>();

        /** "Glimmer Caves imported into the game": each pack name once, in the archive's order. */
        String summary() {
            List<String> names = new ArrayList<>();
            for (Placed pack : packs) {
                if (!names.contains(pack.name)) {
                    names.add(pack.name);
                }
            }
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < names.size(); i++) {
                if (i > 0) {
                    text.append(i + 1 == names.size() ? " and " : ", ");
                }
                text.append(names.get(i));
            }
            return text.append(" imported into the game").toString();
        }

        /** Where each pack went, relative to the game's folder, for the log. */
        String places() {
            StringBuilder text = new StringBuilder();
            for (Placed pack : packs) {
                if (text.length() > 0) {
                    text.append(", ");
                }
                text.append(pack.kind).append('/').append(pack.uuid).append(pack.replaced ? " (replaced)" : "");
            }
            return text.toString();
        }
    }

    private final Path folder;
    private final Limits limits;
    private volatile boolean switchedOff;

    Game(Path folder, boolean switchedOff, Limits limits) {
        this.folder = folder;
        this.switchedOff = switchedOff;
        this.limits = limits;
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

    private static boolean exists(Path path) {
        return Files.exists(path, LinkOption.NOFOLLOW_LINKS);
    }

    private static boolean isRealFolder(Path path) {
        return Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS);
    }

    // A hidden folder no other import uses, so a half-made one never looks like a pack. Only
    // unique, not secret: a secure generator would cost the VM's start tens of milliseconds.
    private Path freshFolder(String purpose) throws IOException {
        IOException last = null;
        for (int attempt = 0; attempt < 16; attempt++) {
            Path path = folder.resolve("." + purpose + "-" + Integer.toUnsignedString(ThreadLocalRandom.current().nextInt()));
            try {
                return Files.createDirectory(path);
            } catch (java.nio.file.FileAlreadyExistsException e) {
                last = e;
            }
        }
        throw last;
    }

    private void notice(boolean ok, String text, String detail) {
        Host.notice(ok, text, detail);
    }

    /** Blocks while it unpacks. One import at a time. */
    synchronized Outcome importArchive(Path archivePath, String installName) throws AddonArchive.Failure {
        if (!isInstalled()) {
            throw new AddonArchive.Failure("Minecraft is not installed");
        }
        String file = archivePath.getFileName() != null ? archivePath.getFileName().toString() : archivePath.toString();
        try {
            return importChecked(archivePath, installName);
        } catch (AddonArchive.Failure e) {
            notice(false, "Minecraft could not import " + file, e.getMessage());
            throw e;
        }
    }

    private Outcome importChecked(Path archivePath, String installName) throws AddonArchive.Failure {
        if (installName.isEmpty()) {
            installName = AddonArchive.stem(archivePath);
        }
        if (!isPlainName(installName)) {
            throw new AddonArchive.Failure("invalid save-file name \"" + installName + "\"");
        }
        try (AddonArchive archive = AddonArchive.open(archivePath, limits)) {
            long free = Host.freeSpace(folder.toString());
            long needed = archive.unpackedBytes() + limits.blockBytes * archive.entryCount() + limits.freeSpaceReserveBytes;
            if (free >= 0 && Long.compareUnsigned(needed, free) > 0) {
                throw new AddonArchive.Failure("not enough free space in " + folder + ": the add-on needs "
                        + Long.toUnsignedString(needed) + " bytes, " + free + " are free");
            }
            Path staging;
            try {
                staging = freshFolder(STAGING);
            } catch (IOException e) {
                throw new AddonArchive.Failure("cannot write in " + folder + ": " + AddonArchive.reason(e));
            }
            try {
                archive.extractPacks(staging);
                return moveIn(archive, staging);
            } finally {
                removeAll(staging);
            }
        }
    }

    // Before a pack moves in, its earlier import (or a mark that it had none) goes into a journal;
    // the journal is renamed to `.done-N` once every pack is in. A failure here, or a kill (undone
    // by the next sweep), so leaves all of the old packs or all of the new ones.
    private Outcome moveIn(AddonArchive archive, Path staging) throws AddonArchive.Failure {
        Path journal;
        try {
            journal = freshFolder(JOURNAL);
        } catch (IOException e) {
            throw new AddonArchive.Failure("cannot write in " + folder + ": " + AddonArchive.reason(e));
        }
        Outcome outcome = new Outcome();
        for (AddonArchive.Pack pack : archive.packs()) {
            Path place = folder.resolve(pack.kind).resolve(pack.uuid);
            Path entry = journal.resolve(pack.kind).resolve(pack.uuid);
            boolean replaced = exists(place);
            try {
                Files.createDirectories(folder.resolve(pack.kind));
                Files.createDirectories(entry.getParent());
                if (replaced) {
                    Files.move(place, entry, StandardCopyOption.ATOMIC_MOVE);
                } else {
                    Files.createFile(entry);
                }
                Files.move(staging.resolve(pack.kind).resolve(pack.uuid), place, StandardCopyOption.ATOMIC_MOVE);
            } catch (IOException e) {
                undoJournal(journal);
                throw new AddonArchive.Failure("cannot write " + place + ": " + AddonArchive.reason(e));
            }
            outcome.packs.add(new Placed(pack.name, pack.uuid, pack.kind, replaced));
        }
        Path done = folder.resolve("." + DONE + journal.getFileName().toString().substring(1 + JOURNAL.length()));
        try {
            Files.move(journal, done, StandardCopyOption.ATOMIC_MOVE);
            removeAll(done);
        } catch (IOException e) {
            removeAll(journal);
        }
        notice(true, outcome.summary(), "");
        return outcome;
    }

    // Puts every pack a journal names back as it was before the import: an earlier import returns
    // to its place, a pack that had none goes. Then the journal goes.
    private void undoJournal(Path journal) {
        for (Path kind : list(journal)) {
            if (!isRealFolder(kind)) {
                continue;
            }
            for (Path entry : list(kind)) {
                Path target = folder.resolve(kind.getFileName().toString()).resolve(entry.getFileName().toString());
                boolean isFolder = isRealFolder(entry);
                if (!isFolder && !Files.isRegularFile(entry, LinkOption.NOFOLLOW_LINKS)) {
                    continue;
                }
                removeAll(target);
                if (isFolder) {
                    try {
                        Files.createDirectories(target.getParent());
                        Files.move(entry, target, StandardCopyOption.ATOMIC_MOVE);
                    } catch (IOException ignored) {
                        // Left in the journal, which goes below.
                    }
                }
            }
        }
        removeAll(journal);
    }

    // Our own leftover names: `.import-N`, `.previous-N`, `.done-N`, and the older layout's
    // `.NAME.import-N` and `.NAME.previous-N`, N decimal digits. {purpose, owner} or null.
    private static String[] parseLeftover(String name) {
        if (name.length() < 2 || name.charAt(0) != '.') {
            return null;
        }
        String rest = name.substring(1);
        String owner = "";
        int dot = rest.lastIndexOf('.');
        if (dot >= 0) {
            owner = rest.substring(0, dot);
            rest = rest.substring(dot + 1);
            if (owner.isEmpty()) {
                return null;
            }
        }
        for (String purpose : new String[] {STAGING, JOURNAL, DONE}) {
            if (rest.length() <= purpose.length() + 1 || !rest.startsWith(purpose)
                    || rest.charAt(purpose.length()) != '-' || (purpose.equals(DONE) && !owner.isEmpty())) {
                continue;
            }
            String digits = rest.substring(purpose.length() + 1);
            if (digits.chars().allMatch(c -> c >= '0' && c <= '9')) {
                return new String[] {purpose, owner};
            }
        }
        return null;
    }

    /** Before the first import: what an interrupted import left goes, or goes back. How many. */
    int sweepLeftovers() {
        List<Path> found = new ArrayList<>();
        List<String[]> kinds = new ArrayList<>();
        for (Path entry : list(folder)) {
            String[] leftover = parseLeftover(entry.getFileName().toString());
            if (leftover != null && isRealFolder(entry)) {
                found.add(entry);
                kinds.add(leftover);
            }
        }
        for (int i = 0; i < found.size(); i++) {
            Path path = found.get(i);
            String purpose = kinds.get(i)[0];
            String owner = kinds.get(i)[1];
            if (purpose.equals(JOURNAL) && owner.isEmpty()) {
                undoJournal(path);
            } else if (purpose.equals(JOURNAL)) {
                Path to = folder.resolve(owner);
                if (!exists(to)) {
                    try {
                        Files.move(path, to, StandardCopyOption.ATOMIC_MOVE);
                    } catch (IOException ignored) {
                        // Removed below.
                    }
                }
            }
            removeAll(path);
        }
        return found.size();
    }

    private static List<Path> list(Path folder) {
        List<Path> entries = new ArrayList<>();
        try (DirectoryStream<Path> stream = Files.newDirectoryStream(folder)) {
            for (Path entry : stream) {
                entries.add(entry);
            }
        } catch (IOException ignored) {
            // Nothing to list.
        }
        return entries;
    }

    private static void removeAll(Path path) {
        if (!exists(path)) {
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
