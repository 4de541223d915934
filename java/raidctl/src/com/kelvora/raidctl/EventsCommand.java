package com.kelvora.raidctl;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.time.Instant;
import java.time.ZoneId;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;

import javax.xml.XMLConstants;
import javax.xml.parsers.DocumentBuilderFactory;
import javax.xml.parsers.ParserConfigurationException;

import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.w3c.dom.NodeList;
import org.xml.sax.SAXException;

import com.kelvora.raid.Controller;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl events [CONTROLLER...]}: the event log of controllers as a
 * table of time, severity, event id, array name and text.
 */
@Command(name = "events",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Prints the event log of controllers (all of them when none is named) as a table: "
                + "time, severity, event id, array and text.")
final class EventsCommand implements Callable<Integer>, Output.OwnJson {
    static final String[] HEADINGS = {"TIME", "SEVERITY", "ID", "ARRAY", "TEXT"};
    static final DateTimeFormatter TIME = DateTimeFormatter.ofPattern("yyyy-MM-dd HH:mm:ss");

    @Spec
    private CommandSpec spec;

    @Parameters(paramLabel = "CONTROLLER", arity = "0..*", description = "Controller index, as 'show' lists it.")
    private List<String> wanted = new ArrayList<>();

    @Override
    public Integer call() {
        PrintWriter out = spec.commandLine().getOut();
        if (Output.json()) {
            return Data.print(out, "events", Data.indexes(spec.commandLine(), wanted), false, (doc, read) -> {
                List<Object> events = new ArrayList<>();
                for (Data.ControllerData c : read) {
                    try {
                        c.handle().events().forEach(e -> events.add(Data.event(c.handle().index(), e)));
                    } catch (com.kelvora.raid.api.RaidException e) {
                        c.errors().add(Data.error("events", e.code(), e.getMessage(), Main.EXIT_FAILURE));
                    }
                }
                doc.put("events", events);
                return null;
            });
        }
        Outline outline = new Outline(out);
        try (Session session = Session.open()) {
            Map<String, String> controllers = session.controllers(wanted, spec.commandLine());
            if (controllers.isEmpty()) {
                out.println("No RAID controllers found.");
            }
            for (String controller : controllers.keySet()) {
                outline.heading(0, "Controller " + controller);
                List<String[]> rows = rows(controller, Controller.getEvents("", controller));
                if (rows.isEmpty()) {
                    outline.heading(1, "no events");
                } else {
                    rows.add(0, HEADINGS);
                    outline.table(1, rows);
                }
            }
        }
        out.flush();
        return 0;
    }

    /** The table rows of an event log document; none for the empty text. */
    static List<String[]> rows(String controller, String xml) {
        List<String[]> rows = new ArrayList<>();
        if (xml == null || xml.isEmpty()) {
            return rows;
        }
        NodeList events;
        try {
            DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
            factory.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
            factory.setFeature(XMLConstants.FEATURE_SECURE_PROCESSING, true);
            factory.setExpandEntityReferences(false);
            Element set = factory.newDocumentBuilder()
                    .parse(new ByteArrayInputStream(xml.getBytes(StandardCharsets.UTF_8))).getDocumentElement();
            events = set.getElementsByTagName("event");
        } catch (ParserConfigurationException | SAXException | IOException e) {
            throw new BridgeFailure("the event log of controller " + controller + " is not readable: "
                    + e.getMessage());
        }
        for (int i = 0; i < events.getLength(); i++) {
            Element event = (Element) events.item(i);
            String array = text(event, "arrayName");
            rows.add(new String[] {
                    time(text(event, "timeStamp")),
                    severity(text(event, "severity")),
                    id(text(event, "id")),
                    array.isEmpty() ? "-" : oneLine(array),
                    oneLine(text(event, "info")),
            });
        }
        return rows;
    }

    /** Seconds since 1970 in the local time zone. */
    static String time(String seconds) {
        try {
            return TIME.format(Instant.ofEpochSecond(Long.parseLong(seconds)).atZone(ZoneId.systemDefault()));
        } catch (NumberFormatException notANumber) {
            return seconds;
        }
    }

    static String severity(String level) {
        switch (level) {
            case "0":
                return "info";
            case "1":
                return "warning";
            case "2":
                return "error";
            default:
                return level;
        }
    }

    /** Event ids read best in hexadecimal: the event's class in the high half. */
    static String id(String decimal) {
        try {
            return String.format("0x%08X", Long.parseLong(decimal));
        } catch (NumberFormatException notANumber) {
            return decimal;
        }
    }

    private static String text(Element parent, String name) {
        NodeList found = parent.getElementsByTagName(name);
        Node node = found.getLength() > 0 ? found.item(0) : null;
        return node == null ? "" : node.getTextContent();
    }

    /** Line breaks and tabs in a text would break the table's lines. */
    private static String oneLine(String text) {
        return text.replaceAll("[\\r\\n\\t]+", " ");
    }
}
