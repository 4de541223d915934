package com.kelvora.raidctl.tools;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

import com.kelvora.raidctl.Main;

import picocli.AutoComplete;

/**
 * Writes raidctl's bash completion from its whole command model (the
 * commands are added to the model by {@link Main#commandLine()}, not listed
 * in the top-level class's annotation, so picocli's own tool would see none).
 *
 * <p>Usage: {@code Completion OUTPUT}. Run at build time.
 */
public final class Completion {
    private Completion() {
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 1) {
            System.err.println("usage: Completion OUTPUT");
            System.exit(2);
        }
        Files.writeString(Path.of(args[0]), AutoComplete.bash("raidctl", Main.commandLine()), StandardCharsets.UTF_8);
    }
}
