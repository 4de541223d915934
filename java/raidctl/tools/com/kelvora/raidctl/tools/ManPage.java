package com.kelvora.raidctl.tools;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

import com.kelvora.raidctl.Main;

import picocli.CommandLine;
import picocli.CommandLine.Help;
import picocli.CommandLine.Help.Ansi;
import picocli.CommandLine.Model.ArgSpec;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Model.OptionSpec;
import picocli.CommandLine.Model.PositionalParamSpec;

/**
 * Writes raidctl's manual page (roff, man(7) macros) from the command model
 * that picocli builds of it, so that the page says what {@code --help} says:
 * the synopsis, description, options and parameters of every command, and
 * the top-level help's closing sections (arguments, exit status,
 * environment) as sections of their own.
 *
 * <p>Usage: {@code ManPage OUTPUT VERSION}. Run at build time.
 */
public final class ManPage {
    /** Width of the synopses, which man shows as laid out, 11 columns in. */
    private static final int SYNOPSIS_WIDTH = 66;

    private final StringBuilder page = new StringBuilder();
    /**
     * The first place each command is documented: the array commands are
     * both at the top and under "ld", the same class with the same name and
     * description (one class may also serve several commands of other names).
     */
    private final Map<String, String> documented = new HashMap<>();

    private ManPage() {
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 2) {
            System.err.println("usage: ManPage OUTPUT VERSION");
            System.exit(2);
        }
        ManPage man = new ManPage();
        CommandLine cli = Main.commandLine();
        // Synopses laid out to fit an 80-column terminal beside man's indent.
        cli.setUsageHelpWidth(SYNOPSIS_WIDTH);
        man.write(cli, args[1]);
        Files.write(Path.of(args[0]), man.page.toString().getBytes(StandardCharsets.UTF_8));
    }

    private void write(CommandLine root, String version) {
        CommandSpec spec = root.getCommandSpec();
        String name = spec.name();
        page.append(".TH ").append(name.toUpperCase(Locale.ROOT)).append(" 1 \"\" \"")
                .append(name).append(' ').append(version).append("\" \"User Commands\"\n");
        page.append(".SH NAME\n").append(escape(name)).append(" \\- ").append(escape(summary(spec))).append('\n');

        page.append(".SH SYNOPSIS\n");
        synopsis(root);
        page.append(".SH DESCRIPTION\n");
        text(help(root).description());
        page.append(".SH OPTIONS\n");
        arguments(spec, true);

        page.append(".SH COMMANDS\n");
        for (CommandLine sub : root.getSubcommands().values()) {
            command(sub);
        }
        footer(spec);
        page.append(CLOSING);
    }

    /** The sections a manual page has beside the help: what a reader looks for at its end. */
    private static final String CLOSING = String.join("\n",
            ".SH EXAMPLES",
            "The whole machine, and what is wrong with it (for cron: mail only when something is):",
            ".PP",
            ".nf",
            ".RS",
            "raidctl show",
            "raidctl status \\-q",
            ".RE",
            ".fi",
            ".PP",
            "A mirror of two drives' free space, then its initialization followed to the end:",
            ".PP",
            ".nf",
            ".RS",
            "raidctl create \\-c 0 \\-l 1 \\-\\-name Demo \\-\\-drives 10,11 \\-\\-size 400G \\-\\-init 1",
            "raidctl watch \\-c 0 \\-d 3",
            ".RE",
            ".fi",
            ".PP",
            "The arrays as data, for a script:",
            ".PP",
            ".nf",
            ".RS",
            "raidctl ld list \\-\\-json",
            "raidctl status \\-t ,",
            ".RE",
            ".fi",
            ".PP",
            "The machine watched, the operator told by mail and by a program of theirs:",
            ".PP",
            ".nf",
            ".RS",
            "raidctl monitor \\-\\-mail root \\-\\-program /usr/local/bin/raid\\-alert",
            ".RE",
            ".fi",
            ".SH FILES",
            ".TP",
            ".I /usr/share/raidctl/raidctl.schema.json",
            "The JSON schema of every \\-\\-json document.",
            ".TP",
            ".I /etc/raidctl/monitor.conf",
            "The monitor's configuration: intervals, routes, sensor limits.",
            ".TP",
            ".I $XDG_STATE_HOME/raidctl/monitor.state",
            "What the monitor reported last (else under",
            ".IR ~/.local/state ).",
            ".TP",
            ".I /usr/lib/raidctl/raidctl.jsa",
            "The class-data archive the launcher starts the JVM with (made by",
            ".BR \"raidctl \\-\\-make\\-archive\" ).",
            ".TP",
            ".I ~/.local/state/vormex/machine.json",
            "The simulated machine's state file, with the simulating RAID library only",
            "(see VORMEX_STATE).",
            ".SH SEE ALSO",
            ".BR vormexctl (1),",
            ".BR vormex\\-machine (5)",
            "");

    /** One command: its synopsis, description, arguments; then its own commands. */
    private void command(CommandLine cli) {
        CommandSpec spec = cli.getCommandSpec();
        if (spec.usageMessage().hidden()) {
            return;
        }
        String qualified = spec.qualifiedName();
        page.append(".SS ").append(escape(qualified)).append('\n');
        // A command made of a spec alone (help) has no object of its own.
        Object user = spec.userObject();
        String key = (user == null ? "" : user.getClass().getName()) + ' ' + spec.name() + ' '
                + String.join("\n", spec.usageMessage().description());
        String first = documented.putIfAbsent(key, qualified);
        if (first != null && cli.getSubcommands().isEmpty()) {
            page.append("The same command as\n.BR \"").append(escape(first)).append("\" .\n");
            return;
        }
        synopsis(cli);
        text(help(cli).description());
        arguments(spec, false);
        String[] footer = spec.usageMessage().footer();
        if (footer.length > 0) {
            preformatted(String.join("\n", formatted(footer)));
        }
        for (CommandLine sub : cli.getSubcommands().values()) {
            command(sub);
        }
    }

    private void synopsis(CommandLine cli) {
        preformatted(help(cli).synopsis(0).stripTrailing());
    }

    /**
     * The positional parameters and options of a command, each as a tagged
     * paragraph; below the top, without those every command has (--help,
     * --version, --json), which OPTIONS describes once.
     */
    private void arguments(CommandSpec spec, boolean top) {
        for (PositionalParamSpec p : spec.positionalParameters()) {
            if (!p.hidden()) {
                item("\\fI" + escape(p.paramLabel()) + "\\fR", p);
            }
        }
        for (OptionSpec o : spec.options()) {
            if (o.hidden() || !top && (o.usageHelp() || o.versionHelp() || o.inherited())) {
                continue;
            }
            StringBuilder tag = new StringBuilder();
            for (String n : o.names()) {
                tag.append(tag.length() == 0 ? "" : ", ").append("\\fB").append(escape(n)).append("\\fR");
            }
            if (o.arity().max() > 0) {
                tag.append(' ').append("\\fI").append(escape(o.paramLabel())).append("\\fR");
            }
            item(tag.toString(), o);
        }
    }

    private void item(String tag, ArgSpec arg) {
        page.append(".TP\n").append(tag).append('\n');
        List<String> lines = formatted(arg.description());
        for (int i = 0; i < lines.size(); i++) {
            if (i > 0) {
                page.append(".br\n");
            }
            page.append(escape(lines.get(i))).append('\n');
        }
    }

    /**
     * The top-level help's closing lines: a line that ends in ':' and does
     * not start with a blank heads a section, the lines under it are kept
     * as they are laid out.
     */
    private void footer(CommandSpec spec) {
        String heading = null;
        List<String> body = new ArrayList<>();
        for (String line : formatted(spec.usageMessage().footer())) {
            if (!line.isEmpty() && !line.startsWith(" ") && line.endsWith(":")) {
                section(heading, body);
                heading = line.substring(0, line.length() - 1);
                body.clear();
            } else if (heading != null) {
                body.add(line);
            }
        }
        section(heading, body);
    }

    private void section(String heading, List<String> body) {
        if (heading == null) {
            return;
        }
        // "Environment (the simulating RAID library)" is the section ENVIRONMENT, its note the first line.
        int note = heading.indexOf(" (");
        String title = note < 0 ? heading : heading.substring(0, note);
        page.append(".SH ").append(escape(title.toUpperCase(Locale.ROOT))).append('\n');
        if (note >= 0) {
            page.append(escape(Character.toUpperCase(heading.charAt(note + 2)) + heading.substring(note + 3,
                    heading.length() - 1))).append(":\n");
        }
        while (!body.isEmpty() && body.get(body.size() - 1).isBlank()) {
            body.remove(body.size() - 1);
        }
        if (body.stream().anyMatch(line -> line.strip().contains("  "))) {
            table(body);
            return;
        }
        // Prose, wrapped for the terminal: filled again, a paragraph ending
        // where a line stopped short.
        StringBuilder text = new StringBuilder();
        for (String line : body) {
            String own = line.strip();
            text.append(own).append(own.length() < 58 ? "\n\n" : "\n");
        }
        text(text.toString());
    }

    /**
     * A table of names and what they mean ("  NAME    text", the text's
     * further lines indented under it): a tagged paragraph for each name.
     */
    private void table(List<String> body) {
        for (String line : body) {
            if (line.isBlank()) {
                continue;
            }
            String[] cells = line.strip().split("\\s{2,}", 2);
            if (line.startsWith("  ") && !line.startsWith("   ") && cells.length == 2) {
                page.append(".TP\n\\fB").append(escape(cells[0])).append("\\fR\n");
                page.append(escape(cells[1])).append('\n');
            } else {
                page.append(escape(line.strip())).append('\n');
            }
        }
    }

    /** Filled text: paragraphs are separated by empty lines. */
    private void text(String text) {
        for (String paragraph : text.strip().split("\n\\s*\n")) {
            page.append(".PP\n");
            for (String line : paragraph.split("\n")) {
                page.append(escape(line.strip())).append('\n');
            }
        }
    }

    /** Lines kept as they are laid out. */
    private void preformatted(String text) {
        page.append(".PP\n.nf\n.RS 4\n");
        for (String line : text.split("\n", -1)) {
            page.append(escape(line)).append('\n');
        }
        page.append(".RE\n.fi\n");
    }

    /** picocli's help texts are format strings: %n is a new line, %% a percent sign. */
    private static List<String> formatted(String[] texts) {
        List<String> lines = new ArrayList<>();
        for (String text : texts) {
            for (String line : text.replace("%n", "\n").replace("%%", "%").split("\n", -1)) {
                lines.add(line);
            }
        }
        return lines;
    }

    private static String summary(CommandSpec spec) {
        String description = String.join(" ", formatted(spec.usageMessage().description())).strip();
        int end = description.indexOf(": ");
        if (end < 0) {
            end = description.indexOf(". ");
        }
        String first = end < 0 ? description : description.substring(0, end);
        if (first.endsWith(".")) {
            first = first.substring(0, first.length() - 1);
        }
        return Character.toLowerCase(first.charAt(0)) + first.substring(1);
    }

    private static Help help(CommandLine cli) {
        return new Help(cli.getCommandSpec(), Help.defaultColorScheme(Ansi.OFF));
    }

    /** Text as roff reads it literally: backslashes, hyphens, and control characters at a line's start. */
    static String escape(String text) {
        String s = text.replace("\\", "\\e").replace("-", "\\-");
        if (s.startsWith(".") || s.startsWith("'")) {
            s = "\\&" + s;
        }
        return s;
    }
}
