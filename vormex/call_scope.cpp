// The work around every call's body: the shared state file, the machine's
// clock and background operations, and the event log.
#include <algorithm>
#include <utility>

#include "vormex/events.h"
#include "vormex/library.h"
#include "vormex/progress.h"

namespace vx {

// Calls that may change the machine: every one but the queries.
const std::array<bool, kFunctionCount> CallScope::kChanging = [] {
  std::array<bool, kFunctionCount> changing{};
  for (std::size_t i = 0; i < kFunctionCount; ++i) {
    Fn fn = static_cast<Fn>(i);
    changing[i] = fn != Fn::i2_initialize && fn != Fn::i2_finalize && fn != Fn::i2_discover &&
                  std::string_view(functionName(fn)).substr(0, 6) != "i2_get";
  }
  return changing;
}();

const std::array<bool, kFunctionCount> CallScope::kLogging = [] {
  std::array<bool, kFunctionCount> logging;
  logging.fill(true);  // the machine controls change the machine as any call
  logging[static_cast<std::size_t>(Fn::i2_setPortALPE)] = false;
  logging[static_cast<std::size_t>(Fn::i2_setPortHotPlug)] = false;
  return logging;
}();

namespace {

std::uint32_t seconds(std::int64_t ms) { return ms <= 0 ? 0 : static_cast<std::uint32_t>(ms / 1000); }

// `into` becomes a copy of `m` whose controllers have empty event logs.
// The logs are moved aside for the copy and back afterwards, also when the
// copy throws. Assigning over the last copy keeps its storage.
void copyWithoutEvents(Machine& m, Machine& into) {
  std::vector<std::vector<Event>> logs(m.controllers.size());
  struct Back {
    Machine& m;
    std::vector<std::vector<Event>>& logs;
    ~Back() {
      for (std::size_t i = 0; i < logs.size(); ++i) m.controllers[i].events.swap(logs[i]);
    }
  } back{m, logs};
  for (std::size_t i = 0; i < logs.size(); ++i) logs[i].swap(m.controllers[i].events);
  into = m;
}

}  // namespace

void CallScope::begin(bool changes, Access access) {
  if (lib_.state.active()) {
    const std::uint64_t reads = lib_.state.counts().reads;
    status_ = lib_.state.begin(lib_.machine, lib_.machineFailures, access);
    if (status_ == status::kOk) lib_.followHeldClock();
    // A machine read from the file is settled afresh.
    if (lib_.state.counts().reads != reads) lib_.settledAt.reset();
  }
  if (status_ != status::kOk || !lib_.loaded) return;
  // A call that only reads a machine where nothing runs has nothing to
  // settle and needs no clock.
  if (!changes && !anyRunning(lib_.machine)) {
    lib_.mayRun = false;
    return;
  }
  lib_.mayRun = true;
  now_ = machineClock(lib_.machine, lib_.testClock);
  // A query at the very millisecond the operations were settled at finds
  // nothing to move: its cost does not grow with the machine.
  if (!changes && lib_.settledAt == now_) return;
  const std::size_t running = lib_.machine.operations.size();
  changed_ = settle(lib_.machine, now_);
  // A completed operation leaves the list of those followed.
  completed_ = lib_.machine.operations.size() < running;
  lib_.settledAt = now_;
  if (changes) {
    changing_ = true;
    if (kLogging[static_cast<std::size_t>(fn_)]) {
      copyWithoutEvents(lib_.machine, lib_.before);
      before_ = &lib_.before;
    } else {
      lib_.before.portAlpe = lib_.machine.portAlpe;
      lib_.before.portHotPlug = lib_.machine.portHotPlug;
    }
  }
}

void CallScope::restoreBefore() noexcept {
  Machine& m = lib_.machine;
  if (before_ == nullptr) {
    m.portAlpe = lib_.before.portAlpe;
    m.portHotPlug = lib_.before.portHotPlug;
    return;
  }
  // The body adds and removes no controller; the logs follow by position.
  std::size_t n = std::min(m.controllers.size(), before_->controllers.size());
  for (std::size_t i = 0; i < n; ++i) before_->controllers[i].events.swap(m.controllers[i].events);
  // Swapped, not moved: both keep storage for the next copy.
  std::swap(m, *before_);
}

i2_status CallScope::end(i2_status result) {
  if (changing_) {
    if (before_ != nullptr) events::recordChanges(*before_, lib_.machine, fn_, seconds(now_));
    // Operations the call started, paused, resumed or stopped are followed
    // from now on.
    settle(lib_.machine, now_);
  }
  if (lib_.state.locked()) {
    // Calls that only read change nothing but their operations' progress,
    // which the state file saves when it can and never answers for.
    // The progress alone is saved once a second of the machine's clock at
    // most: writing it costs the whole machine, and the next reader works
    // it out again from the same time stamps. A completion is saved at once.
    const bool save = changing_ || marked_ || (changed_ && (completed_ || lib_.state.progressDue(now_)));
    i2_status s = lib_.state.end(lib_.machine, lib_.machineFailures, save);
    if (s != status::kOk) return s;
  }
  return result;
}

}  // namespace vx
