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

// The DLL's unwind tables: the section the linker names .eh_frame, which a
// PE image without a string table keeps as ".eh_fram".
const void* unwindTables() {
  auto* base = reinterpret_cast<const std::uint8_t*>(&__ImageBase);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
    if (std::memcmp(section->Name, ".eh_fram", 8) == 0 && section->Misc.VirtualSize >= 4)
      return base + section->VirtualAddress;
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
