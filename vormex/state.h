// The machine kept in a file that several processes share (VORMEX_STATE).
//
// A call that may change the machine takes an exclusive lock on a lock file
// beside the state file, reads the state again when another process
// changed it since, acts, and when the machine changed writes the whole
// machine to a new file that then replaces the old one. A reader therefore
// sees either the old or the new machine, never a mixture, and no change
// made under the lock is lost to another process's write. A change that
// cannot be written fails, and the file stays as it was.
//
// A call that only reads takes a shared lock, which needs no write access
// (and no lock at all when the lock file cannot be opened: the file is
// replaced in one step, so an unlocked read still sees one whole machine).
// It answers from the machine it read; the progress its running operations
// made meanwhile is written back when the file can be had exclusively at
// once, and a failure to write it is reported on stderr, never answered.
//
// The lock file ("<state>.lock") lives as long as the state file and holds
// the state's generation, a number that grows with every write: a process
// whose copy of the machine has that generation skips reading the file.
//
// The file may hold the machine's clock still ("heldClock", milliseconds
// since 1970): a process started with VORMEX_CLOCK=frozen holds it there
// when it is not held yet, and every process sharing the file then goes by
// it (plus the machine's clock offset, which advancing the clock moves).
// It also names the machine description it was made from ("description"),
// so that a process given another one can say that it is not used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vormex/machine.h"
#include "vormex/status.h"

namespace vx {

struct FailRule;

// What a call does with the machine.
enum class Access : std::uint8_t { kRead, kChange };

class StateFile {
 public:
  // The layout of the file this library writes and reads. Raise it when a
  // field changes meaning; a file of another layout is refused, never
  // guessed at.
  static constexpr std::uint32_t kLayout = 1;
  static constexpr const char* kFormat = "vormex machine state";

  StateFile() = default;
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;
  ~StateFile();

  bool active() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // The reason of the last failure, one line naming the file.
  const std::string& error() const { return error_; }

  // Starts using the state file at `path`. When it exists, its machine
  // replaces `machine` and `failures`; when it does not, the file is written
  // from them. Leaves the file untouched and this object inactive on
  // failure. With `hold`, a file that holds no clock is made to hold it
  // at that time.
  // A file made here records `description`, the name of the machine
  // description it was made from (see Library::descriptionName).
  i2_status open(const std::string& path, Machine& machine, std::vector<FailRule>& failures,
                 std::optional<std::int64_t> hold = std::nullopt, const std::string& description = "");
  void close();
  // Starts using the state file at `path` with `machine` as its content,
  // whatever the file held before (unless the file is read-only); its
  // clock is held at `hold`, or not held.
  i2_status create(const std::string& path, const Machine& machine, const std::vector<FailRule>& failures,
                   std::optional<std::int64_t> hold = std::nullopt, const std::string& description = "");
  // The clock the file holds, as of the last begin() or open().
  std::optional<std::int64_t> heldClock() const { return heldClock_; }
  // The name of the description the file was made from; empty when the
  // file does not say (one written by an older library).
  const std::string& description() const { return description_; }

  // Takes the lock `access` needs and brings `machine` up to the file's
  // content. A change is refused at once when the file is read-only.
  i2_status begin(Machine& machine, std::vector<FailRule>& failures, Access access);
  // Writes the machine when it differs from what the file holds, then
  // releases the lock. With `mayDiffer` false the caller knows nothing
  // changed, and the comparison is saved. After a read, the only
  // difference is the operations' progress: written when it can be, and
  // never a failure.
  i2_status end(const Machine& machine, const std::vector<FailRule>& failures, bool mayDiffer = true);
  // Whether a read's progress is worth saving at `now` (the machine's
  // clock): once kProgressInterval has passed since this process last
  // saved it (or first asked). True counts as saved.
  static constexpr std::int64_t kProgressInterval = 1000;
  bool progressDue(std::int64_t now);
  // Releases the lock without writing.
  void abandon();
  // The machine in memory may no longer be the file's: the next call reads
  // the file again.
  void forget() { known_ = false; }
  // Between begin() and end(): the call holds the file.
  bool locked() const { return held_; }
  std::uint64_t generation() const { return generation_; }

  // What this object did since it was made: the state file read and written, and
  // machine text made (to write it, or to compare with what it holds). Tests
  // guard a call's cost with them.
  struct Counts {
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    std::uint64_t bytesSerialised = 0;
  };
  const Counts& counts() const { return counts_; }

  // How long begin() waits for another process's lock before it gives up;
  // VORMEX_STATE_WAIT (milliseconds) overrides the default of 10 seconds.
  static int waitMilliseconds();

 private:
  struct Identity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t mtime = 0;
    bool operator==(const Identity& o) const {
      return device == o.device && inode == o.inode && size == o.size && mtime == o.mtime;
    }
  };

  enum class Lock : std::uint8_t { kNone, kShared, kExclusive };

  i2_status fail(i2_status s, const std::string& why);
  // Refuses a change when the file is read-only for this process.
  i2_status checkWritable();
  i2_status lock(Access access);
  void unlock();
  // Turns a shared lock into an exclusive one if no one else holds the
  // file; false (and no lock held) otherwise.
  bool upgrade();
  // Whether the file is still what this process read or wrote last.
  bool unchanged();
  std::uint64_t lockedGeneration();
  void setLockedGeneration(std::uint64_t g);
  // 1 read, 0 absent, negative: failure with error_ set.
  int read(Machine& machine, std::vector<FailRule>& failures);
  // Replaces the file; false with `why` set when it could not.
  bool write(const std::string& machineText, std::string& why);
  void saveProgress(const std::string& machineText);

  std::string path_;
  std::string error_;
  std::string progressError_;   // the last failure to save progress, reported once
  std::intptr_t lockHandle_ = -1;
  bool lockWritable_ = false;   // the lock file is open for writing
  Lock lock_ = Lock::kNone;
  bool held_ = false;
  bool swept_ = false;          // leftovers of dead writers looked for
  bool known_ = false;           // machine matches the file at generation_/identity_
  std::uint64_t generation_ = 0;
  Identity identity_;
  std::uint32_t mode_ = 0;       // permissions of the file read, kept on replacement
  std::string baseline_;         // the machine text the file holds
  std::optional<std::int64_t> heldClock_;  // the clock the file holds
  std::string description_;                // the description it was made from
  std::string envelopeHead(std::uint64_t generation) const;
  std::string serialise(const Machine& machine, const std::vector<FailRule>& failures);
  Counts counts_;
  std::optional<std::int64_t> progressAt_;  // when progress was last saved
};

// The machine in its written form, as begin() compares it.
std::string machineText(const Machine& machine, const std::vector<FailRule>& failures);

}  // namespace vx
