package com.kelvora.raidctl;

/** RAID levels as users name them: the library numbers RAID 10, 50 and 60 as 16, 80 and 96. */
final class Levels {
    private Levels() {
    }

    /** "10" for the library's 16, "50" for 80, "60" for 96, any other level as it is. */
    static String name(String libraryLevel) {
        switch (libraryLevel) {
            case "16":
                return "10";
            case "80":
                return "50";
            case "96":
                return "60";
            default:
                return libraryLevel;
        }
    }
}
