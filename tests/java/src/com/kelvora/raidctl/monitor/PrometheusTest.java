package com.kelvora.raidctl.monitor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.URI;
import java.net.URLEncoder;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The metrics against the real thing: Debian's Prometheus server and
 * promtool (scripts/deps.sh prometheus; skipped, saying so, where they are
 * not installed). Everything listens on loopback only.
 */
class PrometheusTest {
    private static final Path PROMETHEUS = Path.of("/usr/bin/prometheus");
    private static final Path PROMTOOL = Path.of("/usr/bin/promtool");

    @TempDir
    Path dir;

    @BeforeAll
    static void prometheusInstalled() {
        boolean there = Files.isExecutable(PROMETHEUS) && Files.isExecutable(PROMTOOL);
        if (!there) {
            System.out.println("PrometheusTest: skipped: the prometheus package is not installed"
                    + " (scripts/deps.sh prometheus installs it)");
        }
        Assumptions.assumeTrue(there, "the prometheus package is not installed");
    }

    @Test
    void promtoolAcceptsTheMetricsOfEveryStateOfTheMachine() throws Exception {
        MonitorProcesses machine = new MonitorProcesses(dir);
        machine.vormexctl("reset");
        check(machine);
        machine.vormexctl("fail-drive", "0", "1");
        check(machine);
        machine.vormexctl("fail-drive", "0", "0");
        check(machine);
        // the text file for the collector: the same text, written in one step
        Path textfile = Files.createDirectory(dir.resolve("textfile")).resolve("raid.prom");
        MonitorProcesses.Run wrote = machine.raidctl("metrics", "--textfile", textfile.toString());
        assertEquals(0, wrote.exit(), wrote::toString);
        assertTrue(Files.readString(textfile).contains("raid_logical_drive_state{controller=\"0\",logical_drive=\"0\","
                + "state=\"offline\"} 1\n"));
        try (var files = Files.list(textfile.getParent())) {
            assertEquals(List.of(textfile), files.toList(), "no temporary file is left");
        }
    }

    private static void check(MonitorProcesses machine) throws Exception {
        MonitorProcesses.Run metrics = machine.raidctl("metrics");
        assertEquals(0, metrics.exit(), metrics::toString);
        Process promtool = new ProcessBuilder(PROMTOOL.toString(), "check", "metrics").redirectErrorStream(true).start();
        promtool.getOutputStream().write(metrics.out().getBytes(StandardCharsets.UTF_8));
        promtool.getOutputStream().close();
        String said = new String(promtool.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, promtool.waitFor(), said);
        assertEquals("", said.strip(), "promtool check metrics finds nothing to say");
    }

    private static int freePort() throws IOException {
        try (ServerSocket s = new ServerSocket(0, 1, InetAddress.getByName("127.0.0.1"))) {
            return s.getLocalPort();
        }
    }

    /** One instant query through Prometheus' HTTP API: the body of its answer. */
    private static String query(HttpClient http, int port, String promql) throws Exception {
        URI uri = URI.create("http://127.0.0.1:" + port + "/api/v1/query?query="
                + URLEncoder.encode(promql, StandardCharsets.UTF_8));
        try {
            HttpResponse<String> r = http.send(HttpRequest.newBuilder(uri).timeout(Duration.ofSeconds(5)).build(),
                    HttpResponse.BodyHandlers.ofString());
            return r.statusCode() == 200 ? r.body() : "";
        } catch (IOException notYet) {
            return "";
        }
    }

    /** The value of the one series an answer holds, or null. */
    private static String value(String body) {
        Matcher m = Pattern.compile("\"value\":\\[[0-9.]+,\"([^\"]*)\"\\]").matcher(body);
        return m.find() ? m.group(1) : null;
    }

    @Test
    void aPrometheusServerScrapingTheMonitorSeesADriveFail() throws Exception {
        MonitorProcesses machine = new MonitorProcesses(dir);
        machine.vormexctl("reset");
        MonitorProcesses.Monitor monitor = machine.start("monitor", "--interval", "1", "--syslog", "stdout",
                "--state-file", machine.stateFile.toString(), "--metrics-listen", "127.0.0.1:0");
        Process prometheus = null;
        try {
            Pattern serving = Pattern.compile("serving metrics at http://127\\.0\\.0\\.1:([0-9]+)/metrics");
            String[] port = new String[1];
            MonitorProcesses.await("the monitor serving its metrics", 60, () -> {
                try {
                    Matcher m = serving.matcher(monitor.err());
                    return m.find() && (port[0] = m.group(1)) != null;
                } catch (IOException e) {
                    return false;
                }
            });
            Path rules = Path.of(MonitorProcesses.required("kelvora.nativeSources"), "packaging", "prometheus",
                    "raid-alerts.yml");
            Path config = dir.resolve("prometheus.yml");
            Files.writeString(config, "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                    + "rule_files:\n  - " + rules + "\n"
                    + "scrape_configs:\n  - job_name: raid\n    static_configs:\n"
                    + "      - targets: ['127.0.0.1:" + port[0] + "']\n");
            HttpClient http = HttpClient.newBuilder().connectTimeout(Duration.ofSeconds(5)).build();
            // A free port, asked for and let go: another program may take it first, so the server is
            // started again on another when it could not listen.
            int web = -1;
            for (int attempt = 0; attempt < 3 && web < 0; attempt++) {
                int candidate = freePort();
                prometheus = new ProcessBuilder(PROMETHEUS.toString(), "--config.file=" + config,
                        "--storage.tsdb.path=" + dir.resolve("data-" + attempt),
                        "--web.listen-address=127.0.0.1:" + candidate)
                        .redirectErrorStream(true).redirectOutput(dir.resolve("prometheus.log").toFile()).start();
                Process started = prometheus;
                MonitorProcesses.await("Prometheus ready or ended", 60, () -> !started.isAlive()
                        || call(() -> !query(http, candidate, "up").isEmpty()));
                if (started.isAlive()) {
                    web = candidate;
                }
            }
            assertTrue(web > 0, () -> "Prometheus did not start: " + log(dir));
            int served = web;
            String failed = "raid_physical_drive_state{job=\"raid\",controller=\"0\",physical_drive=\"1\",state=\"failed\"}";
            MonitorProcesses.await("Prometheus scraping drive 1 as working", 90,
                    () -> call(() -> "0".equals(value(query(http, served, failed)))));
            assertEquals("1", value(query(http, served, "up{job=\"raid\"}")));
            assertEquals("1", value(query(http, served,
                    "raid_logical_drive_state{job=\"raid\",controller=\"0\",logical_drive=\"0\",state=\"optimal\"}")));

            machine.vormexctl("fail-drive", "0", "1");
            MonitorProcesses.await("Prometheus seeing drive 1 failed", 60,
                    () -> call(() -> "1".equals(value(query(http, served, failed)))));
            assertEquals("1", value(query(http, served,
                    "raid_logical_drive_state{job=\"raid\",controller=\"0\",logical_drive=\"0\",state=\"rebuilding\"}")));
            // and the shipped rule fires on it
            MonitorProcesses.await("the alert RaidDriveFailed firing", 60, () -> call(() -> "1".equals(value(query(http,
                    served, "ALERTS{alertname=\"RaidDriveFailed\",alertstate=\"firing\",physical_drive=\"1\"}")))));
        } finally {
            if (prometheus != null) {
                prometheus.destroy();
                prometheus.waitFor();
            }
            monitor.stop();
        }
    }

    private static String log(Path dir) {
        try {
            return Files.readString(dir.resolve("prometheus.log"));
        } catch (IOException none) {
            return "(no log)";
        }
    }

    private interface Check {
        boolean holds() throws Exception;
    }

    private static boolean call(Check c) {
        try {
            return c.holds();
        } catch (Exception notYet) {
            return false;
        }
    }
}
