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
        Files.writeString(Path.of(args[0]), withIds(AutoComplete.bash("raidctl", Main.commandLine())),
                StandardCharsets.UTF_8);
    }

    /**
     * The options that name a controller, a logical drive or a physical
     * drive, and what {@code raidctl __ids} lists for each.
     */
    private static final String[][] ID_OPTIONS = {
            {"-c|--controller", "controllers"},
            {"-d|--logical-drive", "logical-drives"},
            {"-p|--physical-drive", "physical-drives"},
    };

    /**
     * The script with the id options completed from the machine: their
     * values are what {@code raidctl __ids} prints, taken only when they are
     * numbers, so that nothing the machine holds reaches the shell as more
     * than a word of digits.
     */
    static String withIds(String script) {
        String out = script;
        for (String[] option : ID_OPTIONS) {
            out = out.replace("    " + option[0] + ")\n      return\n      ;;\n",
                    "    " + option[0] + ")\n      COMPREPLY=( $(compgen -W \"$(_raidctl_ids " + option[1]
                            + ")\" -- \"${curr_word}\") )\n      return $?\n      ;;\n");
        }
        String helper = "\n# The numbers the machine has for an id option: raidctl __ids KIND [-c C], digits only.\n"
                + "function _raidctl_ids() {\n"
                + "  local controller=\"\" i\n"
                + "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
                + "    case ${COMP_WORDS[i]} in\n"
                + "      -c|--controller) controller=${COMP_WORDS[i+1]} ;;\n"
                + "      --controller=*) controller=${COMP_WORDS[i]#*=} ;;\n"
                + "    esac\n"
                + "  done\n"
                + "  [[ $1 == controllers || $controller =~ ^[0-9]+$ ]] || return 0\n"
                + "  \"${COMP_WORDS[0]}\" __ids \"$1\" ${controller:+-c \"$controller\"} 2>/dev/null"
                + " | grep -E '^[0-9]+$'\n"
                + "}\n";
        int at = out.lastIndexOf("\n# Define a completion specification");
        return at < 0 ? out + helper : out.substring(0, at) + helper + out.substring(at);
    }
}
