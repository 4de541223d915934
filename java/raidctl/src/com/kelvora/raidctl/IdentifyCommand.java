package com.kelvora.raidctl;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/** {@code raidctl identify start|stop CONTROLLER DRIVE}: switches a drive's identify (locate) indicator. */
@Command(name = "identify",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Switches the identify indicator of a physical drive on or off, then shows it.")
final class IdentifyCommand {
    @Spec
    private CommandSpec spec;

    @Command(name = "start", mixinStandardHelpOptions = true, description = "Switches the indicator on.")
    int start(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive) {
        return run(controller, drive, "identifyStart", "switch on the identify indicator");
    }

    @Command(name = "stop", mixinStandardHelpOptions = true, description = "Switches the indicator off.")
    int stop(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive) {
        return run(controller, drive, "identifyStop", "switch off the identify indicator");
    }

    private int run(String controller, String drive, String action, String what) {
        return DriveAction.runAndShow(spec, controller, drive, action, what, "identify", DriveReport::identify);
    }
}
