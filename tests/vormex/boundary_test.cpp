// The library's boundary: what a body throws becomes a failure status and
// leaves the machine and its state file as they were; malformed input is
// answered without exceptions.
#include <filesystem>
#include <new>
#include <stdexcept>

#include "vormex/machine_json.h"
#include "vormex_test.h"
#include "vx_fixture.h"

using namespace vt;

namespace {

class BoundaryTest : public LibraryTest {
 protected:
  // A call of i2_setPortALPE whose body changes port 9 and then throws
  // `thrown`.
  template <class Thrown>
  static i2_status throwingChange(Thrown thrown) {
    return vx::serve(vx::Fn::i2_setPortALPE, -1, 9, {}, {}, [&](vx::Machine& m) -> i2_status {
      m.portAlpe[9] = 99;
      throw thrown;
    });
  }
  static std::uint32_t alpe9() {
    std::uint32_t v = 0;
    EXPECT_EQ(i2_getPortALPE(9, &v, 4), 0);
    return v;
  }
};

}  // namespace

TEST_F(BoundaryTest, WhatABodyThrowsIsAStatusAndChangesNothing) {
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(throwingChange(std::bad_alloc()), vx::status::kNoMemory);
  EXPECT_EQ(throwingChange(std::runtime_error("inside")), vx::status::kInternal);
  EXPECT_EQ(throwingChange(42), vx::status::kInternal);
  EXPECT_EQ(alpe9(), 0u);
}

TEST_F(BoundaryTest, AThrowingChangeKeepsTheEventLogsAndTheNextChangeLogsItsEvent) {
  ASSERT_EQ(openSession(), 0);
  vx::Machine& m = vx::Library::instance().machine;
  ASSERT_FALSE(m.controllers.empty());
  ASSERT_FALSE(m.controllers[0].events.empty());
  std::vector<std::uint32_t> ids;
  for (const vx::Event& e : m.controllers[0].events) ids.push_back(e.id);
  // The body turns the buzzer off, which logs an event when it is kept.
  auto buzzerOff = [](bool throws) {
    return vx::serve(vx::Fn::i2_turnOffBuzzer, 0, -1, {}, {}, [throws](vx::Machine& mm) -> i2_status {
      mm.controllers[0].buzzer = false;
      if (throws) throw std::runtime_error("inside");
      return 0;
    });
  };
  ASSERT_TRUE(m.controllers[0].buzzer);
  EXPECT_EQ(buzzerOff(true), vx::status::kInternal);
  EXPECT_TRUE(m.controllers[0].buzzer);
  std::vector<std::uint32_t> after;
  for (const vx::Event& e : m.controllers[0].events) after.push_back(e.id);
  EXPECT_EQ(after, ids);
  EXPECT_EQ(buzzerOff(false), 0);
  EXPECT_FALSE(m.controllers[0].buzzer);
  ASSERT_EQ(m.controllers[0].events.size(), ids.size() + 1);
  EXPECT_EQ(m.controllers[0].events.back().info, "Buzzer turned off");
}

TEST_F(BoundaryTest, WithAStateFileTheFileStaysAsItWas) {
  TempDir dir;
  ScopedEnv state("VORMEX_STATE", dir.file("state.json"));
  restartProcess();
  ASSERT_EQ(openSession(), 0);
  std::string before = readFile(dir.file("state.json"));
  EXPECT_EQ(throwingChange(std::bad_alloc()), vx::status::kNoMemory);
  EXPECT_EQ(readFile(dir.file("state.json")), before);
  EXPECT_EQ(alpe9(), 0u);
  // The lock was let go: a change goes through.
  std::uint32_t v = 5;
  EXPECT_EQ(i2_setPortALPE(9, &v, 4), 0);
  EXPECT_EQ(alpe9(), 5u);
}

TEST_F(BoundaryTest, MalformedTextIsAnAnswerNamingWhere) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "parse error at line 1, column 1"},
      {"{\"controllers\": [", "parse error at line 1, column 18"},
      {"{} trailing", "expected end of input"},
      {"{\"a\": 1e999}", "number overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    nlohmann::json doc;
    std::string error;
    EXPECT_FALSE(vx::parseJson(c.text, doc, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  nlohmann::json doc;
  std::string error;
  EXPECT_TRUE(vx::parseJson("{\"controllers\": []}", doc, error)) << error;
  EXPECT_EQ(vx_test_load_machine("{\"controllers\": [{\"slot\": "), vx::status::kMachineFile);
  EXPECT_NE(std::string(vx_test_last_error()).find("machine description: parse error at line 1"), std::string::npos)
      << vx_test_last_error();
}

TEST_F(BoundaryTest, ArgumentCopiesAreMadeOnlyWhenATestAsks) {
  ASSERT_EQ(openSession(), 0);
  std::uint32_t v = 0;
  ASSERT_EQ(i2_getPortALPE(3, &v, 4), 0);
  EXPECT_EQ(vx_test_call_count("i2_getPortALPE"), 1);
  EXPECT_EQ(vx_test_last_args("i2_getPortALPE", nullptr, 0), 0);
  vx_test_record_calls(1);
  ASSERT_EQ(i2_getPortALPE(3, &v, 4), 0);
  std::uint64_t args[2] = {};
  EXPECT_EQ(vx_test_last_args("i2_getPortALPE", args, 2), 2);
  EXPECT_EQ(args[0], 3u);
  vx_test_record_calls(0);
}

TEST_F(BoundaryTest, EveryFunctionIsFoundByItsNameAndNoOtherNameIs) {
  for (std::size_t i = 0; i < vx::kFunctionCount; ++i) {
    auto fn = static_cast<vx::Fn>(i);
    SCOPED_TRACE(vx::functionName(fn));
    EXPECT_EQ(vx::functionByName(vx::functionName(fn)), fn);
  }
  for (const char* name : {"", "i2_", "i2_getPortALP", "i2_getPortALPEx", "I2_getPortALPE", "i2_getportalpe", "zz"})
    EXPECT_FALSE(vx::functionByName(name).has_value()) << name;
  EXPECT_EQ(vx::functionByName("i2_initialize"), vx::Fn::i2_initialize);
  EXPECT_EQ(vx::functionByName("i2_setPortALPE"), vx::Fn::i2_setPortALPE);
}
