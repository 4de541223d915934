// Loads raidbridge.dll as a 32-bit Windows JVM does, finds every native
// method under its decorated name (_Java_..._method@N) and its plain name,
// and calls every one of them through a thunk that starts and checks each
// call as a JVM's call stub would (raidCallChecked below). Answers are those
// of the library's built-in machine.
//
// The Java side is the fuzzers' strict fake environment (fuzz/fake_jni.h),
// the same model and the same checks: no call but the exception-safe ones
// while an exception is pending or before the check after a call into Java,
// no deleted or foreign reference, at most 16 local references live, every
// string's characters released with their own string, only modified UTF-8
// to NewStringUTF, no method looked up on a class that lacks it or called
// through the wrong Call...Method. A breach stops the program, naming it.
#include <windows.h>

#include <jni.h>

#include "fuzz/fake_jni.h"
#include "raidlib/record.h"
#include "raidlib/snapshots.h"

#include <cinttypes>
#include <cstddef>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Where a ValueText's length is known, GCC 12 takes the digits of a number,
// inlined into ValueText::append, for possibly longer than their buffer
// (they never are: a 64-bit number has at most 20); its bounds warnings are
// wrong there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#include "bridge/value_text.h"
#pragma GCC diagnostic pop

// What one call through raidCallChecked saw. The offsets are the thunk's.
struct CallRecord {
  std::uint32_t cwIn;         // x87 control word the call starts with
  std::uint32_t mxcsrIn;      // MXCSR the call starts with
  std::uint32_t cwOwn;        // the program's own, put back after the call
  std::uint32_t mxcsrOwn;
  std::uint32_t expectedEsp;  // the stack pointer once the callee removed its arguments
  std::uint32_t result;       // EAX
  std::uint32_t ebx, esi, edi, ebp, esp, eflags;  // after the call
  std::uint32_t cwOut, mxcsrOut;
  std::uint32_t depth;        // bytes of stack below the call's arguments the call wrote
  std::uint32_t ebpIn;
  std::uint8_t fpuEnv[28];    // FNSTENV after the call: control, status, tag words...
};
static_assert(offsetof(CallRecord, expectedEsp) == 16 && offsetof(CallRecord, result) == 20 &&
                  offsetof(CallRecord, ebx) == 24 && offsetof(CallRecord, eflags) == 44 &&
                  offsetof(CallRecord, cwOut) == 48 && offsetof(CallRecord, depth) == 56 &&
                  offsetof(CallRecord, ebpIn) == 60 && offsetof(CallRecord, fpuEnv) == 64,
              "the thunk's offsets");

// Values the callee-saved registers hold across a call; the callee must give
// them back unchanged.
constexpr std::uint32_t kEbxMark = 0x1B2B3B4Bu, kEsiMark = 0x51525354u, kEdiMark = 0xD1D2D3D4u;
// The stack below the call is painted (with 0xCDCDCDCD) over kPainted
// bytes; the deepest word found changed is how deep the call went.
constexpr std::uint32_t kPainted = 131072;

// Calls the stdcall function `fn` with `count` 32-bit arguments as a 32-bit
// Windows JVM's call stub does: on a stack aligned to 16 bytes, with the x87
// control word and MXCSR of `rec`, the direction flag clear and marks in EBX,
// ESI and EDI. Records in `rec` the registers, flags, floating-point state
// and stack pointer the function left, and the depth of stack it used (the
// 128 KB below its arguments, kPainted, are painted first; pages are touched
// from the top down, as the stack grows). Returns what the function left in EAX.
extern "C" std::uint32_t __cdecl raidCallChecked(const void* fn, const std::uint32_t* args, std::uint32_t count,
                                                 CallRecord* rec);
asm(R"(
    .text
    .globl _raidCallChecked
    .def _raidCallChecked; .scl 2; .type 32; .endef
_raidCallChecked:
    pushl %ebp
    movl  %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl  20(%ebp), %ecx        # rec
    fnstcw 8(%ecx)
    stmxcsr 12(%ecx)
    movl  16(%ebp), %edx        # count
    leal  8(,%edx,4), %eax      # the arguments, the frame pointer's copy and a mark
    movl  %esp, %ebx
    subl  %eax, %ebx
    subl  $64, %ebx
    andl  $-16, %ebx            # B: the stack pointer at the call, 16-byte aligned
    movl  %ebx, %edi
    movl  $32, %esi
1:  subl  $4096, %edi           # each page of the painted area, from the top down
    movl  $0, (%edi)
    decl  %esi
    jnz   1b
    movl  $32768, %ecx
    movl  $0xCDCDCDCD, %eax
    cld
    rep stosl                   # paint [B - 128 KB, B)
    movl  20(%ebp), %ecx
    fldcw 0(%ecx)
    ldmxcsr 4(%ecx)
    movl  16(%ebp), %edx
    leal  8(%ebx,%edx,4), %esp
    pushl $0x7EB0C0DE
    pushl %ebp                  # the frame pointer's copy, just above the arguments
    movl  %esp, 16(%ecx)        # where the stack pointer must be after the call
    movl  %ebp, 60(%ecx)
    movl  12(%ebp), %esi        # args
2:  testl %edx, %edx
    jz    3f
    decl  %edx
    pushl (%esi,%edx,4)
    jmp   2b
3:  movl  $0x1B2B3B4B, %ebx
    movl  $0x51525354, %esi
    movl  $0xD1D2D3D4, %edi
    call  *8(%ebp)
    movl  %eax, %edx            # the result
    movl  (%esp), %ecx          # the frame pointer's copy, when the stack is balanced
    cmpl  %ecx, %ebp
    je    4f
    cmpl  $0x7EB0C0DE, 4(%esp)
    jne   4f                    # unbalanced: the frame pointer has to be right
    movl  %ebp, %eax            # the frame pointer the callee left
    movl  %ecx, %ebp
    movl  20(%ebp), %ecx
    movl  %eax, 36(%ecx)
    jmp   5f
4:  movl  20(%ebp), %ecx
    movl  %ebp, 36(%ecx)
5:  movl  %edx, 20(%ecx)
    movl  %ebx, 24(%ecx)
    movl  %esi, 28(%ecx)
    movl  %edi, 32(%ecx)
    movl  %esp, 40(%ecx)
    pushfl
    popl  44(%ecx)
    fnstcw 48(%ecx)
    stmxcsr 52(%ecx)
    fnstenv 64(%ecx)
    cld
    movl  %ecx, %esi            # rec
    movl  16(%ebp), %edx
    movl  16(%esi), %edi
    leal  0(,%edx,4), %eax
    subl  %eax, %edi            # B
    movl  %edi, %ebx
    subl  $131072, %edi
    movl  $32768, %ecx
    movl  $0xCDCDCDCD, %eax
    repe scasl                  # the first (deepest) word the call changed
    movl  %ebx, %eax
    subl  %edi, %eax
    addl  $4, %eax
    movl  %eax, 56(%esi)        # depth
    fldcw 8(%esi)
    ldmxcsr 12(%esi)
    movl  20(%esi), %eax
    leal  -12(%ebp), %esp
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    ret
)");

namespace {

// ---------------------------------------------------------------------------
// The native methods, from bridge/exports.txt.

struct Export {
  const char* cls;
  const char* method;
  int args;  // Java arguments, after the environment and the class
};

constexpr Export kExports[] = {
#define RAID_EXPORT(cls, method, args) {#cls, #method, args},
#include "bridge_exports.inc"
#undef RAID_EXPORT
};

std::string plainName(const Export& e) { return std::string("Java_com_kelvora_raid_") + e.cls + "_" + e.method; }
std::string decoratedName(const Export& e) { return "_" + plainName(e) + "@" + std::to_string(8 + 4 * e.args); }

const Export* findExport(const std::string& qualified) {
  for (const Export& e : kExports)
    if (qualified == std::string(e.cls) + "." + e.method) return &e;
  return nullptr;
}

// ---------------------------------------------------------------------------
// The calling convention as a JVM relies on it.

// The x87 control word and MXCSR a 32-bit Windows JVM runs Java code with:
// 53-bit precision, round to nearest, every exception masked.
constexpr std::uint32_t kJvmControlWord = 0x027F;
constexpr std::uint32_t kJvmMxcsr = 0x1F80;

// The deepest stack a native method may use in the two DLLs' own code (the
// bridge, the library, the Java environment's functions), down to where
// they call a system DLL; 0 for no limit. Set by --stack-ceiling=<bytes>.
// --total-stack-ceiling=<bytes> limits the whole depth, the system DLLs
// (Wine's, under the test) included.
std::uint32_t gStackCeiling = 0;
std::uint32_t gTotalStackCeiling = 0;

// The lowest stack pointer at which either DLL entered a system DLL's
// function since it was last reset: each of their imports from a DLL other
// than vormex.dll goes through a stub that notes the stack pointer (where
// the call's return address lies) and jumps on.
namespace system_calls {

std::uint32_t lowestEsp = 0xFFFFFFFFu;

// Stubs of 24 bytes: cmp esp,[lowestEsp]; jae 1f; mov [lowestEsp],esp;
// 1: jmp [target], then the target.
void hook(HMODULE module) {
  static std::uint8_t* stubs = nullptr;
  static std::size_t used = 0;
  constexpr std::size_t kStub = 24, kRoom = 1 << 16;
  if (stubs == nullptr)
    stubs = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, kRoom, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  auto* base = reinterpret_cast<std::uint8_t*>(module);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name != 0; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "vormex.dll") == 0) continue;
    for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->FirstThunk); slot->u1.Function != 0; ++slot) {
      // Only code: an import of data (a variable of msvcrt.dll) stays as it is.
      MEMORY_BASIC_INFORMATION where{};
      const auto target = static_cast<std::uint32_t>(slot->u1.Function);
      if (VirtualQuery(reinterpret_cast<void*>(static_cast<std::uintptr_t>(target)), &where, sizeof where) == 0 ||
          (where.Protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) == 0)
        continue;
      if (stubs == nullptr || used + kStub > kRoom) return;
      std::uint8_t* stub = stubs + used;
      used += kStub;
      const auto lowest = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&lowestEsp));
      const auto targetAt = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(stub + 20));
      const std::uint8_t code[20] = {0x3B, 0x25, 0, 0, 0, 0, 0x73, 0x06, 0x89, 0x25, 0, 0, 0, 0, 0xFF, 0x25, 0, 0, 0, 0};
      std::memcpy(stub, code, sizeof code);
      std::memcpy(stub + 2, &lowest, 4);
      std::memcpy(stub + 10, &lowest, 4);
      std::memcpy(stub + 16, &targetAt, 4);
      std::memcpy(stub + 20, &target, 4);
      DWORD old = 0;
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old);
      slot->u1.Function = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(stub));
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
    }
  }
}

}  // namespace system_calls

struct CheckedCall {
  std::uint32_t result;
  CallRecord rec;
  // The depth in the DLLs' own code: down to the deepest call into a system
  // DLL, or the whole depth when the call made none.
  std::uint32_t ownDepth;
};

CheckedCall callChecked(const void* fn, const std::vector<std::uint32_t>& args) {
  CheckedCall c{};
  c.rec.cwIn = kJvmControlWord;
  c.rec.mxcsrIn = kJvmMxcsr;
  system_calls::lowestEsp = 0xFFFFFFFFu;
  c.result = raidCallChecked(fn, args.data(), static_cast<std::uint32_t>(args.size()), &c.rec);
  const std::uint32_t atCall = c.rec.expectedEsp - 4 * static_cast<std::uint32_t>(args.size());
  c.ownDepth = system_calls::lowestEsp == 0xFFFFFFFFu ? c.rec.depth
                                                        : std::min(c.rec.depth, atCall - system_calls::lowestEsp);
  return c;
}

std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(v));
  return text;
}

// What a JVM would object to in how the call returned: `removed` is the
// bytes of arguments the function must take off the stack (all of them for
// __stdcall, none for __cdecl).
std::vector<std::string> conventionProblems(const CheckedCall& c, std::size_t argumentBytes, std::size_t removed) {
  const CallRecord& r = c.rec;
  std::vector<std::string> p;
  const auto left = static_cast<std::int32_t>(r.esp - r.expectedEsp);
  const auto want = static_cast<std::int32_t>(removed) - static_cast<std::int32_t>(argumentBytes);
  if (left != want)
    p.push_back("stack unbalanced: the function removed " + std::to_string(static_cast<std::int32_t>(argumentBytes) + left) +
                " bytes of arguments instead of " + std::to_string(removed));
  if (r.ebx != kEbxMark) p.push_back("EBX not preserved: " + hex(r.ebx));
  if (r.esi != kEsiMark) p.push_back("ESI not preserved: " + hex(r.esi));
  if (r.edi != kEdiMark) p.push_back("EDI not preserved: " + hex(r.edi));
  if (r.ebp != r.ebpIn) p.push_back("EBP not preserved: " + hex(r.ebp) + " instead of " + hex(r.ebpIn));
  if (r.eflags & 0x400) p.push_back("the direction flag is left set");
  if ((r.cwOut & 0xFFFF) != r.cwIn) p.push_back("x87 control word " + hex(r.cwOut & 0xFFFF) + " instead of " + hex(r.cwIn));
  // The sticky exception flags (the low six bits) may change; the rest not.
  if ((r.mxcsrOut & ~0x3Fu) != (r.mxcsrIn & ~0x3Fu))
    p.push_back("MXCSR " + hex(r.mxcsrOut) + " instead of " + hex(r.mxcsrIn));
  const std::uint32_t status = r.fpuEnv[4] | (r.fpuEnv[5] << 8);
  const std::uint32_t tags = r.fpuEnv[8] | (r.fpuEnv[9] << 8);
  if (tags != 0xFFFF || ((status >> 11) & 7) != 0)
    p.push_back("x87 register stack not empty (tag word " + hex(tags) + ", top " + std::to_string((status >> 11) & 7) + ")");
  if (gStackCeiling != 0 && c.ownDepth > gStackCeiling)
    p.push_back("used " + std::to_string(c.ownDepth) + " bytes of stack in the DLLs' own code (ceiling " +
                std::to_string(gStackCeiling) + ")");
  if (gTotalStackCeiling != 0 && r.depth > gTotalStackCeiling)
    p.push_back("used " + std::string(r.depth >= kPainted ? "at least " : "") + std::to_string(r.depth) +
                " bytes of stack, the system DLLs' included (ceiling " + std::to_string(gTotalStackCeiling) + ")");
  return p;
}

// The deepest stack each native method used in any of its calls: in the
// DLLs' own code, and in all.
std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> gDepths;
void noteDepth(const char* method, const CheckedCall& call) {
  auto& [own, total] = gDepths[method];
  own = std::max(own, call.ownDepth);
  total = std::max(total, call.rec.depth);
}

// ---------------------------------------------------------------------------
// The calls and their answers on the built-in machine.
//
// Arguments: a Java string, nullptr for null, "{k1, k2=v}" for an attribute
// table holding those keys (a key without a value holds "?"), "[]" for an
// empty result list. Answers:
//   "<code>"                    the int result;
//   "<code> {k=v, ...}"         ... and the table afterwards (in any order; "{**}": any);
//   "<code> [a, b]"             ... and the list afterwards (in order);
//   "'text'"                    the returned string; '*' stands for a run of digits;
//   "throws <class>"            a Java exception left pending.
// A method that lands adds one line here.
struct Case {
  const char* method;  // Class.method
  std::vector<const char*> args;
  const char* answer;
};

const Case kCases[] = {
    {"Host.apiInitiate", {}, "0"},
    {"Host.apiDiscover", {"[]"}, "0 [33536, 13589]"},
    {"Host.apiDiscover", {nullptr}, "throws java/lang/NullPointerException"},
    {"Host.bridgeVersion", {}, "'*.*.*'"},
    {"Host.simulatorVersion", {}, "'*.*.*'"},

    {"Subsystem.apiDiscover", {"33536", "[]"}, "0 [0, 1]"},
    {"Subsystem.apiDiscover", {"13589", "[]"}, "0 [2]"},
    {"Subsystem.apiGetAttribute", {"33536", "{modelName, MODELNAME, colour}"},
     "256 {modelName=Quilora Z200, MODELNAME=Quilora Z200, colour=}"},
    {"Subsystem.apiGetUISchema", {"13589"}, "'M41Series.xml'"},
    {"Subsystem.apiSetAttribute", {"33536", "{modelName=x}"}, "0 {modelName=x}"},

    {"Controller.apiGetAttribute",
     {"33536", "0",
      "{adapterName, driverVersion, biosVersion, firmwareVersion, serialNumber, memorySize, slotNumber, "
      "maxPortSupport, maxExtentPerDisk}"},
     "0 {adapterName=Quilora Z200, driverVersion=3.2.0.18, biosVersion=1.4.0.12, firmwareVersion=2.8.0.1034, "
     "serialNumber=QZ21-0A4417-0031, memorySize=512, slotNumber=1, maxPortSupport=12, maxExtentPerDisk=4}"},
    {"Controller.apiGetAttribute", {"33536", "9", "{adapterName}"}, "5 {adapterName=?}"},
    // More keys than a native method may hold local references: one kept per key shows.
    {"Controller.apiGetAttribute",
     {"13589", "2",
      "{portALPE0, portALPE1, portALPE2, portALPE3, portALPE4, portALPE5, portALPE6, portALPE7, portHotPlug0, "
      "portHotPlug1, portHotPlug2, portHotPlug3, portHotPlug4, portHotPlug5, portHotPlug6, portHotPlug7, "
      "memoryType, memorySize, maxPortSupport, maxExtentPerDisk, adapterName}"},
     "0 {portALPE0=1, portALPE1=1, portALPE2=1, portALPE3=1, portALPE4=1, portALPE5=1, portALPE6=1, portALPE7=1, "
     "portHotPlug0=1, portHotPlug1=1, portHotPlug2=1, portHotPlug3=0, portHotPlug4=1, portHotPlug5=1, "
     "portHotPlug6=1, portHotPlug7=1, memoryType=0, memorySize=0, maxPortSupport=4, maxExtentPerDisk=2, "
     "adapterName=Vessant M-41}"},
    {"Controller.apiDiscover", {"", "0", "BA", "[]"}, "0 [000]"},
    {"Controller.apiDiscover", {"", "2", "BA", "[]"}, "0 []"},
    {"Controller.apiDiscover", {"", "0", "DA", "[]"}, "0 []"},
    {"Controller.apiDiscover", {"", "0", nullptr, "[]"}, "throws java/lang/NullPointerException"},
    {"Controller.apiSetAttribute", {"", "1", "{rebuildRate=50, colour=red}"}, "0 {rebuildRate=50, colour=red}"},
    {"Controller.apiGetAttribute", {"33536", "1", "{rebuildRate}"}, "0 {rebuildRate=50}"},
    {"Controller.apiSetAttribute", {"", "1", "{rebuildRate=90}"}, "0 {rebuildRate=90}"},
    {"Controller.getEvents", {"", "2"}, "''"},
    {"Controller.getEvents", {"", "1"},
     "'<eventSet><event><timeStamp>*</timeStamp><id>65536</id><severity>0</severity><arrayName></arrayName>"
     "<parameter source='0' value='0'/><parameter source='1' value='0'/><parameter source='2' value='0'/>"
     "<parameter source='3' value='0'/><parameter source='4' value='0'/><parameter source='5' value='0'/>"
     "<info>Controller started, firmware 2.8.0.1034</info></event>**"
     "<info>Battery backup unit temperature high: 44 C</info></event>"
     // The library logs the two settings changes above.
     "<event><timeStamp>*</timeStamp><id>65537</id><severity>0</severity><arrayName></arrayName>"
     "<parameter source='0' value='0'/><parameter source='1' value='0'/><parameter source='2' value='0'/>"
     "<parameter source='3' value='0'/><parameter source='4' value='0'/><parameter source='5' value='0'/>"
     "<info>Controller settings changed: rebuild rate from 90 to 50</info></event>"
     "<event><timeStamp>*</timeStamp><id>65537</id><severity>0</severity><arrayName></arrayName>"
     "<parameter source='0' value='0'/><parameter source='1' value='0'/><parameter source='2' value='0'/>"
     "<parameter source='3' value='0'/><parameter source='4' value='0'/><parameter source='5' value='0'/>"
     "<info>Controller settings changed: rebuild rate from 50 to 90</info></event></eventSet>'"},

    {"Battery.apiGetAttribute",
     {"", "0", "{batteryExist, batteryState, batteryTemperature, batteryVoltage, remainingCapacity}"},
     "0 {batteryExist=1, batteryState=0, batteryTemperature=30.00, batteryVoltage=4.11, remainingCapacity=1.85}"},
    {"Battery.apiGetAttribute", {"", "1", "{BATTERYSTATE, batteryColour}"}, "256 {BATTERYSTATE=2, batteryColour=0}"},
    {"Battery.apiGetAttribute", {"", "9", "{batteryExist}"}, "17 {batteryExist=?}"},
    {"Battery.apiAction", {"", "0", "recondition", ""}, "0"},

    {"Controller.apiDiscover", {"", "2", "PD", "[]"}, "0 [000, 001, 002, 003]"},
    {"Controller.apiDiscover", {"", "0", "EC", "[]"}, "0 [000]"},
    {"PhysicalDrive.apiDiscover", {"", "0", "0", "[]"}, "0 [000]"},
    {"PhysicalDrive.apiSetAttribute", {"", "2", "0", "{writeCacheEnabled=1}"}, "0 {writeCacheEnabled=1}"},
    {"Extend.apiGetAttribute", {"", "0", "0", "0", "{size, status, colour}"}, "256 {size=499289948160, status=1, colour=}"},
    {"Enclosure.apiGetAttribute", {"", "0", "0", "{fanSpeed0, temperature0, colour}"}, "256 {fanSpeed0=3240, temperature0=36, colour=}"},

    {"Controller.apiDiscover", {"", "0", "LD", "[]"}, "0 [000, 001, 002]"},
    {"LogicalDrive.apiGetAttribute", {"", "0", "1", "{driveName, raidLevel, driveStatus, drivesInLogicalDrive}"},
     "0 {driveName=Data, raidLevel=5, driveStatus=1, drivesInLogicalDrive=002,003,004,}"},
    {"LogicalDrive.apiSetAttribute", {"", "0", "1", "{readAhead=1}"}, "0 {readAhead=1}"},

    // The fixed attributes and the extent listing come whatever is asked;
    // keys it does not know keep their values.
    {"PhysicalDrive.apiGetAttribute", {"", "0", "0", "{driveModel, colour}"},
     "0 {3GTransferState=1, 3GTransferSupported=1, NCQEnabled=1, NCQSupport=1, TCQEnabled=0, TCQSupport=0, "
     "carrierIDInEnclosure=1, colour=?, driveCylinder=969021, driveHead=16, driveModel=Stellan ST500LM, "
     "driveSN=W8A1K000, driveSector=63, driveSize=500107862016, driveStatus=1, enclosureID=000, ext000:arrayID=000, "
     "ext000:functionalStatus=1, ext000:maintenanceStatus=0, ext000:size=499289948160, ext000:startLBA=0, "
     "ext000:status=1, firmwareVersion=LM12, multiWordDMAMode=2, multiWordDMASupport=7, pdType=1, pioMode=4, "
     "portNumber=1, smartEnabled=1, smartStatus=1, smartSupport=1, targetID=0, ultraDMAMode=6, ultraDMASupport=127, "
     "writeCacheEnabled=1, writeCacheSupport=1}"},
    // Actions the bridge does not know: refused, and nothing changes.
    {"Controller.apiAction", {"", "0", "noSuchAction", ""}, "8"},
    {"LogicalDrive.apiAction", {"", "0", "1", "noSuchAction", ""}, "15"},
    {"PhysicalDrive.apiAction", {"", "0", "0", "noSuchAction", ""}, "12"},
    {"Extend.apiAction", {"", "0", "0", "0", "noSuchAction", ""}, "16"},

    // Methods that answer 0 whatever they are given.
    {"Subsystem.apiAction", {"33536", "noSuchAction", ""}, "0"},
    {"Battery.apiSetAttribute", {"", "0", "{batteryState=1}"}, "0 {batteryState=1}"},
    {"Enclosure.apiSetAttribute", {"", "0", "0", "{fanSpeed0=1}"}, "0 {fanSpeed0=1}"},
    {"LogicalDrive.apiDiscover", {"", "99", "999", "[]"}, "0 []"},
    {"Extend.apiSetAttribute", {"", "99", "999", "999", "{size=1}"}, "0 {size=1}"},
    {"Enclosure.apiDiscover", {"", "99", "999", "[]"}, "0 []"},
    {"Enclosure.apiAction", {"", "99", "999", "locate", "on"}, "0"},

};

// Called again from threads of their own, one created before the DLLs were
// loaded (which the DLLs never saw start) and one after: answers that the
// calls above do not change.
const Case kThreadCases[] = {
    {"Host.apiDiscover", {"[]"}, "0 [33536, 13589]"},
    {"Subsystem.apiDiscover", {"33536", "[]"}, "0 [0, 1]"},
    {"Controller.apiDiscover", {"", "2", "PD", "[]"}, "0 [000, 001, 002, 003]"},
    {"Battery.apiGetAttribute", {"", "1", "{BATTERYSTATE, batteryColour}"}, "256 {BATTERYSTATE=2, batteryColour=0}"},
    {"Extend.apiGetAttribute", {"", "0", "0", "0", "{size, status, colour}"}, "256 {size=499289948160, status=1, colour=}"},
    {"Subsystem.apiGetUISchema", {"13589"}, "'M41Series.xml'"},
};

const Case kFinalCase = {"Host.apiFinalize", {}, "0"};

// ---------------------------------------------------------------------------
// Running the cases.

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find(", ", start);
    if (end == std::string::npos) end = s.size();
    if (end > start) parts.push_back(s.substr(start, end - start));
    start = end + 2;
  }
  return parts;
}

using Entries = std::map<std::string, std::string>;

Entries parseTable(const std::string& body, const char* absent) {
  Entries e;
  for (const std::string& part : split(body)) {
    std::size_t eq = part.find('=');
    if (eq == std::string::npos)
      e[part] = absent;
    else
      e[part.substr(0, eq)] = part.substr(eq + 1);
  }
  return e;
}

std::string show(const Entries& e) {
  std::string s = "{";
  for (auto& [k, v] : e) s += (s.size() > 1 ? ", " : "") + k + "=" + v;
  return s + "}";
}
std::string show(const std::vector<std::string>& items) {
  std::string s = "[";
  for (const std::string& i : items) s += (s.size() > 1 ? ", " : "") + i;
  return s + "]";
}

// '*' in the pattern matches one or more decimal digits.
// '*' stands for a run of digits (a time stamp), "**" for any text.
bool matches(const char* pattern, const char* text) {
  while (*pattern) {
    if (pattern[0] == '*' && pattern[1] == '*') {
      for (const char* t = text;; ++t) {
        if (matches(pattern + 2, t)) return true;
        if (*t == '\0') return false;
      }
    }
    if (*pattern == '*') {
      if (*text < '0' || *text > '9') return false;
      while (*text >= '0' && *text <= '9') ++text;
      ++pattern;
    } else if (*pattern++ != *text++) {
      return false;
    }
  }
  return *text == '\0';
}

struct Checks {
  int passed = 0;
  int failed = 0;
  bool quiet = false;  // counts without printing
  void report(const std::string& name, const std::vector<std::string>& problems) {
    if (problems.empty()) {
      ++passed;
      return;
    }
    ++failed;
    if (quiet) return;
    std::printf("FAIL %s\n", name.c_str());
    for (const std::string& p : problems) std::printf("    %s\n", p.c_str());
  }
};

std::string describe(const Case& c) {
  std::string s = std::string(c.method) + "(";
  for (std::size_t i = 0; i < c.args.size(); ++i)
    s += (i ? ", " : "") + (c.args[i] ? "\"" + std::string(c.args[i]) + "\"" : std::string("null"));
  return s + ")";
}

// Native methods that return a String; the others return an int.
bool returnsString(const Export& e) {
  return std::strcmp(e.method, "getEvents") == 0 || std::strcmp(e.method, "apiGetUISchema") == 0 ||
         std::strcmp(e.method, "bridgeVersion") == 0 || std::strcmp(e.method, "simulatorVersion") == 0;
}

// A method of the export table and the bridge's function for it, looked up
// under its decorated name; a null function, reported, when the table has
// no such method with that many arguments or the bridge does not export it.
struct Exported {
  const Export* entry = nullptr;
  FARPROC fn = nullptr;
};
Exported exportedFunction(HMODULE bridge, const char* method, std::size_t args, const std::string& what,
                          Checks& checks) {
  const Export* e = findExport(method);
  if (e == nullptr || static_cast<std::size_t>(e->args) != args) {
    checks.report(what, {"the test names no exported method with that many arguments"});
    return {};
  }
  const FARPROC fn = GetProcAddress(bridge, decoratedName(*e).c_str());
  if (fn == nullptr) checks.report(what, {decoratedName(*e) + " is not exported"});
  return {e, fn};
}

// With `answerMatters` false only what a JVM would object to counts (the
// call may answer anything, or leave an exception pending). What the bridge
// does with the Java side is checked by the fake Java environment as the
// call runs: a breach stops the program with the rule it broke.
void runCase(const Case& c, HMODULE bridge, fakejni::Env& env, Checks& checks, bool answerMatters = true) {
  std::vector<std::string> problems;
  const auto [e, fn] = exportedFunction(bridge, c.method, c.args.size(), describe(c), checks);
  if (fn == nullptr) return;

  std::vector<std::uint32_t> words;
  auto push = [&](const void* p) { words.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p))); };
  push(env.env());
  push(env.peerClass());
  jobject table = nullptr;
  jobject list = nullptr;
  for (const char* a : c.args) {
    jobject o = nullptr;
    if (a == nullptr) {
      o = nullptr;
    } else if (a[0] == '{') {
      o = table = env.table();
      std::string body(a + 1, std::strlen(a) - 2);
      for (auto& [k, v] : parseTable(body, "?")) env.put(o, env.ascii(k), env.ascii(v));
    } else if (std::strcmp(a, "[]") == 0) {
      o = list = env.list();
    } else {
      o = env.ascii(a);
    }
    push(o);
  }

  env.beginNative();
  const CheckedCall call = callChecked(reinterpret_cast<const void*>(fn), words);
  const std::uint32_t result = call.result;
  auto* returned = reinterpret_cast<jobject>(static_cast<std::uintptr_t>(result));
  returned = env.endNative(returnsString(*e) ? returned : nullptr);
  problems = conventionProblems(call, 4 * words.size(), 4 * words.size());
  noteDepth(c.method, call);
  const std::string thrown = env.exceptionClass();
  if (!answerMatters) {
    env.reset();
    checks.report(describe(c), problems);
    return;
  }

  const std::string answer = c.answer;
  if (answer.rfind("throws ", 0) == 0) {
    if (thrown.empty())
      problems.push_back("no exception thrown; expected " + answer.substr(7));
    else if (thrown != answer.substr(7))
      problems.push_back("threw " + thrown + "; expected " + answer.substr(7));
  } else if (!thrown.empty()) {
    problems.push_back("threw " + thrown);
  } else if (answer[0] == '\'') {
    const std::string pattern = answer.substr(1, answer.size() - 2);
    const auto text = env.text(returned);
    if (!text)
      problems.push_back("returned null; expected '" + pattern + "'");
    else if (!matches(pattern.c_str(), text->c_str()))
      problems.push_back("returned '" + *text + "'; expected '" + pattern + "'");
  } else {
    const std::size_t space = answer.find(' ');
    const long code = std::strtol(answer.substr(0, space).c_str(), nullptr, 10);
    if (static_cast<std::int32_t>(result) != code)
      problems.push_back("result " + std::to_string(static_cast<std::int32_t>(result)) + "; expected " +
                         std::to_string(code));
    if (space != std::string::npos) {
      const std::string want = answer.substr(space + 1);
      const std::string body = want.substr(1, want.size() - 2);
      if (table != nullptr) {
        Entries actual;
        for (auto& [k, v] : env.entries(table)) actual[k] = v;
        if (body != "**" && actual != parseTable(body, "")) problems.push_back("table " + show(actual) + "; expected " + want);
      } else if (list != nullptr) {
        const std::vector<std::string> actual = env.items(list);
        if (actual != split(body)) problems.push_back("list " + show(actual) + "; expected " + want);
      }
    }
  }
  env.reset();
  checks.report(describe(c), problems);
}

// ---------------------------------------------------------------------------
// The typed reads of the typed API (internal_NativeReads): int arguments
// (a boolean one as a word), and for the controller the array it fills.
// Each answers a snapshot of the library calls' statuses and records
// (raidlib/snapshots.h), checked here at a few of the records' fields.

namespace rs = raidlib;

// One field of a snapshot and what it must hold.
struct SnapshotField {
  enum Kind { kU8, kU16, kU32, kNonZero, kText } kind;
  std::size_t offset;
  std::uint32_t value;     // kU8, kU16, kU32
  const char* text;        // kText: up to the first NUL
};

SnapshotField u8At(std::size_t offset, std::uint32_t v) { return {SnapshotField::kU8, offset, v, nullptr}; }
SnapshotField u16At(std::size_t offset, std::uint32_t v) { return {SnapshotField::kU16, offset, v, nullptr}; }
SnapshotField u32At(std::size_t offset, std::uint32_t v) { return {SnapshotField::kU32, offset, v, nullptr}; }
SnapshotField nonZeroAt(std::size_t offset) { return {SnapshotField::kNonZero, offset, 0, nullptr}; }
SnapshotField textAt(std::size_t offset, const char* t) { return {SnapshotField::kText, offset, 0, t}; }

// The four words of a version at `offset`.
std::vector<SnapshotField> versionAt(std::size_t offset, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                     std::uint32_t d) {
  return {u32At(offset, a), u32At(offset + 4, b), u32At(offset + 8, c), u32At(offset + 12, d)};
}

struct TypedCase {
  const char* method;              // internal_NativeReads.<method>
  std::vector<std::int32_t> ints;  // the arguments after the array, if any
  // The controller's read: the length of the array it is given (-1: null)
  // and the int it must answer. The others answer a byte[].
  std::int32_t array;
  std::int32_t answer;
  std::size_t size;  // of the snapshot answered or written; 0: none
  std::vector<SnapshotField> fields;
};

template <class... Parts>
std::vector<SnapshotField> fields(Parts&&... parts) {
  std::vector<SnapshotField> out;
  auto add = [&](auto&& p) {
    if constexpr (std::is_same_v<std::decay_t<decltype(p)>, SnapshotField>)
      out.push_back(p);
    else
      out.insert(out.end(), p.begin(), p.end());
  };
  (add(parts), ...);
  return out;
}

constexpr auto kControllerSize = static_cast<std::int32_t>(rs::controller_snapshot::kSize);

std::vector<TypedCase> typedCases() {
  namespace cn = rs::controller_snapshot;
  namespace ln = rs::logical_drive_snapshot;
  namespace pn = rs::physical_drive_snapshot;
  namespace en = rs::enclosure_snapshot;
  namespace vn = rs::events_snapshot;
  const std::size_t firstEvent = vn::kBuffer + 64;
  const std::size_t sensor0 = en::Status::offset + 0x44;
  return {
      // Controller 0's records, as the peer read above answers them.
      {"internal_NativeReads.controller", {33536, 0}, kControllerSize, kControllerSize, cn::kSize,
       fields(u32At(cn::Info::status, 0), textAt(cn::Info::offset + 0x88, "QZ21-0A4417-0031"),
              u32At(cn::Info::offset + 0x14C, 512), textAt(cn::kModelName, "Quilora Z200"),
              u32At(cn::Driver::status, 0), versionAt(cn::Driver::offset, 3, 2, 0, 18),
              u32At(cn::Firmware::status, 0), versionAt(cn::Firmware::offset + 0x48, 2, 8, 0, 1034),
              versionAt(cn::Info::offset + 0x12C, 1, 4, 0, 12))},
      // Controller 2: port 3 has hot plug off, the others on.
      {"internal_NativeReads.controller", {13589, 2}, kControllerSize, kControllerSize, cn::kSize,
       fields(textAt(cn::kModelName, "Vessant M-41"), u32At(cn::PortHotPlug::offset, 1),
              u32At(cn::PortHotPlug::offset + 3 * cn::kPortStride, 0),
              u32At(cn::PortHotPlug::offset + 7 * cn::kPortStride, 1), u32At(cn::PortAlpe::offset, 1))},
      // No controller 9: the first call fails and the rest are not made.
      {"internal_NativeReads.controller", {33536, 9}, kControllerSize, kControllerSize, cn::kSize,
       fields(nonZeroAt(cn::Info::status), u32At(cn::Driver::status, 0), textAt(cn::kModelName, ""))},
      // An array that cannot hold the snapshot: nothing is read or written.
      {"internal_NativeReads.controller", {33536, 0}, -1, 0, 0, {}},
      {"internal_NativeReads.controller", {33536, 0}, kControllerSize - 1, 0, 0, {}},

      {"internal_NativeReads.battery", {0}, 0, 0, rs::battery_snapshot::kSize,
       fields(u32At(rs::battery_snapshot::Info::status, 0), u16At(rs::battery_snapshot::Info::offset + 0x64, 3031),
              u16At(rs::battery_snapshot::Info::offset + 0x6A, 4105),
              u16At(rs::battery_snapshot::Info::offset + 0x68, 1850))},
      {"internal_NativeReads.battery", {9}, 0, 0, rs::battery_snapshot::kSize,
       fields(nonZeroAt(rs::battery_snapshot::Info::status))},
      // The boolean argument: the progress records are read only when it is true.
      {"internal_NativeReads.logicalDrive", {0, 1, 0}, 0, 0, ln::kSize,
       fields(u32At(ln::Info::status, 0), textAt(ln::Info::offset + 0x74, "Data"), u8At(ln::Info::offset + 0x42, 5),
              u8At(ln::kFlags, 0))},
      {"internal_NativeReads.logicalDrive", {0, 2, 1}, 0, 0, ln::kSize,
       fields(u32At(ln::Info::status, 0), textAt(ln::Info::offset + 0x74, "Scratch"),
              u8At(ln::Info::offset + 0x42, 16), u8At(ln::kFlags, 1), u32At(ln::Rebuild::status, 0))},
      {"internal_NativeReads.physicalDrive", {0, 0}, 0, 0, pn::kSize,
       fields(u32At(pn::Info::status, 0), textAt(pn::Info::offset + 0x80, "Stellan ST500LM"))},
      {"internal_NativeReads.enclosure", {0, 0}, 0, 0, en::kSize,
       fields(u32At(en::Info::status, 0), u32At(en::Status::status, 0), u32At(sensor0 + 4, 3240),
              u32At(sensor0 + 8 + 4, 36))},
      // Every controller in one pass: status, count, then number and index of each.
      {"internal_NativeReads.controllers", {}, 0, 0, rs::controller_list::kEntries + 3 * rs::controller_list::kEntrySize,
       fields(u32At(0, 0), u32At(4, 3), u32At(8, 33536), u32At(12, 0), u32At(16, 33536), u32At(20, 1),
              u32At(24, 13589), u32At(28, 2))},
      // Controller 0's whole tree: its snapshot first, then the battery's, the three listings (3 logical
      // drives, 12 physical drives, 1 enclosure) and each listed object's number and snapshot.
      {"internal_NativeReads.tree", {33536, 0}, 0, 0,
       rs::controller_tree::kObjects + 3 * rs::controller_tree::kLogicalEntry +
           12 * rs::controller_tree::kPhysicalEntry + 1 * rs::controller_tree::kEnclosureEntry,
       fields(u32At(cn::Info::status, 0), textAt(cn::Info::offset + 0x88, "QZ21-0A4417-0031"),
              textAt(cn::kModelName, "Quilora Z200"),
              u16At(rs::controller_tree::kBattery + rs::battery_snapshot::Info::offset + 0x64, 3031),
              u32At(rs::controller_tree::kLogicalList, 0), u32At(rs::controller_tree::kLogicalList + 4, 3),
              u32At(rs::controller_tree::kPhysicalList + 4, 12), u32At(rs::controller_tree::kEnclosureList + 4, 1),
              u32At(rs::controller_tree::kObjects, 0),
              textAt(rs::controller_tree::kObjects + rs::controller_tree::kSnapshot + ln::Info::offset + 0x74, "System"))},
      {"internal_NativeReads.events", {0}, 0, 0, vn::kSize,
       fields(u32At(vn::kStatus, 0), u32At(firstEvent + 0x0C, 65536),
              textAt(firstEvent + 0x54, "Controller started, firmware 2.8.0.1034"))},
  };
}

std::string describe(const TypedCase& c) {
  std::string s = std::string(c.method) + "(";
  if (std::strcmp(c.method, "internal_NativeReads.controller") == 0)
    s += c.array < 0 ? std::string("null, ") : "byte[" + std::to_string(c.array) + "], ";
  for (std::size_t i = 0; i < c.ints.size(); ++i) s += (i ? ", " : "") + std::to_string(c.ints[i]);
  return s + ")";
}

std::vector<std::string> fieldProblems(const std::vector<std::uint8_t>& b, const std::vector<SnapshotField>& want) {
  std::vector<std::string> p;
  const rs::ByteView v(b.data(), b.size());
  for (const SnapshotField& f : want) {
    const std::string at = "at " + hex(static_cast<std::uint32_t>(f.offset)) + ": ";
    switch (f.kind) {
      case SnapshotField::kU8:
        if (v.u8(f.offset) != f.value)
          p.push_back(at + std::to_string(v.u8(f.offset)) + ", expected " + std::to_string(f.value));
        break;
      case SnapshotField::kU16:
        if (v.u16(f.offset) != f.value)
          p.push_back(at + std::to_string(v.u16(f.offset)) + ", expected " + std::to_string(f.value));
        break;
      case SnapshotField::kU32:
        if (v.u32(f.offset) != f.value)
          p.push_back(at + std::to_string(v.u32(f.offset)) + ", expected " + std::to_string(f.value));
        break;
      case SnapshotField::kNonZero:
        if (v.u32(f.offset) == 0) p.push_back(at + "0, expected a failing status");
        break;
      case SnapshotField::kText:
        if (v.text(f.offset, b.size() - std::min(f.offset, b.size())) != f.text)
          p.push_back(at + "'" + std::string(v.text(f.offset, b.size() - std::min(f.offset, b.size()))) +
                      "', expected '" + f.text + "'");
        break;
    }
  }
  return p;
}

void runTypedCase(const TypedCase& c, HMODULE bridge, fakejni::Env& env, Checks& checks, bool answerMatters = true) {
  const bool fills = std::strcmp(c.method, "internal_NativeReads.controller") == 0;
  const FARPROC fn = exportedFunction(bridge, c.method, c.ints.size() + (fills ? 1 : 0), describe(c), checks).fn;
  if (fn == nullptr) return;
  std::vector<std::uint32_t> words;
  auto push = [&](const void* p) { words.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p))); };
  push(env.env());
  push(env.peerClass());
  jbyteArray array = nullptr;
  if (fills) {
    if (c.array >= 0) array = env.byteArray(static_cast<std::size_t>(c.array));
    push(array);
  }
  for (std::int32_t i : c.ints) words.push_back(static_cast<std::uint32_t>(i));

  env.beginNative();
  const CheckedCall call = callChecked(reinterpret_cast<const void*>(fn), words);
  auto* returned = reinterpret_cast<jobject>(static_cast<std::uintptr_t>(call.result));
  returned = env.endNative(fills ? nullptr : returned);
  std::vector<std::string> problems = conventionProblems(call, 4 * words.size(), 4 * words.size());
  noteDepth(c.method, call);
  if (!answerMatters) {
    env.reset();
    checks.report(describe(c), problems);
    return;
  }
  if (!env.exceptionClass().empty()) problems.push_back("threw " + env.exceptionClass());
  if (fills && static_cast<std::int32_t>(call.result) != c.answer)
    problems.push_back("answered " + std::to_string(static_cast<std::int32_t>(call.result)) + "; expected " +
                       std::to_string(c.answer));
  const auto bytes = env.bytes(fills ? array : returned);
  if (c.size == 0) {
    // Nothing written: the array, if any, still holds its zeros.
    if (bytes && std::count(bytes->begin(), bytes->end(), 0) != static_cast<std::ptrdiff_t>(bytes->size()))
      problems.push_back("wrote into an array that cannot hold the snapshot");
  } else if (!bytes) {
    problems.push_back("no byte[]");
  } else if (bytes->size() != c.size) {
    problems.push_back(std::to_string(bytes->size()) + " bytes; expected " + std::to_string(c.size));
  } else {
    for (const std::string& p : fieldProblems(*bytes, c.fields)) problems.push_back(p);
  }
  env.reset();
  checks.report(describe(c), problems);
}

// ---------------------------------------------------------------------------

// Every native method under both names, at one address.
void checkExports(HMODULE bridge, Checks& checks) {
  std::vector<std::string> problems;
  for (const Export& e : kExports) {
    FARPROC decorated = GetProcAddress(bridge, decoratedName(e).c_str());
    FARPROC plain = GetProcAddress(bridge, plainName(e).c_str());
    if (decorated == nullptr) problems.push_back(decoratedName(e) + " not found");
    if (plain == nullptr) problems.push_back(plainName(e) + " not found");
    if (decorated != nullptr && plain != nullptr && decorated != plain)
      problems.push_back(plainName(e) + ": the two names lead to different code");
  }
  checks.report("every native method is exported under _Java_..._method@N and Java_..._method (" +
                    std::to_string(sizeof kExports / sizeof kExports[0]) + " methods)",
                problems);
}

void checkOnLoad(HMODULE bridge, Checks& checks) {
  std::vector<std::string> problems;
  FARPROC fn = GetProcAddress(bridge, "_JNI_OnLoad@8");
  if (fn == nullptr || fn != GetProcAddress(bridge, "JNI_OnLoad")) {
    checks.report("JNI_OnLoad", {"_JNI_OnLoad@8 and JNI_OnLoad are not one exported function"});
    return;
  }
  static int fakeVm;
  const std::vector<std::uint32_t> args = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&fakeVm)), 0};
  const CheckedCall call = callChecked(reinterpret_cast<const void*>(fn), args);
  problems = conventionProblems(call, 8, 8);
  if (call.result != JNI_VERSION_1_6) problems.push_back("answered " + std::to_string(call.result));
  checks.report("JNI_OnLoad answers JNI_VERSION_1_6", problems);
}

// The library's functions are plain C calls: the caller removes the
// arguments, which the stack check must see as 4 bytes per argument left.
void checkLibraryConvention(Checks& checks) {
  std::vector<std::string> problems;
  FARPROC fn = GetProcAddress(GetModuleHandleA("vormex.dll"), "i2_getNumberOfHBA");
  if (fn == nullptr) {
    checks.report("vormex.dll's functions leave their arguments to the caller", {"i2_getNumberOfHBA not exported"});
    return;
  }
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> args = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&count))};
  problems = conventionProblems(callChecked(reinterpret_cast<const void*>(fn), args), 4, 0);
  checks.report("vormex.dll's functions leave their arguments to the caller", problems);
}

// Sizes in bytes pass 4 GiB; their text must be what "%I64u" prints, as on
// every other target.
void checkSixtyFourBitText(Checks& checks) {
  std::vector<std::string> problems;
  const std::uint64_t sizes[] = {0, 4294967295u, 4294967296u, UINT64_C(1000204886016), UINT64_C(4000787030016),
                                 UINT64_C(15998753177600), UINT64_MAX};
  const char* const texts[] = {"0", "4294967295", "4294967296", "1000204886016", "4000787030016",
                               "15998753177600", "18446744073709551615"};
  for (std::size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    bridge::ValueText v("0");
    v.clear().udec(sizes[i]);
    char crt[32];
    std::snprintf(crt, sizeof crt, "%" PRIu64, sizes[i]);
    if (v.view() != texts[i] || std::strcmp(crt, texts[i]) != 0)
      problems.push_back(std::string("wrote ") + v.c_str() + " (the C library " + crt + "); expected " + texts[i]);
  }
  bridge::ValueText negative;
  negative.dec(INT64_MIN);
  if (negative.view() != "-9223372036854775808") problems.push_back(std::string("INT64_MIN as ") + negative.c_str());
  checks.report("64-bit sizes are written as on every target", problems);
}

// That capture replayed in order by another copy of vormex.dll, read at
// its wide path: the captured calls answered as captured, one call more
// refused with the replay's status.
void checkReplayOf(Checks& checks, const std::wstring& folder, const std::wstring& capture, const wchar_t* library) {
  std::vector<std::string> problems;
  const std::wstring replayer = folder + L"\\replayer.dll";
  _wputenv((L"VORMEX_REPLAY=" + capture).c_str());
  HMODULE r = CopyFileW(library, replayer.c_str(), FALSE) ? LoadLibraryW(replayer.c_str()) : nullptr;
  using Init = std::int32_t(__cdecl*)(void*);
  using Count = std::int32_t(__cdecl*)(std::uint32_t*);
  auto init = r ? reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(r, "i2_initialize"))) : nullptr;
  auto count = r ? reinterpret_cast<Count>(reinterpret_cast<void*>(GetProcAddress(r, "i2_getNumberOfHBA"))) : nullptr;
  if (init == nullptr || count == nullptr) {
    problems.push_back("the replaying copy does not load");
  } else {
    std::uint8_t block[256] = {};
    block[8] = 0x01, block[10] = 0xBA, block[11] = 0xBA, block[16] = 30;
    std::uint32_t n = 0, beyond = 0;
    const std::int32_t opened = init(block), counted = count(&n), more = count(&beyond);
    if (opened != 0 || counted != 0 || n != 7 || more != 0x2011 || beyond != 0)
      problems.push_back("answered " + std::to_string(opened) + ", " + std::to_string(counted) + " with " +
                         std::to_string(n) + " controllers, then " + std::to_string(more) +
                         "; the capture holds 0, 0 with 7, and nothing more (0x2011 = 8209)");
  }
  _wputenv(L"VORMEX_REPLAY=");
  checks.report("VORMEX_REPLAY: a capture in a folder outside the code page, replayed in order", problems);
}

// The maker's library in a folder of its own, named outside the ANSI code
// page, needing a DLL beside it (tests/windows/maker/, made by the build):
// a copy of vormex.dll forwarding to it loads it by its wide path, its own
// folder searched first, and answers what it answers.
void checkForwardingToAFolderOfItsOwn(Checks& checks) {
  std::vector<std::string> problems;
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring here(exe);
  here.resize(here.find_last_of(L"\\/") + 1);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // Cyrillic and Greek: no Western code page holds them.
  const std::wstring folder = std::wstring(temp) + L"vormex-maker-\u0416\u03A9-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring maker = folder + L"\\maker.dll", forwarder = folder + L"\\forwarder.dll";
  wchar_t library[MAX_PATH] = {};
  GetModuleFileNameW(GetModuleHandleW(L"vormex.dll"), library, MAX_PATH);
  if (!CopyFileW((here + L"maker\\maker.dll").c_str(), maker.c_str(), FALSE) ||
      !CopyFileW((here + L"maker\\makerhelper.dll").c_str(), (folder + L"\\makerhelper.dll").c_str(), FALSE) ||
      !CopyFileW(library, forwarder.c_str(), FALSE)) {
    checks.report("VORMEX_FORWARD: a DLL needing one beside it, in a folder outside the code page",
                  {"cannot copy the stand-in, its helper or vormex.dll"});
    return;
  }
  const std::wstring capture = folder + L"\\capture.jsonl";
  DeleteFileW(capture.c_str());  // a run before this one (Wine gives process ids again)
  _wputenv((L"VORMEX_FORWARD=" + maker).c_str());
  _wputenv((L"VORMEX_CAPTURE=" + capture).c_str());
  SetEnvironmentVariableW(L"VORMEX_FORWARD", maker.c_str());
  HMODULE f = LoadLibraryW(forwarder.c_str());
  using Init = std::int32_t(__cdecl*)(void*);
  using Count = std::int32_t(__cdecl*)(std::uint32_t*);
  auto init = f ? reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(f, "i2_initialize"))) : nullptr;
  auto count = f ? reinterpret_cast<Count>(reinterpret_cast<void*>(GetProcAddress(f, "i2_getNumberOfHBA"))) : nullptr;
  if (init == nullptr || count == nullptr) {
    problems.push_back("the forwarding copy does not load");
  } else {
    std::uint8_t block[256] = {};
    block[8] = 0x01, block[10] = 0xBA, block[11] = 0xBA, block[16] = 30;
    std::uint32_t n = 0;
    const std::int32_t opened = init(block), counted = count(&n);
    if (opened != 0 || counted != 0 || n != 7)
      problems.push_back("answered " + std::to_string(opened) + ", " + std::to_string(counted) + " and " +
                         std::to_string(n) + " controllers; the stand-in answers 0, 0 and 7");
    // The capture, at its wide path too.
    std::string text;
    if (FILE* in = _wfopen(capture.c_str(), L"rb")) {
      char buf[4096];
      for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, got);
      std::fclose(in);
    }
    if (text.find("\"out\":{\"count\":\"07000000\"},\"status\":0") == std::string::npos)
      problems.push_back("no capture of the count call at the wide path: '" + text.substr(0, 200) + "'");
  }
  _wputenv(L"VORMEX_CAPTURE=");
  _wputenv(L"VORMEX_FORWARD=");
  SetEnvironmentVariableW(L"VORMEX_FORWARD", nullptr);
  checks.report("VORMEX_FORWARD: a DLL needing one beside it, in a folder outside the code page", problems);
  checkReplayOf(checks, folder, capture, library);
}

// A machine description in a folder named outside the ANSI code page
// (VORMEX_MACHINE set in its wide form), read by a fresh copy of vormex.dll:
// its four controllers are counted, not the built-in machine's three.
void checkMachineOutsideTheCodePage(Checks& checks) {
  std::vector<std::string> problems;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"vormex-machine-\u0416\u03A9-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring machine = folder + L"\\machine.json", library = folder + L"\\vormex-copy.dll";
  const char text[] =
      "{\"controllers\": [{\"deviceId\": \"0x8350\"}, {\"deviceId\": \"0x8350\"}, {\"deviceId\": \"0x8350\"}, "
      "{\"deviceId\": \"0x8350\"}]}";
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(GetModuleHandleW(L"vormex.dll"), own, MAX_PATH);
  HANDLE h = CreateFileW(machine.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool made = h != INVALID_HANDLE_VALUE && WriteFile(h, text, sizeof text - 1, &written, nullptr) &&
                    written == sizeof text - 1;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!made || !CopyFileW(own, library.c_str(), FALSE)) {
    checks.report("VORMEX_MACHINE in a folder outside the code page", {"cannot write the machine or copy vormex.dll"});
    return;
  }
  // A state file of its own: the one the run shares holds another machine.
  const wchar_t* stateNow = _wgetenv(L"VORMEX_STATE");
  const std::wstring state = stateNow != nullptr ? stateNow : L"";
  const std::wstring stateFile = folder + L"\\state.json";
  DeleteFileW(stateFile.c_str());
  DeleteFileW((stateFile + L".lock").c_str());
  _wputenv((L"VORMEX_STATE=" + stateFile).c_str());
  _wputenv((L"VORMEX_MACHINE=" + machine).c_str());
  HMODULE copy = LoadLibraryW(library.c_str());
  using Init = std::int32_t(__cdecl*)(void*);
  using Count = std::int32_t(__cdecl*)(std::uint32_t*);
  auto init = copy ? reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(copy, "i2_initialize"))) : nullptr;
  auto count = copy ? reinterpret_cast<Count>(reinterpret_cast<void*>(GetProcAddress(copy, "i2_getNumberOfHBA"))) : nullptr;
  if (init == nullptr || count == nullptr) {
    problems.push_back("the copy of vormex.dll does not load");
  } else {
    std::uint8_t block[256] = {};
    block[8] = 0x01, block[10] = 0xBA, block[11] = 0xBA, block[16] = 30;
    std::uint32_t n = 0;
    const std::int32_t opened = init(block), counted = count(&n);
    if (opened != 0 || counted != 0 || n != 4)
      problems.push_back("answered " + std::to_string(opened) + ", " + std::to_string(counted) + " and " +
                         std::to_string(n) + " controllers; the description has 4");
  }
  // The state file was made at its wide path: another copy, given no
  // description, reads the same machine from it.
  _wputenv(L"VORMEX_MACHINE=");
  const std::wstring second = folder + L"\\vormex-second.dll";
  HMODULE again = CopyFileW(own, second.c_str(), FALSE) ? LoadLibraryW(second.c_str()) : nullptr;
  auto init2 = again ? reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(again, "i2_initialize"))) : nullptr;
  auto count2 = again ? reinterpret_cast<Count>(reinterpret_cast<void*>(GetProcAddress(again, "i2_getNumberOfHBA"))) : nullptr;
  if (GetFileAttributesW(stateFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
    problems.push_back("no state file at the wide path");
  } else if (init2 == nullptr || count2 == nullptr) {
    problems.push_back("the second copy of vormex.dll does not load");
  } else {
    std::uint8_t block[256] = {};
    block[8] = 0x01, block[10] = 0xBA, block[11] = 0xBA, block[16] = 30;
    std::uint32_t n = 0;
    if (init2(block) != 0 || count2(&n) != 0 || n != 4)
      problems.push_back("the state file read back holds " + std::to_string(n) + " controllers, not 4");
  }
  if (!state.empty()) _wputenv((L"VORMEX_STATE=" + state).c_str());
  checks.report("VORMEX_MACHINE and VORMEX_STATE in a folder outside the code page", problems);
}

// The version resource of both DLLs, as Explorer's properties and crash
// reports read it.
void checkVersionResources(const std::string& dir, Checks& checks) {
  struct Want {
    const char* dll;
    const char* key;
    const char* value;  // nullptr: any non-empty text
  } const wants[] = {
      {"raidbridge.dll", "InternalName", "raidbridge"},
      {"raidbridge.dll", "OriginalFilename", "raidbridge.dll"},
      {"raidbridge.dll", "LegalCopyright", "Copyright 2026 Kelvora. All rights reserved."},
      {"raidbridge.dll", "CompanyName", "Kelvora"},
      {"raidbridge.dll", "FileVersion", nullptr},
      {"vormex.dll", "InternalName", "vormex"},
      {"vormex.dll", "OriginalFilename", "vormex.dll"},
      {"vormex.dll", "LegalCopyright", "Copyright 2026 Kelvora. All rights reserved."},
      {"vormex.dll", "CompanyName", "Kelvora"},
      {"vormex.dll", "FileVersion", nullptr},
  };
  std::vector<std::string> problems;
  for (const Want& w : wants) {
    const std::string path = dir + w.dll;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    std::vector<char> info(size);
    char* text = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + w.key;
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, info.data()) ||
        !VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || text == nullptr) {
      problems.push_back(std::string(w.dll) + ": no " + w.key);
      continue;
    }
    if (w.value != nullptr ? std::strcmp(text, w.value) != 0 : text[0] == '\0')
      problems.push_back(std::string(w.dll) + ": " + w.key + " '" + text + "'");
  }
  checks.report("both DLLs' version resources name them, their maker and their copyright", problems);
}

// A copy of vormex.dll forwarding to another copy standing in for the
// maker's library, capturing each call: the Windows ways of loading a
// library, telling it from oneself, and appending to a file.
void checkForwarding(const std::string& dir, Checks& checks) {
  std::vector<std::string> problems;
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string base = std::string(temp) + "vormex-forward-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(base.c_str(), nullptr);
  const std::string maker = base + "\\maker.dll", forwarder = base + "\\forwarder.dll";
  const std::string capture = base + "\\capture.jsonl";
  if (!CopyFileA((dir + "vormex.dll").c_str(), maker.c_str(), FALSE) ||
      !CopyFileA((dir + "vormex.dll").c_str(), forwarder.c_str(), FALSE)) {
    checks.report("a forwarding copy of vormex.dll captures its calls", {"cannot copy vormex.dll"});
    return;
  }
  for (const std::string& v : {"VORMEX_FORWARD=" + maker, "VORMEX_CAPTURE=" + capture}) {
    _putenv(v.c_str());
    SetEnvironmentVariableA(v.substr(0, v.find('=')).c_str(), v.substr(v.find('=') + 1).c_str());
  }
  HMODULE f = LoadLibraryA(forwarder.c_str());
  using Init = std::int32_t(__cdecl*)(void*);
  using Count = std::int32_t(__cdecl*)(std::uint32_t*);
  auto init = f ? reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(f, "i2_initialize"))) : nullptr;
  auto count = f ? reinterpret_cast<Count>(reinterpret_cast<void*>(GetProcAddress(f, "i2_getNumberOfHBA"))) : nullptr;
  if (init == nullptr || count == nullptr) {
    problems.push_back("the forwarding copy does not load");
  } else {
    std::uint8_t block[256] = {};
    block[8] = 0x01, block[10] = 0xBA, block[11] = 0xBA, block[16] = 30;
    std::uint32_t n = 0;
    if (init(block) != 0 || count(&n) != 0 || n != 3)
      problems.push_back("the maker's copy does not answer the built-in machine (" + std::to_string(n) + ")");
    FILE* in = std::fopen(capture.c_str(), "rb");
    std::string text;
    if (in != nullptr) {
      char buf[4096];
      for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, got);
      std::fclose(in);
    }
    if (text.rfind("{\"capture\":1,", 0) != 0) problems.push_back("the capture does not start with its format");
    if (text.find("\"function\":\"i2_getNumberOfHBA\"") == std::string::npos ||
        text.find("\"out\":{\"count\":\"03000000\"},\"status\":0") == std::string::npos)
      problems.push_back("the capture lacks the count call: " + text.substr(0, 200));
  }
  for (const char* name : {"VORMEX_FORWARD", "VORMEX_CAPTURE"}) {
    _putenv((std::string(name) + "=").c_str());
    SetEnvironmentVariableA(name, nullptr);
  }
  checks.report("a forwarding copy of vormex.dll captures its calls", problems);
}

}  // namespace

// ---------------------------------------------------------------------------
// Failed allocations. The two DLLs take malloc, calloc and realloc from
// msvcrt.dll (their C++ runtime is linked in, so operator new comes down to
// them too); their import slots are pointed at versions that count the
// allocations of a call and make the chosen one fail.

namespace allocation {

long made = 0;    // allocations since the count was last reset
long failAt = 0;  // the one to fail (counted from 1); 0: none

bool fails() { return ++made == failAt; }
// The program's own allocation functions are msvcrt.dll's, and stay so.
void* __cdecl failingMalloc(std::size_t n) { return fails() ? nullptr : std::malloc(n); }
void* __cdecl failingCalloc(std::size_t k, std::size_t n) { return fails() ? nullptr : std::calloc(k, n); }
void* __cdecl failingRealloc(void* p, std::size_t n) { return fails() ? nullptr : std::realloc(p, n); }

// Points `module`'s imports of msvcrt.dll's allocation functions at the
// failing ones; false when it has none.
bool hook(HMODULE module) {
  auto* base = reinterpret_cast<std::uint8_t*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int hooked = 0;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name != 0; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "msvcrt.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (names->u1.Ordinal & IMAGE_ORDINAL_FLAG32) continue;
      const char* name = reinterpret_cast<const char*>(
          reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
      void* replacement = std::strcmp(name, "malloc") == 0    ? reinterpret_cast<void*>(&failingMalloc)
                          : std::strcmp(name, "calloc") == 0  ? reinterpret_cast<void*>(&failingCalloc)
                          : std::strcmp(name, "realloc") == 0 ? reinterpret_cast<void*>(&failingRealloc)
                                                              : nullptr;
      if (replacement == nullptr) continue;
      DWORD old = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
      slots->u1.Function = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(replacement));
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      ++hooked;
    }
  }
  return hooked > 0;
}

}  // namespace allocation

// Calls whose answers the others leave alone, and that allocate: each runs
// once to count its allocations, then once for every N with the N-th
// allocation failing (the program must survive, and the call may answer
// anything, an OutOfMemoryError included), and again untouched, when it
// must answer as before.
const Case kAllocationCases[] = {
    {"Host.apiDiscover", {"[]"}, "0 [33536, 13589]"},
    {"Controller.apiDiscover", {"", "0", "LD", "[]"}, "0 [000, 001, 002]"},
    {"Controller.apiGetAttribute", {"33536", "0", "{adapterName, serialNumber, colour}"},
     "256 {adapterName=Quilora Z200, serialNumber=QZ21-0A4417-0031, colour=}"},
    {"Battery.apiGetAttribute", {"", "1", "{BATTERYSTATE, batteryColour}"}, "256 {BATTERYSTATE=2, batteryColour=0}"},
    {"LogicalDrive.apiGetAttribute", {"", "0", "1", "{driveName, raidLevel}"}, "0 {driveName=Data, raidLevel=5}"},
    {"Controller.getEvents", {"", "2"}, "''"},
    {"Controller.getEvents", {"", "1"}, "'<eventSet><event>**</event></eventSet>'"},
    {"PhysicalDrive.apiGetAttribute", {"", "2", "0", "{BSLLog}"}, "0 {**}"},
    {"Subsystem.apiGetUISchema", {"13589"}, "'M41Series.xml'"},
    // A setting's value longer than the bridge's short buffer.
    {"Controller.apiSetAttribute", {"33536", "0", "{rebuildRate=00000000000000000090}"},
     "0 {rebuildRate=00000000000000000090}"},
};

void checkAllocationFailures(HMODULE bridge, HMODULE library, fakejni::Env& env, Checks& checks) {
  if (!allocation::hook(bridge) || !allocation::hook(library)) {
    checks.report("failed allocations", {"the DLLs import no allocation function of msvcrt.dll"});
    return;
  }
  long injected = 0;
  Checks failing;
  for (const Case& c : kAllocationCases) {
    allocation::failAt = 0;
    allocation::made = 0;
    runCase(c, bridge, env, checks);
    const long total = allocation::made;
    for (long n = 1; n <= total; ++n) {
      allocation::made = 0;
      allocation::failAt = n;
      if (std::getenv("RAID_ALLOCATION_TRACE")) std::printf("failing allocation %ld of %s\n", n, describe(c).c_str());
      runCase(c, bridge, env, failing, false);
      allocation::failAt = 0;
      runCase(c, bridge, env, failing);
      ++injected;
    }
  }
  std::printf("failed allocations: %ld injected over %zu calls\n", injected,
              sizeof kAllocationCases / sizeof kAllocationCases[0]);
  checks.report("every call survives a failed allocation and the next one answers as before",
                failing.failed == 0 ? std::vector<std::string>{}
                                    : std::vector<std::string>{std::to_string(failing.failed) + " calls failed"});
}

// A C++ exception planted on the path of every native method: its first
// allocation fails, so that the DLL that made it throws std::bad_alloc and
// must catch it itself (with another MinGW runtime loaded first, too). The
// call may answer anything; the program must go on, and later checks
// answer as before. A method whose calls allocate nothing cannot throw and
// is named as such; a method no case calls is a failure.
void checkPlantedThrows(HMODULE bridge, fakejni::Env& env, Checks& checks) {
  std::map<std::string, long> allocations;
  std::vector<std::string> problems;
  const Case reopen = {"Host.apiInitiate", {}, "0"};
  auto plant = [&](const std::string& method, auto&& run) {
    if (allocations.count(method) != 0) return;
    Checks survived;
    allocation::made = 0;
    allocation::failAt = 0;
    run(survived);
    allocations[method] = allocation::made;
    if (allocation::made > 0) {
      allocation::made = 0;
      allocation::failAt = 1;
      run(survived);
      allocation::failAt = 0;
    }
    // The session stays open for the checks after this one.
    if (method.rfind("Host.", 0) == 0) runCase(reopen, bridge, env, survived);
    if (survived.failed != 0) problems.push_back(method + ": " + std::to_string(survived.failed) + " calls failed");
  };
  for (const Case& c : kCases)
    plant(c.method, [&](Checks& k) { runCase(c, bridge, env, k, false); });
  plant(kFinalCase.method, [&](Checks& k) { runCase(kFinalCase, bridge, env, k, false); });
  for (const TypedCase& c : typedCases())
    plant(c.method, [&](Checks& k) { runTypedCase(c, bridge, env, k, false); });
  std::string quiet;
  for (const Export& e : kExports) {
    const std::string method = std::string(e.cls) + "." + e.method;
    auto found = allocations.find(method);
    if (found == allocations.end())
      problems.push_back("no case calls " + method);
    else if (found->second == 0)
      quiet += " " + method;
  }
  std::printf("planted throws: %zu methods, allocating nothing (so throwing nothing):%s\n", allocations.size(),
              quiet.empty() ? " none" : quiet.c_str());
  checks.report("every native method survives a C++ exception planted on its path", problems);
}

// One of two processes sharing a state file (VORMEX_STATE), run side by
// side: each reads as the other changes, makes one change of its own
// (controller `writer - 1`'s rebuild rate becomes 40 + writer), and must
// then read both changes, its own and the other process's, within a minute.
void sharedState(int writer, HMODULE bridge, fakejni::Env& env, Checks& checks) {
  for (int round = 0; round < 5; ++round)
    for (const Case& c : kThreadCases) runCase(c, bridge, env, checks);
  const std::string controller = std::to_string(writer - 1);
  const std::string change = "{rebuildRate=" + std::to_string(40 + writer) + "}";
  const std::string changed = "0 " + change;
  runCase({"Controller.apiSetAttribute", {"", controller.c_str(), change.c_str()}, changed.c_str()}, bridge, env,
          checks);
  const Case both[] = {{"Controller.apiGetAttribute", {"33536", "0", "{rebuildRate}"}, "0 {rebuildRate=41}"},
                       {"Controller.apiGetAttribute", {"33536", "1", "{rebuildRate}"}, "0 {rebuildRate=42}"}};
  bool seen = false;
  for (int look = 0; look < 600 && !seen; ++look) {
    Checks probe;
    probe.quiet = true;
    for (const Case& c : both) runCase(c, bridge, env, probe);
    seen = probe.failed == 0;
    if (!seen) Sleep(100);
  }
  if (!seen)
    for (const Case& c : both) runCase(c, bridge, env, checks);  // reported as they stand
  checks.report("both processes' changes are read from the shared state file", {});
  runCase(kFinalCase, bridge, env, checks);
}

// A thread that runs kThreadCases once `go` is set, on its own stack.
struct CaseThread {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HMODULE bridge = nullptr;
  fakejni::Env* env = nullptr;
  Checks* checks = nullptr;
  HANDLE thread = nullptr;

  CaseThread() { thread = CreateThread(nullptr, 1 << 20, &CaseThread::main, this, 0, nullptr); }
  void run(HMODULE b, fakejni::Env& e, Checks& c) {
    bridge = b;
    env = &e;
    checks = &c;
    SetEvent(go);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(go);
  }
  static DWORD WINAPI main(void* self) {
    auto* t = static_cast<CaseThread*>(self);
    WaitForSingleObject(t->go, INFINITE);
    for (const Case& c : kThreadCases) runCase(c, t->bridge, *t->env, *t->checks);
    return 0;
  }
};

// Usage: bridge_win32_test [--stack-ceiling=<bytes>] [--total-stack-ceiling=<bytes>]
//                          [--allocation-failures] [--preload=<dll>]
//                          <directory of raidbridge.dll and vormex.dll>
//                          [--shared-state=1|2]
// --preload loads another DLL before the two, such as another MinGW
// runtime (libgcc_s_dw2-1.dll): the calls must answer as without it.
// --shared-state runs one of two processes sharing VORMEX_STATE's file.
int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const char* dirArg = nullptr;
  const char* preload = nullptr;
  bool allocationFailures = false;
  int sharedWriter = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--stack-ceiling=", 16) == 0)
      gStackCeiling = static_cast<std::uint32_t>(std::strtoul(argv[i] + 16, nullptr, 10));
    else if (std::strncmp(argv[i], "--total-stack-ceiling=", 22) == 0)
      gTotalStackCeiling = static_cast<std::uint32_t>(std::strtoul(argv[i] + 22, nullptr, 10));
    else if (std::strncmp(argv[i], "--preload=", 10) == 0)
      preload = argv[i] + 10;
    else if (std::strcmp(argv[i], "--allocation-failures") == 0)
      allocationFailures = true;
    else if (std::strcmp(argv[i], "--shared-state=1") == 0 || std::strcmp(argv[i], "--shared-state=2") == 0)
      sharedWriter = argv[i][15] - '0';
    else
      dirArg = argv[i];
  }
  if (dirArg == nullptr) {
    std::printf(
        "usage: bridge_win32_test [--stack-ceiling=<bytes>] [--total-stack-ceiling=<bytes>]\n"
        "                         [--allocation-failures] [--preload=<dll>] [--shared-state=1|2]\n"
        "                         <directory of raidbridge.dll and vormex.dll>\n");
    return 2;
  }
  if (preload != nullptr && LoadLibraryA(preload) == nullptr) {
    std::printf("FAIL %s does not load (error %lu)\n", preload, GetLastError());
    return 1;
  }
  CaseThread before;  // started before the DLLs are loaded
  // The built-in machine, whatever the environment names.
  _putenv("VORMEX_MACHINE=");

  Checks checks;
  checkSixtyFourBitText(checks);

  // As the peer classes load them from java.library.path: the RAID library
  // first, so that the bridge's import of it by name finds it loaded.
  const std::string dir = std::string(dirArg) + "/";
  if (GetModuleHandleA("vormex.dll") != nullptr) {
    std::printf("FAIL vormex.dll is loaded before the test loads it: the test must not link it\n");
    return 1;
  }
  // Alone, the bridge does not load: Windows looks for its import beside the
  // program and on the path, not beside the bridge.
  {
    HMODULE alone = LoadLibraryA((dir + "raidbridge.dll").c_str());
    const DWORD error = GetLastError();
    std::vector<std::string> problems;
    if (alone != nullptr) {
      problems.push_back("it loaded");
      FreeLibrary(alone);
    } else if (error != ERROR_MOD_NOT_FOUND) {
      problems.push_back("error " + std::to_string(error));
    }
    checks.report("raidbridge.dll alone fails to load with error 126 (vormex.dll not found)", problems);
  }
  HMODULE library = LoadLibraryA((dir + "vormex.dll").c_str());
  HMODULE bridge = library ? LoadLibraryA((dir + "raidbridge.dll").c_str()) : nullptr;
  if (bridge == nullptr) {
    std::printf("FAIL vormex.dll and raidbridge.dll do not load from %s (error %lu)\n", dir.c_str(), GetLastError());
    return 1;
  }
  checks.report("raidbridge.dll takes vormex.dll, loaded before it, by name",
                GetModuleHandleA("vormex.dll") == library ? std::vector<std::string>{}
                                                          : std::vector<std::string>{"another vormex.dll is in use"});
  system_calls::hook(bridge);
  system_calls::hook(library);
  checkExports(bridge, checks);
  checkOnLoad(bridge, checks);
  checkLibraryConvention(checks);

  fakejni::Env env;
  if (sharedWriter != 0) {
    runCase(kCases[0], bridge, env, checks);  // Host.apiInitiate
    before.run(bridge, env, checks);
    sharedState(sharedWriter, bridge, env, checks);
    std::printf("bridge_win32_test: %d passed, %d failed (writer %d of a shared state file)\n", checks.passed,
                checks.failed, sharedWriter);
    return checks.failed == 0 ? 0 : 1;
  }
  for (const Case& c : kCases) runCase(c, bridge, env, checks);
  for (const TypedCase& c : typedCases()) runTypedCase(c, bridge, env, checks);
  {
    std::vector<std::string> uncalled;
    for (const Export& e : kExports)
      if (std::string m = std::string(e.cls) + "." + e.method; gDepths.count(m) == 0 && m != kFinalCase.method)
        uncalled.push_back(m + " is called by no case");
    checks.report("every exported native method is called through the checking thunk", uncalled);
  }
  before.run(bridge, env, checks);
  CaseThread after;
  after.run(bridge, env, checks);
  if (allocationFailures) {
    checkAllocationFailures(bridge, library, env, checks);
    checkPlantedThrows(bridge, env, checks);
  }
  checkForwarding(dir, checks);
  checkForwardingToAFolderOfItsOwn(checks);
  checkMachineOutsideTheCodePage(checks);
  checkVersionResources(dir, checks);
  runCase(kFinalCase, bridge, env, checks);

  std::printf("stack used per native method, deepest call, own code/with the system DLLs (bytes):");
  for (const auto& [method, depth] : gDepths)
    std::printf(" %s %u/%u", method.c_str(), static_cast<unsigned>(depth.first), static_cast<unsigned>(depth.second));
  std::printf("\n");

  FreeLibrary(bridge);
  FreeLibrary(library);
  std::printf("bridge_win32_test: %d passed, %d failed\n", checks.passed, checks.failed);
  return checks.failed == 0 ? 0 : 1;
}
