/* A stand-in for the maker's RAID library that needs a DLL of its own
 * folder, as the maker's does: it answers i2_initialize and
 * i2_getNumberOfHBA, the count coming from makerhelper.dll, which it
 * imports by name. Windows finds that DLL beside it only when the loader
 * is told to search the DLL's own folder first. */
#include <stdint.h>

__declspec(dllimport) uint32_t maker_helper_count(void);

__declspec(dllexport) int32_t i2_initialize(void* block) {
  (void)block;
  return 0;
}

__declspec(dllexport) int32_t i2_getNumberOfHBA(uint32_t* count) {
  *count = maker_helper_count();
  return 0;
}
