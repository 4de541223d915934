package com.kelvora.raid;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The word lists of tests/robustness/vocabulary.txt (attribute keys, setting
 * keys, action names and discovery kinds per object), read from the file
 * named by the system property {@code kelvora.vocabulary}.
 */
final class Vocabulary {
    private final Map<String, List<String>> lists = new HashMap<>();

    private Vocabulary(List<String> lines) {
        List<String> current = null;
        for (String line : lines) {
            if (line.isEmpty() || line.startsWith("#")) {
                continue;
            }
            boolean continued = Character.isWhitespace(line.charAt(0));
            String[] words = line.trim().split("\\s+");
            int first = 0;
            if (!continued) {
                current = lists.computeIfAbsent(words[0], k -> new ArrayList<>());
                first = 1;
            }
            if (current == null) {
                continue;
            }
            for (int i = first; i < words.length; i++) {
                current.add(words[i]);
            }
        }
    }

    static Vocabulary load() {
        String path = System.getProperty("kelvora.vocabulary");
        if (path == null) {
            throw new IllegalStateException("kelvora.vocabulary is not set");
        }
        try {
            return new Vocabulary(Files.readAllLines(Path.of(path)));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** The words of a list such as "controller.get"; empty for an unknown list. */
    List<String> words(String list) {
        return lists.getOrDefault(list, List.of());
    }
}
