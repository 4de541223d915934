package com.kelvora.raidctl;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;

/**
 * A JSON reader and a validator for the part of JSON Schema that
 * raidctl.schema.json uses: type (one or a list), const, enum, required,
 * properties, additionalProperties (false or a schema), items, minimum,
 * maximum, oneOf, and $ref to "#/$defs/NAME". Any other keyword in a schema
 * is a failure, so that the schema cannot say more than is checked.
 */
final class JsonSchemaSubset {
    private static final java.util.Set<String> KNOWN = java.util.Set.of("$schema", "$id", "title", "description",
            "type", "const", "enum", "required", "properties", "additionalProperties", "items", "minimum", "maximum",
            "oneOf", "$ref", "$defs");

    private final Map<String, Object> root;

    @SuppressWarnings("unchecked")
    JsonSchemaSubset(String schemaText) {
        this.root = (Map<String, Object>) parse(schemaText);
    }

    /** The faults of the document, each with its JSON path; empty when it is valid. */
    List<String> validate(Object document) {
        List<String> faults = new ArrayList<>();
        check(root, document, "$", faults);
        return faults;
    }

    @SuppressWarnings("unchecked")
    private void check(Object schemaValue, Object value, String path, List<String> faults) {
        if (schemaValue instanceof Boolean b) {
            if (!b) {
                faults.add(path + ": not allowed");
            }
            return;
        }
        Map<String, Object> schema = (Map<String, Object>) schemaValue;
        for (String key : schema.keySet()) {
            if (!KNOWN.contains(key)) {
                faults.add(path + ": schema keyword " + key + " is not supported by the test's validator");
            }
        }
        if (schema.containsKey("$ref")) {
            String ref = (String) schema.get("$ref");
            if (!ref.startsWith("#/$defs/")) {
                faults.add(path + ": unsupported $ref " + ref);
                return;
            }
            Object target = ((Map<String, Object>) root.get("$defs")).get(ref.substring("#/$defs/".length()));
            if (target == null) {
                faults.add(path + ": no definition " + ref);
                return;
            }
            check(target, value, path, faults);
        }
        if (schema.containsKey("type") && !typeMatches(schema.get("type"), value)) {
            faults.add(path + ": " + describe(value) + " is not of type " + schema.get("type"));
            return;
        }
        if (schema.containsKey("const") && !same(schema.get("const"), value)) {
            faults.add(path + ": " + describe(value) + " is not " + schema.get("const"));
        }
        if (schema.containsKey("enum")
                && ((List<Object>) schema.get("enum")).stream().noneMatch(e -> same(e, value))) {
            faults.add(path + ": " + describe(value) + " is not one of " + schema.get("enum"));
        }
        if (value instanceof Number n) {
            if (schema.get("minimum") instanceof Number min && n.doubleValue() < min.doubleValue()) {
                faults.add(path + ": " + n + " is below " + min);
            }
            if (schema.get("maximum") instanceof Number max && n.doubleValue() > max.doubleValue()) {
                faults.add(path + ": " + n + " is above " + max);
            }
        }
        if (schema.containsKey("oneOf")) {
            int matches = 0;
            List<String> why = new ArrayList<>();
            for (Object alternative : (List<Object>) schema.get("oneOf")) {
                List<String> sub = new ArrayList<>();
                check(alternative, value, path, sub);
                if (sub.isEmpty()) {
                    matches++;
                } else {
                    why.addAll(sub);
                }
            }
            if (matches != 1) {
                faults.add(path + ": matches " + matches + " of oneOf's alternatives " + why);
            }
        }
        if (value instanceof Map<?, ?> object) {
            for (Object name : (List<Object>) schema.getOrDefault("required", List.of())) {
                if (!object.containsKey(name)) {
                    faults.add(path + ": the key " + name + " is missing");
                }
            }
            Map<String, Object> properties = (Map<String, Object>) schema.getOrDefault("properties", Map.of());
            for (Map.Entry<?, ?> e : object.entrySet()) {
                String key = (String) e.getKey();
                Object sub = properties.containsKey(key) ? properties.get(key) : schema.get("additionalProperties");
                if (sub != null) {
                    check(sub, e.getValue(), path + "." + key, faults);
                }
            }
        }
        if (value instanceof List<?> list && schema.containsKey("items")) {
            for (int i = 0; i < list.size(); i++) {
                check(schema.get("items"), list.get(i), path + "[" + i + "]", faults);
            }
        }
    }

    private static boolean typeMatches(Object type, Object value) {
        if (type instanceof List<?> any) {
            return any.stream().anyMatch(t -> typeMatches(t, value));
        }
        switch ((String) type) {
            case "null":
                return value == null;
            case "boolean":
                return value instanceof Boolean;
            case "integer":
                return value instanceof Long;
            case "number":
                return value instanceof Long || value instanceof Double;
            case "string":
                return value instanceof String;
            case "array":
                return value instanceof List;
            case "object":
                return value instanceof Map;
            default:
                return false;
        }
    }

    private static boolean same(Object a, Object b) {
        if (a instanceof Number x && b instanceof Number y) {
            return x.doubleValue() == y.doubleValue();
        }
        return Objects.equals(a, b);
    }

    private static String describe(Object value) {
        return value instanceof String s ? '"' + s + '"' : String.valueOf(value);
    }

    /** Reads one JSON text: objects as ordered maps, integers as Long, other numbers as Double. */
    static Object parse(String text) {
        Reader r = new Reader(text);
        Object value = r.value();
        r.blanks();
        if (r.at < text.length()) {
            throw r.fault("text after the value");
        }
        return value;
    }

    private static final class Reader {
        final String s;
        int at;

        Reader(String s) {
            this.s = s;
        }

        IllegalArgumentException fault(String what) {
            return new IllegalArgumentException(what + " at offset " + at + " of: " + s);
        }

        void blanks() {
            while (at < s.length() && " \t\r\n".indexOf(s.charAt(at)) >= 0) {
                at++;
            }
        }

        void expect(char c) {
            blanks();
            if (at >= s.length() || s.charAt(at) != c) {
                throw fault("expected '" + c + "'");
            }
            at++;
        }

        boolean take(String word) {
            if (s.startsWith(word, at)) {
                at += word.length();
                return true;
            }
            return false;
        }

        Object value() {
            blanks();
            if (at >= s.length()) {
                throw fault("expected a value");
            }
            char c = s.charAt(at);
            if (c == '{') {
                at++;
                Map<String, Object> m = new LinkedHashMap<>();
                blanks();
                if (take("}")) {
                    return m;
                }
                do {
                    blanks();
                    String key = string();
                    if (m.containsKey(key)) {
                        throw fault("the key " + key + " twice");
                    }
                    expect(':');
                    m.put(key, value());
                    blanks();
                } while (take(","));
                expect('}');
                return m;
            }
            if (c == '[') {
                at++;
                List<Object> list = new ArrayList<>();
                blanks();
                if (take("]")) {
                    return list;
                }
                do {
                    list.add(value());
                    blanks();
                } while (take(","));
                expect(']');
                return list;
            }
            if (c == '"') {
                return string();
            }
            if (take("true")) {
                return Boolean.TRUE;
            }
            if (take("false")) {
                return Boolean.FALSE;
            }
            if (take("null")) {
                return null;
            }
            int start = at;
            while (at < s.length() && "+-0123456789.eE".indexOf(s.charAt(at)) >= 0) {
                at++;
            }
            String number = s.substring(start, at);
            if (number.isEmpty()) {
                throw fault("expected a value");
            }
            try {
                return number.matches("-?(0|[1-9][0-9]*)") ? (Object) Long.parseLong(number)
                        : (Object) Double.parseDouble(number);
            } catch (NumberFormatException e) {
                throw fault("bad number " + number);
            }
        }

        String string() {
            if (at >= s.length() || s.charAt(at) != '"') {
                throw fault("expected a string");
            }
            at++;
            StringBuilder out = new StringBuilder();
            while (true) {
                if (at >= s.length()) {
                    throw fault("unterminated string");
                }
                char c = s.charAt(at++);
                if (c == '"') {
                    return out.toString();
                }
                if (c < 0x20) {
                    throw fault("control character in a string");
                }
                if (c != '\\') {
                    out.append(c);
                    continue;
                }
                char e = s.charAt(at++);
                switch (e) {
                    case 'n' -> out.append('\n');
                    case 't' -> out.append('\t');
                    case 'r' -> out.append('\r');
                    case 'b' -> out.append('\b');
                    case 'f' -> out.append('\f');
                    case 'u' -> {
                        out.append((char) Integer.parseInt(s.substring(at, at + 4), 16));
                        at += 4;
                    }
                    default -> out.append(e);
                }
            }
        }
    }
}
