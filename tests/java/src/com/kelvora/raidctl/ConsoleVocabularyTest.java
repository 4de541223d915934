package com.kelvora.raidctl;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;

import picocli.CommandLine;
import picocli.CommandLine.Model.OptionSpec;

/**
 * One vocabulary across the console: every command's help, every text the
 * console's sources hold (its messages) and every key and word of the JSON
 * schema use one spelling and one meaning per option letter: -d is a
 * logical drive, -n a count, no --drive that means a logical drive, one
 * spelling of initialization and synchronization, write-back as the options
 * write it.
 */
class ConsoleVocabularyTest {
    /** Words that must not appear, with the form to use. */
    private static final Map<Pattern, String> BANNED = Map.of(
            Pattern.compile("(?i)initialis"), "initializ",
            Pattern.compile("(?i)synchronis"), "synchroniz",
            Pattern.compile("write_back|write_through"), "write-back, write-through",
            Pattern.compile("--drive\\b(?!s)"), "--logical-drive (or --drives for physical drives)");

    @Test
    void optionLettersMeanOneThing() {
        List<String> wrong = new ArrayList<>();
        walk(Main.commandLine(), cli -> {
            for (OptionSpec o : cli.getCommandSpec().options()) {
                List<String> names = List.of(o.names());
                String where = cli.getCommandSpec().qualifiedName() + " " + names;
                if (names.contains("-d") && !names.contains("--logical-drive")) {
                    wrong.add(where + ": -d is a logical drive");
                }
                if (names.contains("-n") && !names.contains("--count")) {
                    wrong.add(where + ": -n is a count");
                }
                if (names.contains("--drive")) {
                    wrong.add(where + ": --drive");
                }
            }
        });
        assertEquals(List.of(), wrong);
    }

    @Test
    void helpTextsUseOneSpelling() {
        List<String> wrong = new ArrayList<>();
        walk(Main.commandLine(), cli -> banned(cli.getCommandSpec().qualifiedName() + " --help",
                cli.getUsageMessage(CommandLine.Help.Ansi.OFF), wrong));
        assertEquals(List.of(), wrong);
    }

    /** The console's own texts: every string literal of its sources. */
    @Test
    void messagesUseOneSpelling() throws IOException {
        Path sources = Path.of(RaidctlJsonTest.required("kelvora.nativeSources"), "java", "raidctl", "src");
        Pattern literal = Pattern.compile("\"((?:[^\"\\\\\\n]|\\\\.)*)\"");
        List<String> wrong = new ArrayList<>();
        try (Stream<Path> files = Files.walk(sources)) {
            for (Path file : files.filter(f -> f.toString().endsWith(".java")).toList()) {
                Matcher m = literal.matcher(Files.readString(file));
                while (m.find()) {
                    banned(sources.relativize(file).toString(), m.group(1), wrong);
                }
            }
        }
        assertEquals(List.of(), wrong);
    }

    @Test
    void jsonKeysAndWordsUseOneSpelling() throws IOException {
        String schema = Files.readString(Path.of(RaidctlJsonTest.required("kelvora.nativeSources"), "java", "raidctl",
                "raidctl.schema.json"));
        List<String> wrong = new ArrayList<>();
        // Keys and words only: the descriptions may name the old forms of an earlier format.
        Matcher m = Pattern.compile("\"([^\"]*)\"\\s*[:,\\]]").matcher(schema);
        while (m.find()) {
            if (m.group(1).length() < 60) {
                banned("raidctl.schema.json", m.group(1), wrong);
            }
        }
        assertEquals(List.of(), wrong);
    }

    private static void banned(String where, String text, List<String> wrong) {
        for (Map.Entry<Pattern, String> b : BANNED.entrySet()) {
            Matcher m = b.getKey().matcher(text);
            if (m.find()) {
                wrong.add(where + ": '" + m.group() + "' (say " + b.getValue() + ") in " + text.strip());
            }
        }
    }

    private static void walk(CommandLine cli, java.util.function.Consumer<CommandLine> each) {
        each.accept(cli);
        cli.getSubcommands().values().forEach(sub -> walk(sub, each));
    }
}
