/* Test controls of the replacement RAID library: reset the machine, load a
 * machine description, make functions fail, give canned answers, and read
 * back what a function was last given. Not part of the library's contract;
 * only tests and fuzzers use these. All of them are thread-safe.
 *
 * Every function answers a failure (-1, or a status) rather than let a C++
 * exception out.
 *
 * Pointer arguments of a function are numbered from 0 in argument order,
 * counting every pointer (targets, records, counts); scalar arguments are
 * numbered the same way among themselves.
 */
#ifndef VORMEX_TEST_H
#define VORMEX_TEST_H

#include <stddef.h>
#include <stdint.h>

#include "raidlib/vormex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reloads the machine (VORMEX_MACHINE or the built-in one) and clears
 * injected failures, canned answers, the call log and the test clock. The session stays as
 * it is. Returns 0, or the load's status. */
VORMEX_API int32_t VORMEX_CALL vx_test_reset(void);

/* Keeps a copy of the machine as it is now; vx_test_restore_machine puts
 * that copy back and clears injected failures, canned answers and the call
 * log, like vx_test_reset but without reading the description again. The
 * restore returns -1 when no copy was kept. */
VORMEX_API void VORMEX_CALL vx_test_save_machine(void);
VORMEX_API int32_t VORMEX_CALL vx_test_restore_machine(void);

/* Replaces the machine with a JSON description. 0 on success; otherwise
 * non-zero, with the reason in vx_test_last_error() (the calling thread's,
 * valid on it until its next test control). */
VORMEX_API int32_t VORMEX_CALL vx_test_load_machine(const char* json);
VORMEX_API const char* VORMEX_CALL vx_test_last_error(void);

/* Sets the library's clock to `milliseconds` since 1970-01-01 UTC, which
 * background operations and event times then follow; a negative value
 * returns to the wall clock. */
VORMEX_API void VORMEX_CALL vx_test_set_clock(int64_t milliseconds);

/* Makes `function` return `status` for one controller and/or object (-1 for
 * any). 0 on success, -1 for an unknown function name. */
VORMEX_API int32_t VORMEX_CALL vx_test_fail(const char* function, int32_t status, int32_t controller, int32_t object);
/* Makes only the call numbered `call` of `function` (counted from 1 since the
 * last reset, as vx_test_call_count counts) return `status`. 0 on success,
 * -1 for an unknown function name or a call number below 1. */
VORMEX_API int32_t VORMEX_CALL vx_test_fail_call(const char* function, int32_t status, int64_t call);
VORMEX_API void VORMEX_CALL vx_test_clear_failures(void);

/* From now on `function` copies `bytes` into its pointer argument `index`
 * (at most the argument's size) and returns 0 without consulting the
 * machine. -1 for an unknown function name. */
VORMEX_API int32_t VORMEX_CALL vx_test_set_answer(const char* function, uint32_t index, const void* bytes,
                                                 size_t length);
VORMEX_API void VORMEX_CALL vx_test_clear_answers(void);

/* Whether calls copy their scalar arguments and the bytes of their pointer
 * arguments for vx_test_last_args and vx_test_last_buffer (non-zero: they
 * do). Off until a test switches it on, as the copies cost every call;
 * calls are counted either way. */
VORMEX_API void VORMEX_CALL vx_test_record_calls(int32_t on);

/* Number of calls of `function` since the last reset (-1: unknown name). */
VORMEX_API int64_t VORMEX_CALL vx_test_call_count(const char* function);

/* Scalar arguments of the last call recorded (vx_test_record_calls): copies
 * up to `capacity` of them and returns how many the call had, or -1 when it
 * was never called. */
VORMEX_API int32_t VORMEX_CALL vx_test_last_args(const char* function, uint64_t* args, size_t capacity);

/* Bytes that pointer argument `index` held when the last call began: copies
 * up to `capacity` bytes and returns the argument's size, or -1 when the
 * function was never called or has no such argument. */
VORMEX_API int64_t VORMEX_CALL vx_test_last_buffer(const char* function, uint32_t index, void* out, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* VORMEX_TEST_H */
