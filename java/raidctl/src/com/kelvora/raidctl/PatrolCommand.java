package com.kelvora.raidctl;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/** {@code raidctl patrol start|pause|resume|stop CONTROLLER DRIVE}: steers a drive's media patrol. */
@Command(name = "patrol",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Starts, pauses, resumes or stops the media patrol of a physical drive,"
                + " then shows its state and progress.")
final class PatrolCommand {
    @Spec
    private CommandSpec spec;

    @Command(name = "start", mixinStandardHelpOptions = true, description = "Starts the media patrol.")
    int start(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive) {
        return run(controller, drive, "patrolStart", "start the media patrol");
    }

    @Command(name = "pause", mixinStandardHelpOptions = true, description = "Pauses a running media patrol.")
    int pause(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive) {
        return run(controller, drive, "patrolPause", "pause the media patrol");
    }

    @Command(name = "resume", mixinStandardHelpOptions = true, description = "Resumes a paused media patrol.")
    int resume(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive) {
        return run(controller, drive, "patrolResume", "resume the media patrol");
    }

    @Command(name = "stop", mixinStandardHelpOptions = true, description = "Stops the media patrol.")
    int stop(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive) {
        return run(controller, drive, "patrolAbort", "stop the media patrol");
    }

    private int run(String controller, String drive, String action, String what) {
        return DriveAction.runAndShow(spec, controller, drive, action, what, "media patrol", DriveReport::patrol);
    }
}
