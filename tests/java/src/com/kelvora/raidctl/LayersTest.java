package com.kelvora.raidctl;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The console's packages are layers, each using only its own and those
 * below it: the commands (and the build's tools above them), the run
 * context and the monitor, the model of what was read with its views, and
 * the renderers of text, JSON and script lines. A class that names a class
 * of a layer above its own (by an import or a qualified name) is a fault.
 */
class LayersTest {
    /** The layers from the top; a package not listed is no layer of the console's. */
    static final List<List<String>> LAYERS = List.of(
            List.of("com.kelvora.raidctl.tools"),
            List.of("com.kelvora.raidctl"),
            List.of("com.kelvora.raidctl.run", "com.kelvora.raidctl.monitor"),
            List.of("com.kelvora.raidctl.model"),
            List.of("com.kelvora.raidctl.render"));

    private static final Pattern PACKAGE = Pattern.compile("^package ([\\w.]+);", Pattern.MULTILINE);
    private static final Pattern NAMED = Pattern.compile("\\b(com\\.kelvora\\.raidctl(?:\\.[a-z]\\w*)*)\\.(?:[A-Z]\\w*|\\*)");

    private static int layer(String pkg) {
        for (int i = 0; i < LAYERS.size(); i++) {
            if (LAYERS.get(i).contains(pkg)) {
                return i;
            }
        }
        return -1;
    }

    /** Each class (by file name) naming a class of a layer above its own, with that class's package. */
    static List<String> upward(Map<String, String> sources) {
        List<String> found = new ArrayList<>();
        sources.forEach((file, text) -> {
            String code = text.replaceAll("(?s)/\\*.*?\\*/", "").replaceAll("//[^\\n]*", "")
                    .replaceAll("\"(?:\\\\.|[^\"\\\\])*\"", "\"\"");
            Matcher p = PACKAGE.matcher(code);
            if (!p.find() || layer(p.group(1)) < 0) {
                return;
            }
            int own = layer(p.group(1));
            Matcher m = NAMED.matcher(code);
            while (m.find()) {
                int other = layer(m.group(1));
                if (other >= 0 && other < own) {
                    found.add(file + " -> " + m.group(0));
                }
            }
        });
        return found;
    }

    static Stream<Arguments> fixtures() {
        return Stream.of(
                Arguments.of("package com.kelvora.raidctl.model;\nimport com.kelvora.raidctl.Main;\n",
                        List.of("A.java -> com.kelvora.raidctl.Main")),
                Arguments.of("package com.kelvora.raidctl.render;\nclass A { int x = com.kelvora.raidctl.model.Model.X; }\n",
                        List.of("A.java -> com.kelvora.raidctl.model.Model")),
                Arguments.of("package com.kelvora.raidctl.run;\nimport com.kelvora.raidctl.monitor.Alert;\n", List.of()),
                Arguments.of("package com.kelvora.raidctl;\nimport com.kelvora.raidctl.render.Json;\n"
                        + "// com.kelvora.raidctl.tools.Completion, only named in a comment\n", List.of()),
                Arguments.of("package com.kelvora.raidctl.model;\nclass A { String s = \"com.kelvora.raidctl.Main\"; }\n",
                        List.of()));
    }

    @ParameterizedTest
    @MethodSource("fixtures")
    void anUpwardNameIsFound(String source, List<String> expected) {
        assertEquals(expected, upward(Map.of("A.java", source)));
    }

    @Test
    void noClassOfTheConsoleNamesOneOfALayerAbove() throws IOException {
        Path root = Path.of(RaidctlJsonTest.required("kelvora.nativeSources"), "java", "raidctl");
        Map<String, String> sources = new TreeMap<>();
        List<Path> files;
        try (Stream<Path> walk = Files.walk(root)) {
            files = walk.filter(f -> f.toString().endsWith(".java")).toList();
        }
        for (Path f : files) {
            sources.put(root.relativize(f).toString(), Files.readString(f, StandardCharsets.UTF_8));
        }
        assertEquals(true, sources.keySet().stream().anyMatch(f -> f.contains("/model/")), sources::toString);
        assertEquals(List.of(), upward(sources));
    }
}
