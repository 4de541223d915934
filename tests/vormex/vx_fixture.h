// Helpers of the replacement library's tests: temporary directories,
// environment variables set for one test, machines from JSON text, and a
// library session.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vormex/library.h"
#include "vormex/machine.h"

namespace vt {

// A fresh directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or, with nullopt, removes) an environment variable until the end
// of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

vx::Machine machineFrom(const std::string& json);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

// i2_initialize with a valid block; returns its status.
i2_status openSession();

// Every test starts from the built-in machine without a state file, a
// closed session and the wall clock, and leaves it so.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Closes the session and forgets the machine, as a new process would
  // start, keeping the environment.
  static void restartProcess();
  static vx::Library& lib() { return vx::Library::instance(); }
};

}  // namespace vt
