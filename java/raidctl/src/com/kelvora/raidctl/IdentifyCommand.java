package com.kelvora.raidctl;

import com.kelvora.raidctl.model.DriveReport;
import java.util.function.Consumer;

import com.kelvora.raid.api.RaidPhysicalDrive;

import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;

/** {@code raidctl identify start|stop -c C -p D} (or {@code C D}): switches a drive's identify (locate) indicator. */
@Command(name = "identify",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = "Switches the identify indicator of a physical drive on or off, then shows it.")
final class IdentifyCommand implements Changes.Command {
    @Command(name = "start", mixinStandardHelpOptions = true, description = "Switches the indicator on.")
    int start(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, RaidPhysicalDrive::startIdentify, "switch on the identify indicator");
    }

    @Command(name = "stop", mixinStandardHelpOptions = true, description = "Switches the indicator off.")
    int stop(@Mixin Targets.PhysicalDrive drive) {
        return run(drive, RaidPhysicalDrive::stopIdentify, "switch off the identify indicator");
    }

    private static int run(Targets.PhysicalDrive drive, Consumer<RaidPhysicalDrive> action, String what) {
        return DriveAction.runAndShow(drive, action, what, "identify", DriveReport::identify);
    }
}
