package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.model.Model;
import com.kelvora.raidctl.model.Records;
import com.kelvora.raidctl.render.Json;
import com.kelvora.raidctl.run.Run;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidSystem;

/**
 * A listing under {@code --json} or for a script: the controllers named
 * read once ({@link Model}), the entries a command picks from them, printed
 * as its document ({@link Documents}) or as records ({@link Records}).
 */
final class Listing {
    private Listing() {
    }

    /** What a listing puts into its document from the controllers it read. */
    interface Fill {
        /**
         * Adds the listing's entries to the document.
         *
         * @return null, or the error that makes the command fail (an object the command names is not there)
         */
        Map<String, Object> fill(Map<String, Object> document, List<Model.ControllerData> controllers);
    }

    /**
     * Prints one listing's document: reads the controllers named (all when
     * none is), lets {@code fill} add the entries, and puts in the error
     * that stopped it: a controller this machine does not have (exit 2), a
     * part that could not be read (exit 1), a machine that could not be
     * read at all (exit 1).
     *
     * @return the exit status
     */
    static int print(Run run, String command, List<Integer> controllers, Fill fill) {
        Map<String, Object> doc = Documents.document(command, null);
        int exit = build(run, doc, controllers, fill);
        run.out().println(Json.write(doc));
        return exit;
    }

    /**
     * Prints one listing's entries (the document's list {@code listKey}) as
     * {@code script} asks, the error that stopped it on {@code err};
     * otherwise as {@link #print(PrintWriter, String, List, boolean, Fill)}.
     *
     * @return the exit status
     */
    static int print(Run run, String command, List<Integer> controllers,
            Output.Script script, String listKey, Fill fill) {
        Map<String, Object> doc = Documents.document(command, null);
        int exit = build(run, doc, controllers, fill);
        Object list = doc.get(listKey);
        Records.script(run.out(), run.err(), script.form(), list instanceof List<?> l ? l : List.of(), doc);
        return exit;
    }

    private static int build(Run run, Map<String, Object> doc, List<Integer> controllers, Fill fill) {
        int exit = 0;
        try {
            RaidSystem raid = run.session();
            List<RaidController> all = new ArrayList<>(raid.controllers());
            List<Model.ControllerData> read = Model.read(all.stream()
                    .filter(c -> controllers.isEmpty() || controllers.contains(c.index())).toList()).controllers();
            for (Integer wanted : controllers) {
                if (all.stream().noneMatch(c -> c.index() == wanted)) {
                    doc.put("error", Documents.error("controller " + wanted, -1, "no controller " + wanted + " on this machine",
                            ExitStatus.USAGE));
                    exit = ExitStatus.USAGE;
                }
            }
            Map<String, Object> refused = fill.fill(doc, read);
            if (refused != null && exit == 0) {
                doc.put("error", refused);
                exit = (Integer) refused.get("exit_status");
            }
            List<Map<String, Object>> errors = new ArrayList<>();
            read.forEach(c -> errors.addAll(Documents.errors(c)));
            if (!errors.isEmpty()) {
                doc.put("read_errors", errors);
                if (exit == 0) {
                    doc.put("error", Documents.error("controller", -1, "some of the information could not be read",
                            ExitStatus.FAILURE));
                    exit = ExitStatus.FAILURE;
                }
            }
        } catch (BridgeFailure | RaidException e) {
            doc.put("error", Documents.machineError(e));
            exit = ExitStatus.FAILURE;
        }
        return exit;
    }

    /** The controllers' entries of one kind in one list, each entry with its controller's index. */
    static List<Object> placed(List<Model.ControllerData> controllers,
            java.util.function.Function<Model.ControllerData, List<Map<String, Object>>> entries) {
        List<Object> list = new ArrayList<>();
        for (Model.ControllerData c : controllers) {
            for (Map<String, Object> e : entries.apply(c)) {
                Map<String, Object> m = new LinkedHashMap<>();
                m.put("controller", c.index());
                m.putAll(e);
                list.add(m);
            }
        }
        return list;
    }
}
