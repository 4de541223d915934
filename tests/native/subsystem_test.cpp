// Subsystem: the model table behind the UI schema and the model name, and
// the controllers of one subsystem number.
#include "jni_fixture.h"

using namespace rt;

namespace {

// Calls the JNI entry points directly, with the subsystem number as decimal text. The keys already
// in a Table are the request, and the answers are written into those keys. Status codes come back
// as the return value.
class SubsystemTest : public JniTest {
 protected:
  std::string schema(const char* number) {
    return call([&] { return str(Java_com_kelvora_raid_Subsystem_apiGetUISchema(env_, cls_, js(number))); });
  }
  jint attributes(const char* number, const Table& t) {
    return call([&] { return Java_com_kelvora_raid_Subsystem_apiGetAttribute(env_, cls_, js(number), t.obj()); });
  }
  // The key has to be in the table before the call, because only keys that are present get an
  // answer. The status check does not stop the test, so a failing number still returns its text
  // for the caller to compare.
  std::string modelName(const char* number) {
    Table t{"modelName"};
    EXPECT_EQ(attributes(number, t), 0) << number;
    return t.at("modelName");
  }
  // Returns the status and appends the matching indexes to the caller's list, so a nonzero status
  // and a filled list can occur together.
  jint discover(const char* number, const List& l) {
    return call([&] { return Java_com_kelvora_raid_Subsystem_apiDiscover(env_, cls_, js(number), l.obj()); });
  }
  // The third part of the driver version is the variant, which is added to the device id to give
  // the subsystem number: 0x8350 is 33616, and with variant 1 it becomes 33617.
  static std::string controller(const char* device, int variant) {
    return std::string("{\"deviceId\":\"") + device + "\",\"driverVersion\":[1,0," + std::to_string(variant) + ",0]}";
  }
};

// Schema and name are checked separately because neither follows from the other: 13593 and 13594
// are both "Vessant M-31" but have different schemas.
TEST_F(SubsystemTest, EveryRowOfTheModelTableAnswersItsSchemaAndName) {
  struct Row {
    const char *number, *name, *schema;
  } rows[] = {
      {"9809", "Norvik H1", "H1Series.xml"},
      {"9810", "Norvik H1R", "H1RSeries.xml"},
      {"10177", "Norvik H2R", "H2RSeries.xml"},
      {"10179", "Norvik H2R", "H2RSeries.xml"},
      {"11350", "Norvik H1R", "H1RSeries.xml"},
      {"11719", "Norvik H2R", "H2RSeries.xml"},
      {"13589", "Vessant M-41", "M41Series.xml"},
      {"13590", "Vessant M-42", "M42Series_0001.xml"},
      {"13593", "Vessant M-31", "M31Series.xml"},
      {"13594", "Vessant M-31", "M31Series_0001.xml"},
      {"13680", "Vessant M-21", "M21Series.xml"},
      {"13681", "Vessant M-11", "M11Series.xml"},
      {"13684", "Vessant L1", "L1Series_0001.xml"},
      {"13685", "Vessant L1", "L1Series_0001.xml"},
      {"13687", "Vessant L2", "L2Series.xml"},
      {"13688", "Vessant L2", "L2Series_0001.xml"},
      {"13839", "Vessant M-42", "M42Series_0001.xml"},
      {"17154", "Quilora Z100", "Z100Series.xml"},
      {"17224", "Quilora Z100", "Z100Series.xml"},
      {"17280", "Calder T9 SATA Controller", "T9Series-CAL.xml"},
      {"17281", "Calder T9 SATA Controller", "T9Series-CAL.xml"},
      {"18820", "Calder T9 SATA Controller", "T9Series-CAL.xml"},
      {"18821", "Calder T9 SATA Controller", "T9Series-CAL.xml"},
      {"25344", "Vessant P30", "P30Series.xml"},
      {"25345", "Vessant P30", "P30Series.xml"},
      {"25348", "Vessant P30", "P30Series.xml"},
      {"25349", "Vessant P30", "P30Series.xml"},
      {"25346", "Vessant P20", "P20Series.xml"},
      {"25347", "Vessant P20", "P20Series.xml"},
      {"25350", "Vessant P20", "P20Series.xml"},
      {"25351", "Vessant P20", "P20Series.xml"},
      {"25352", "Vessant P40", "P40Series.xml"},
      {"26145", "Vessant N10", "N10Series.xml"},
      {"26146", "Vessant P11", "P11Series.xml"},
      {"26148", "Vessant P10", "P10Series.xml"},
      {"26218", "Vessant P10", "P10Series.xml"},
      {"33536", "Quilora Z200", "Z200Series.xml"},
      {"33616", "Quilora Z210", "Z210Series.xml"},
      {"33686", "Quilora Z210", "Z210Series.xml"},
      {"50000", "Quilora Z300", "Z300Series.xml"},
      {"62208", "Quilora Z400", "Z400Series.xml"},
      {"62288", "Quilora Z410", "Z410Series.xml"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(schema(r.number), r.schema) << r.number;
    EXPECT_EQ(modelName(r.number), r.name) << r.number;
  }
}

// The text is first converted to a 32-bit number, with 0 for empty or non-numeric text. The name
// then shows that number as unsigned hex, so -1 reads 0xffffffff and 9808 reads 0x2650.
TEST_F(SubsystemTest, NumbersOutsideTheTableGetTheDefaultSchemaAndTheHexText) {
  struct Case {
    const char *number, *name;
  } cases[] = {
      {"0", "Kelvora HBA (ID=0x0)"},         {"", "Kelvora HBA (ID=0x0)"},
      {"abc", "Kelvora HBA (ID=0x0)"},       {"33617", "Kelvora HBA (ID=0x8351)"},  // one above a key: exact match only
      {"33537", "Kelvora HBA (ID=0x8301)"},  {"9808", "Kelvora HBA (ID=0x2650)"},
      {"-1", "Kelvora HBA (ID=0xffffffff)"}, {"2147483647", "Kelvora HBA (ID=0x7fffffff)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(schema(c.number), "P10Series.xml") << c.number;
    EXPECT_EQ(modelName(c.number), c.name) << c.number;
  }
  // Leading blanks, a sign and trailing text follow the decimal conversion.
  EXPECT_EQ(schema(" +13594xyz"), "M31Series_0001.xml");
  EXPECT_EQ(modelName(" +13594xyz"), "Vessant M-31");
}

TEST_F(SubsystemTest, ModelNameIsTheOnlyKeyAndNeedsNoLibraryCall) {
  Table t{"MODELNAME", "modelname", "model"};
  // One unanswered key is enough to give 256, although the other two are filled. Keys match
  // without regard to case and keep the caller's spelling; "model" ends up as empty text.
  EXPECT_EQ(attributes("33536", t), 256);
  EXPECT_TRUE(hasValues(t, {{"MODELNAME", "Quilora Z200"}, {"modelname", "Quilora Z200"}, {"model", ""}}));
  EXPECT_EQ(t.size(), 3);

  // With nothing requested there is nothing to fail: the status is 0 and no key is added.
  Table empty;
  EXPECT_EQ(attributes("33536", empty), 0);
  EXPECT_EQ(empty.size(), 0);
  EXPECT_EQ(vx_test_call_count("i2_getControllerInfo"), 0);
  EXPECT_EQ(vx_test_call_count("i2_getNumberOfHBA"), 0);
}

TEST_F(SubsystemTest, DiscoverListsTheIndexesOfTheMatchingControllers) {
  // Indexes 0 to 3 get the numbers 33616, 13589, 33616 and 33617.
  loadMachine("{\"controllers\":[" + controller("0x8350", 0) + "," + controller("0x3515", 0) + "," +
              controller("0x8350", 0) + "," + controller("0x8350", 1) + "]}");
  List l;
  EXPECT_EQ(discover("33616", l), 0);
  EXPECT_EQ(l.items(), (std::vector<std::string>{"0", "2"}));
  // No contains check: a second call appends the same indexes again.
  EXPECT_EQ(discover("33616", l), 0);
  EXPECT_EQ(l.items(), (std::vector<std::string>{"0", "2", "0", "2"}));

  // Index 3 has the same device id as 0 and 2, but its variant of 1 moves it to 33617, so it was
  // missing from the lists above.
  List other;
  EXPECT_EQ(discover("33617", other), 0);
  EXPECT_EQ(other.items(), std::vector<std::string>{"3"});
  // A number that matches no controller is not an error while controllers exist: status 0 and an
  // empty list.
  List none;
  EXPECT_EQ(discover("12345", none), 0);
  EXPECT_TRUE(none.items().empty());
}

TEST_F(SubsystemTest, DiscoverReturnsTheStatusOfTheLastLibraryCall) {
  loadMachine("{\"controllers\":[" + controller("0x3515", 0) + "," + controller("0x3515", 0) + "," +
              controller("0x3515", 0) + "]}");
  // The last controller unreadable: skipped, and its status is the result.
  vx_test_fail("i2_getControllerInfo", 0x51, 2, -1);
  List l;
  // The indexes found before the failure stay in the list, so a nonzero status does not mean the
  // list is empty.
  EXPECT_EQ(discover("13589", l), 0x51);
  EXPECT_EQ(l.items(), (std::vector<std::string>{"0", "1"}));

  // An unreadable controller before the last one only drops out.
  vx_test_clear_failures();
  vx_test_fail("i2_getControllerInfo", 0x51, 0, -1);
  List skipped;
  // The successful reads of controllers 1 and 2 overwrite the earlier 0x51. The indexes remain
  // library positions and are not renumbered after the gap.
  EXPECT_EQ(discover("13589", skipped), 0);
  EXPECT_EQ(skipped.items(), (std::vector<std::string>{"1", "2"}));

  // The last driver query failing: the number stays without variant and
  // the driver query's status is the result.
  vx_test_clear_failures();
  vx_test_fail("i2_getDriverInfo", 0x52, 2, -1);
  List driver;
  EXPECT_EQ(discover("13589", driver), 0x52);
  // Index 2 is still listed because its variant is 0: the bare device id 0x3515 is already 13589.
  EXPECT_EQ(driver.items(), (std::vector<std::string>{"0", "1", "2"}));
}

// An empty machine and a failed count give the same status 3, so the library's own 0x53 does not
// reach the caller.
TEST_F(SubsystemTest, DiscoverWithoutControllersGives3) {
  loadMachine("{\"controllers\":[]}");
  List l;
  EXPECT_EQ(discover("33536", l), 3);
  EXPECT_TRUE(l.items().empty());

  vx_test_reset();
  vx_test_fail("i2_getNumberOfHBA", 0x53, -1, -1);
  EXPECT_EQ(discover("33536", l), 3);
  EXPECT_TRUE(l.items().empty());
  // The failed count ends the discovery before any controller is read.
  EXPECT_EQ(vx_test_call_count("i2_getControllerInfo"), 0);
}

}  // namespace
