/* The DLL the stand-in maker's library (maker_shim.c) needs beside it. */
#include <stdint.h>

__declspec(dllexport) uint32_t maker_helper_count(void) { return 7; }
