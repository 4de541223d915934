package com.kelvora.raid.api;

/**
 * A four-part version number as the library stores it.
 *
 * @param major the first part
 * @param minor the second part
 * @param release the third part
 * @param build the fourth part
 */
public record Version(int major, int minor, int release, int build) {
    /** The parts joined by dots, e.g. "3.2.1.18". */
    @Override
    public String toString() {
        return major + "." + minor + "." + release + "." + build;
    }
}
