package com.kelvora.raidctl;

import java.io.IOException;
import java.io.InputStream;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

import picocli.CommandLine;

/**
 * The top-level help ({@code raidctl --help}) as the build wrote it from the
 * whole command model into raidctl.jar, plain and in colour: printing it
 * takes a resource read, where making it takes the model of every command
 * (most of what the tool's start-up would cost). Run from class folders, or
 * from a jar the build did not complete, there is none and the command model
 * prints the help as usual.
 */
public final class HelpText {
    /** The resources beside this class: the help without and with colours. */
    static final String PLAIN = "help.txt";
    static final String COLOURED = "help-ansi.txt";

    private HelpText() {
    }

    /**
     * Prints the top-level help as the command model would, in colour where
     * picocli would use colour.
     *
     * @return false when the jar has no help written into it (nothing was printed)
     */
    static boolean print(PrintWriter out) {
        String name = CommandLine.Help.Ansi.AUTO.enabled() ? COLOURED : PLAIN;
        try (InputStream in = HelpText.class.getResourceAsStream(name)) {
            if (in == null) {
                return false;
            }
            String text = new String(in.readAllBytes(), StandardCharsets.UTF_8);
            out.print(text.replace("\n", System.lineSeparator()));
            out.flush();
            return true;
        } catch (IOException unreadable) {
            return false;
        }
    }

    /** The help {@code ansi} prints, made from the whole command model, its lines ending in "\n". */
    static String make(CommandLine.Help.Ansi ansi) {
        StringWriter text = new StringWriter();
        try (PrintWriter out = new PrintWriter(text)) {
            Main.commandLine().usage(out, ansi);
        }
        return text.toString().replace(System.lineSeparator(), "\n");
    }

    /**
     * Writes both help files into the folder given (the build adds them to
     * raidctl.jar beside this class).
     */
    public static void main(String[] args) throws IOException {
        Path folder = Path.of(args[0], HelpText.class.getPackageName().split("\\."));
        Files.createDirectories(folder);
        Files.writeString(folder.resolve(PLAIN), make(CommandLine.Help.Ansi.OFF), StandardCharsets.UTF_8);
        Files.writeString(folder.resolve(COLOURED), make(CommandLine.Help.Ansi.ON), StandardCharsets.UTF_8);
    }
}
