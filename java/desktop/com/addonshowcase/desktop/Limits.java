package com.addonshowcase.desktop;

/**
 * What an add-on archive may be, as the game stand-in checks it before it writes anything: the
 * same bounds, under the same names, as the C++ stand-in's AddonLimits, which the native host
 * hands over as "name=value" lines (tests lower them to reach each check with a small archive).
 */
final class Limits {
    private static final long MIB = 1024 * 1024;

    long archiveBytes = 512 * MIB;
    long entries = 65535;
    long centralDirectoryBytes = 32 * MIB;
    long nameBytes = 512;
    long namePartBytes = 255;
    long nameParts = 32;
    long inflateRatio = 200;
    long ratioFloorBytes = MIB;
    long unpackedBytes = 1024 * MIB;
    long packs = 32;
    long manifestBytes = 64 * 1024;
    int manifestDepth = 16;
    long blockBytes = 4096;
    long freeSpaceReserveBytes = 16 * MIB;
    long importTimeMillis = 120_000;

    /** The defaults, with each "name=value" line of `text` applied; an unknown name is an error. */
    static Limits parse(String text) {
        Limits limits = new Limits();
        if (text == null) {
            return limits;
        }
        for (String line : text.split("\n")) {
            if (line.isEmpty()) {
                continue;
            }
            int equals = line.indexOf('=');
            if (equals <= 0) {
                throw new IllegalArgumentException("not a limit: " + line);
            }
            String name = line.substring(0, equals);
            long value = Long.parseLong(line.substring(equals + 1));
            switch (name) {
                case "archiveBytes":
                    limits.archiveBytes = value;
                    break;
                case "entries":
                    limits.entries = value;
                    break;
                case "centralDirectoryBytes":
                    limits.centralDirectoryBytes = value;
                    break;
                case "nameBytes":
                    limits.nameBytes = value;
                    break;
                case "namePartBytes":
                    limits.namePartBytes = value;
                    break;
                case "nameParts":
                    limits.nameParts = value;
                    break;
                case "inflateRatio":
                    limits.inflateRatio = value;
                    break;
                case "ratioFloorBytes":
                    limits.ratioFloorBytes = value;
                    break;
                case "unpackedBytes":
                    limits.unpackedBytes = value;
                    break;
                case "packs":
                    limits.packs = value;
                    break;
                case "manifestBytes":
                    limits.manifestBytes = value;
                    break;
                case "manifestDepth":
                    limits.manifestDepth = (int) value;
                    break;
                case "blockBytes":
                    limits.blockBytes = value;
                    break;
                case "freeSpaceReserveBytes":
                    limits.freeSpaceReserveBytes = value;
                    break;
                case "importTimeMillis":
                    limits.importTimeMillis = value;
                    break;
                default:
                    throw new IllegalArgumentException("no limit named " + name);
            }
        }
        return limits;
    }

    /** Whether `unpacked` bytes from `packed` are more than the ratio allows (never under the floor). */
    boolean isOverRatio(long unpacked, long packed) {
        if (Long.compareUnsigned(unpacked, ratioFloorBytes) <= 0) {
            return false;
        }
        // By division, so a huge declared size can't overflow the product.
        return packed == 0 || Long.compareUnsigned(Long.divideUnsigned(unpacked - 1, packed), inflateRatio) >= 0;
    }
}
