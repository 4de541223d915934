package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The peer classes' documentation against what the bridge understands: each
 * native method's Javadoc lists its keys, settings, actions or kinds as
 * {@code <li>"word": meaning} (or {@code <li>"word", "word": meaning}), and these lists are the vocabulary's
 * (tests/robustness/vocabulary.txt, which the robustness checks drive every
 * method with); every attribute key documented is one the bridge answers.
 * The sources are read from the folder named by {@code kelvora.peerSources}.
 */
@Machine("")
class PeerDocumentationTest {
    private static final Vocabulary VOCABULARY = Vocabulary.load();
    /** A list item's names: quoted words, separated by commas, before a colon. */
    private static final Pattern ITEM = Pattern.compile("<li>((?:\"[^\"]+\"[,\\s*]*)+):");
    private static final Pattern QUOTED = Pattern.compile("\"([^\"]+)\"");
    /** A parameter element in a code span, {@code <name value='...' other='...'/>}. */
    private static final Pattern TAG = Pattern.compile("\\{@code <([A-Za-z]+)((?: [A-Za-z]+='[^']*')*)/>");
    private static final Pattern ATTRIBUTE = Pattern.compile("([A-Za-z]+)='");

    /** Class, native method, vocabulary lists it must document. */
    static Stream<Arguments> documentedLists() {
        return Stream.of(
                Arguments.of("Subsystem", "apiGetAttribute", List.of("subsystem.get")),
                Arguments.of("Controller", "apiGetAttribute", List.of("controller.get")),
                Arguments.of("Controller", "apiSetAttribute", List.of("controller.set")),
                Arguments.of("Controller", "apiAction", List.of("controller.actions")),
                Arguments.of("Controller", "apiDiscover", List.of("controller.kinds")),
                Arguments.of("LogicalDrive", "apiGetAttribute", List.of("logicalDrive.get", "logicalDrive.slow")),
                Arguments.of("LogicalDrive", "apiSetAttribute", List.of("logicalDrive.set")),
                Arguments.of("LogicalDrive", "apiAction", List.of("logicalDrive.actions")),
                Arguments.of("PhysicalDrive", "apiGetAttribute", List.of("physicalDrive.get")),
                Arguments.of("PhysicalDrive", "apiSetAttribute", List.of("physicalDrive.set")),
                Arguments.of("PhysicalDrive", "apiAction", List.of("physicalDrive.actions")),
                Arguments.of("Extend", "apiGetAttribute", List.of("extent.get")),
                Arguments.of("Extend", "apiAction", List.of("extent.actions")),
                Arguments.of("Enclosure", "apiGetAttribute", List.of("enclosure.get")),
                Arguments.of("Battery", "apiGetAttribute", List.of("battery.get")));
    }

    @ParameterizedTest(name = "{0}.{1}")
    @MethodSource("documentedLists")
    void javadocListsTheVocabulary(String cls, String method, List<String> lists) throws IOException {
        Set<String> expected = new TreeSet<>();
        for (String list : lists) {
            expected.addAll(VOCABULARY.words(list));
        }
        // "extNNN:KEY" stands for every key of an extent, as the vocabulary's "ext000:startLBA".
        Set<String> documented = new TreeSet<>();
        for (String word : items(javadoc(cls, method), ITEM)) {
            documented.add(word.equals("extNNN:KEY") ? "ext000:startLBA" : word);
        }
        assertEquals(expected, documented, cls + "." + method);
    }

    @Test
    void actionParameterTextsUseTheKnownElements() throws IOException {
        Set<String> documented = new TreeSet<>();
        for (String cls : List.of("Controller", "LogicalDrive", "Extend")) {
            documented.addAll(items(javadoc(cls, "apiAction"), TAG));
        }
        assertEquals(new TreeSet<>(VOCABULARY.words("parameters")), documented);
    }

    /** Object names on the built-in machine, and the keys documented for each. */
    @Test
    void everyDocumentedKeyIsAnswered() throws IOException {
        List<String> drives = new ArrayList<>();
        assertEquals(0, Controller.apiDiscover(null, "0", "PD", drives));
        List<String> enclosures = new ArrayList<>();
        assertEquals(0, Controller.apiDiscover(null, "0", "EC", enclosures));
        String drive = drives.get(0);
        String enclosure = enclosures.get(0);
        for (String cls : List.of("Subsystem", "Controller", "LogicalDrive", "PhysicalDrive", "Extend", "Enclosure",
                "Battery")) {
            for (String word : items(javadoc(cls, "apiGetAttribute"), ITEM)) {
                String key = word.replace("extNNN:KEY", "ext000:startLBA");
                Hashtable<String, String> table = new Hashtable<>();
                table.put(key, "?");
                int code = switch (cls) {
                    case "Subsystem" -> Subsystem.apiGetAttribute("33536", table);
                    case "Controller" -> Controller.apiGetAttribute("33536", "0", table);
                    case "LogicalDrive" -> LogicalDrive.apiGetAttribute(null, "0", "000", table);
                    case "PhysicalDrive" -> PhysicalDrive.apiGetAttribute(null, "0", drive, table);
                    case "Extend" -> Extend.apiGetAttribute(null, "0", drive, "000", table);
                    case "Enclosure" -> Enclosure.apiGetAttribute(null, "0", enclosure, table);
                    default -> Battery.apiGetAttribute(null, "0", table);
                };
                assertNotEquals(ResultCode.UNRECOGNISED_KEY, code, cls + " key " + key);
                assertNotEquals("?", table.get(key), cls + " key " + key);
            }
        }
    }

    /** The Javadoc comment right before the declaration of a native method. */
    private static String javadoc(String cls, String method) throws IOException {
        String source = Files.readString(Path.of(System.getProperty("kelvora.peerSources"), cls + ".java"));
        Matcher declaration = Pattern.compile("native \\w+ " + method + "\\(").matcher(source);
        assertTrue(declaration.find(), cls + "." + method + " is declared");
        int end = source.lastIndexOf("*/", declaration.start());
        int start = source.lastIndexOf("/**", end);
        assertTrue(start >= 0 && source.substring(end, declaration.start()).indexOf(';') < 0,
                cls + "." + method + " has a comment of its own");
        return source.substring(start, end);
    }

    private static List<String> items(String text, Pattern pattern) {
        List<String> found = new ArrayList<>();
        Matcher m = pattern.matcher(text);
        while (m.find()) {
            if (pattern == ITEM) {
                Matcher name = QUOTED.matcher(m.group(1));
                while (name.find()) {
                    found.add(name.group(1));
                }
            } else {
                // The element, and its attributes other than "value" ("extent").
                found.add(m.group(1));
                Matcher attribute = ATTRIBUTE.matcher(m.group(2));
                while (attribute.find()) {
                    if (!attribute.group(1).equals("value")) {
                        found.add(attribute.group(1));
                    }
                }
            }
        }
        return found;
    }
}
