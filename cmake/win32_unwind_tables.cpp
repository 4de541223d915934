// Linked into each Windows DLL: its unwind tables registered with its own
// unwinder, whatever MinGW runtime the process loaded first.
//
// The DLLs carry their own copy of libgcc's unwinder (-static-libgcc). Its
// start-up code registers the DLL's unwind tables (.eh_frame) with the
// unwinder of a libgcc_s_dw2-1.dll already in the process, if there is one,
// rather than with its own: a JVM that loaded a DLL built with that runtime
// would then see the first C++ exception thrown in ours (a failed
// allocation) end the process, its own unwinder finding no tables. Here,
// once the start-up code is done, the DLL asks its own unwinder for the
// tables of one of its functions and, when it has none, registers the
// section with it; they are taken back when the DLL unloads.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
// libgcc's registry of unwind tables (unwind-dw2-fde.h). The object is the
// registry's bookkeeping, opaque here; six or seven words in libgcc's builds.
struct object;
struct dwarf_eh_bases {
  void* tbase;
  void* dbase;
  void* func;
};
void __register_frame_info(const void* begin, struct object* ob);
void* __deregister_frame_info(const void* begin);
const void* _Unwind_Find_FDE(void* pc, struct dwarf_eh_bases* bases);
extern IMAGE_DOS_HEADER __ImageBase;
}

namespace {

alignas(16) void* registryObject[32];
const void* registered = nullptr;

// True when [p, end) holds unwind tables: a CIE first, then records whose
// lengths lead, within the section, to the zero word that ends them.
bool holdsUnwindTables(const std::uint8_t* p, const std::uint8_t* end) {
  auto word = [](const std::uint8_t* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  };
  if (end - p < 12 || word(p) == 0 || word(p + 4) != 0 || p[8] != 1) return false;  // length, CIE id 0, version 1
  while (end - p >= 4) {
    const std::uint32_t length = word(p);
    if (length == 0) return true;
    if (length == 0xFFFFFFFFu || length > static_cast<std::size_t>(end - p) - 4) return false;
    p += 4 + length;
  }
  return false;
}

// The DLL's unwind tables: the section the linker names .eh_frame. Its name
// may be cut to ".eh_fram" (an image without a string table) or be a
// reference into the string table ("/4"), which is not loaded; so the
// section is the one whose contents are unwind tables, the name only
// saying where to look first.
const void* unwindTables() {
  auto* base = reinterpret_cast<const std::uint8_t*>(&__ImageBase);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
  const IMAGE_SECTION_HEADER* first = IMAGE_FIRST_SECTION(nt);
  const unsigned count = nt->FileHeader.NumberOfSections;
  for (int pass = 0; pass < 2; ++pass) {
    for (unsigned i = 0; i < count; ++i) {
      const IMAGE_SECTION_HEADER& s = first[i];
      const bool named = std::memcmp(s.Name, ".eh_fram", 8) == 0;
      const bool data = (s.Characteristics & IMAGE_SCN_CNT_INITIALIZED_DATA) != 0 &&
                        (s.Characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_DISCARDABLE)) == 0;
      if (pass == 0 ? !named : (named || s.Name[0] != '/' || !data)) continue;
      const std::uint8_t* at = base + s.VirtualAddress;
      const DWORD size = s.Misc.VirtualSize < s.SizeOfRawData ? s.Misc.VirtualSize : s.SizeOfRawData;
      if (holdsUnwindTables(at, at + size)) return at;
    }
  }
  return nullptr;
}

struct OwnUnwindTables {
  OwnUnwindTables() {
    dwarf_eh_bases bases{};
    void* here = reinterpret_cast<void*>(&unwindTables);
    if (_Unwind_Find_FDE(here, &bases) != nullptr) return;  // registered with this unwinder already
    const void* tables = unwindTables();
    if (tables == nullptr) return;
    __register_frame_info(tables, reinterpret_cast<struct object*>(registryObject));
    registered = tables;
  }
  ~OwnUnwindTables() {
    if (registered != nullptr) __deregister_frame_info(registered);
  }
};

// Constructed after the start-up code's own registration (which runs first,
// at the highest priority), destroyed before its deregistration.
OwnUnwindTables ownUnwindTables __attribute__((init_priority(101)));

}  // namespace
