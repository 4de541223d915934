// The bridge frame's defences against what a Java caller can hand it:
// null arguments, keys that are not strings, tables and lists that throw,
// and tables far larger than a native frame's local references.
#include "jni_fixture.h"

using namespace rt;

namespace {

class FrameTest : public JniTest {
 protected:
  jint battery(jstring controller, jobject table) {
    // The third argument stays null in every test here, so the cases vary the controller text and
    // the table.
    return call([&] { return Java_com_kelvora_raid_Battery_apiGetAttribute(env_, cls_, nullptr, controller, table); });
  }
};

TEST_F(FrameTest, NonStringKeysArePassedOverAsUnknown) {
  Table t{"batteryState"};
  JNIEnv* e = env_;
  jclass c = e->GetObjectClass(t.obj());
  jmethodID put = e->GetMethodID(c, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
  e->CallObjectMethod(t.obj(), put, boxedInt(7), js("seven"));
  noThrow();
  // The code is 256 although batteryState was answered: one entry was passed over. Unknown String
  // keys in the huge table give the same code.
  EXPECT_EQ(battery(js("1"), t.obj()), 256);
  EXPECT_EQ(t.at("batteryState"), "2");
  EXPECT_EQ(t.size(), 2);  // the Integer key keeps its value
}

TEST_F(FrameTest, ExceptionsFromTheTableStopTheMethodAndPropagate) {
  struct Case {
    const char* failing;
    int goodCalls;
  } cases[] = {{"keys", 0}, {"hasMoreElements", 0}, {"hasMoreElements", 1}, {"nextElement", 1}, {"put", 0}, {"put", 1}};
  for (const Case& c : cases) {
    // Three keys make sure that a second hasMoreElements, nextElement or put is reached. With
    // goodCalls at 1 the failure thus comes in mid-walk, after the first key, and not at the
    // start.
    jobject t = throwingTable(c.failing, c.goodCalls, {"batteryState", "batteryExist", "batteryVoltage"});
    EXPECT_EQ(battery(js("0"), t), -1) << c.failing;
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException") << c.failing;
  }
}

TEST_F(FrameTest, ExceptionsFromTheResultListPropagate) {
  // The machine has numbers to list, so both contains and add are reached. With no good calls
  // allowed, the first use of either one throws.
  for (const char* failing : {"add", "contains"}) {
    jobject l = throwingList(failing, 0);
    EXPECT_EQ(call([&] { return Java_com_kelvora_raid_Host_apiDiscover(env_, cls_, l); }), -1) << failing;
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException") << failing;
  }
}

TEST_F(FrameTest, HugeTablesStayWithinTheFramesLocalReferences) {
  Table t;
  // Together with batteryExist the walk meets 10001 keys. A reference kept per key until the
  // method returned would pile up far beyond a native frame's capacity, so they have to be
  // released along the way.
  for (int i = 0; i < 10000; ++i) t.put("unknownKey" + std::to_string(i), "?");
  t.put("batteryExist", "?");
  EXPECT_EQ(battery(js("0"), t.obj()), 256);
  EXPECT_EQ(t.at("batteryExist"), "1");
  EXPECT_EQ(t.at("unknownKey9999"), "0");
}

}  // namespace
