package com.addonshowcase.desktop;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Enumeration;
import java.util.List;
import java.util.Map;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipException;
import java.util.zip.ZipFile;

/**
 * An add-on archive as the game stand-in reads it: a zip file holding one or more packs, each a
 * folder with a manifest.json at its top (or the archive's root, for a single pack). Checks: the
 * file is readable, is a zip, holds at least one pack manifest that is a JSON object with
 * "header" and a non-empty "modules" list, and no entry name is absolute or has a ".." part.
 * Entries outside every pack are ignored; every entry's data is checked against its CRC.
 */
final class AddonArchive implements AutoCloseable {
    static final class Failure extends Exception {
        private static final long serialVersionUID = 1L;

        Failure(String message) {
            super(message);
        }
    }

    static final class Pack {
        final String root; // the pack's folder inside the archive; empty for the archive's root
        final String folder; // the folder it unpacks to
        final String type; // the first module's type

        Pack(String root, String folder, String type) {
            this.root = root;
            this.folder = folder;
            this.type = type;
        }
    }

    private static final String MANIFEST = "manifest.json";
    private static final int MAX_JSON_DEPTH = 64;

    private final ZipFile zip;
    private final String fileName;
    private final List<Pack> packs = new ArrayList<>();

    private AddonArchive(ZipFile zip, String fileName) {
        this.zip = zip;
        this.fileName = fileName;
    }

    List<Pack> packs() {
        return Collections.unmodifiableList(packs);
    }

    @Override
    public void close() {
        try {
            zip.close();
        } catch (IOException e) {
            // Read-only: nothing is lost.
        }
    }

    static boolean isSafeEntryName(String name) {
        if (name.isEmpty() || name.charAt(0) == '/') {
            return false;
        }
        for (String part : name.split("/", -1)) {
            if (part.equals("..")) {
                return false;
            }
        }
        return true;
    }

    static String reason(IOException e) {
        if (e instanceof NoSuchFileException) {
            return "No such file or directory";
        }
        if (e instanceof AccessDeniedException) {
            return "Permission denied";
        }
        return e.getMessage() != null ? e.getMessage() : e.toString();
    }

    static AddonArchive open(Path path) throws Failure {
        String file = path.getFileName() != null ? path.getFileName().toString() : path.toString();
        BasicFileAttributes info;
        try {
            info = Files.readAttributes(path, BasicFileAttributes.class);
        } catch (IOException e) {
            throw new Failure("cannot read " + path + ": " + reason(e));
        }
        if (!info.isRegularFile()) {
            throw new Failure("cannot read " + path + ": not a file");
        }
        ZipFile zip;
        try {
            zip = new ZipFile(path.toFile(), StandardCharsets.UTF_8);
        } catch (ZipException e) {
            throw new Failure(file + " is not an add-on archive: " + e.getMessage());
        } catch (IOException e) {
            throw new Failure("cannot read " + path + ": " + reason(e));
        }
        AddonArchive archive = new AddonArchive(zip, file);
        try {
            archive.readPacks(path);
            return archive;
        } catch (Failure | RuntimeException e) {
            archive.close();
            throw e;
        }
    }

    private static String manifestRoot(String name) {
        if (name.equals(MANIFEST)) {
            return "";
        }
        if (name.length() > MANIFEST.length() && name.endsWith("/" + MANIFEST)) {
            return name.substring(0, name.length() - MANIFEST.length() - 1);
        }
        return null;
    }

    private static boolean isWithin(String name, String root) {
        return root.isEmpty()
                || (name.length() > root.length() && name.startsWith(root)
                        && name.charAt(root.length()) == '/');
    }

    private static boolean isPlainName(String name) {
        return !name.isEmpty() && !name.equals(".") && !name.equals("..") && name.indexOf('/') < 0;
    }

    private void readPacks(Path path) throws Failure {
        List<String> roots = new ArrayList<>();
        List<ZipEntry> manifests = new ArrayList<>();
        Enumeration<? extends ZipEntry> entries = zip.entries();
        while (entries.hasMoreElements()) {
            ZipEntry entry = entries.nextElement();
            String name = entry.getName();
            if (!isSafeEntryName(name)) {
                throw new Failure(fileName + ": entry \"" + name + "\" would leave the target folder");
            }
            String root = manifestRoot(name);
            if (root != null) {
                roots.add(root);
                manifests.add(entry);
            }
        }
        if (roots.isEmpty()) {
            throw new Failure(fileName + " is not an add-on archive: no pack manifest");
        }
        // A manifest inside another pack's folder belongs to that pack: shorter roots first.
        List<Integer> order = new ArrayList<>();
        for (int i = 0; i < roots.size(); i++) {
            order.add(i);
        }
        order.sort((a, b) -> Integer.compare(roots.get(a).length(), roots.get(b).length()));
        for (int index : order) {
            String root = roots.get(index);
            boolean nested = false;
            for (Pack pack : packs) {
                nested |= isWithin(root, pack.root);
            }
            if (nested) {
                continue;
            }
            String entry = root.isEmpty() ? MANIFEST : root + "/" + MANIFEST;
            byte[] bytes;
            try {
                bytes = readEntry(manifests.get(index));
            } catch (IOException e) {
                throw new Failure(fileName + ": " + entry + ": " + reason(e));
            }
            String type = manifestType(new String(bytes, StandardCharsets.UTF_8));
            if (type == null) {
                throw new Failure(fileName + ": " + entry + " is not a pack manifest");
            }
            String stem = stem(path);
            String folder = !root.isEmpty() ? root : (isPlainName(stem) ? stem : "pack");
            packs.add(new Pack(root, folder, type));
        }
    }

    static String stem(Path path) {
        String name = path.getFileName() != null ? path.getFileName().toString() : "";
        int dot = name.lastIndexOf('.');
        return dot > 0 ? name.substring(0, dot) : name;
    }

    private byte[] readEntry(ZipEntry entry) throws IOException {
        try (InputStream in = zip.getInputStream(entry)) {
            CRC32 crc = new CRC32();
            byte[] bytes = in.readAllBytes();
            crc.update(bytes);
            checkCrc(entry, crc);
            return bytes;
        }
    }

    private static void checkCrc(ZipEntry entry, CRC32 crc) throws ZipException {
        if (entry.getCrc() != -1 && entry.getCrc() != crc.getValue()) {
            throw new ZipException("CRC error");
        }
    }

    private static String manifestType(String text) {
        Object json;
        try {
            json = Json.parse(text, MAX_JSON_DEPTH);
        } catch (Json.Error e) {
            return null;
        }
        if (!(json instanceof Map)) {
            return null;
        }
        Map<?, ?> manifest = (Map<?, ?>) json;
        Object header = manifest.get("header");
        Object modules = manifest.get("modules");
        if (!(header instanceof Map) || !(modules instanceof List) || ((List<?>) modules).isEmpty()) {
            return null;
        }
        Object first = ((List<?>) modules).get(0);
        if (!(first instanceof Map)) {
            return null;
        }
        Object type = ((Map<?, ?>) first).get("type");
        return type instanceof String ? (String) type : null;
    }

    /** Writes every pack into `folder` (which must exist); on failure what was written stays. */
    void extractPacks(Path folder) throws Failure {
        byte[] buffer = new byte[64 * 1024];
        Enumeration<? extends ZipEntry> entries = zip.entries();
        while (entries.hasMoreElements()) {
            ZipEntry entry = entries.nextElement();
            String name = entry.getName();
            Pack pack = null;
            for (Pack p : packs) {
                if (isWithin(name, p.root)) {
                    pack = p;
                    break;
                }
            }
            if (pack == null) {
                continue;
            }
            String relative = pack.root.isEmpty() ? name : name.substring(pack.root.length() + 1);
            if (relative.isEmpty() || relative.equals("/")) {
                continue;
            }
            Path target;
            try {
                target = folder.resolve(pack.folder).resolve(relative);
            } catch (InvalidPathException e) {
                throw new Failure(fileName + ": " + name + ": " + e.getReason());
            }
            if (name.endsWith("/")) {
                createDirectories(target);
                continue;
            }
            createDirectories(target.getParent());
            try (InputStream in = zip.getInputStream(entry)) {
                CRC32 crc = new CRC32();
                try (OutputStream out = Files.newOutputStream(target)) {
                    int n;
                    while ((n = read(in, buffer, name)) > 0) {
                        crc.update(buffer, 0, n);
                        try {
                            out.write(buffer, 0, n);
                        } catch (IOException e) {
                            throw new Failure("cannot write " + target + ": " + reason(e));
                        }
                    }
                } catch (IOException e) {
                    throw new Failure("cannot write " + target + ": " + reason(e));
                }
                try {
                    checkCrc(entry, crc);
                } catch (ZipException e) {
                    throw new Failure(fileName + ": " + name + ": " + e.getMessage());
                }
            } catch (IOException e) {
                throw new Failure(fileName + ": " + name + ": " + reason(e));
            }
        }
    }

    private int read(InputStream in, byte[] buffer, String name) throws Failure {
        try {
            return in.read(buffer);
        } catch (IOException e) {
            throw new Failure(fileName + ": " + name + ": " + reason(e));
        }
    }

    private static void createDirectories(Path folder) throws Failure {
        try {
            if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
                Files.createDirectories(folder);
            }
        } catch (IOException e) {
            throw new Failure("cannot write " + folder + ": " + reason(e));
        }
    }
}
