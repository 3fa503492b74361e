package com.addonshowcase.desktop;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.RandomAccessFile;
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
import java.util.Comparator;
import java.util.Enumeration;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipException;
import java.util.zip.ZipFile;

/**
 * An add-on archive as the game stand-in reads it: a zip file holding one or more packs, each a
 * folder with a manifest.json at its top (or the archive's root, for a single pack). Checks,
 * before anything is unpacked (Limits gives every bound), as the C++ stand-in does and with the
 * same texts: a readable regular file of bounded size whose central directory is small enough to
 * read; a zip the JDK reads; no entry name absolute, with a ".." part, too long or too deep; no
 * entry, and not the whole, inflating past the size or ratio bounds; every pack's manifest small
 * and a JSON object with "header" (whose "uuid" is a UUID) and a non-empty "modules" list of a
 * known pack type; no two packs sharing a UUID. While unpacking, an entry that inflates past its
 * declared size stops the unpack, and so does the time bound. Entries outside every pack are
 * ignored.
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
        final String uuid; // the manifest's header uuid, lower case
        final String name; // the name the game shows for it
        final String kind; // the game's folder for packs of its type

        Pack(String root, String uuid, String name, String kind) {
            this.root = root;
            this.uuid = uuid;
            this.name = name;
            this.kind = kind;
        }
    }

    private static final String MANIFEST = "manifest.json";
    private static final String NAME_FILE = "texts/en_US.lang";
    private static final int CHUNK = 64 * 1024;

    private final ZipFile zip;
    private final String fileName;
    private final Limits limits;
    private final List<Pack> packs = new ArrayList<>();
    private long entryCount;
    private long unpackedBytes;

    private AddonArchive(ZipFile zip, String fileName, Limits limits) {
        this.zip = zip;
        this.fileName = fileName;
        this.limits = limits;
    }

    List<Pack> packs() {
        return Collections.unmodifiableList(packs);
    }

    long entryCount() {
        return entryCount;
    }

    long unpackedBytes() {
        return unpackedBytes;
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

    private static int utf8Length(String text) {
        return text.getBytes(StandardCharsets.UTF_8).length;
    }

    // A long name as messages show it: its first 64 bytes, cut before a character, not inside one.
    static String shown(String name) {
        byte[] bytes = name.getBytes(StandardCharsets.UTF_8);
        if (bytes.length <= 64) {
            return name;
        }
        int cut = 64;
        while (cut > 61 && (bytes[cut] & 0xC0) == 0x80) {
            cut--;
        }
        return new String(bytes, 0, cut, StandardCharsets.UTF_8) + "\u2026";
    }

    // Why a name is refused, or null. The path checks come first: they keep an unpack inside its
    // folder.
    private String nameProblem(String name) {
        if (!isSafeEntryName(name)) {
            return "entry \"" + name + "\" would leave the target folder";
        }
        String quoted = "entry \"" + shown(name) + "\"";
        if (utf8Length(name) > limits.nameBytes) {
            return quoted + " has a name longer than " + limits.nameBytes + " bytes";
        }
        long parts = 0;
        for (String part : name.split("/")) {
            if (utf8Length(part) > limits.namePartBytes) {
                return quoted + " has a name part longer than " + limits.namePartBytes + " bytes";
            }
            parts++;
        }
        if (parts > limits.nameParts) {
            return quoted + " is nested deeper than " + limits.nameParts + " folders";
        }
        return null;
    }

    private static long little(byte[] bytes, int at, int count) {
        long value = 0;
        for (int i = count - 1; i >= 0; i--) {
            value = (value << 8) | (bytes[at + i] & 0xFF);
        }
        return value;
    }

    private static boolean signature(byte[] bytes, int at, int third, int fourth) {
        return bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == third && bytes[at + 3] == fourth;
    }

    // A directory that doesn't lie in the file before its end record is only bytes that look
    // like a record (in a stored file, say) and says nothing.
    private static boolean fits(long offset, long size, long recordAt) {
        return Long.compareUnsigned(offset, recordAt) <= 0
                && Long.compareUnsigned(size, recordAt - offset) <= 0;
    }

    private static boolean readAt(RandomAccessFile file, byte[] buffer, long offset) throws IOException {
        if (offset < 0 || offset > file.length() - buffer.length) {
            return false;
        }
        file.seek(offset);
        file.readFully(buffer);
        return true;
    }

    // The largest central directory any end record in the file announces (entries, bytes), read
    // before the zip reader reads (and allocates for) the one it picks. Every candidate counts, so
    // a second, small record can't hide a large one; a 64-bit record's entry count counts even
    // when its directory doesn't fit.
    private static long[] largestDirectory(Path path, long fileSize) throws IOException {
        final int end = 22;
        final int locatorSize = 20;
        final int end64 = 56;
        final long window = 0xFFFF + end + locatorSize;
        long start = fileSize > window ? fileSize - window : 0;
        long[] largest = {0, 0};
        try (RandomAccessFile file = new RandomAccessFile(path.toFile(), "r")) {
            byte[] tail = new byte[(int) (fileSize - start)];
            if (!readAt(file, tail, start)) {
                return largest;
            }
            for (int i = 0; i + end <= tail.length; i++) {
                if (!signature(tail, i, 5, 6)) {
                    continue;
                }
                long at = start + i;
                if (fits(little(tail, i + 16, 4), little(tail, i + 12, 4), at)) {
                    largest[0] = Math.max(largest[0], Math.max(little(tail, i + 8, 2), little(tail, i + 10, 2)));
                    largest[1] = Math.max(largest[1], little(tail, i + 12, 4));
                }
                byte[] locator = new byte[locatorSize];
                if (at < locatorSize || !readAt(file, locator, at - locatorSize) || !signature(locator, 0, 6, 7)) {
                    continue;
                }
                long offset = little(locator, 8, 8);
                byte[] record = new byte[end64];
                if (fileSize < end64 || Long.compareUnsigned(offset, fileSize - end64) > 0
                        || !readAt(file, record, offset) || !signature(record, 0, 6, 6)) {
                    continue;
                }
                largest[0] = maxUnsigned(largest[0], maxUnsigned(little(record, 24, 8), little(record, 32, 8)));
                if (fits(little(record, 48, 8), little(record, 40, 8), offset)) {
                    largest[1] = maxUnsigned(largest[1], little(record, 40, 8));
                }
            }
        }
        return largest;
    }

    private static long maxUnsigned(long a, long b) {
        return Long.compareUnsigned(a, b) >= 0 ? a : b;
    }

    static AddonArchive open(Path path, Limits limits) throws Failure {
        String file = path.getFileName() != null ? path.getFileName().toString() : path.toString();
        BasicFileAttributes info;
        try {
            info = Files.readAttributes(path, BasicFileAttributes.class);
        } catch (IOException e) {
            throw new Failure("cannot read " + path + ": " + reason(e));
        }
        // A FIFO or a device would block the open or never end: only a regular file is read.
        if (!info.isRegularFile()) {
            throw new Failure("cannot read " + path + ": not a file");
        }
        long fileSize = info.size();
        if (Long.compareUnsigned(fileSize, limits.archiveBytes) > 0) {
            throw new Failure(file + " is larger than " + limits.archiveBytes + " bytes");
        }
        long[] directory;
        try {
            directory = largestDirectory(path, fileSize);
        } catch (IOException e) {
            throw new Failure("cannot read " + path + ": " + reason(e));
        }
        if (Long.compareUnsigned(directory[0], limits.entries) > 0) {
            throw new Failure(file + " has more than " + limits.entries + " entries");
        }
        if (Long.compareUnsigned(directory[1], limits.centralDirectoryBytes) > 0) {
            throw new Failure(file + "'s central directory is larger than " + limits.centralDirectoryBytes + " bytes");
        }
        ZipFile zip;
        try {
            zip = new ZipFile(path.toFile(), StandardCharsets.UTF_8);
        } catch (ZipException e) {
            throw new Failure(file + " is not an add-on archive: " + e.getMessage());
        } catch (IOException e) {
            throw new Failure("cannot read " + path + ": " + reason(e));
        }
        AddonArchive archive = new AddonArchive(zip, file, limits);
        try {
            archive.readPacks(fileSize);
            return archive;
        } catch (Failure | RuntimeException e) {
            archive.close();
            throw e;
        }
    }

    static String stem(Path path) {
        String name = path.getFileName() != null ? path.getFileName().toString() : "";
        int dot = name.lastIndexOf('.');
        return dot > 0 ? name.substring(0, dot) : name;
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
                || (name.length() > root.length() && name.startsWith(root) && name.charAt(root.length()) == '/');
    }

    private static String inPack(String root, String relative) {
        return root.isEmpty() ? relative : root + "/" + relative;
    }

    private void readPacks(long fileSize) throws Failure {
        if (zip.size() > limits.entries) {
            throw new Failure(fileName + " has more than " + limits.entries + " entries");
        }
        // One would unpack over the other. Checked first, as the C++ reader's open does.
        Set<String> seen = new HashSet<>();
        for (Enumeration<? extends ZipEntry> all = zip.entries(); all.hasMoreElements();) {
            if (!seen.add(all.nextElement().getName())) {
                throw new Failure(fileName + " is not an add-on archive: two entries have one name");
            }
        }
        List<String> roots = new ArrayList<>();
        List<ZipEntry> manifests = new ArrayList<>();
        long total = 0;
        long count = 0;
        Enumeration<? extends ZipEntry> entries = zip.entries();
        while (entries.hasMoreElements()) {
            ZipEntry entry = entries.nextElement();
            count++;
            String name = entry.getName();
            String problem = nameProblem(name);
            if (problem != null) {
                throw new Failure(fileName + ": " + problem);
            }
            long size = entry.getSize();
            long packed = entry.getCompressedSize();
            if (limits.isOverRatio(size, packed)) {
                throw new Failure(fileName + ": " + shown(name) + " inflates " + Long.toUnsignedString(size)
                        + " bytes from " + Long.toUnsignedString(packed) + " (more than " + limits.inflateRatio + " times)");
            }
            // Saturates rather than wraps: any sum this large is refused below.
            total = Long.compareUnsigned(size, -1L - total) > 0 ? -1L : total + size;
            String root = manifestRoot(name);
            if (root != null) {
                roots.add(root);
                manifests.add(entry);
            }
        }
        if (Long.compareUnsigned(total, limits.unpackedBytes) > 0) {
            throw new Failure(fileName + " unpacks to " + Long.toUnsignedString(total) + " bytes, more than "
                    + limits.unpackedBytes);
        }
        if (limits.isOverRatio(total, fileSize)) {
            throw new Failure(fileName + " unpacks to " + Long.toUnsignedString(total) + " bytes from " + fileSize
                    + " (more than " + limits.inflateRatio + " times)");
        }
        if (roots.isEmpty()) {
            throw new Failure(fileName + " is not an add-on archive: no pack manifest");
        }
        entryCount = count;
        unpackedBytes = total;
        // A manifest inside another pack's folder belongs to that pack: shorter roots first.
        List<Integer> order = new ArrayList<>();
        for (int i = 0; i < roots.size(); i++) {
            order.add(i);
        }
        order.sort(Comparator.comparingInt(i -> roots.get(i).length()));
        for (int index : order) {
            String root = roots.get(index);
            boolean nested = false;
            for (Pack pack : packs) {
                nested |= isWithin(root, pack.root);
            }
            if (nested) {
                continue;
            }
            if (packs.size() >= limits.packs) {
                throw new Failure(fileName + " has more than " + limits.packs + " packs");
            }
            String entry = inPack(root, MANIFEST);
            String text = readSmallEntry(manifests.get(index), entry);
            Manifest manifest;
            try {
                manifest = Manifest.parse(text, limits.manifestDepth);
            } catch (Failure e) {
                throw new Failure(fileName + ": " + entry + " is not a pack manifest: " + e.getMessage());
            }
            for (Pack other : packs) {
                if (other.uuid.equals(manifest.uuid)) {
                    throw new Failure(fileName + ": two packs have the uuid " + other.uuid);
                }
            }
            String name = manifest.name;
            // A name without a space is a key of the pack's language file, as the game reads it.
            ZipEntry names = zip.getEntry(inPack(root, NAME_FILE));
            if (!name.isEmpty() && name.indexOf(' ') < 0 && names != null && !names.isDirectory()) {
                // Its name line comes first; a long file of a big pack is read no further than that.
                String lang = readPrefix(names, limits.manifestBytes);
                String value = lang != null ? langValue(lang, name) : null;
                if (value != null) {
                    name = value;
                }
            }
            packs.add(new Pack(root, manifest.uuid, name.isEmpty() ? manifest.uuid : name, manifest.kind));
        }
    }

    // A whole entry of at most the manifest bound; the read stops one byte past the declared
    // size, so what the archive claims never decides how much is inflated.
    private String readSmallEntry(ZipEntry entry, String shownName) throws Failure {
        long declared = entry.getSize();
        String prefix = fileName + ": " + shownName + " ";
        if (Long.compareUnsigned(declared, limits.manifestBytes) > 0) {
            throw new Failure(prefix + "is larger than " + limits.manifestBytes + " bytes");
        }
        byte[] bytes = new byte[(int) declared + 1];
        int got;
        try (InputStream in = zip.getInputStream(entry)) {
            got = fill(in, bytes);
        } catch (IOException e) {
            throw new Failure(prefix + reason(e));
        }
        if (got > declared) {
            throw new Failure(prefix + "inflates past its declared size of " + declared + " bytes");
        }
        if (got < declared) {
            throw new Failure(prefix + "is shorter than its declared size");
        }
        CRC32 crc = new CRC32();
        crc.update(bytes, 0, got);
        if (!crcMatches(entry, crc)) {
            throw new Failure(prefix + "CRC error");
        }
        return new String(bytes, 0, got, StandardCharsets.UTF_8);
    }

    // The first `limit` bytes of an entry, or all of it if shorter; null if it can't be read.
    private String readPrefix(ZipEntry entry, long limit) {
        byte[] bytes = new byte[(int) Math.min(limit, Integer.MAX_VALUE - 8)];
        int got;
        try (InputStream in = zip.getInputStream(entry)) {
            got = fill(in, bytes);
        } catch (IOException e) {
            return null;
        }
        return new String(bytes, 0, got, StandardCharsets.UTF_8);
    }

    // Reads until `bytes` is full or the stream ends: how many bytes it read.
    private static int fill(InputStream in, byte[] bytes) throws IOException {
        int got = 0;
        int n;
        while (got < bytes.length && (n = in.read(bytes, got, bytes.length - got)) > 0) {
            got += n;
        }
        return got;
    }

    // The JDK's zip reader checks no entry's CRC; the game's does.
    private static boolean crcMatches(ZipEntry entry, CRC32 crc) {
        return entry.getCrc() == -1 || entry.getCrc() == crc.getValue();
    }

    // The value of `key` in a pack's language file (`key=value` lines, "##" comments after a tab).
    private static String langValue(String text, String key) {
        for (String line : text.split("\n", -1)) {
            if (line.length() <= key.length() || !line.startsWith(key) || line.charAt(key.length()) != '=') {
                continue;
            }
            String value = line.substring(key.length() + 1);
            int comment = value.indexOf("\t#");
            if (comment >= 0) {
                value = value.substring(0, comment);
            }
            int last = value.length();
            while (last > 0 && (value.charAt(last - 1) == '\r' || value.charAt(last - 1) == ' ')) {
                last--;
            }
            return value.substring(0, last);
        }
        return null;
    }

    /** What a pack manifest says, as far as the game needs it. */
    static final class Manifest {
        final String uuid;
        final String name;
        final String kind;

        private Manifest(String uuid, String name, String kind) {
            this.uuid = uuid;
            this.name = name;
            this.kind = kind;
        }

        private static boolean isUuid(String text) {
            if (text.length() != 36) {
                return false;
            }
            for (int i = 0; i < text.length(); i++) {
                char c = text.charAt(i);
                boolean dash = i == 8 || i == 13 || i == 18 || i == 23;
                boolean hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                if (dash ? c != '-' : !hex) {
                    return false;
                }
            }
            return true;
        }

        // The game's folder for a pack of this module type; null for a type it doesn't know.
        private static String kindOf(String type) {
            switch (type) {
                case "resources":
                    return "resource_packs";
                case "data":
                case "script":
                case "client_data":
                case "javascript":
                    return "behavior_packs";
                case "skin_pack":
                    return "skin_packs";
                case "world_template":
                    return "world_templates";
                default:
                    return null;
            }
        }

        static Manifest parse(String text, int maxDepth) throws Failure {
            Object document;
            try {
                document = Json.parse(text, maxDepth);
            } catch (Json.TooDeep e) {
                throw new Failure("nested deeper than " + maxDepth + " levels");
            } catch (Json.Error e) {
                document = null;
            }
            if (!(document instanceof Map)) {
                throw new Failure("not a JSON object");
            }
            Object header = ((Map<?, ?>) document).get("header");
            Object modules = ((Map<?, ?>) document).get("modules");
            if (!(header instanceof Map)) {
                throw new Failure("no header");
            }
            if (!(modules instanceof List) || ((List<?>) modules).isEmpty()
                    || !(((List<?>) modules).get(0) instanceof Map)) {
                throw new Failure("no modules");
            }
            Object type = ((Map<?, ?>) ((List<?>) modules).get(0)).get("type");
            if (!(type instanceof String)) {
                throw new Failure("no module type");
            }
            Object uuid = ((Map<?, ?>) header).get("uuid");
            if (!(uuid instanceof String) || !isUuid((String) uuid)) {
                throw new Failure("header.uuid is not a UUID");
            }
            String kind = kindOf((String) type);
            if (kind == null) {
                throw new Failure("unknown pack type \"" + shown((String) type) + "\"");
            }
            Object name = ((Map<?, ?>) header).get("name");
            return new Manifest(((String) uuid).toLowerCase(Locale.ROOT), name instanceof String ? (String) name : "",
                    kind);
        }
    }

    /** Writes every pack into `folder` (which must exist) as folder/kind/uuid/...; on failure what was written stays. */
    void extractPacks(Path folder) throws Failure {
        final long deadline = System.nanoTime() + limits.importTimeMillis * 1_000_000L;
        final String tooLong = "the import took longer than " + (limits.importTimeMillis / 1000) + " s";
        byte[] buffer = new byte[CHUNK];
        Enumeration<? extends ZipEntry> entries = zip.entries();
        while (entries.hasMoreElements()) {
            if (System.nanoTime() - deadline > 0) {
                throw new Failure(tooLong);
            }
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
                target = folder.resolve(pack.kind).resolve(pack.uuid).resolve(relative);
            } catch (InvalidPathException e) {
                throw new Failure(fileName + ": " + name + ": " + e.getReason());
            }
            if (name.endsWith("/")) {
                createDirectories(target);
                continue;
            }
            createDirectories(target.getParent());
            long declared = entry.getSize();
            long written = 0;
            CRC32 crc = new CRC32();
            try (InputStream in = zip.getInputStream(entry); OutputStream out = newOutput(target)) {
                while (true) {
                    if (System.nanoTime() - deadline > 0) {
                        throw new Failure(tooLong);
                    }
                    // One byte past the declared size is enough to know it lies.
                    int room = (int) Math.min(declared - written + 1, CHUNK);
                    int n;
                    try {
                        n = in.read(buffer, 0, room);
                    } catch (IOException e) {
                        throw new Failure(fileName + ": " + name + ": " + reason(e));
                    }
                    if (n <= 0) {
                        break;
                    }
                    written += n;
                    if (written > declared) {
                        throw new Failure(fileName + ": " + shown(name) + " inflates past its declared size of "
                                + declared + " bytes");
                    }
                    crc.update(buffer, 0, n);
                    try {
                        out.write(buffer, 0, n);
                    } catch (IOException e) {
                        throw new Failure("cannot write " + target + ": " + reason(e));
                    }
                }
            } catch (IOException e) {
                throw new Failure(fileName + ": " + name + ": " + reason(e));
            }
            if (written < declared) {
                throw new Failure(fileName + ": " + shown(name) + " is shorter than its declared size");
            }
            if (!crcMatches(entry, crc)) {
                throw new Failure(fileName + ": " + name + ": CRC error");
            }
        }
    }

    private static OutputStream newOutput(Path target) throws Failure {
        try {
            return Files.newOutputStream(target);
        } catch (IOException e) {
            throw new Failure("cannot write " + target + ": " + reason(e));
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
