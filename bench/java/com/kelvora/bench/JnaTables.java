package com.kelvora.bench;

import com.sun.jna.Memory;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.Dictionary;
import java.util.Enumeration;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * The battery and controller attribute tables written in Java over JNA, as a
 * good JNA user writes them: the library's functions bound by direct mapping
 * with {@code Pointer} arguments into native memory each thread allocates
 * once (nothing is copied in or out by JNA, nothing allocated per call),
 * records read through little-endian direct {@code ByteBuffer} views of that
 * memory, and each key matched once (ignoring case, as the bridge matches
 * it) and then found again in a key-to-id cache. The same library calls (as
 * many of each, with the same zeroed outputs), the same value texts and
 * result codes as the bridge's.
 */
public final class JnaTables {
    private JnaTables() {
    }

    private static final Map<Integer, String> MODELS = new HashMap<>();

    static {
        String[][] rows = {
            {"2651", "Norvik H1"}, {"2652", "Norvik H1R"}, {"27C1", "Norvik H2R"}, {"27C3", "Norvik H2R"},
            {"2C56", "Norvik H1R"}, {"2DC7", "Norvik H2R"}, {"3515", "Vessant M-41"}, {"3516", "Vessant M-42"},
            {"3519", "Vessant M-31"}, {"351A", "Vessant M-31"}, {"3570", "Vessant M-21"}, {"3571", "Vessant M-11"},
            {"3574", "Vessant L1"}, {"3575", "Vessant L1"}, {"3577", "Vessant L2"}, {"3578", "Vessant L2"},
            {"360F", "Vessant M-42"}, {"4302", "Quilora Z100"}, {"4348", "Quilora Z100"},
            {"4380", "Calder T9 SATA Controller"}, {"4381", "Calder T9 SATA Controller"},
            {"4984", "Calder T9 SATA Controller"}, {"4985", "Calder T9 SATA Controller"},
            {"6300", "Vessant P30"}, {"6301", "Vessant P30"}, {"6304", "Vessant P30"}, {"6305", "Vessant P30"},
            {"6302", "Vessant P20"}, {"6303", "Vessant P20"}, {"6306", "Vessant P20"}, {"6307", "Vessant P20"},
            {"6308", "Vessant P40"}, {"6621", "Vessant N10"}, {"6622", "Vessant P11"}, {"6624", "Vessant P10"},
            {"666A", "Vessant P10"}, {"8300", "Quilora Z200"}, {"8350", "Quilora Z210"}, {"8396", "Quilora Z210"},
            {"C350", "Quilora Z300"}, {"F300", "Quilora Z400"}, {"F350", "Quilora Z410"},
        };
        for (String[] row : rows) {
            MODELS.put(Integer.parseInt(row[0], 16), row[1]);
        }
    }

    /** The model name of a subsystem number, or the text with the device id for a number not known. */
    public static String modelName(int subsystem, int deviceId) {
        String model = MODELS.get(subsystem);
        return model != null ? model : "Kelvora HBA (ID=0x" + Integer.toHexString(deviceId) + ")";
    }

    private static final int UNKNOWN_KEY = 256;

    static String fixed2(double v) {
        return new BigDecimal(v).setScale(2, RoundingMode.HALF_EVEN).toPlainString();
    }

    private static ByteBuffer view(Memory m) {
        return m.getByteBuffer(0, m.size()).order(ByteOrder.LITTLE_ENDIAN);
    }

    /** Each thread's native buffers, allocated once, with their views. */
    private static final class Buffers {
        final Memory target = new Memory(4);
        final Memory battery = new Memory(0x70);
        final ByteBuffer batteryView = view(battery);
        final Memory query = new Memory(10);
        final Memory info = new Memory(0x1B0);
        final ByteBuffer infoView = view(info);
        final Memory driver = new Memory(0x40);
        final ByteBuffer driverView = view(driver);
        final Memory flag = new Memory(1);
        final Memory ignored = new Memory(0x400);
        final ByteBuffer ignoredView = view(ignored);
        final Memory firmwareQuery = new Memory(10);
        final Memory firmware = new Memory(0x58);
        final ByteBuffer firmwareView = view(firmware);
        final Memory settingsQuery = new Memory(10);
        final Memory settings = new Memory(0x58);
        final Memory word = new Memory(4);
        final byte[] serial = new byte[0x12C - 0x88];

        Buffers() {
            target.clear();
            query.clear();
            query.setInt(4, 1);
            firmwareQuery.clear();
            firmwareQuery.setInt(4, 1);
            firmwareQuery.setShort(8, (short) 2);
            settingsQuery.clear();
            settingsQuery.setInt(4, 1);
        }
    }

    private static final ThreadLocal<Buffers> BUFFERS = ThreadLocal.withInitial(Buffers::new);

    private static int u8(ByteBuffer b, int offset) {
        return b.get(offset) & 0xFF;
    }

    private static int u16(ByteBuffer b, int offset) {
        return b.getShort(offset) & 0xFFFF;
    }

    private static String version(ByteBuffer b, int offset) {
        return b.getInt(offset) + "." + b.getInt(offset + 4) + "." + b.getInt(offset + 8) + "." + b.getInt(offset + 12);
    }

    // Keys ------------------------------------------------------------------------

    private static final String[] BATTERY_KEYS = {"batteryexist", "batterystate", "batterytemperature",
        "batteryvoltage", "remainingcapacity"};

    private static final String[] CONTROLLER_KEYS = {"adaptername", "driverversion", "memorytype", "memoryecctype",
        "memoryspeed", "memorysize", "maxpdsupport", "maxldsupport", "rebuildrate", "synchronizationrate",
        "mediapatrolrate", "onlineexpansionrate", "initializationrate", "migrationrate", "autorebuildenabled",
        "mediapatrolenabled", "smartenabled", "smartcheckpollinterval", "enclosurepollinterval", "slotnumber",
        "memorybuswidth", "maxportsupport", "maxextentperdisk", "buzzerenabled", "batterydetectionenabled",
        "biosversion", "firmwareversion", "serialnumber", "autorebuildpolicy", "portalpe0", "portalpe1",
        "portalpe2", "portalpe3", "portalpe4", "portalpe5", "portalpe6", "portalpe7", "porthotplug0",
        "porthotplug1", "porthotplug2", "porthotplug3", "porthotplug4", "porthotplug5", "porthotplug6",
        "porthotplug7", "3gtransferenabled"};

    /** A table's keys to the positions of their names (ignoring case), -1 for an unknown key; kept. */
    private static final class KeyIds {
        private final Map<String, Integer> names = new HashMap<>();
        private final ConcurrentHashMap<String, Integer> cache = new ConcurrentHashMap<>();

        KeyIds(String[] lowerCase) {
            for (int i = 0; i < lowerCase.length; i++) {
                names.put(lowerCase[i], i);
            }
        }

        int of(String key) {
            Integer id = cache.get(key);
            if (id == null) {
                id = names.getOrDefault(key.toLowerCase(Locale.ROOT), -1);
                cache.put(key, id);
            }
            return id;
        }
    }

    private static final KeyIds BATTERY = new KeyIds(BATTERY_KEYS);
    private static final KeyIds CONTROLLER = new KeyIds(CONTROLLER_KEYS);

    // Battery ---------------------------------------------------------------------

    static int battery(String controller, Dictionary<String, String> table) {
        short index = (short) Integer.parseInt(controller.trim());
        Buffers m = BUFFERS.get();
        m.battery.clear();
        if (Vormex.i2_getBatteryInfo(index, (short) 0, 0, m.target, m.battery, 0x70) != 0) {
            return 17;
        }
        ByteBuffer b = m.batteryView;
        int presence = u8(b, 0x6E);
        int result = 0;
        for (Enumeration<String> keys = table.keys(); keys.hasMoreElements();) {
            String key = keys.nextElement();
            String value;
            switch (BATTERY.of(key)) {
                case 0: value = (presence & 0x80) != 0 ? "1" : "0"; break;
                case 1: value = Integer.toString(presence & 0x7F); break;
                case 2: value = fixed2((u16(b, 0x64) - 2731) * 0.1); break;
                case 3: value = fixed2(u16(b, 0x6A) * 0.001); break;
                case 4: value = fixed2(u16(b, 0x68) * 0.001); break;
                default:
                    value = "0";
                    result = UNKNOWN_KEY;
            }
            table.put(key, value);
        }
        return result;
    }

    // Controller ------------------------------------------------------------------

    private static final int BATTERY_DETECTION_EVENT = 0x10017;

    static int controller(String subsystem, String controller, Dictionary<String, String> table) {
        int number = Integer.parseInt(subsystem.trim());
        short index = (short) Integer.parseInt(controller.trim());
        Buffers m = BUFFERS.get();
        m.info.clear();
        if (Vormex.i2_getControllerInfo(index, (short) 0, 0, m.query, m.info, 0x1B0) != 0) {
            return 5;
        }
        ByteBuffer c = m.infoView;
        int result = 0;
        for (Enumeration<String> keys = table.keys(); keys.hasMoreElements();) {
            String key = keys.nextElement();
            String value = "";
            int id = CONTROLLER.of(key);
            switch (id) {
                case 0: value = modelName(number, u16(c, 0x48)); break;
                case 1: {
                    int status = Vormex.i2_getDriverInfo(index, (short) 0, 0, m.driver);
                    if (status == 0) {
                        value = version(m.driverView, 0);
                    }
                    result = status;
                    break;
                }
                case 2: value = Integer.toString(u8(c, 0x148)); break;
                case 3: value = Integer.toString(u8(c, 0x149)); break;
                case 4: value = Integer.toString(u16(c, 0x14A)); break;
                case 5: value = Integer.toString(c.getInt(0x14C)); break;
                case 6: value = Integer.toString(u16(c, 0x15A)); break;
                case 7: value = Integer.toString(u16(c, 0x150)); break;
                case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
                    // the six rates, the three switches and the SMART poll interval: bytes 0x13C to 0x145
                    value = Integer.toString(u8(c, 0x13C + id - 8));
                    break;
                case 18: value = Integer.toString(u8(c, 0x147)); break;
                case 19: value = Integer.toString(u16(c, 0x44)); break;
                case 20: value = "32"; break;
                case 21: {
                    int ports = u8(c, 0x17A);
                    value = Integer.toString(ports != 0 ? ports : u16(c, 0x164));
                    break;
                }
                case 22: {
                    int extents = u16(c, 0x178);
                    value = Integer.toString(extents != 0 ? extents : 2);
                    break;
                }
                case 23:
                    m.flag.setByte(0, (byte) 0);
                    Vormex.i2_getBuzzerStatus(index, (short) 0, 0, m.flag, 1);
                    value = Integer.toString(m.flag.getByte(0) & 0xFF);
                    break;
                case 24: {
                    m.ignored.clear();
                    Vormex.i2_getIgnoreEventList(m.ignored, 0x400);
                    boolean ignored = false;
                    ByteBuffer list = m.ignoredView;
                    for (int at = 0; at < 0x400; at += 4) {
                        int event = list.getInt(at);
                        if (event == 0) {
                            break;
                        }
                        if (event == BATTERY_DETECTION_EVENT) {
                            ignored = true;
                            break;
                        }
                    }
                    value = ignored ? "0" : "1";
                    break;
                }
                case 25: value = version(c, 0x12C); break;
                case 26: {
                    m.firmware.clear();
                    int status = Vormex.i2_getControllerInfo(index, (short) 0, 0, m.firmwareQuery, m.firmware, 0x58);
                    if (status == 0) {
                        value = version(m.firmwareView, 0x48);
                    }
                    result = status;
                    break;
                }
                case 27: {
                    int end = 0;
                    while (end < m.serial.length && c.get(0x88 + end) != 0) {
                        end++;
                    }
                    c.get(0x88, m.serial, 0, end);
                    value = new String(m.serial, 0, end, StandardCharsets.UTF_8);
                    break;
                }
                case 28: {
                    m.settingsQuery.setInt(0, index & 0xFFFF);
                    m.settings.clear();
                    int status = Vormex.i2_getControllerSettings(index, (short) 0, 0, m.settingsQuery, m.settings,
                            0x58);
                    value = status == 0 ? Integer.toString(m.settings.getByte(0x52) & 0xFF) : "0";
                    result = status;
                    break;
                }
                case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36:
                    m.word.setInt(0, 0);
                    Vormex.i2_getPortALPE((byte) (id - 29), m.word, 4);
                    value = Integer.toUnsignedString(m.word.getInt(0));
                    break;
                case 37: case 38: case 39: case 40: case 41: case 42: case 43: case 44:
                    m.word.setInt(0, 0);
                    Vormex.i2_getPortHotPlug((byte) (id - 37), m.word, 4);
                    value = Integer.toUnsignedString(m.word.getInt(0));
                    break;
                case 45:
                    m.word.setInt(0, 0);
                    Vormex.i2_getDataTransferSpeedTX(index, (short) 0, 0, m.word, 4);
                    value = Integer.toString(m.word.getInt(0));
                    break;
                default:
                    result = UNKNOWN_KEY;
            }
            table.put(key, value);
        }
        return result;
    }
}
