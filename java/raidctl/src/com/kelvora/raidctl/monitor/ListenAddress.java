package com.kelvora.raidctl.monitor;

import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.UnknownHostException;

/**
 * Where the metrics are served: {@code HOST:PORT}, {@code [IPv6]:PORT},
 * or {@code PORT} and {@code :PORT} for 127.0.0.1. Port 0 takes a free one.
 *
 * @param host the host as given
 * @param port the port
 */
public record ListenAddress(String host, int port) {
    /**
     * Reads an address.
     *
     * @param text what was given
     * @return the address, or null when it is none
     */
    public static ListenAddress parse(String text) {
        String host;
        String port;
        if (text.startsWith("[")) {
            int close = text.indexOf("]:");
            if (close < 0) {
                return null;
            }
            host = text.substring(1, close);
            port = text.substring(close + 2);
        } else {
            int colon = text.lastIndexOf(':');
            if (colon >= 0 && text.indexOf(':') != colon) {
                return null; // an IPv6 address goes in brackets
            }
            host = colon <= 0 ? "127.0.0.1" : text.substring(0, colon);
            port = colon < 0 ? text : text.substring(colon + 1);
        }
        if (!MonitorConfig.whole(port, 0, 65535) || host.isEmpty() || !host.matches("[A-Za-z0-9.:%_-]+")) {
            return null;
        }
        return new ListenAddress(host, Integer.parseInt(port));
    }

    /**
     * The socket address, the host looked up.
     *
     * @return the address
     * @throws UnknownHostException when the host has no address
     */
    public InetSocketAddress resolve() throws UnknownHostException {
        return new InetSocketAddress(InetAddress.getByName(host), port);
    }

    @Override
    public String toString() {
        return (host.contains(":") ? "[" + host + "]" : host) + ":" + port;
    }
}
