package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.function.Predicate;

import com.kelvora.raid.api.HealthLimits;

/**
 * The monitor's configuration: {@code /etc/raidctl/monitor.conf} (or the
 * file {@code --config} names), lines of {@code key = value}, {@code #}
 * starting a comment, every key optional with the default below. The
 * command line's options win over the file.
 */
public final class MonitorConfig {
    /** The file read when none is named (and it exists). */
    public static final Path DEFAULT_FILE = Path.of("/etc/raidctl/monitor.conf");

    /** One key: its default, what it accepts, and what that is in words. */
    private record Key(String name, String defaultValue, Predicate<String> accepts, String expected) {
    }

    private static final Map<String, Key> KEYS = new LinkedHashMap<>();
    /** The keys of the limits; the health judgement names them with '_' for '-'. */
    private static final List<String> LIMITS = new ArrayList<>();

    static {
        key("interval", "60", v -> whole(v, 1, 86400), "a whole number of seconds from 1 to 86400");
        key("mail", "", v -> addresses(v) != null, "mail addresses separated by commas or blanks");
        key("sendmail", "/usr/sbin/sendmail", v -> !v.isEmpty(), "a program");
        key("program", "", v -> true, "a program, or nothing");
        key("syslog", "auto", v -> List.of("auto", "journal", "logger", "stdout", "off").contains(v),
                "auto, journal, logger, stdout or off");
        key("logger", "/usr/bin/logger", v -> !v.isEmpty(), "a program");
        key("event-severity", "warning", v -> List.of("information", "warning", "error", "none").contains(v),
                "information, warning, error or none");
        key("state-file", "", v -> v.isEmpty() || Path.of(v).isAbsolute(), "an absolute path, or nothing");
        key("metrics-listen", "", v -> v.isEmpty() || ListenAddress.parse(v) != null, "HOST:PORT, or nothing");
        key("metrics-public", "no", v -> List.of("yes", "no").contains(v), "yes or no");
        // The sensor limits and spares the health judgement is given; their defaults are the
        // judgement's own.
        HealthLimits d = HealthLimits.DEFAULTS;
        limit("enclosure-temperature-max", d.enclosureTemperatureMax());
        limit("fan-rpm-min", d.fanRpmMin());
        limit("supply-tolerance-percent", d.supplyTolerancePercent());
        limit("battery-temperature-max", d.batteryTemperatureMax());
        limit("battery-voltage-min", d.batteryVoltageMin());
        limit("battery-capacity-min", d.batteryCapacityMin());
        limit("spares-min", d.sparesMin());
    }

    private static void limit(String name, double defaultValue) {
        String value = Double.isNaN(defaultValue) ? "none" : MetricsText.value(defaultValue);
        LIMITS.add(name);
        key(name, value, v -> {
            try {
                HealthLimits.of(Map.of(name.replace('-', '_'), v));
                return true;
            } catch (IllegalArgumentException wrong) {
                return false;
            }
        }, name.equals("spares-min") ? "a whole number from 0" : "a number, or none");
    }

    private static void key(String name, String defaultValue, Predicate<String> accepts, String expected) {
        KEYS.put(name, new Key(name, defaultValue, accepts, expected));
    }

    private final Map<String, String> values = new LinkedHashMap<>();
    private final Map<String, String> origins = new LinkedHashMap<>();

    private MonitorConfig() {
        KEYS.values().forEach(k -> values.put(k.name(), k.defaultValue()));
    }

    /**
     * The defaults alone.
     *
     * @return a configuration
     */
    public static MonitorConfig defaults() {
        return new MonitorConfig();
    }

    /**
     * The configuration file's settings over the defaults.
     *
     * @param path the file
     * @return the configuration
     * @throws IOException when it cannot be read
     * @throws IllegalArgumentException naming the file, the line and what it accepts, for a wrong line
     */
    public static MonitorConfig read(Path path) throws IOException {
        byte[] bytes = Files.readAllBytes(path);
        String text;
        try {
            text = StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                    .decode(ByteBuffer.wrap(bytes)).toString();
        } catch (CharacterCodingException notUtf8) {
            throw new IllegalArgumentException(path + ": is not UTF-8 text");
        }
        MonitorConfig config = new MonitorConfig();
        String[] lines = text.split("\r?\n", -1);
        for (int i = 0; i < lines.length; i++) {
            String line = lines[i];
            int hash = line.indexOf('#');
            if (hash >= 0) {
                line = line.substring(0, hash);
            }
            line = line.strip();
            if (line.isEmpty()) {
                continue;
            }
            String where = path + ":" + (i + 1);
            int eq = line.indexOf('=');
            if (eq < 0) {
                throw new IllegalArgumentException(where + ": not 'key = value': " + Texts.oneLine(line));
            }
            config.set(line.substring(0, eq).strip(), line.substring(eq + 1).strip(), where);
        }
        return config;
    }

    /**
     * Sets a key.
     *
     * @param key the key
     * @param value its value
     * @param where where it was given, for messages ("/etc/raidctl/monitor.conf:4", "--interval")
     * @throws IllegalArgumentException for an unknown key or a value it does not accept
     */
    public void set(String key, String value, String where) {
        Key k = KEYS.get(key.toLowerCase(Locale.ROOT));
        if (k == null) {
            throw new IllegalArgumentException(where + ": unknown setting '" + Texts.oneLine(key) + "' (known: "
                    + String.join(", ", KEYS.keySet()) + ")");
        }
        if (!k.accepts().test(value)) {
            throw new IllegalArgumentException(where + ": " + k.name() + " = '" + Texts.oneLine(value)
                    + "': expected " + k.expected());
        }
        values.put(k.name(), value);
        origins.put(k.name(), where);
    }

    /**
     * A key's value, as given or its default.
     *
     * @param key the key
     * @return the value
     */
    public String get(String key) {
        String v = values.get(key);
        if (v == null) {
            throw new IllegalArgumentException("no setting " + key);
        }
        return v;
    }

    /**
     * Where a key was set, or "default".
     *
     * @param key the key
     * @return the place
     */
    public String origin(String key) {
        return origins.getOrDefault(key, "default");
    }

    /**
     * The limits the health judgement is given: the defaults with what this
     * configuration sets.
     *
     * @return the limits
     */
    public HealthLimits limits() {
        Map<String, String> given = new LinkedHashMap<>();
        LIMITS.forEach(k -> given.put(k.replace('-', '_'), get(k)));
        return HealthLimits.of(given);
    }

    /** @return the seconds between two looks at the machine */
    public int intervalSeconds() {
        return Integer.parseInt(get("interval"));
    }

    /** @return the mail addresses, none when no mail is sent */
    public List<String> mail() {
        return addresses(get("mail"));
    }

    /** @return whether the metrics may be served on an address that is not loopback */
    public boolean metricsPublic() {
        return get("metrics-public").equals("yes");
    }

    /**
     * The settings that take a decimal number with its range, for the sensor
     * limits a health judgement is given.
     *
     * @param key the key
     * @return its value
     */
    public double number(String key) {
        return Double.parseDouble(get(key));
    }

    /**
     * Every key with its default, for the documentation.
     *
     * @return key to default value
     */
    public static Map<String, String> defaultValues() {
        Map<String, String> out = new LinkedHashMap<>();
        KEYS.values().forEach(k -> out.put(k.name(), k.defaultValue()));
        return out;
    }

    static boolean whole(String v, long min, long max) {
        if (!v.matches("[0-9]{1,10}")) {
            return false;
        }
        long n = Long.parseLong(v);
        return n >= min && n <= max;
    }

    static boolean decimal(String v, double min, double max) {
        if (!v.matches("-?[0-9]{1,6}(\\.[0-9]{1,3})?")) {
            return false;
        }
        double d = Double.parseDouble(v);
        return d >= min && d <= max;
    }

    /** The addresses of a list, or null when one is not an address. */
    static List<String> addresses(String v) {
        List<String> out = new ArrayList<>();
        for (String a : Arrays.asList(v.split("[,\\s]+"))) {
            if (a.isEmpty()) {
                continue;
            }
            if (!Texts.isMailAddress(a)) {
                return null;
            }
            out.add(a);
        }
        return out;
    }
}
