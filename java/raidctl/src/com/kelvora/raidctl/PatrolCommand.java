package com.kelvora.raidctl;

import com.kelvora.raidctl.model.DriveReport;
import java.util.function.Consumer;

import com.kelvora.raid.api.RaidPhysicalDrive;

import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;

/** {@code raidctl patrol start|pause|resume|stop -c C -p D} (or {@code C D}): steers a drive's media patrol. */
@Command(name = "patrol",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = "Starts, pauses, resumes or stops the media patrol of a physical drive,"
                + " then shows its state and progress.")
final class PatrolCommand implements Changes.Command {
    @Command(name = "start", mixinStandardHelpOptions = true, description = "Starts the media patrol.")
    int start(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, RaidPhysicalDrive::startPatrol, "start");
    }

    @Command(name = "pause", mixinStandardHelpOptions = true, description = "Pauses a running media patrol.")
    int pause(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, RaidPhysicalDrive::pausePatrol, "pause");
    }

    @Command(name = "resume", mixinStandardHelpOptions = true, description = "Resumes a paused media patrol.")
    int resume(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, RaidPhysicalDrive::resumePatrol, "resume");
    }

    @Command(name = "stop", mixinStandardHelpOptions = true, description = "Stops the media patrol.")
    int stop(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, RaidPhysicalDrive::stopPatrol, "stop");
    }

    private static int run(Targets.PhysicalDrive drive, Consumer<RaidPhysicalDrive> action, String verb) {
        return DriveAction.runAndShow(drive, action, verb + " the media patrol", "media patrol", DriveReport::patrol);
    }
}
