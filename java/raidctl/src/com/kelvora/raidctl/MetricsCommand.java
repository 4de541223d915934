package com.kelvora.raidctl;

import com.kelvora.raidctl.model.ExitStatus;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.Callable;

import com.kelvora.raid.api.RaidException;
import com.kelvora.raidctl.monitor.HealthView;
import com.kelvora.raidctl.monitor.MachineView;
import com.kelvora.raidctl.monitor.MetricsFiles;
import com.kelvora.raidctl.monitor.MonitorConfig;
import com.kelvora.raidctl.monitor.Texts;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl metrics}: the machine's health as Prometheus metrics, once.
 */
@Command(name = "metrics",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = {
                "Prints the machine's health once as Prometheus metrics, or writes them to a file for"
                        + " node_exporter's textfile collector (--textfile).",
                "",
                "The metrics are those 'raidctl monitor --metrics-listen' serves, in Prometheus' text"
                        + " exposition format: arrays, drives, rebuilds, batteries, enclosures and controllers"
                        + " (the README lists them). --textfile writes them in one step through a temporary file"
                        + " beside the file, so that the collector never reads half of it."},
        exitCodeListHeading = "Exit status:%n",
        exitCodeList = {
                "0:printed or written (a controller that cannot be read is a metric, raid_controller_up 0)",
                "1:the RAID library could not be opened (raid_machine_up 0 is printed or written), or the file"
                        + " could not be written",
                "2:a usage error, or a wrong configuration file"})
public final class MetricsCommand implements Callable<Integer> {
    @Spec
    private CommandSpec spec;

    @Option(names = "--textfile", paramLabel = "FILE",
            description = "Write to FILE (e.g. /var/lib/prometheus/node-exporter/raid.prom) instead of printing.")
    private Path textfile;

    @Option(names = "--config", paramLabel = "FILE",
            description = "The configuration file with the sensor limits (default /etc/raidctl/monitor.conf).")
    private Path config;

    @Override
    public Integer call() throws IOException {
        MonitorConfig settings;
        try {
            settings = config != null ? MonitorConfig.read(config)
                    : Files.isReadable(MonitorConfig.DEFAULT_FILE) ? MonitorConfig.read(MonitorConfig.DEFAULT_FILE)
                    : MonitorConfig.defaults();
        } catch (IllegalArgumentException | IOException wrong) {
            throw new ParameterException(spec.commandLine(), Texts.oneLine(wrong.getMessage()));
        }
        String text;
        int status = 0;
        try (MachineView view = HealthView.open(settings)) {
            text = view.metrics();
        } catch (RaidException | LinkageError unavailable) {
            // still the metrics that say so, for the collector's file and the alert on raid_machine_up
            text = HealthView.unavailableMetrics(java.time.Instant.now());
            spec.commandLine().getErr().println("raidctl: " + Texts.oneLine(unavailable.getMessage()));
            status = ExitStatus.FAILURE;
        }
        if (textfile == null) {
            byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
            PrintStream out = System.out;
            out.write(bytes, 0, bytes.length);
            out.flush();
            return status;
        }
        try {
            MetricsFiles.write(textfile, text);
        } catch (IOException failed) {
            spec.commandLine().getErr().println("raidctl: " + Texts.oneLine(failed.getMessage()));
            return ExitStatus.FAILURE;
        }
        return status;
    }
}
