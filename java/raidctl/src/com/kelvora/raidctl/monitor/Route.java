package com.kelvora.raidctl.monitor;

import java.io.IOException;

/** One way of telling the operator: syslog, mail, a program. */
public interface Route {
    /**
     * What the route is, for messages: "mail to root", "program /usr/local/bin/page".
     *
     * @return the description
     */
    String describe();

    /**
     * Sends one alert.
     *
     * @param alert the alert
     * @throws IOException when it could not be sent, saying why
     */
    void send(Alert alert) throws IOException;
}
