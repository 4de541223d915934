package com.kelvora.bench;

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

/**
 * The battery and controller attribute tables written in Java over JNA, as a
 * team without a native bridge would write them: the same library calls, the
 * records decoded with a ByteBuffer, keys matched ignoring case, the same
 * value texts and result codes.
 */
final class JnaTables {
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

    private static final int UNKNOWN_KEY = 256;

    static String fixed2(double v) {
        return new BigDecimal(v).setScale(2, RoundingMode.HALF_EVEN).toPlainString();
    }

    private static int u8(ByteBuffer b, int offset) {
        return b.get(offset) & 0xFF;
    }

    private static int u16(ByteBuffer b, int offset) {
        return b.getShort(offset) & 0xFFFF;
    }

    private static String version(ByteBuffer b, int offset) {
        return b.getInt(offset) + "." + b.getInt(offset + 4) + "." + b.getInt(offset + 8) + "." + b.getInt(offset + 12);
    }

    private static String text(byte[] record, int offset, int width) {
        int end = offset;
        while (end < offset + width && record[end] != 0) {
            end++;
        }
        return new String(record, offset, end - offset, StandardCharsets.UTF_8);
    }

    // Battery ---------------------------------------------------------------------

    static int battery(String controller, Dictionary<String, String> table) {
        short index = (short) Integer.parseInt(controller.trim());
        byte[] target = new byte[4];
        byte[] record = new byte[0x70];
        if (Vormex.i2_getBatteryInfo(index, (short) 0, 0, target, record, record.length) != 0) {
            return 17;
        }
        ByteBuffer b = ByteBuffer.wrap(record).order(ByteOrder.LITTLE_ENDIAN);
        int presence = u8(b, 0x6E);
        int result = 0;
        for (Enumeration<String> keys = table.keys(); keys.hasMoreElements();) {
            String key = keys.nextElement();
            String value;
            switch (key.toLowerCase(Locale.ROOT)) {
                case "batteryexist":
                    value = (presence & 0x80) != 0 ? "1" : "0";
                    break;
                case "batterystate":
                    value = Integer.toString(presence & 0x7F);
                    break;
                case "batterytemperature":
                    value = fixed2((u16(b, 0x64) - 2731) * 0.1);
                    break;
                case "batteryvoltage":
                    value = fixed2(u16(b, 0x6A) * 0.001);
                    break;
                case "remainingcapacity":
                    value = fixed2(u16(b, 0x68) * 0.001);
                    break;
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
        byte[] query = new byte[10];
        ByteBuffer q = ByteBuffer.wrap(query).order(ByteOrder.LITTLE_ENDIAN);
        q.putInt(0, 0).putInt(4, 1).putShort(8, (short) 0);
        byte[] info = new byte[0x1B0];
        if (Vormex.i2_getControllerInfo(index, (short) 0, 0, query, info, info.length) != 0) {
            return 5;
        }
        ByteBuffer c = ByteBuffer.wrap(info).order(ByteOrder.LITTLE_ENDIAN);
        int result = 0;
        int[] word = new int[1];
        for (Enumeration<String> keys = table.keys(); keys.hasMoreElements();) {
            String key = keys.nextElement();
            String value = "";
            switch (key.toLowerCase(Locale.ROOT)) {
                case "adaptername": {
                    String model = MODELS.get(number);
                    value = model != null ? model
                            : "Kelvora HBA (ID=0x" + Integer.toHexString(u16(c, 0x48)) + ")";
                    break;
                }
                case "driverversion": {
                    byte[] driver = new byte[0x40];
                    int status = Vormex.i2_getDriverInfo(index, (short) 0, 0, driver);
                    if (status == 0) {
                        value = version(ByteBuffer.wrap(driver).order(ByteOrder.LITTLE_ENDIAN), 0);
                    }
                    result = status;
                    break;
                }
                case "memorytype": value = Integer.toString(u8(c, 0x148)); break;
                case "memoryecctype": value = Integer.toString(u8(c, 0x149)); break;
                case "memoryspeed": value = Integer.toString(u16(c, 0x14A)); break;
                case "memorysize": value = Integer.toString(c.getInt(0x14C)); break;
                case "maxpdsupport": value = Integer.toString(u16(c, 0x15A)); break;
                case "maxldsupport": value = Integer.toString(u16(c, 0x150)); break;
                case "rebuildrate": value = Integer.toString(u8(c, 0x13C)); break;
                case "synchronizationrate": value = Integer.toString(u8(c, 0x13D)); break;
                case "mediapatrolrate": value = Integer.toString(u8(c, 0x13E)); break;
                case "onlineexpansionrate": value = Integer.toString(u8(c, 0x13F)); break;
                case "initializationrate": value = Integer.toString(u8(c, 0x140)); break;
                case "migrationrate": value = Integer.toString(u8(c, 0x141)); break;
                case "autorebuildenabled": value = Integer.toString(u8(c, 0x142)); break;
                case "mediapatrolenabled": value = Integer.toString(u8(c, 0x143)); break;
                case "smartenabled": value = Integer.toString(u8(c, 0x144)); break;
                case "smartcheckpollinterval": value = Integer.toString(u8(c, 0x145)); break;
                case "enclosurepollinterval": value = Integer.toString(u8(c, 0x147)); break;
                case "slotnumber": value = Integer.toString(u16(c, 0x44)); break;
                case "memorybuswidth": value = "32"; break;
                case "maxportsupport": {
                    int ports = u8(c, 0x17A);
                    value = Integer.toString(ports != 0 ? ports : u16(c, 0x164));
                    break;
                }
                case "maxextentperdisk": {
                    int extents = u16(c, 0x178);
                    value = Integer.toString(extents != 0 ? extents : 2);
                    break;
                }
                case "buzzerenabled": {
                    byte[] flag = new byte[1];
                    Vormex.i2_getBuzzerStatus(index, (short) 0, 0, flag, 1);
                    value = Integer.toString(flag[0] & 0xFF);
                    break;
                }
                case "batterydetectionenabled": {
                    int[] list = new int[256];
                    Vormex.i2_getIgnoreEventList(list, 4 * list.length);
                    boolean ignored = false;
                    for (int id : list) {
                        if (id == 0) {
                            break;
                        }
                        if (id == BATTERY_DETECTION_EVENT) {
                            ignored = true;
                            break;
                        }
                    }
                    value = ignored ? "0" : "1";
                    break;
                }
                case "biosversion": value = version(c, 0x12C); break;
                case "firmwareversion": {
                    q.putShort(8, (short) 2);
                    byte[] firmware = new byte[0x58];
                    int status = Vormex.i2_getControllerInfo(index, (short) 0, 0, query, firmware, firmware.length);
                    if (status == 0) {
                        value = version(ByteBuffer.wrap(firmware).order(ByteOrder.LITTLE_ENDIAN), 0x48);
                    }
                    result = status;
                    break;
                }
                case "serialnumber": value = text(info, 0x88, 0x12C - 0x88); break;
                case "autorebuildpolicy": {
                    byte[] settingsQuery = new byte[10];
                    ByteBuffer.wrap(settingsQuery).order(ByteOrder.LITTLE_ENDIAN).putInt(0, index & 0xFFFF)
                            .putInt(4, 1).putShort(8, (short) 0);
                    byte[] settings = new byte[0x58];
                    int status = Vormex.i2_getControllerSettings(index, (short) 0, 0, settingsQuery, settings,
                            settings.length);
                    value = status == 0 ? Integer.toString(settings[0x52] & 0xFF) : "0";
                    result = status;
                    break;
                }
                case "portalpe0": case "portalpe1": case "portalpe2": case "portalpe3":
                case "portalpe4": case "portalpe5": case "portalpe6": case "portalpe7": {
                    word[0] = 0;
                    Vormex.i2_getPortALPE((byte) (key.charAt(8) - '0'), word, 4);
                    value = Integer.toUnsignedString(word[0]);
                    break;
                }
                case "porthotplug0": case "porthotplug1": case "porthotplug2": case "porthotplug3":
                case "porthotplug4": case "porthotplug5": case "porthotplug6": case "porthotplug7": {
                    word[0] = 0;
                    Vormex.i2_getPortHotPlug((byte) (key.charAt(11) - '0'), word, 4);
                    value = Integer.toUnsignedString(word[0]);
                    break;
                }
                case "3gtransferenabled": {
                    word[0] = 0;
                    Vormex.i2_getDataTransferSpeedTX(index, (short) 0, 0, word, 4);
                    value = Integer.toString(word[0]);
                    break;
                }
                default:
                    result = UNKNOWN_KEY;
            }
            table.put(key, value);
        }
        return result;
    }
}
