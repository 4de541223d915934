package sample;

import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidLogicalDrive;
import com.kelvora.raid.api.RaidSystem;

/** Lists every controller with its logical drives through the typed API. */
public final class TypedSample {
    private TypedSample() {
    }

    public static void main(String[] args) {
        RaidSystem.checkAvailability();
        try (RaidSystem raid = RaidSystem.open()) {
            for (RaidController c : raid.controllers()) {
                System.out.println(c + ": " + c.info().identity().modelName());
                for (RaidLogicalDrive d : c.logicalDrives()) {
                    System.out.println("  " + d + ": \"" + d.info().name() + "\", " + d.info().status());
                }
            }
        }
    }
}
