package com.kelvora.raidctl;

import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.DriveReport;
import com.kelvora.raidctl.model.ShowText;
import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.run.Run;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.OptionalLong;
import java.util.concurrent.Callable;

import com.kelvora.raid.api.EnclosureInfo;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl enclosures [CONTROLLER]}: the drive enclosures with their
 * fans, temperature sensors and supply voltages.
 */
@Command(name = "enclosures",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = "Shows the drive enclosures: their carriers, fans, temperature sensors and supply voltages.")
final class EnclosuresCommand implements Callable<Integer> {
    @Parameters(index = "0", arity = "0..1", paramLabel = "CONTROLLER",
            description = "Controller index (as 'raidctl show' lists it); all controllers when left out.")
    private Ids.Controller controller;

    @picocli.CommandLine.Option(names = {"-c", "--controller"}, paramLabel = "INDEX",
            description = "The same as CONTROLLER.")
    private Ids.Controller controllerOption;

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Output.Script script = new Output.Script();

    @Override
    public Integer call() {
        controller = Targets.either(spec, "controller", controller, controllerOption);
        Run run = Run.of(spec);
        if (run.json() || script.active()) {
            Listing.Fill fill = (doc, read) -> {
                doc.put("enclosures", Listing.placed(read, c -> c.enclosures().stream().map(Documents::enclosure).toList()));
                return null;
            };
            List<Integer> indexes = controller == null ? List.of() : List.of(controller.index());
            return script.active()
                    ? Listing.print(run, "enclosures", indexes, script, "enclosures", fill)
                    : Listing.print(run, "enclosures", indexes, fill);
        }
        Outline outline = new Outline(run.out());
        boolean complete = true;
        for (RaidController c : run.controllers(spec.commandLine(), controller == null ? List.of() : List.of(controller.index()))) {
            outline.heading(0, "Controller " + c.index());
            List<Integer> enclosures;
            try {
                enclosures = new ArrayList<>(c.enclosureNumbers());
            } catch (RaidException e) {
                outline.heading(1, DriveReport.unreadable("Enclosures", e.code()));
                complete = false;
                continue;
            }
            enclosures.sort(null);
            if (enclosures.isEmpty()) {
                outline.heading(1, "Enclosures: none");
            }
            for (int enclosure : enclosures) {
                complete &= show(outline, 1, c, enclosure);
            }
        }
        return DrivesCommand.finish(run, complete);
    }

    /** Prints one enclosure under a heading at {@code depth}; false when it could not be read. */
    static boolean show(Outline outline, int depth, RaidController controller, int enclosure) {
        String heading = "Enclosure " + enclosure;
        EnclosureInfo e;
        try {
            e = controller.enclosure(enclosure);
        } catch (RaidException failed) {
            outline.heading(depth, DriveReport.unreadable(heading, failed.code()));
            return false;
        }
        outline.heading(depth, heading);
        outline.fields(depth + 1, ShowText.enclosureFields(e));
        return true;
    }
}
