package com.kelvora.raidctl.monitor;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * Metrics in Prometheus' text exposition format (version 0.0.4): each
 * family once, with its HELP and TYPE lines and then its samples, label
 * values escaped ({@code \\}, {@code \"}, {@code \n}), texts in UTF-8.
 */
public final class MetricsText {
    /** The content type the text is served with. */
    public static final String CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

    private record Family(String type, String help, List<String> samples) {
    }

    private final Map<String, Family> families = new LinkedHashMap<>();

    /**
     * Declares a family; its samples follow with {@link #sample}.
     *
     * @param name the metric name
     * @param type gauge or counter
     * @param help what it means
     * @return this
     */
    public MetricsText family(String name, String type, String help) {
        if (!name.matches("[a-zA-Z_:][a-zA-Z0-9_:]*")) {
            throw new IllegalArgumentException("not a metric name: " + name);
        }
        families.putIfAbsent(name, new Family(type, help, new ArrayList<>()));
        return this;
    }

    /**
     * Adds a sample to a declared family.
     *
     * @param name the family's name
     * @param value the value
     * @param labels label names and values, alternating
     * @return this
     */
    public MetricsText sample(String name, double value, String... labels) {
        Family family = families.get(name);
        if (family == null) {
            throw new IllegalArgumentException("no family " + name);
        }
        if (labels.length % 2 != 0) {
            throw new IllegalArgumentException("labels come in pairs");
        }
        StringBuilder line = new StringBuilder(name);
        if (labels.length > 0) {
            line.append('{');
            for (int i = 0; i < labels.length; i += 2) {
                if (!labels[i].matches("[a-zA-Z_][a-zA-Z0-9_]*")) {
                    throw new IllegalArgumentException("not a label name: " + labels[i]);
                }
                if (i > 0) {
                    line.append(',');
                }
                line.append(labels[i]).append("=\"").append(labelValue(labels[i + 1])).append('"');
            }
            line.append('}');
        }
        line.append(' ').append(value(value));
        family.samples().add(line.toString());
        return this;
    }

    /**
     * The text: every family that has samples.
     *
     * @return the exposition
     */
    public String text() {
        StringBuilder out = new StringBuilder();
        families.forEach((name, f) -> {
            if (f.samples().isEmpty()) {
                return;
            }
            out.append("# HELP ").append(name).append(' ').append(help(f.help())).append('\n');
            out.append("# TYPE ").append(name).append(' ').append(f.type()).append('\n');
            f.samples().forEach(s -> out.append(s).append('\n'));
        });
        return out.toString();
    }

    /** A label value: backslash, double quote and line feed escaped; a lone surrogate as U+FFFD. */
    static String labelValue(String v) {
        StringBuilder out = new StringBuilder(v.length());
        for (int i = 0; i < v.length(); i++) {
            char c = v.charAt(i);
            if (Character.isHighSurrogate(c) && i + 1 < v.length() && Character.isLowSurrogate(v.charAt(i + 1))) {
                out.append(c).append(v.charAt(++i));
            } else if (Character.isSurrogate(c)) {
                out.append('\uFFFD');
            } else if (c == '\\') {
                out.append("\\\\");
            } else if (c == '"') {
                out.append("\\\"");
            } else if (c == '\n') {
                out.append("\\n");
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    private static String help(String h) {
        return h.replace("\\", "\\\\").replace("\n", "\\n");
    }

    /** A value as Prometheus reads it: whole numbers without a point, NaN, +Inf, -Inf. */
    static String value(double v) {
        if (Double.isNaN(v)) {
            return "NaN";
        }
        if (Double.isInfinite(v)) {
            return v > 0 ? "+Inf" : "-Inf";
        }
        if (v == Math.rint(v) && Math.abs(v) < 1e15) {
            return Long.toString((long) v);
        }
        return new java.math.BigDecimal(Double.toString(v)).stripTrailingZeros().toPlainString();
    }
}
