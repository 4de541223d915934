/*
 * Gives tests a known starting point and undoes what they change. TempDir and ScopedEnv do so by
 * scope, while LibraryTest's SetUp and TearDown both go through restartProcess, which clears the
 * one shared Library under its lock. A test that needs a session calls openSession itself.
 */
#include "vx_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "raidlib/records.h"
#include "vormex/machine_json.h"
#include "vormex_test.h"

namespace vt {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vormex-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // remove_all could not empty a directory whose owner rights a test took away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  // Copied, since the setenv or unsetenv below may invalidate getenv's pointer; an empty old_
  // makes the destructor remove the variable.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

vx::Machine machineFrom(const std::string& json) {
  std::vector<vx::FailRule> failures;
  std::string error;
  std::optional<vx::Machine> m = vx::parseMachine(nlohmann::json::parse(json), failures, error);
  EXPECT_TRUE(m.has_value()) << error;
  // EXPECT_TRUE does not leave the function, so a rejected description still yields an empty
  // machine; malformed JSON throws earlier, in parse.
  return m ? *m : vx::Machine{};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

i2_status openSession() {
  raidlib::init_block::Record block;
  block.set<raidlib::init_block::Magic>(raidlib::init_block::kMagicValue);
  block.set<raidlib::init_block::Version>(raidlib::init_block::kVersionValue);
  return i2_initialize(block.data());
}

void LibraryTest::restartProcess() {
  vx::Library& l = lib();
  std::lock_guard<vx::CallLock> lock(l.mutex);
  l.state.close();
  l.open = false;
  l.loaded = false;
  l.machine = vx::Machine{};
  l.machineFailures.clear();
}

void LibraryTest::SetUp() {
  ::unsetenv("VORMEX_STATE");
  ::unsetenv("VORMEX_MACHINE");
  ::unsetenv("VORMEX_CLOCK");
  restartProcess();
  vx_test_set_clock(-1);
  // A fatal failure here makes GoogleTest skip the test's body.
  ASSERT_EQ(vx_test_reset(), 0);
}

void LibraryTest::TearDown() {
  ::unsetenv("VORMEX_STATE");
  restartProcess();
  vx_test_set_clock(-1);
  vx_test_reset();
}

}  // namespace vt
