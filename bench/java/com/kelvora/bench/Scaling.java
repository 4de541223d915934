package com.kelvora.bench;

import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.RaidController;
import java.util.concurrent.BrokenBarrierException;
import java.util.concurrent.CyclicBarrier;

/**
 * Typed controller reads from several Java threads at once, each thread on
 * a controller of its own: a round hands every thread the same number of
 * reads, starts them together and ends when the last is done. The threads
 * are made once and wait between rounds.
 */
final class Scaling {
    private final CyclicBarrier start;
    private final CyclicBarrier done;
    private final int[] sums;
    private volatile int reads;

    Scaling(RaidController[] controllers) {
        int threads = controllers.length;
        start = new CyclicBarrier(threads + 1);
        done = new CyclicBarrier(threads + 1);
        sums = new int[threads];
        for (int t = 0; t < threads; t++) {
            final int k = t;
            final RaidController c = controllers[t];
            Thread worker = new Thread(() -> {
                try {
                    for (;;) {
                        start.await();
                        int r = 0;
                        for (int i = reads; i > 0; i--) {
                            ControllerInfo info = c.info();
                            r += info.memory().sizeMib() + info.identity().serialNumber().length();
                        }
                        sums[k] = r;
                        done.await();
                    }
                } catch (InterruptedException | BrokenBarrierException stopped) {
                    // the program ends
                }
            }, "scaling-" + threads + "-" + t);
            worker.setDaemon(true);
            worker.start();
        }
    }

    /** One round of {@code n} reads on every thread; what every read answered, summed. */
    int run(int n) {
        reads = n;
        try {
            start.await();
            done.await();
        } catch (InterruptedException | BrokenBarrierException e) {
            throw new IllegalStateException(e);
        }
        int r = 0;
        for (int s : sums) {
            r += s;
        }
        return r;
    }
}
