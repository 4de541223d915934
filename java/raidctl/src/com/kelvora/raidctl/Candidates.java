package com.kelvora.raidctl;

import com.kelvora.raidctl.model.Documents;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Iterator;
import java.util.List;

import com.kelvora.raid.api.RaidLevel;
import com.kelvora.raid.api.Severity;
import com.kelvora.raid.api.WriteCacheMode;

/**
 * The values the shell completion offers, taken from the same types the
 * options are read with: severities, cache modes, RAID levels and
 * configure's keys.
 */
final class Candidates {
    private Candidates() {
    }

    /** Events' severities: information, warning, error. */
    static final class Severities implements Iterable<String> {
        @Override
        public Iterator<String> iterator() {
            return Arrays.stream(Severity.values()).map(Documents::word).iterator();
        }
    }

    /** Write cache modes as --write-cache takes them. */
    static final class CacheModes implements Iterable<String> {
        @Override
        public Iterator<String> iterator() {
            return Arrays.stream(WriteCacheMode.values()).map(WriteCacheMode::userName).iterator();
        }
    }

    /** RAID levels as users name them. */
    static final class Levels implements Iterable<String> {
        @Override
        public Iterator<String> iterator() {
            return Arrays.stream(RaidLevel.values()).map(RaidLevel::userName).iterator();
        }
    }

    /** configure's keys, each with its '='. */
    static final class SettingKeys implements Iterable<String> {
        @Override
        public Iterator<String> iterator() {
            List<String> keys = new ArrayList<>();
            ConfigureCommand.SETTINGS.forEach(s -> keys.add(s.key() + "="));
            return keys.iterator();
        }
    }
}
