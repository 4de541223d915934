package com.kelvora.raidctl;

import com.kelvora.raidctl.model.DriveReport;
import com.kelvora.raidctl.run.Run;
import java.util.concurrent.Callable;

import com.kelvora.raid.api.PhysicalDriveSettings;

import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl drive-settings -c C -p D --write-cache=on ...} (or {@code C D}):
 * switches a physical drive's features, then shows them.
 */
@Command(name = "drive-settings",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = "Switches features of a physical drive on or off, then shows the drive's features.")
final class DriveSettingsCommand implements Callable<Integer>, Changes.Command {
    /** A feature switch. */
    enum Switch {
        on, off
    }

    @Mixin
    private Targets.PhysicalDrive target;

    @Option(names = "--write-cache", paramLabel = "on|off", description = "The drive's write cache.")
    private Switch writeCache;

    @Option(names = "--smart", paramLabel = "on|off", description = "SMART monitoring.")
    private Switch smart;

    @Option(names = "--ncq", paramLabel = "on|off", description = "Native command queueing.")
    private Switch ncq;

    @Option(names = "--tcq", paramLabel = "on|off", description = "Tagged command queueing.")
    private Switch tcq;

    @Option(names = "--3g", paramLabel = "on|off", description = "3 Gb/s transfers.")
    private Switch transfer3G;

    @Spec
    private CommandSpec spec;

    @Override
    public Integer call() {
        if (writeCache == null && smart == null && ncq == null && tcq == null && transfer3G == null) {
            throw new ParameterException(spec.commandLine(), "name at least one setting to change: --write-cache, --smart, --ncq, --tcq or --3g");
        }
        int controller = target.controller();
        int drive = target.drive();
        Checks.physicalDrive(spec, controller, drive);
        PhysicalDriveSettings settings = DriveAction.drive(Run.of(spec), controller, drive).settings();
        if (writeCache != null) {
            settings.withWriteCache(writeCache == Switch.on);
        }
        if (smart != null) {
            settings.withSmart(smart == Switch.on);
        }
        if (ncq != null) {
            settings.withNcq(ncq == Switch.on);
        }
        if (tcq != null) {
            settings.withTcq(tcq == Switch.on);
        }
        if (transfer3G != null) {
            settings.withThreeGigabitTransfer(transfer3G == Switch.on);
        }
        Run.run("cannot change the settings of physical drive " + drive + " on controller "
                + controller, settings::apply);
        DriveAction.showPart(spec, controller, drive, "features", DriveReport::features);
        return 0;
    }
}
