package com.kelvora.raidctl;

import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;

/** {@code raidctl patrol start|pause|resume|stop -c C -p D} (or {@code C D}): steers a drive's media patrol. */
@Command(name = "patrol",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Starts, pauses, resumes or stops the media patrol of a physical drive,"
                + " then shows its state and progress.")
final class PatrolCommand {
    @Command(name = "start", mixinStandardHelpOptions = true, description = "Starts the media patrol.")
    int start(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, "patrolStart", "start");
    }

    @Command(name = "pause", mixinStandardHelpOptions = true, description = "Pauses a running media patrol.")
    int pause(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, "patrolPause", "pause");
    }

    @Command(name = "resume", mixinStandardHelpOptions = true, description = "Resumes a paused media patrol.")
    int resume(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, "patrolResume", "resume");
    }

    @Command(name = "stop", mixinStandardHelpOptions = true, description = "Stops the media patrol.")
    int stop(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, "patrolAbort", "stop");
    }

    private static int run(Targets.PhysicalDrive drive, String action, String verb) {
        return DriveAction.runAndShow(drive, action, verb + " the media patrol", "media patrol", DriveReport::patrol);
    }
}
