/* The fault catalogue of the simulated machine, for tests, demonstrations
 * and vormexctl: hardware failing as a real controller's does, now or at a
 * given machine time. A fault is named by a command of words, as vormexctl
 * takes them:
 *
 *   fail-drive CTRL DRIVE             the drive fails
 *   replace-drive CTRL DRIVE          a working drive in a failed one's place
 *   pull-drive CTRL DRIVE             the drive is pulled: missing, not failed
 *   insert-drive CTRL DRIVE           a pulled drive is put back
 *   smart-fail CTRL DRIVE [ATTR [V]]  SMART predicts the drive's failure
 *   medium-error CTRL DRIVE LBA [N]   N unreadable sectors that media patrol finds
 *   slow-drive CTRL DRIVE MS          the drive's calls take MS longer (0: in time again)
 *   battery CTRL ready|charging|discharging|failed|missing
 *   battery-temperature CTRL CELSIUS, battery-voltage CTRL MILLIVOLTS
 *   fan CTRL ENCL FAN RPM, fan-stop CTRL ENCL FAN
 *   temperature CTRL ENCL SENSOR CELSIUS, voltage CTRL ENCL 3.3|5|12 MILLIVOLTS
 *   controller-offline CTRL           every call about the controller fails
 *   fail-calls CTRL STATUS FUNCTIONS [OBJECT]
 *                                     calls of FUNCTIONS (a name or a pattern with * and ?)
 *                                     about the controller answer STATUS
 *   clear-calls CTRL, controller-online CTRL
 *                                     the controller answers again
 *
 * Each acts on the machine of VORMEX_STATE (or this process's own machine)
 * under the state file's exclusive lock, like the machine controls, and
 * logs the events the controller reports (vormex/README.md lists them).
 * Each returns 0, or a library status with the reason in
 * vx_fault_last_error().
 */
#ifndef VORMEX_FAULTS_H
#define VORMEX_FAULTS_H

#include <stdint.h>

#include "raidlib/vormex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the fault now. */
VORMEX_API int32_t VORMEX_CALL vx_fault_run(const char* command);

/* Runs the fault when the machine's clock has gone `milliseconds` further
 * (0: at the next call). The command is checked now. */
VORMEX_API int32_t VORMEX_CALL vx_fault_after(int64_t milliseconds, const char* command);

/* Runs the fault at machine time `milliseconds` since 1970-01-01 UTC (a
 * time already past: at the next call). */
VORMEX_API int32_t VORMEX_CALL vx_fault_at(int64_t milliseconds, const char* command);

/* Forgets every fault yet to happen. */
VORMEX_API int32_t VORMEX_CALL vx_fault_clear_schedule(void);

/* The reason of the calling thread's last refusal (or ""), as
 * vx_control_last_error: the machine and fault controls share it. */
VORMEX_API const char* VORMEX_CALL vx_fault_last_error(void);

#ifdef __cplusplus
}
#endif

#endif /* VORMEX_FAULTS_H */
