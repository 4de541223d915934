package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.io.OutputStream;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.function.Supplier;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;

/**
 * Serves {@code /metrics} over HTTP for a Prometheus server to scrape: GET
 * and HEAD only, one request at a time on one thread (a scrape reads the
 * machine afresh; the library is asked by one caller at once).
 */
public final class MetricsServer implements AutoCloseable {
    private final HttpServer server;
    private final ExecutorService executor;

    /**
     * Starts serving.
     *
     * @param address where to listen
     * @param metrics the text of one scrape, read when asked
     * @throws IOException when the address cannot be bound
     */
    public MetricsServer(InetSocketAddress address, Supplier<String> metrics) throws IOException {
        server = HttpServer.create(address, 16);
        executor = Executors.newSingleThreadExecutor(r -> {
            Thread t = new Thread(r, "metrics listener");
            t.setDaemon(true);
            return t;
        });
        server.setExecutor(executor);
        server.createContext("/", exchange -> {
            try (exchange) {
                String path = exchange.getRequestURI().getPath();
                String method = exchange.getRequestMethod();
                if (!method.equals("GET") && !method.equals("HEAD")) {
                    exchange.getResponseHeaders().set("Allow", "GET, HEAD");
                    reply(exchange, 405, "text/plain; charset=utf-8", "only GET and HEAD\n");
                } else if (path.equals("/metrics")) {
                    String text;
                    try {
                        text = metrics.get();
                    } catch (RuntimeException failed) {
                        reply(exchange, 500, "text/plain; charset=utf-8",
                                "the machine could not be read: " + Texts.oneLine(failed.getMessage()) + "\n");
                        return;
                    }
                    reply(exchange, 200, MetricsText.CONTENT_TYPE, text);
                } else if (path.equals("/")) {
                    reply(exchange, 200, "text/plain; charset=utf-8", "raidctl monitor: the metrics are at /metrics\n");
                } else {
                    reply(exchange, 404, "text/plain; charset=utf-8", "not found; the metrics are at /metrics\n");
                }
            }
        });
        server.start();
    }

    private static void reply(HttpExchange exchange, int status, String type, String body) throws IOException {
        byte[] bytes = body.getBytes(StandardCharsets.UTF_8);
        exchange.getResponseHeaders().set("Content-Type", type);
        boolean head = exchange.getRequestMethod().equals("HEAD");
        exchange.sendResponseHeaders(status, head ? -1 : bytes.length);
        if (!head) {
            try (OutputStream out = exchange.getResponseBody()) {
                out.write(bytes);
            }
        }
    }

    /**
     * The address served, with the port taken when 0 was asked for.
     *
     * @return the address
     */
    public InetSocketAddress address() {
        return server.getAddress();
    }

    /** Stops serving. */
    @Override
    public void close() {
        server.stop(0);
        executor.shutdownNow();
    }
}
