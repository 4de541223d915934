/* Controls of the simulated machine that no management call reaches: a
 * drive failing or being replaced, the machine's clock moving on, the
 * speed of background operations, the state file started afresh. They are
 * for demonstrations and tests (the vormexctl tool calls them). Each acts on
 * the machine of VORMEX_STATE (or this process's own machine when it is not
 * set) under the same lock as the library's calls, needs no open session,
 * and logs what it changed in the controllers' event logs. Each returns 0,
 * or a library status with the reason in vx_control_last_error().
 */
#ifndef VORMEX_CONTROL_H
#define VORMEX_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#include "raidlib/vormex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The drive fails: its extents fail, its arrays become critical or
 * offline, operations they can no longer run stop, and with auto rebuild
 * on a fitting spare takes the failed member's place and a rebuild starts. */
VORMEX_API int32_t VORMEX_CALL vx_control_fail_drive(uint16_t controller, uint16_t drive);

/* A working drive takes the failed one's place, with the same extents: the
 * arrays it belongs to stay critical until they are rebuilt onto it. */
VORMEX_API int32_t VORMEX_CALL vx_control_replace_drive(uint16_t controller, uint16_t drive);

/* Moves the machine's clock on by `milliseconds` (not backwards). */
VORMEX_API int32_t VORMEX_CALL vx_control_advance_clock(int64_t milliseconds);

/* Megabytes a background operation covers per second at controller rate
 * 100; 0 holds every operation where it stands. */
VORMEX_API int32_t VORMEX_CALL vx_control_set_speed(uint32_t megabytesPerSecond);

/* Makes the state file anew from the machine description (VORMEX_MACHINE or
 * the built-in machine), whatever it held; needs VORMEX_STATE. */
VORMEX_API int32_t VORMEX_CALL vx_control_reset(void);

/* The machine as of now, as a machine description: copies up to
 * `capacity` bytes (with a terminating NUL when there is room) and stores
 * the text's length in `length`. */
VORMEX_API int32_t VORMEX_CALL vx_control_machine(char* text, size_t capacity, size_t* length);

/* The state file's path, layout and generation, and the machine's clock in
 * milliseconds; the path is "" without VORMEX_STATE. */
VORMEX_API int32_t VORMEX_CALL vx_control_state_info(char* path, size_t capacity, uint32_t* layout,
                                                     uint64_t* generation, int64_t* clock);

/* Whether the state file holds the machine's clock (VORMEX_CLOCK=frozen):
 * `held` gets the instant it holds in milliseconds since 1970, or -1 when
 * the clock runs (or there is no state file). */
VORMEX_API int32_t VORMEX_CALL vx_control_held_clock(int64_t* held);

/* The reason of the calling thread's last refused control (or ""), one
 * line; the text stays valid on that thread until its next control. */
VORMEX_API const char* VORMEX_CALL vx_control_last_error(void);

/* The replacement library's version, "MAJOR.MINOR.PATCH". */
VORMEX_API const char* VORMEX_CALL vx_control_version(void);

/* 1 when the library simulates its own machine, 0 when it forwards every
 * call to the maker's library (VORMEX_FORWARD). */
VORMEX_API int32_t VORMEX_CALL vx_control_simulating(void);

/* Called by another copy of this library that forwards to this one (a copy
 * standing in for the maker's library, in tests), before any call: this
 * copy then answers from its own machine whatever VORMEX_FORWARD says. */
VORMEX_API void VORMEX_CALL vx_control_forward_target(void);

#ifdef __cplusplus
}
#endif

#endif /* VORMEX_CONTROL_H */
