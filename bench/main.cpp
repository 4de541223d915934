// What a bridge call costs, against floors measured in the same run.
//
// An embedded JVM loads the bridge as an application would (the peer classes
// call System.loadLibrary) and com.kelvora.bench.Driver makes the calls from
// Java, a batch per benchmark iteration. Each case is paired with a floor: a
// native method of this program doing only the JNI work the call cannot
// avoid (bench/floor.cpp), and some with the same table read through JNA or
// with the simulated library's calls made alone. Repetitions are interleaved
// at random, so that the machine's load falls on a case and its floor
// alike, and the summary compares medians. A last pass counts the heap
// allocations each call makes on the calling thread. docs/performance.md
// holds the figures of a run.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "floor.h"
#include "raidlib/records.h"
#include "vormex_test.h"

namespace {

// Set by startJvm and used by nearly everything below. A JNIEnv is valid only on its own thread,
// here the one that runs main, so the cases must be run from that thread.
JavaVM* gVm = nullptr;
JNIEnv* gEnv = nullptr;
jclass gDriver = nullptr;
// What the JVM printed through its vfprintf hook, kept so that a --check-jni run can search it for
// warnings.
std::string gJvmOutput;

// Stands in for the JVM's own printing: keeps a copy of the text in gJvmOutput and still writes it
// to the stream.
jint JNICALL captureOutput(FILE* stream, const char* format, va_list args) {
  char buf[4096];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buf, sizeof buf, format, copy);
  va_end(copy);
  // vsnprintf returns the length the full text would have had, so a message of 5000 characters
  // gives n = 5000 with only 4095 in the buffer; the clamp keeps append inside it. Nothing is kept
  // when n is zero or negative.
  if (n > 0) gJvmOutput.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
  std::fputs(buf, stream != nullptr ? stream : stderr);
  return n;
}

// Ends the process with status 2, so callers carry on without testing for failure. A pending Java
// exception is printed too, as it usually holds the real cause.
[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "bench: %s\n", why.c_str());
  if (gEnv != nullptr && gEnv->ExceptionCheck()) gEnv->ExceptionDescribe();
  std::exit(2);
}

// Belongs after a call into Java: few JNI functions may be called while an exception is pending,
// and a result obtained with one pending means nothing.
void check(const char* what) {
  if (gEnv->ExceptionCheck()) die(std::string("Java threw during ") + what);
}

void startJvm(bool checkJni) {
  // JavaVMOption holds bare pointers, so the option strings must still exist when JNI_CreateJavaVM
  // reads them; static storage ensures that.
  static std::string classPath = std::string("-Djava.class.path=") + RAID_BENCH_CLASSPATH;
  static std::string libraryPath = std::string("-Djava.library.path=") + RAID_BENCH_LIBDIR + ":" + RAID_BENCH_JNI_DIR;
  static std::string jnaPath = std::string("-Djna.library.path=") + RAID_BENCH_LIBDIR;
  std::vector<JavaVMOption> options;
  auto add = [&](const char* text, void* extra = nullptr) {
    JavaVMOption o;
    o.optionString = const_cast<char*>(text);
    o.extraInfo = extra;
    options.push_back(o);
  };
  add(classPath.c_str());
  add(libraryPath.c_str());
  add(jnaPath.c_str());
  // Equal initial and maximum sizes keep the heap from being resized in the middle of a
  // measurement.
  add("-Xms256m");
  add("-Xmx256m");
  // The invocation API takes this hook as an option named "vfprintf", with the function's address
  // in extraInfo.
  add("vfprintf", reinterpret_cast<void*>(&captureOutput));
  if (checkJni) add("-Xcheck:jni");
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  // An option the JVM does not know makes the start fail instead of being dropped silently.
  args.ignoreUnrecognized = JNI_FALSE;
  void* env = nullptr;
  if (JNI_CreateJavaVM(&gVm, &env, &args) != JNI_OK) die("cannot start the JVM");
  gEnv = static_cast<JNIEnv*>(env);
}

// FindClass gives a local reference; the global one returned here stays valid for the whole run
// and keeps the class loaded, which method ids depend on.
jclass globalClass(const char* name) {
  jclass local = gEnv->FindClass(name);
  if (local == nullptr) die(std::string("class not found: ") + name);
  auto global = static_cast<jclass>(gEnv->NewGlobalRef(local));
  gEnv->DeleteLocalRef(local);
  return global;
}

// Needs gDriver to be set. A method id stays valid while its class is loaded, so callers can keep
// it in a function-local static and look it up once.
jmethodID driverMethod(const char* name, const char* signature) {
  jmethodID m = gEnv->GetStaticMethodID(gDriver, name, signature);
  if (m == nullptr) die(std::string("Driver.") + name + " not found");
  return m;
}

// Takes over the local reference: it is deleted here and must not be used afterwards. main does
// not return to Java, which would otherwise free such references, so they have to be dropped by
// hand.
jobject global(jobject local) {
  jobject g = gEnv->NewGlobalRef(local);
  gEnv->DeleteLocalRef(local);
  return g;
}

jstring globalString(const char* text) { return static_cast<jstring>(global(gEnv->NewStringUTF(text))); }

// A null reference becomes the text "<null>", so that a missing value can still be compared and
// printed. The characters are copied before they are released.
std::string chars(jstring s) {
  if (s == nullptr) return "<null>";
  const char* c = gEnv->GetStringUTFChars(s, nullptr);
  std::string out(c);
  gEnv->ReleaseStringUTFChars(s, c);
  return out;
}

std::vector<std::string> strings(jobjectArray array) {
  std::vector<std::string> out;
  jsize n = gEnv->GetArrayLength(array);
  for (jsize i = 0; i < n; ++i) {
    auto s = static_cast<jstring>(gEnv->GetObjectArrayElement(array, i));
    out.push_back(chars(s));
    // Dropped on each pass, so that reading a list of 256 items does not leave 256 local
    // references behind.
    gEnv->DeleteLocalRef(s);
  }
  return out;
}

// A Hashtable holding `keys`, each mapped to "?".
jobject newTable(const std::vector<const char*>& keys) {
  jclass stringClass = gEnv->FindClass("java/lang/String");
  jobjectArray array = gEnv->NewObjectArray(static_cast<jsize>(keys.size()), stringClass, nullptr);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    jstring k = gEnv->NewStringUTF(keys[i]);
    gEnv->SetObjectArrayElement(array, static_cast<jsize>(i), k);
    // The array holds its own reference to the string by now.
    gEnv->DeleteLocalRef(k);
  }
  static jmethodID table = driverMethod("table", "([Ljava/lang/String;)Ljava/util/Hashtable;");
  jobject t = gEnv->CallStaticObjectMethod(gDriver, table, array);
  check("Driver.table");
  gEnv->DeleteLocalRef(array);
  gEnv->DeleteLocalRef(stringClass);
  // A global reference, because the case closures keep the table and pass it to Java again on each
  // run.
  return global(t);
}

jobject newList() {
  static jmethodID list = driverMethod("list", "()Ljava/util/ArrayList;");
  jobject l = gEnv->CallStaticObjectMethod(gDriver, list);
  check("Driver.list");
  // Global for the same reason as a table: the discovery closures reuse one list for all their
  // runs.
  return global(l);
}

// The table's values in the order its keys enumerate.
std::vector<std::string> tableValues(jobject table) {
  static jmethodID values = driverMethod("values", "(Ljava/util/Hashtable;)[Ljava/lang/String;");
  auto array = static_cast<jobjectArray>(gEnv->CallStaticObjectMethod(gDriver, values, table));
  check("Driver.values");
  auto out = strings(array);
  gEnv->DeleteLocalRef(array);
  return out;
}

// The table's keys in the order they enumerate.
std::vector<std::string> tableKeys(jobject table) {
  static jmethodID keys = driverMethod("keys", "(Ljava/util/Hashtable;)[Ljava/lang/String;");
  auto array = static_cast<jobjectArray>(gEnv->CallStaticObjectMethod(gDriver, keys, table));
  check("Driver.keys");
  auto out = strings(array);
  gEnv->DeleteLocalRef(array);
  return out;
}

std::vector<std::string> listItems(jobject list) {
  static jmethodID items = driverMethod("items", "(Ljava/util/ArrayList;)[Ljava/lang/String;");
  auto array = static_cast<jobjectArray>(gEnv->CallStaticObjectMethod(gDriver, items, list));
  check("Driver.items");
  auto out = strings(array);
  gEnv->DeleteLocalRef(array);
  return out;
}

// ---------------------------------------------------------------------------
// Machines

std::string gMachine;

// Loads a machine description into the simulated library, unless it is the one already loaded.
// Random interleaving switches between cases of different machines, so whoever runs a case calls
// this first, and outside the timed part.
void useMachine(const std::string& name) {
  if (name == gMachine) return;
  std::ifstream in(std::string(RAID_BENCH_MACHINES) + "/" + name, std::ios::binary);
  if (!in) die("cannot read machine " + name);
  std::stringstream text;
  text << in.rdbuf();
  if (vx_test_load_machine(text.str().c_str()) != 0) die(name + ": " + vx_test_last_error());
  // Set after the load has succeeded, so the name always matches what the library holds.
  gMachine = name;
}

// ---------------------------------------------------------------------------
// Cases

struct Case {
  // Also the key that joins a case to gPairs, gListed, gLibraryOf and the collected times, so it
  // must be unique and spelled the same in each.
  std::string name;
  // The machine file that must be loaded while `run` executes.
  std::string machine;
  int batch;                         // calls per benchmark iteration
  std::function<jint(jint n)> run;   // makes n calls from Java
  jint expect;                       // what run(1) must answer
};

// Filled by defineCases and left alone afterwards: main hands the address of each element to the
// benchmark library, and a later push_back could move them.
std::vector<Case> gCases;

// The texts each attribute case's peer method put, by case, in the order
// its table enumerates them ("" for the keys put afterwards).
std::map<std::string, std::vector<std::string>> gPeerTexts;

// What the summary compares.
struct Pair {
  // The text shown in the summary; the two names after it are Case names.
  std::string label;
  std::string subject;
  std::string reference;
  // The highest ratio of subject to reference that counts as met.
  double target;  // 0: none
  // "floor", "floor+check" or "jna": chooses the wording of the ratio row and which of the other
  // tables the pair appears in.
  const char* kind;
};
std::vector<Pair> gPairs;

// Under -Xcheck:jni the JNA cases are left out: JNA's own native part draws
// warnings of its own when it loads.
bool gWithJna = true;

// Objects listed by a discovery case, for the time per listed object.
std::map<std::string, std::size_t> gListed;

// Texts the floors use; they live as long as the program.
std::vector<std::unique_ptr<bench::Texts>> gTexts;
// Held through pointers because the floors receive the object's address as a jlong: when the
// vector grows the pointers move, but the objects stay where they are.
std::vector<std::unique_ptr<std::string>> gText;
std::vector<std::unique_ptr<bench::AttributeFloor>> gFloors;

// Keys in these lists must be distinct. A duplicate would collapse in the Hashtable, and
// attributeCase stops when the table holds fewer keys than the list.
const std::vector<const char*> kBatteryKeys = {"batteryExist", "batteryState", "batteryTemperature",
                                               "batteryVoltage", "remainingCapacity"};
// 46 keys. The eight portALPE and eight portHotPlug keys correspond to the port loop in
// controllerCalls, which has to change along with them.
const std::vector<const char*> kControllerKeys = {
    "adapterName",        "driverVersion",       "memoryType",
    "memoryECCType",      "memorySpeed",         "memorySize",
    "maxPDSupport",       "maxLDSupport",        "rebuildRate",
    "synchronizationRate", "mediaPatrolRate",    "onlineExpansionRate",
    "initializationRate", "migrationRate",       "autoRebuildEnabled",
    "mediaPatrolEnabled", "smartEnabled",        "smartCheckPollInterval",
    "enclosurePollInterval", "slotNumber",       "memoryBusWidth",
    "maxPortSupport",     "maxExtentPerDisk",    "buzzerEnabled",
    "batteryDetectionEnabled", "biosVersion",    "firmwareVersion",
    "serialNumber",       "autoRebuildPolicy",   "portALPE0",
    "portALPE1",          "portALPE2",           "portALPE3",
    "portALPE4",          "portALPE5",           "portALPE6",
    "portALPE7",          "portHotPlug0",        "portHotPlug1",
    "portHotPlug2",       "portHotPlug3",        "portHotPlug4",
    "portHotPlug5",       "portHotPlug6",        "portHotPlug7",
    "3GTransferEnabled"};

// Every logical drive key but the six progress keys, each of which waits
// 100 ms before its library call.
const std::vector<const char*> kLogicalDriveKeys = {
    "driveName",          "raidLevel",           "sectorSize",       "stripeSize",
    "parityCount",        "subArrayCount",       "driveSize",        "minDriveSize",
    "driveStatus",        "driveConfig",         "driveActivity",    "driveActivityState",
    "drivesInLogicalDrive", "drivesMapping",     "targetRaidMode",   "bgaStartTime",
    "bgaLastResumeTime",  "serialNumber",        "driverWriteCache", "driverWriteCacheState",
    "driverWriteCacheAutoSwitch", "readAhead"};

// The physical drive's keys: the live ones, answered per requested key,
// then the fixed attributes and the listing of 16 extents, which every call
// puts under keys of their own.
const std::vector<const char*> kPhysicalLiveKeys = {
    "patrolState",     "patrolProgress",   "patrolStartTime", "patrolLastResumeTime", "patrolWatermark",
    "patrolLoopCount", "patrolErrorCount", "identifyState",   "BSLLog",               "3GTransferEnabled"};

// Gives 135 keys: 10 live ones, 29 fixed ones and 16 extents of 6 fields each (96). The pointers
// refer into the static `names`, so that vector must not change once it has been filled.
std::vector<const char*> physicalDriveKeys() {
  static std::vector<std::string> names;
  const char* fixed[] = {"driveModel", "firmwareVersion", "driveSN", "driveStatus", "driveSize", "driveSector",
                         "driveHead", "driveCylinder", "portNumber", "targetID", "smartSupport", "smartEnabled",
                         "smartStatus", "ultraDMASupport", "ultraDMAMode", "multiWordDMASupport",
                         "multiWordDMAMode", "pioMode", "writeCacheSupport", "writeCacheEnabled", "enclosureID",
                         "pdType", "carrierIDInEnclosure", "3GTransferSupported", "3GTransferState", "TCQSupport",
                         "TCQEnabled", "NCQSupport", "NCQEnabled"};
  // Filled once and completely before any c_str() is taken, since growing the vector could move
  // the strings and leave earlier pointers dangling.
  if (names.empty()) {
    for (const char* k : fixed) names.push_back(k);
    for (int e = 0; e < 16; ++e) {
      char prefix[16];
      // Three digits with leading zeros: extent 3 gives "ext003:", and so the key
      // "ext003:startLBA".
      std::snprintf(prefix, sizeof prefix, "ext%03d:", e);
      for (const char* field : {"startLBA", "size", "arrayID", "status", "functionalStatus", "maintenanceStatus"})
        names.push_back(std::string(prefix) + field);
    }
  }
  std::vector<const char*> keys(kPhysicalLiveKeys);
  for (const std::string& n : names) keys.push_back(n.c_str());
  return keys;
}

std::map<std::string, std::int64_t> libraryCallsOf(const std::function<jint(jint)>& run);

// An attribute case, its floor and (when `jna` names a Driver loop) the
// same table read through JNA. `live`, when given, names the keys whose
// values are put as they enumerate; the others are put afterwards under
// keys of their own.
void attributeCase(const std::string& what, const char* bridgeLoop, const char* jnaLoop, const char* signature,
                   std::vector<const char*> keys, const char* first, const char* second,
                   const std::vector<const char*>* live = nullptr) {
  const std::string machine = "polled.json";
  useMachine(machine);
  jobject table = newTable(keys);
  jstring a = first ? globalString(first) : nullptr;
  jstring b = second ? globalString(second) : nullptr;
  jmethodID bridge = driverMethod(bridgeLoop, signature);
  // The loops take the index arguments the method takes, then the table.
  auto call = [=](jmethodID m, jint n) {
    if (b != nullptr && a != nullptr) return gEnv->CallStaticIntMethod(gDriver, m, n, a, b, table);
    return gEnv->CallStaticIntMethod(gDriver, m, n, a != nullptr ? a : b, table);
  };
  gCases.push_back({"attributes/" + what, machine, 8, [=](jint n) { return call(bridge, n); }, 0});
  if (call(bridge, 1) != 0) die(what + ": the bridge did not answer every key");
  check(what.c_str());

  auto floorTexts = std::make_unique<bench::AttributeFloor>();
  std::vector<std::string> names = tableKeys(table);
  std::vector<std::string> values = tableValues(table);
  if (names.size() != keys.size() || values.size() != keys.size())
    die(what + ": the table holds " + std::to_string(names.size()) + " keys, not " + std::to_string(keys.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool isLive = live == nullptr;
    if (live != nullptr)
      for (const char* k : *live) isLive = isLive || names[i] == k;
    floorTexts->values.push_back(isLive ? values[i] : "");
    floorTexts->put.push_back(isLive);
    if (!isLive) floorTexts->added.emplace_back(names[i], values[i]);
  }
  gFloors.push_back(std::move(floorTexts));
  const bench::AttributeFloor& floorTable = *gFloors.back();
  gPeerTexts[what] = floorTable.values;
  jlong values_ = bench::handle(floorTable);
  static jmethodID floor =
      driverMethod("attributesFloor", "(ILjava/lang/String;Ljava/lang/String;Ljava/util/Dictionary;JZ)I");
  std::string label = "attributes/" + what + " (" + std::to_string(keys.size()) + " keys)";
  for (bool typed : {false, true}) {
    std::string name = std::string(typed ? "floor+check/attributes/" : "floor/attributes/") + what;
    auto typeCheck = static_cast<jboolean>(typed);
    gCases.push_back({name, machine, 8,
                      [=](jint n) { return gEnv->CallStaticIntMethod(gDriver, floor, n, a, b, table, values_, typeCheck); },
                      0});
    gPairs.push_back({label, "attributes/" + what, name, typed ? 0 : 1.25, typed ? "floor+check" : "floor"});
  }

  if (jnaLoop != nullptr && gWithJna) {
    jobject other = newTable(keys);
    jmethodID jna = driverMethod(jnaLoop, signature);
    auto callOther = [=](jmethodID m, jint n) {
      if (b != nullptr && a != nullptr) return gEnv->CallStaticIntMethod(gDriver, m, n, a, b, other);
      return gEnv->CallStaticIntMethod(gDriver, m, n, a != nullptr ? a : b, other);
    };
    if (callOther(jna, 1) != 0) die(what + ": the JNA reader did not answer every key");
    check(what.c_str());
    if (tableValues(other) != floorTable.values) {
      auto mine = tableValues(other);
      for (std::size_t i = 0; i < mine.size(); ++i)
        if (mine[i] != floorTable.values[i])
          std::fprintf(stderr, "  JNA \"%s\" vs bridge \"%s\"\n", mine[i].c_str(), floorTable.values[i].c_str());
      die(what + ": the JNA reader's values differ from the bridge's");
    }
    // The same work: the JNA reader makes the library calls the bridge makes, as many of each.
    if (libraryCallsOf([=](jint n) { return call(bridge, n); }) != libraryCallsOf([=](jint n) { return callOther(jna, n); }))
      die(what + ": the JNA reader does not make the bridge's library calls");
    gCases.push_back({"jna/attributes/" + what, machine, 8, [=](jint n) { return callOther(jna, n); }, 0});
    gPairs.push_back({"attributes/" + what + " (" + std::to_string(keys.size()) + " keys)", "attributes/" + what,
                      "jna/attributes/" + what, 0, "jna"});
  }
}

// The typed API's read of the object an attribute case reads: one native
// call answering the records, decoded in Java. It must make the peer read's
// library calls; it is compared with the JNA reader of the same table. With
// `texts`, the loop also makes from the typed values the texts the peer
// method puts for those keys, and they must be the peer's.
void typedCase(const std::string& what, const char* loop, jint controller, double target,
               const std::vector<const char*>* texts = nullptr) {
  const std::string machine = "polled.json";
  useMachine(machine);
  static jmethodID find = driverMethod("typed", "(I)Lcom/kelvora/raid/api/RaidController;");
  jobject found = gEnv->CallStaticObjectMethod(gDriver, find, controller);
  check("Driver.typed");
  jobject handle = global(found);
  jobject table = texts != nullptr ? newTable(*texts) : nullptr;
  jmethodID m = driverMethod(loop, texts != nullptr ? "(ILcom/kelvora/raid/api/RaidController;Ljava/util/Hashtable;)I"
                                                    : "(ILcom/kelvora/raid/api/RaidController;)I");
  auto run = [=](jint n) {
    return table != nullptr ? gEnv->CallStaticIntMethod(gDriver, m, n, handle, table)
                            : gEnv->CallStaticIntMethod(gDriver, m, n, handle);
  };
  jint expect = run(1);
  check(what.c_str());
  if (table != nullptr && tableValues(table) != gPeerTexts[what])
    die(what + ": the texts made from the typed values differ from the peer's");
  const Case* peer = nullptr;
  for (const Case& c : gCases)
    if (c.name == "attributes/" + what) peer = &c;
  if (peer == nullptr) die("no case attributes/" + what);
  if (libraryCallsOf(peer->run) != libraryCallsOf(run))
    die(what + ": the typed read does not make the peer read's library calls");
  std::string name = (table != nullptr ? "typed+texts/attributes/" : "typed/attributes/") + what;
  gCases.push_back({name, machine, 8, run, expect});
  if (gWithJna)
    gPairs.push_back({table != nullptr ? "typed " + what + " with the peer's texts" : "typed " + what, name,
                      "jna/attributes/" + what, target, "typed"});
}

// The typed controller read made over JNA like for like (the same 23 calls
// into one native snapshot, decoded by the typed API's decoder): its
// records must equal the typed read's and its library calls the typed
// read's. The typed read is compared with it.
void jnaTypedCase(double target) {
  const std::string machine = "polled.json";
  useMachine(machine);
  static jmethodID find = driverMethod("typed", "(I)Lcom/kelvora/raid/api/RaidController;");
  jobject found = gEnv->CallStaticObjectMethod(gDriver, find, 0);
  check("Driver.typed");
  jobject handle = global(found);
  static jmethodID same = driverMethod("sameTypedController", "(Lcom/kelvora/raid/api/RaidController;)Z");
  if (!gEnv->CallStaticBooleanMethod(gDriver, same, handle))
    die("the typed records made over JNA differ from the typed API's");
  check("Driver.sameTypedController");
  static jmethodID loop = driverMethod("jnaTypedController", "(ILcom/kelvora/raid/api/RaidController;)I");
  auto run = [=](jint n) { return gEnv->CallStaticIntMethod(gDriver, loop, n, handle); };
  jint expect = run(1);
  check("jna-typed/controller");
  const Case* typed = nullptr;
  for (const Case& c : gCases)
    if (c.name == "typed/attributes/controller") typed = &c;
  if (typed == nullptr) die("no case typed/attributes/controller");
  if (expect != typed->expect) die("jna-typed/controller answers otherwise than the typed read");
  if (libraryCallsOf(typed->run) != libraryCallsOf(run))
    die("jna-typed/controller does not make the typed read's library calls");
  gCases.push_back({"jna-typed/controller", machine, 8, run, expect});
  gPairs.push_back({"typed controller", "typed/attributes/controller", "jna-typed/controller", target, "jna-typed"});
}

// The pieces a typed controller read cannot avoid beyond its library calls,
// each timed alone in the same run: an empty JNI call, a JNI call that
// zeroes a snapshot-sized buffer and copies it into a byte[], and decoding
// the bridge's snapshot in Java. Their sum is the read's limit without the
// library; the summary sets the read's own share against it.
std::size_t gSnapshotSize = 0;

void pieceCases() {
  const std::string machine = "polled.json";
  useMachine(machine);
  static jmethodID find = driverMethod("typed", "(I)Lcom/kelvora/raid/api/RaidController;");
  jobject found = gEnv->CallStaticObjectMethod(gDriver, find, 0);
  check("Driver.typed");
  jobject handle = global(found);
  static jmethodID take = driverMethod("takeSnapshot", "(Lcom/kelvora/raid/api/RaidController;)I");
  jint size = gEnv->CallStaticIntMethod(gDriver, take, handle);
  check("Driver.takeSnapshot");
  if (size <= 0) die("the bridge wrote no controller snapshot");
  gSnapshotSize = static_cast<std::size_t>(size);
  static jmethodID empty = driverMethod("emptyFloor", "(I)I");
  static jmethodID copy = driverMethod("copyFloor", "(II)I");
  static jmethodID decode = driverMethod("decode", "(I)I");
  gCases.push_back({"piece/jni-call", machine, 8, [](jint n) { return gEnv->CallStaticIntMethod(gDriver, empty, n); },
                    0});
  gCases.push_back({"piece/jni-zero-and-copy", machine, 8,
                    [size](jint n) { return gEnv->CallStaticIntMethod(gDriver, copy, n, size); }, size});
  jint decoded = 0;
  for (const Case& c : gCases)
    if (c.name == "typed/attributes/controller") decoded = c.expect;
  gCases.push_back({"piece/decode-controller", machine, 8,
                    [](jint n) { return gEnv->CallStaticIntMethod(gDriver, decode, n); }, decoded});
}

// Typed controller reads from 1, 2, 4, 8 and 16 Java threads at once, each
// on a controller of its own (the 64 of subsystem64.json); a round gives
// every thread `batch` reads. The summary gives the throughput and the
// speed-up over one thread, paired by round.
const int kThreadCounts[] = {1, 2, 4, 8, 16};
// The speed-up each thread count should reach over one thread.
double speedUpTarget(int threads) { return threads == 1 ? 1.0 : threads == 2 ? 1.8 : threads == 4 ? 3.0 : 5.0; }

std::string threadCase(int threads) { return "threads/typed controller x" + std::to_string(threads); }

void scalingCases() {
  const std::string machine = "subsystem64.json";
  useMachine(machine);
  static jmethodID make = driverMethod("scaling", "(I)Lcom/kelvora/bench/Scaling;");
  static jmethodID scaled = driverMethod("scaled", "(ILcom/kelvora/bench/Scaling;)I");
  for (int threads : kThreadCounts) {
    jobject made = gEnv->CallStaticObjectMethod(gDriver, make, threads);
    check("Driver.scaling");
    jobject scaling = global(made);
    auto run = [=](jint n) { return gEnv->CallStaticIntMethod(gDriver, scaled, n, scaling); };
    jint expect = run(1);
    check("threads");
    // A round of 4,096 reads per thread: waking the threads at the start
    // and hearing the last one end costs tens of microseconds, which
    // rounds of a few hundred reads would count as reading time.
    gCases.push_back({threadCase(threads), machine, 4096, run, expect});
  }
}

// Times reading the controller's whole event log against a floor that only turns the same text
// into a Java string.
void eventsCase() {
  const std::string machine = "polled.json";
  useMachine(machine);
  jstring controller = globalString("0");
  static jmethodID events = driverMethod("events", "(ILjava/lang/String;)I");
  static jmethodID floor = driverMethod("eventsFloor", "(IJ)I");
  static jmethodID one = driverMethod("eventLog", "(Ljava/lang/String;)Ljava/lang/String;");
  auto log = static_cast<jstring>(gEnv->CallStaticObjectMethod(gDriver, one, controller));
  check("getEvents");
  // The bridge's own answer becomes the floor's text, so both produce strings of the same length
  // and content.
  gText.push_back(std::make_unique<std::string>(chars(log)));
  gEnv->DeleteLocalRef(log);
  const std::string& text = *gText.back();
  std::size_t count = 0;
  // Counts the opening tags; each search starts one character past the last hit, so the same tag
  // is not found again.
  for (std::size_t at = text.find("<event>"); at != std::string::npos; at = text.find("<event>", at + 1)) ++count;
  // Stops if the machine file no longer gives 51 events, since the label printed below states that
  // number.
  if (count != 51) die("the event log holds " + std::to_string(count) + " events, not 51");
  jlong handle = bench::handle(text);
  // The answer for one call, taken from the bridge and expected from the floor as well: warmUp
  // stops the run if the floor's loop answers differently.
  jint chars16 = gEnv->CallStaticIntMethod(gDriver, events, 1, controller);
  check("getEvents");
  gCases.push_back({"events/controller", machine, 4,
                    [=](jint n) { return gEnv->CallStaticIntMethod(gDriver, events, n, controller); }, chars16});
  gCases.push_back({"floor/events/controller", machine, 4,
                    [=](jint n) { return gEnv->CallStaticIntMethod(gDriver, floor, n, handle); }, chars16});
  gPairs.push_back({"getEvents (51 events, " + std::to_string(text.size()) + " bytes)", "events/controller",
                    "floor/events/controller", 2.0, "floor"});
}

// A discovery case over `machine`; `first` and `second` are the string
// arguments the call reads, if any.
void discoveryCase(const std::string& what, const std::string& machine, std::size_t listed,
                   std::function<jint(jint, jobject)> bridge, const char* first, const char* second, bool unique,
                   double target) {
  useMachine(machine);
  jobject list = newList();
  jint status = bridge(1, list);
  check(what.c_str());
  if ((status & 0xFFFF) != 0 || static_cast<std::size_t>(status >> 16) != listed)
    die(what + ": listed " + std::to_string(status >> 16) + " objects (status " + std::to_string(status & 0xFFFF) +
        "), expected " + std::to_string(listed));
  gTexts.push_back(std::make_unique<bench::Texts>(listItems(list)));
  jlong texts = bench::handle(*gTexts.back());
  jstring a = first ? globalString(first) : nullptr;
  jstring b = second ? globalString(second) : nullptr;
  static jmethodID floor =
      driverMethod("listFloor", "(ILjava/lang/String;Ljava/lang/String;Ljava/util/ArrayList;JZ)I");
  gCases.push_back({"discover/" + what, machine, 4, [=](jint n) { return bridge(n, list); }, status});
  gCases.push_back({"floor/discover/" + what, machine, 4,
                    [=](jint n) {
                      return gEnv->CallStaticIntMethod(gDriver, floor, n, a, b, list, texts,
                                                       static_cast<jboolean>(unique));
                    },
                    status});
  gListed["discover/" + what] = listed;
  gListed["floor/discover/" + what] = listed;
  gPairs.push_back({"discover/" + what + " (" + std::to_string(listed) + " listed)", "discover/" + what,
                    "floor/discover/" + what, target, "floor"});
}

// ---------------------------------------------------------------------------
// The library's share: the same i2_ calls a request makes, called from C++
// with no JNI at all, so that the bridge's own share can be told from the
// simulated library's.

namespace rl = raidlib;

// The replays below return 0 when every call succeeded. Their calls must follow what the bridge
// does; libraryCase compares how often each function is called, but not the arguments or the
// order.
jint batteryCalls() {
  rl::enclosure_target::Record target;
  rl::battery_info::Record info;
  return i2_getBatteryInfo(0, 0, 0, target.data(), info.data(), rl::battery_info::kSize);
}

// Makes 23 library calls: 7 single ones and 2 for each of the 8 ports. The statuses are OR-ed
// together, so one failing call leaves the result non-zero.
jint controllerCalls() {
  rl::controller_query::Record query;
  query.set<rl::controller_query::Second>(1);
  rl::controller_info::Record info;
  jint s = i2_getControllerInfo(0, 0, 0, query.data(), info.data(), rl::controller_info::kSize);
  rl::driver_info::Record driver;
  s |= i2_getDriverInfo(0, 0, 0, driver.data());
  std::uint8_t flag = 0;
  s |= i2_getBuzzerStatus(0, 0, 0, &flag, 1);
  rl::ignore_events::Record ignored;
  s |= i2_getIgnoreEventList(static_cast<std::uint32_t*>(ignored.data()), rl::ignore_events::kSize);
  // Reuses the query record: the Second field set above still holds, and Kind alone changes for
  // the firmware request.
  query.set<rl::controller_query::Kind>(rl::controller_query::kFirmware);
  rl::firmware_info::Record firmware;
  s |= i2_getControllerInfo(0, 0, 0, query.data(), firmware.data(), rl::firmware_info::kSize);
  rl::controller_query::Record settingsQuery;
  settingsQuery.set<rl::controller_query::Second>(1);
  rl::controller_settings::Record settings;
  s |= i2_getControllerSettings(0, 0, 0, settingsQuery.data(), settings.data(), rl::controller_settings::kSize);
  for (std::uint8_t port = 0; port < 8; ++port) {
    std::uint32_t value = 0;
    s |= i2_getPortALPE(port, &value, 4);
    s |= i2_getPortHotPlug(port, &value, 4);
  }
  std::uint32_t speed = 0;
  s |= i2_getDataTransferSpeedTX(0, 0, 0, &speed, 4);
  return s;
}

jint eventCalls() {
  std::uint32_t pair[2] = {rl::event_log::kAllEvents, 0};
  rl::event_log::Buffer buffer;
  return i2_getHBAEvents(0, 0, 0, pair, buffer.data(), rl::event_log::kBufferSize);
}

// The i2_ functions a bridge case calls, counted over one call of it.
std::map<std::string, std::int64_t> libraryCallsOf(const std::function<jint(jint)>& run) {
  static const char* const names[] = {"i2_getBatteryInfo",    "i2_getControllerInfo",     "i2_getDriverInfo",
                                      "i2_getBuzzerStatus",   "i2_getIgnoreEventList",    "i2_getControllerSettings",
                                      "i2_getPortALPE",       "i2_getPortHotPlug",        "i2_getDataTransferSpeedTX",
                                      "i2_getHBAEvents",      "i2_getLogDrvInfo",         "i2_getLogDrvSettings",
                                      "i2_getPhyDrvInfo",     "i2_getPhyDrvSettings",     "i2_getHBAMediaPatrolProgress",
                                      "i2_getPhyDrvLocateStatus", "i2_getHBABSL",         "i2_getDataTransferSpeed",
                                      "i2_getEnclosureInfo",  "i2_getEnclosureStatus",    "i2_getRebuildProgress",
                                      "i2_getRedundancyCheckProgress", "i2_getMigrationProgress",
                                      "i2_getLogDrvInitProgress"};
  std::map<std::string, std::int64_t> before, out;
  for (const char* n : names) before[n] = vx_test_call_count(n);
  run(1);
  check("counting library calls");
  for (const char* n : names)
    if (vx_test_call_count(n) != before[n]) out[n] = vx_test_call_count(n) - before[n];
  return out;
}

// Library cases: name of the bridge case they stand beside, and the calls.
std::map<std::string, std::string> gLibraryOf;

// The bridge case named by `subject` must already be defined: its machine is taken over, and its
// calls are what the replay is measured against.
void libraryCase(const std::string& subject, jint (*calls)()) {
  const Case* bridge = nullptr;
  // The pointer goes into gCases and may dangle after the push_back below, so it must not be used
  // past that point.
  for (const Case& c : gCases)
    if (c.name == subject) bridge = &c;
  if (bridge == nullptr) die("no case " + subject);
  useMachine(bridge->machine);
  // The replay must make exactly the calls the bridge makes.
  auto expected = libraryCallsOf(bridge->run);
  // The argument can be ignored because libraryCallsOf asks for a single run.
  auto replayed = libraryCallsOf([calls](jint) { return calls(); });
  if (expected != replayed) die(subject + ": the library replay does not make the bridge's calls");
  std::string name = "library/" + subject;
  // Loops in C++, without entering Java. The expected 0 makes warmUp stop if any library call of
  // the replay fails.
  gCases.push_back({name, bridge->machine, 8,
                    [calls](jint n) {
                      jint s = 0;
                      for (jint i = 0; i < n; ++i) s |= calls();
                      return s;
                    },
                    0});
  gLibraryOf[subject] = name;
}

void defineCases() {
  const char* oneIndex = "(ILjava/lang/String;Ljava/util/Dictionary;)I";
  const char* twoIndexes = "(ILjava/lang/String;Ljava/lang/String;Ljava/util/Dictionary;)I";
  attributeCase("battery", "battery", "jnaBattery", oneIndex, kBatteryKeys, nullptr, "0");
  attributeCase("controller", "controller", "jnaController", twoIndexes, kControllerKeys, "33536", "0");
  typedCase("battery", "typedBattery", 0, 1.0);
  typedCase("controller", "typedController", 0, 0.12);
  if (gWithJna) jnaTypedCase(0.16);
  pieceCases();
  typedCase("battery", "typedBatteryTexts", 0, 1.0, &kBatteryKeys);
  typedCase("controller", "typedControllerTexts", 0, 1.0, &kControllerKeys);
  attributeCase("logicaldrive", "logicalDrive", nullptr, twoIndexes, kLogicalDriveKeys, "0", "0");
  attributeCase("physicaldrive", "physicalDrive", nullptr, twoIndexes, physicalDriveKeys(), "0", "0",
                &kPhysicalLiveKeys);
  eventsCase();

  static jmethodID hosts = driverMethod("hosts", "(ILjava/util/ArrayList;)I");
  discoveryCase("host", "hosts64.json", 64,
                [](jint n, jobject list) { return gEnv->CallStaticIntMethod(gDriver, hosts, n, list); }, nullptr,
                nullptr, true, 1.6);
  static jmethodID subsystem = driverMethod("subsystem", "(ILjava/lang/String;Ljava/util/ArrayList;)I");
  static jstring number = globalString("33536");
  discoveryCase("subsystem", "subsystem64.json", 64,
                [](jint n, jobject list) { return gEnv->CallStaticIntMethod(gDriver, subsystem, n, number, list); },
                "33536", nullptr, false, 2.25);
  static jmethodID drives =
      driverMethod("drives", "(ILjava/lang/String;Ljava/lang/String;Ljava/util/ArrayList;)I");
  static jstring controller = globalString("0");
  static jstring kind = globalString("PD");
  discoveryCase("controller-pd", "drives256.json", 256,
                [](jint n, jobject list) {
                  return gEnv->CallStaticIntMethod(gDriver, drives, n, controller, kind, list);
                },
                "0", "PD", false, 1.6);

  scalingCases();

  // The 256-drive controller's whole tree: read object by object (before),
  // and in one call, which must make the same library calls.
  {
    static jmethodID oneByOne = driverMethod("treeOneByOne", "(I)I");
    static jmethodID inOne = driverMethod("tree", "(I)I");
    useMachine("drives256.json");
    auto before = [](jint n) { return gEnv->CallStaticIntMethod(gDriver, oneByOne, n); };
    auto after = [](jint n) { return gEnv->CallStaticIntMethod(gDriver, inOne, n); };
    jint expect = before(1);
    check("tree, object by object");
    if (after(1) != expect) die("the tree read answers otherwise than the reads object by object");
    check("tree");
    if (libraryCallsOf(before) != libraryCallsOf(after))
      die("the tree read does not make the library calls of the reads object by object");
    gCases.push_back({"typed/tree/controller (256 drives), object by object", "drives256.json", 1, before, expect});
    gCases.push_back({"typed/tree/controller (256 drives)", "drives256.json", 1, after, expect});
    gPairs.push_back({"typed tree of a 256-drive controller", "typed/tree/controller (256 drives)",
                      "typed/tree/controller (256 drives), object by object", 0.8, "one-by-one"});
  }

  // The typed API's listing of every controller against the peer discovery
  // of the same machine (64 subsystems, the same library calls), and the
  // listing it made before (the subsystems, then each one's controllers).
  static jmethodID typedDiscovery = driverMethod("typedDiscovery", "(I)I");
  static jmethodID twoLevels = driverMethod("twoLevelDiscovery", "(I)I");
  useMachine("hosts64.json");
  for (auto [name, method] : {std::pair{"typed/discover/controllers", typedDiscovery},
                              std::pair{"typed/discover/controllers, two levels (before)", twoLevels}}) {
    jmethodID m = method;
    jint listed = gEnv->CallStaticIntMethod(gDriver, m, 1);
    check(name);
    if (listed != 64) die(std::string(name) + ": listed " + std::to_string(listed) + " controllers, not 64");
    gCases.push_back({name, "hosts64.json", 4, [m](jint n) { return gEnv->CallStaticIntMethod(gDriver, m, n); }, 64});
    gListed[name] = 64;
  }
  gPairs.push_back({"typed discovery (64 controllers, 64 subsystems)", "typed/discover/controllers", "discover/host",
                    1.0, "peer"});
  gPairs.push_back({"typed discovery, two levels (before)", "typed/discover/controllers, two levels (before)",
                    "discover/host", 0, "peer"});

  libraryCase("attributes/battery", batteryCalls);
  libraryCase("attributes/controller", controllerCalls);
  libraryCase("events/controller", eventCalls);
}

// ---------------------------------------------------------------------------
// Running

void runCase(benchmark::State& state, const Case* c) {
  // Loaded before the loop, so that reading and parsing the file is not timed.
  useMachine(c->machine);
  for (auto _ : state) {
    jint r = c->run(c->batch);
    // Keeps the result in use, so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(r);
    if (gEnv->ExceptionCheck()) break;
  }
  // Reported and cleared here, because a pending exception would spoil the JNI calls of the
  // benchmarks that follow; the run is marked as failed.
  if (gEnv->ExceptionCheck()) {
    gEnv->ExceptionDescribe();
    gEnv->ExceptionClear();
    state.SkipWithError("Java threw");
  }
  // These flags multiply the batch by the iterations, divide by the time and invert, which gives
  // seconds per call. With a batch of 8, 1000 iterations in 16 ms are 8000 calls, or 2 µs each.
  state.counters["per_call"] =
      benchmark::Counter(c->batch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs every case for a while so that the JIT has compiled the loops and the
// collections before anything is timed, and checks each answer.
void warmUp(double seconds) {
  // Takes about 7.5 s at 0.3 s per case when the JNA cases are in, as there are then 25 cases.
  for (const Case& c : gCases) {
    useMachine(c.machine);
    jint r = c.run(1);
    check(c.name.c_str());
    // Only this single call is compared, because `expect` is the answer to run(1); the batches
    // below are checked for exceptions but not for their answers.
    if (r != c.expect) die(c.name + ": answered " + std::to_string(r) + ", expected " + std::to_string(c.expect));
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
      c.run(c.batch);
      check(c.name.c_str());
    }
  }
}

// Collects the median of every case while printing as usual.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Keyed by case name. A case that was not run has no entry.
  std::map<std::string, double> median;   // seconds per call
  std::map<std::string, double> fastest;  // seconds per call, fastest repetition

  // seconds per call of each repetition, by repetition index: with random
  // interleaving, repetition k of every case runs in the same round.
  std::map<std::string, std::map<std::int64_t, double>> repetition;

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> aggregates;
    for (const Run& r : runs) {
      auto it = r.counters.find("per_call");
      if (r.run_type != Run::RT_Aggregate) {
        if (it != r.counters.end()) repetition[r.run_name.function_name][r.repetition_index] = it->second.value;
        continue;
      }
      aggregates.push_back(r);
      if (it == r.counters.end()) continue;
      if (r.aggregate_name == "median") median[r.run_name.function_name] = it->second.value;
      if (r.aggregate_name == "min") fastest[r.run_name.function_name] = it->second.value;
    }
    if (!aggregates.empty()) ConsoleReporter::ReportRuns(aggregates);
  }

  // Median and quartiles of f over the rounds in which every named case ran
  // (f gets their times per call in the order of `names`); false when none.
  bool perRound(const std::vector<std::string>& names, const std::function<double(const std::vector<double>&)>& f,
                double out[3]) const {
    std::vector<const std::map<std::int64_t, double>*> runs;
    for (const std::string& n : names) {
      auto it = repetition.find(n);
      if (it == repetition.end()) return false;
      runs.push_back(&it->second);
    }
    std::vector<double> values;
    for (const auto& [k, v] : *runs[0]) {
      std::vector<double> times{v};
      for (std::size_t i = 1; i < runs.size(); ++i) {
        auto other = runs[i]->find(k);
        if (other == runs[i]->end() || other->second <= 0) break;
        times.push_back(other->second);
      }
      if (times.size() == runs.size()) values.push_back(f(times));
    }
    if (values.empty()) return false;
    std::sort(values.begin(), values.end());
    auto quantile = [&](double q) {
      double at = q * static_cast<double>(values.size() - 1);
      std::size_t lo = static_cast<std::size_t>(at);
      std::size_t hi = std::min(lo + 1, values.size() - 1);
      return values[lo] + (values[hi] - values[lo]) * (at - static_cast<double>(lo));
    };
    out[0] = quantile(0.25);
    out[1] = quantile(0.5);
    out[2] = quantile(0.75);
    return true;
  }

  // Median and quartiles of the ratios subject/reference of the repetitions
  // that ran in the same round; false when there are none.
  bool pairedRatios(const std::string& subject, const std::string& reference, double out[3]) const {
    auto s = repetition.find(subject), r = repetition.find(reference);
    if (s == repetition.end() || r == repetition.end()) return false;
    std::vector<double> ratios;
    for (const auto& [k, v] : s->second) {
      auto other = r->second.find(k);
      if (other != r->second.end() && other->second > 0) ratios.push_back(v / other->second);
    }
    if (ratios.empty()) return false;
    std::sort(ratios.begin(), ratios.end());
    auto quantile = [&](double q) {
      double at = q * static_cast<double>(ratios.size() - 1);
      std::size_t lo = static_cast<std::size_t>(at);
      std::size_t hi = std::min(lo + 1, ratios.size() - 1);
      return ratios[lo] + (ratios[hi] - ratios[lo]) * (at - static_cast<double>(lo));
    };
    out[0] = quantile(0.25);
    out[1] = quantile(0.5);
    out[2] = quantile(0.75);
    return true;
  }
};

std::string fmtTime(double seconds) {
  char buf[32];
  // Chooses the unit by size: 2.5e-7 gives "250 ns", 4.2e-5 gives "42.00 µs" and 0.003 gives "3.00
  // ms".
  if (seconds < 1e-6)
    std::snprintf(buf, sizeof buf, "%.0f ns", seconds * 1e9);
  else if (seconds < 1e-3)
    std::snprintf(buf, sizeof buf, "%.2f µs", seconds * 1e6);
  else
    std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
  return buf;
}

void summary(const Collector& collected, int repetitions) {
  auto time = [&](const std::string& name) {
    auto it = collected.median.find(name);
    return it == collected.median.end() ? 0.0 : it->second;
  };
  auto best = [&](const std::string& name) {
    auto it = collected.fastest.find(name);
    return it == collected.fastest.end() ? 0.0 : it->second;
  };
  std::printf("\n## Ratios (%d interleaved repetitions; median and interquartile range of the paired ratios)\n\n",
              repetitions);
  std::printf("| case | against | ratio | interquartile range | target | | ratio of the fastest repetitions |\n");
  std::printf("|---|---|---:|---:|---:|---|---:|\n");
  for (const Pair& p : gPairs) {
    double q[3];
    if (!collected.pairedRatios(p.subject, p.reference, q)) continue;
    double fastRatio = best(p.reference) > 0 ? best(p.subject) / best(p.reference) : 0;
    const char* against = std::strcmp(p.kind, "jna") == 0           ? "the fair JNA table reader"
                          : std::strcmp(p.kind, "typed") == 0       ? "the fair JNA table reader"
                          : std::strcmp(p.kind, "jna-typed") == 0   ? "JNA making the same typed records"
                          : std::strcmp(p.kind, "peer") == 0        ? "the peer's Host.apiDiscover"
                          : std::strcmp(p.kind, "one-by-one") == 0  ? "the same objects read one by one"
                          : std::strcmp(p.kind, "floor+check") == 0 ? "floor with the key type check"
                                                                    : "floor";
    char target[16] = "";
    const char* verdict = "";
    if (p.target > 0) {
      std::snprintf(target, sizeof target, "≤ %.2f×", p.target);
      // Told from the spread, so that a verdict does not flip between runs.
      verdict = q[2] <= p.target ? "met" : q[0] > p.target ? "MISSED" : "within the spread";
    }
    std::printf("| %s | %s | %.3f× | %.3f–%.3f× | %s | %s | %.3f× |\n", p.label.c_str(), against, q[1], q[0], q[2],
                target, verdict, fastRatio);
  }
  std::printf("\n## The simulated library's share (its i2_ calls made alone, from C++)\n\n");
  std::printf("| case | library time | bridge without it | ratio without it | target |\n|---|---:|---:|---:|---:|\n");
  for (const Pair& p : gPairs) {
    auto lib = gLibraryOf.find(p.subject);
    if (std::strcmp(p.kind, "floor") != 0 || lib == gLibraryOf.end()) continue;
    double s = time(p.subject), r = time(p.reference), l = time(lib->second);
    if (s == 0 || r == 0 || l == 0) continue;
    std::printf("| %s | %s | %s | %.2f× | ≤ %.2f× |\n", p.label.c_str(), fmtTime(l).c_str(), fmtTime(s - l).c_str(),
                (s - l) / r, p.target);
  }
  // A verdict told from the spread, so that it does not flip between runs:
  // for an upper bound "met" when the upper quartile meets it.
  auto atMost = [](const double q[3], double target) {
    return q[2] <= target ? "met" : q[0] > target ? "MISSED" : "within the spread";
  };
  auto atLeast = [](const double q[3], double target) {
    return q[0] >= target ? "met" : q[2] < target ? "MISSED" : "within the spread";
  };

  std::printf("\n## The typed controller read against its limit (per round: the read less its library calls, "
              "against the sum of the pieces it cannot avoid)\n\n");
  {
    const std::vector<std::string> names = {"typed/attributes/controller", "library/attributes/controller",
                                            "piece/jni-call", "piece/jni-zero-and-copy", "piece/decode-controller"};
    for (std::size_t i = 1; i < names.size(); ++i)
      std::printf("- %s: %s\n", names[i].c_str(), fmtTime(time(names[i])).c_str());
    std::printf("- the read: %s; beyond the library: %s; the pieces: %s (zero and copy of %zu bytes)\n\n",
                fmtTime(time(names[0])).c_str(), fmtTime(time(names[0]) - time(names[1])).c_str(),
                fmtTime(time(names[2]) + time(names[3]) + time(names[4])).c_str(), gSnapshotSize);
    double q[3];
    constexpr double kTarget = 1.2;
    if (collected.perRound(names, [](const std::vector<double>& t) { return (t[0] - t[1]) / (t[2] + t[3] + t[4]); },
                           q))
      std::printf("| figure | ratio | interquartile range | target | |\n|---|---:|---:|---:|---|\n"
                  "| typed controller read beyond the library / its pieces | %.3f× | %.3f–%.3f× | ≤ %.2f× | %s |\n",
                  q[1], q[0], q[2], kTarget, atMost(q, kTarget));
  }

  std::printf("\n## Threads (typed controller reads, each thread on a controller of its own; speed-up over one "
              "thread paired by round)\n\n");
  std::printf("| threads | time per read per thread | reads per second | speed-up | interquartile range | target "
              "| |\n|---:|---:|---:|---:|---:|---:|---|\n");
  for (int threads : kThreadCounts) {
    double t = time(threadCase(threads));
    if (t == 0) continue;
    double q[3] = {1, 1, 1};
    if (threads > 1)
      collected.perRound({threadCase(1), threadCase(threads)},
                         [threads](const std::vector<double>& v) { return threads * v[0] / v[1]; }, q);
    double target = speedUpTarget(threads);
    std::printf("| %d | %s | %.2f M | %.2f× | %.2f–%.2f× | %s | %s |\n", threads, fmtTime(t).c_str(),
                threads / t / 1e6, q[1], q[0], q[2], threads > 1 ? ("≥ " + std::to_string(target).substr(0, 3) + "×").c_str() : "",
                threads > 1 ? atLeast(q, target) : "");
  }

  std::printf("\n## Times per call (medians)\n\n| case | time per call | per listed object |\n|---|---:|---:|\n");
  for (const Case& c : gCases) {
    double t = time(c.name);
    if (t == 0) continue;
    auto listed = gListed.find(c.name);
    std::string per = listed != gListed.end() ? fmtTime(t / static_cast<double>(listed->second)) : "";
    std::printf("| %s | %s | %s |\n", c.name.c_str(), fmtTime(t).c_str(), per.c_str());
  }
}

// Heap allocations per call on the calling thread, for cases and floors
// alike: what the JVM allocates for the JNI work itself shows in both.
struct Counted {
  double allocations = 0, bytes = 0, javaBytes = 0;
};

void counts() {
  constexpr jint kCalls = 200;
  std::map<std::string, Counted> counted;
  for (const Case& c : gCases) {
    useMachine(c.machine);
    c.run(c.batch);
    check(c.name.c_str());
    bench::AllocCount fewest{~0ull, ~0ull};
    for (int trial = 0; trial < 5; ++trial) {
      bench::startCounting();
      c.run(kCalls);
      bench::AllocCount n = bench::stopCounting();
      check(c.name.c_str());
      if (n.calls < fewest.calls) fewest = n;
    }
    // Java heap: the bytes this thread allocated over the calls, less what
    // asking for the count allocates itself; the fewest of 5 runs.
    static jmethodID allocated = driverMethod("allocatedBytes", "()J");
    auto javaBytes = [] {
      jlong b = gEnv->CallStaticLongMethod(gDriver, allocated);
      check("Driver.allocatedBytes");
      return b;
    };
    jlong asking = javaBytes();
    asking = javaBytes() - asking;
    jlong fewestJava = -1;
    for (int trial = 0; trial < 5; ++trial) {
      jlong before = javaBytes();
      c.run(kCalls);
      check(c.name.c_str());
      jlong used = javaBytes() - before - asking;
      if (fewestJava < 0 || used < fewestJava) fewestJava = used;
    }
    counted[c.name] = {static_cast<double>(fewest.calls) / kCalls, static_cast<double>(fewest.bytes) / kCalls,
                       static_cast<double>(std::max<jlong>(fewestJava, 0)) / kCalls};
  }

  std::printf("\n## Heap per call (calling thread, fewest of 5 runs of %d calls): C heap allocations and bytes, "
              "Java heap bytes\n\n", kCalls);
  std::printf("| case | C allocations | C bytes | floor's C allocations | floor's C bytes | the call's own C heap "
              "| Java heap bytes | floor's Java heap bytes |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Pair& p : gPairs) {
    if (std::strcmp(p.kind, "floor") != 0) continue;
    const Counted& s = counted[p.subject];
    const Counted& r = counted[p.reference];
    std::printf("| %s | %.2f | %.0f | %.2f | %.0f | %.2f (%.0f bytes) | %.0f | %.0f |\n", p.subject.c_str(),
                s.allocations, s.bytes, r.allocations, r.bytes, s.allocations - r.allocations, s.bytes - r.bytes,
                s.javaBytes, r.javaBytes);
  }
  std::vector<std::string> listed;
  for (const Pair& p : gPairs) {
    bool typed = std::strcmp(p.kind, "typed") == 0;
    if (std::strcmp(p.kind, "jna") == 0 || std::strcmp(p.kind, "jna-typed") == 0) listed.push_back(p.reference);
    if (typed) listed.push_back(p.subject);
  }
  for (const Case& c : gCases)
    if (c.name.rfind("piece/", 0) == 0 || c.name.rfind("threads/", 0) == 0) listed.push_back(c.name);
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  for (const std::string& name : listed) {
    const Counted& r = counted[name];
    std::printf("| %s | %.2f | %.0f | | | | %.0f | |\n", name.c_str(), r.allocations, r.bytes, r.javaBytes);
  }
}

// Matches by prefix, so "--benchmark_repetitions" also finds "--benchmark_repetitions=5". Starts
// at 1 to skip the program's name.
bool hasFlag(int argc, char** argv, const char* prefix) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // --check-jni: runs every case a few times under -Xcheck:jni and fails on
  // any JNI warning, timing nothing.
  bool checkJni = hasFlag(argc, argv, "--check-jni");
  gWithJna = !checkJni;
  startJvm(checkJni);
  gDriver = globalClass("com/kelvora/bench/Driver");
  jclass floorClass = globalClass("com/kelvora/bench/Floor");
  if (!bench::registerFloors(gEnv, floorClass)) die("cannot register the floor natives");
  jclass host = globalClass("com/kelvora/raid/Host");
  jmethodID initiate = gEnv->GetStaticMethodID(host, "apiInitiate", "()I");
  if (gEnv->CallStaticIntMethod(host, initiate) != 0) die("Host.apiInitiate failed");
  check("Host.apiInitiate");

  defineCases();
  // --memory-only: only the allocation counts.
  if (hasFlag(argc, argv, "--memory-only")) {
    warmUp(0.3);
    counts();
    return 0;
  }
  if (checkJni) {
    warmUp(0.05);
    for (const char* fault : {"WARNING in native method", "FATAL ERROR in native method", "WARNING: JNI local refs"})
      if (gJvmOutput.find(fault) != std::string::npos) die("the JVM reported a JNI fault");
    std::printf("every case ran under -Xcheck:jni without a warning\n");
    return 0;
  }

  // Defaults for a comparable run; flags on the command line win.
  std::vector<std::string> args(argv, argv + argc);
  int repetitions = 31;
  if (!hasFlag(argc, argv, "--benchmark_repetitions")) args.push_back("--benchmark_repetitions=31");
  for (const std::string& a : args)
    if (a.rfind("--benchmark_repetitions=", 0) == 0) repetitions = std::atoi(a.c_str() + 24);
  if (!hasFlag(argc, argv, "--benchmark_enable_random_interleaving"))
    args.push_back("--benchmark_enable_random_interleaving=true");
  if (!hasFlag(argc, argv, "--benchmark_min_time")) args.push_back("--benchmark_min_time=0.1");
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  int cargc = static_cast<int>(cargs.size());
  benchmark::Initialize(&cargc, cargs.data());

  for (const Case& c : gCases)
    benchmark::RegisterBenchmark(c.name.c_str(), runCase, &c)
        ->UseRealTime()
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  warmUp(0.3);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  summary(collector, repetitions);
  counts();
  benchmark::Shutdown();
  return 0;
}
