// What every native method does with bad Java input, on the embedded JVM:
// null arguments, odd index strings, huge tables, non-String keys and
// values, tables and lists that throw, and megabyte parameter texts. Each
// case is checked against the same method's answer to plain arguments, so
// the rules hold for every row of tests/robustness/native_methods.h.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string_view>

#include "allocation_failure.h"
#include "jni_fixture.h"
#include "tests/robustness/native_methods.h"
#include "tests/robustness/vocabulary.h"

using namespace rt;
using robustness::kNativeMethods;
using robustness::NativeMethod;

namespace {

// Every VX_FUNCTION entry of functions.def becomes its own name as a string here, so a function
// added there is logged without a change to this test.
const char* const kFunctions[] = {
#define VX_FUNCTION(name) #name,
#include "vormex/functions.def"
#undef VX_FUNCTION
};

// The library calls made since the log was cleared: count, last scalar
// arguments and a digest of each pointer argument's bytes at entry.
std::string libraryLog() {
  std::ostringstream out;
  for (const char* f : kFunctions) {
    std::int64_t n = vx_test_call_count(f);
    // The session opening is left out because Call::run does it before every method, so it tells
    // nothing about the method under test. Functions without a call add no text.
    if (n <= 0 || std::string(f) == "i2_initialize") continue;
    out << f << " x" << n;
    for (auto a : lastArgs(f)) out << " " << a;
    // Asking with a null buffer and size 0 just probes whether argument i was recorded; a negative
    // answer ends the loop. An empty buffer still counts and is logged with 0 bytes.
    for (unsigned i = 0; vx_test_last_buffer(f, i, nullptr, 0) >= 0; ++i) {
      auto bytes = lastBuffer(f, i);
      // A digest keeps failure messages short where buffers are large. The stream must go back to
      // decimal afterwards, or the next size would print in hexadecimal.
      out << " [" << bytes.size() << " bytes #" << std::hex
          << std::hash<std::string>()(std::string(bytes.begin(), bytes.end())) << std::dec << "]";
    }
    out << "; ";
  }
  return out.str();
}

// The event log with its read times (the clock at the call) blanked.
// The message of the pending exception, which stays pending ("" when
// there is none or it has no message).
std::string exceptionMessage() {
  JNIEnv* e = env();
  jthrowable t = e->ExceptionOccurred();
  if (t == nullptr) return "";
  e->ExceptionClear();
  jclass throwable = e->FindClass("java/lang/Throwable");
  jmethodID getMessage = e->GetMethodID(throwable, "getMessage", "()Ljava/lang/String;");
  auto message = static_cast<jstring>(e->CallObjectMethod(t, getMessage));
  noThrow();
  std::string out = message != nullptr ? str(message) : "";
  e->DeleteLocalRef(message);
  e->DeleteLocalRef(throwable);
  e->Throw(t);
  e->DeleteLocalRef(t);
  return out;
}

// The event log with its read times (the clock at the call) blanked.
std::string withoutReadTimes(std::string text) {
  const std::string open = "<timeStamp>", close = "</timeStamp>";
  // The replacement "<timeStamp/>" does not contain the opening tag searched for, so resuming one
  // character further on finds the next stamp and the loop ends. A stamp without a closing tag
  // leaves the rest of the text as it is.
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    std::size_t end = text.find(close, at);
    if (end == std::string::npos) break;
    text.replace(at, end + close.size() - at, "<timeStamp/>");
  }
  return text;
}

// Local references made by a case are dropped with it.
struct LocalScope {
  // The scope has to open before the Call objects and tables of a case are made, since their
  // references live in this frame. An Answer holds C++ copies alone and may outlive it. Copying is
  // barred because a second pop would remove a frame that belongs to someone else.
  LocalScope() { env()->PushLocalFrame(256); }
  ~LocalScope() { env()->PopLocalFrame(nullptr); }
  LocalScope(const LocalScope&) = delete;
  LocalScope& operator=(const LocalScope&) = delete;
};

// The roles whose argument is a number written as text. Role 's' stands apart in the conversion
// test, as its plain value is a subsystem number and not "0".
bool isIndexRole(char r) { return r == 's' || r == 'c' || r == 'l' || r == 'p' || r == 'e' || r == 'n'; }

// Lists are looked up by object and list name joined with a dot, so all methods of one object
// share the same "get", "set", "kinds" and "actions" words.
const std::vector<std::string>& vocabulary(const NativeMethod& m, const char* list) {
  return robustness::words(std::string(m.object) + "." + list);
}

// Everything a call left behind, with the event log's read times blanked.
struct Answer {
  std::string exception;
  jint code = 0;
  std::string text;
  std::vector<std::pair<std::string, std::string>> table;
  std::vector<std::string> list;
  std::string library;
  std::string message;  // the exception's message; not compared
  // What the method returned although it left an exception (-1 or null).
  std::string returnedWithException;

  bool operator==(const Answer& o) const {
    return exception == o.exception && code == o.code && text == o.text && table == o.table && list == o.list &&
           library == o.library;
  }
  // A missing key gives a marker text instead of a failure, so an expectation on it fails with a
  // readable message.
  std::string value(const std::string& key) const {
    for (const auto& [k, v] : table)
      if (k == key) return v;
    return "<absent>";
  }
};

// Used when an expectation fails. It prints at most 200 characters of text and 12 table entries,
// as some tables here hold over 10000; the comparison itself still covers everything.
std::ostream& operator<<(std::ostream& out, const Answer& a) {
  out << "{exception \"" << a.exception << "\", code " << a.code << ", text \"" << a.text.substr(0, 200) << "\", table";
  std::size_t shown = 0;
  for (const auto& [k, v] : a.table)
    if (++shown <= 12) out << " " << k << "=" << v;
  if (a.table.size() > 12) out << " ... (" << a.table.size() << " entries)";
  out << ", list";
  for (const auto& i : a.list) out << " " << i;
  return out << ", library " << a.library << "}";
}

std::vector<std::pair<std::string, std::string>> tableEntries(jobject table) {
  JNIEnv* e = env();
  std::vector<std::pair<std::string, std::string>> out;
  // The null test has to come before IsInstanceOf, which answers true for a null reference.
  if (table == nullptr) return out;
  jclass map = e->FindClass("java/util/Map");
  if (!e->IsInstanceOf(table, map)) {
    e->DeleteLocalRef(map);
    return out;
  }
  e->DeleteLocalRef(map);
  jclass c = e->FindClass("java/util/Hashtable");
  jmethodID keys = e->GetMethodID(c, "keys", "()Ljava/util/Enumeration;");
  jmethodID get = e->GetMethodID(c, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
  jclass en = e->FindClass("java/util/Enumeration");
  jmethodID more = e->GetMethodID(en, "hasMoreElements", "()Z");
  jmethodID next = e->GetMethodID(en, "nextElement", "()Ljava/lang/Object;");
  jclass object = e->FindClass("java/lang/Object");
  jmethodID toString = e->GetMethodID(object, "toString", "()Ljava/lang/String;");
  jobject it = e->CallObjectMethod(table, keys);
  noThrow();
  // Goes through toString so that entries which are not Strings can be shown too: an Integer key 7
  // becomes "7", the text the tests look it up by.
  auto shown = [&](jobject o) {
    if (o == nullptr) return std::string("<null>");
    auto s = static_cast<jstring>(e->CallObjectMethod(o, toString));
    noThrow();
    std::string text = str(s);
    e->DeleteLocalRef(s);
    return text;
  };
  while (e->CallBooleanMethod(it, more)) {
    noThrow();
    jobject k = e->CallObjectMethod(it, next);
    noThrow();
    jobject v = e->CallObjectMethod(table, get, k);
    noThrow();
    out.emplace_back(shown(k), shown(v));
    // Released per entry, because a table of 10000 keys would otherwise leave 20000 references in
    // the frame.
    e->DeleteLocalRef(k);
    e->DeleteLocalRef(v);
  }
  // Covers the hasMoreElements call that ended the loop, which the check inside the body does not
  // reach.
  noThrow();
  for (jobject o : {static_cast<jobject>(it), static_cast<jobject>(c), static_cast<jobject>(en),
                    static_cast<jobject>(object)})
    e->DeleteLocalRef(o);
  std::sort(out.begin(), out.end());
  return out;
}

// The allocations one call made, and the one of them to fail (0: none).
struct AllocationProbe {
  std::size_t failAt = 0;
  bool otherError = false;  // std::length_error in place of std::bad_alloc
  std::size_t made = 0;
};

// The arguments of one call, made before the call's own local frame opens:
// plain values per role, any of which a case replaces.
class Call : public robustness::Args {
 public:
  // Value i belongs to role letter i, which is why the tests use a position in the roles string
  // directly as an index for at().
  explicit Call(const NativeMethod& m) : method_(m) {
    for (const char* r = m.roles; *r != '\0'; ++r) values_.push_back(plain(*r));
  }

  // The requested role is ignored and the next value handed out, so invoke must ask for its
  // arguments in the order of the roles string. Asking for more than there are throws.
  jobject make(char) override { return values_.at(next_++); }
  // Returned by reference so that a case can replace a single argument before run().
  jobject& at(std::size_t i) { return values_.at(i); }
  const char* roles() const { return method_.roles; }

  // The attribute table: the method's keys (setters: each with value "1"),
  // but for `skip`, and further entries.
  jobject table(const std::string& skip = "", const std::vector<std::pair<jobject, jobject>>& extra = {}) {
    Table t;
    // Getters find "?" as a placeholder to be overwritten, setters find "1" as the value to write.
    for (const auto& k : vocabulary(method_, method_.is("SetAttribute") ? "set" : "get"))
      if (k != skip) t.put(k, method_.is("SetAttribute") ? "1" : "?");
    JNIEnv* e = env();
    jclass c = e->FindClass("java/util/Hashtable");
    jmethodID put = e->GetMethodID(c, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
    for (const auto& [k, v] : extra) {
      // put returns the value it replaced, which is a new local reference and is dropped at once.
      // Extra entries go in last, so one with an already present key would win; skip leaves that
      // key out beforehand.
      e->DeleteLocalRef(e->CallObjectMethod(t.obj(), put, k, v));
      noThrow();
    }
    e->DeleteLocalRef(c);
    return t.obj();
  }

  // The table and list as made, before any run.
  Answer unrun() {
    Answer a;
    for (std::size_t i = 0; method_.roles[i] != '\0'; ++i) {
      if (method_.roles[i] == 't') a.table = tableEntries(values_[i]);
      if (method_.roles[i] == 'L') a.list = vectorItems(values_[i]);
    }
    return a;
  }

  // Runs the method, with the session open on the saved machine, inside a
  // native frame of 16 local references. With a probe, the allocations of
  // the call itself are counted and the chosen one fails.
  Answer run(AllocationProbe* probe = nullptr) {
    JNIEnv* e = env();
    next_ = 0;
    jclass cls = e->FindClass("java/lang/Object");
    vx_test_restore_machine();
    Java_com_kelvora_raid_Host_apiInitiate(e, cls);
    Answer a;
    e->PushLocalFrame(16);
    if (probe != nullptr) allocation_failure::arm(probe->failAt, probe->otherError);
    robustness::Result r = method_.invoke(e, cls, *this);
    if (probe != nullptr) probe->made = allocation_failure::disarm();
    a.message = exceptionMessage();
    a.exception = takeException();
    a.code = r.code;
    if (r.isText) a.text = withoutReadTimes(str(r.text));
    e->PopLocalFrame(nullptr);
    e->DeleteLocalRef(cls);
    a.library = libraryLog();
    for (std::size_t i = 0; method_.roles[i] != '\0'; ++i) {
      if (method_.roles[i] == 't') a.table = tableEntries(values_[i]);
      if (method_.roles[i] == 'L') a.list = vectorItems(values_[i]);
    }
    if (!a.exception.empty()) {  // not seen by a Java caller
      a.returnedWithException = r.isText ? (r.text == nullptr ? "null" : "a string") : std::to_string(r.code);
      a.code = 0;
      a.text.clear();
    }
    return a;
  }

 private:
  // Plain arguments are valid, harmless values: index texts of "0", a known subsystem, empty
  // parameter texts, a full table and an empty list. Roles without a case of their own get null.
  jobject plain(char role) {
    switch (role) {
      case 's': return js("33536");
      case 'c': return js("0");
      case 'l':
      case 'p':
      case 'e':
      case 'n': return js("0");
      case 'k': return js(vocabulary(method_, "kinds").at(0));
      // A name no action has: the actions themselves have cases of their own.
      case 'a': return js("noSuchAction");
      case 'x': return js("");
      case 't': return table();
      case 'L': return List().obj();
      case 'u': return js("");
      default: return nullptr;
    }
  }

  const NativeMethod& method_;
  std::vector<jobject> values_;
  // Index of the value that make() hands out next.
  std::size_t next_ = 0;
};

// The name a NullPointerException gives for an argument: the parameter's
// name in the peer class.
std::string javaParameterName(const NativeMethod& m, char role) {
  switch (role) {
    case 's': return "subsystem";
    case 'c': return "controller";
    case 'l': return "logicalDrive";
    case 'p': return "physicalDrive";
    case 'e': return "extent";
    case 'n': return "enclosure";
    case 'k': return "kind";
    case 'a': return "action";
    case 't': return "attributes";
    case 'L':
      if (m.is("Host.apiDiscover")) return "subsystems";
      if (m.is("Subsystem.apiDiscover")) return "controllers";
      if (m.is("Controller.apiDiscover")) return "children";
      if (m.is("PhysicalDrive.apiDiscover")) return "extents";
      return "?";
    default: return "?";
  }
}

class JavaInputTest : public JniTest {
 protected:
  void SetUp() override {
    JniTest::SetUp();
    // Saved once the base fixture has finished its set-up; this is the state every Call::run
    // returns to.
    vx_test_save_machine();
  }
};

TEST_F(JavaInputTest, NullForAnArgumentThatIsReadThrowsNullPointerException) {
  for (const NativeMethod& m : kNativeMethods) {
    for (std::size_t i = 0; m.roles[i] != '\0'; ++i) {
      LocalScope scope;
      Call plain(m), call(m);
      call.at(i) = nullptr;
      Answer expected = plain.run(), got = call.run();
      char role = m.roles[i];
      // A null parameter text reads as an empty one.
      if (role == 'u' || role == 'i' || role == 'x') {
        EXPECT_EQ(got, expected) << m.name << " argument " << i << " is not read or reads as empty";
      } else {
        // The exception comes before anything else: no library call was
        // made and the table and list are as the caller gave them.
        EXPECT_EQ(got.exception, "java.lang.NullPointerException") << m.name << " argument " << i;
        EXPECT_EQ(got.message, javaParameterName(m, role) + " is null") << m.name << " argument " << i;
        EXPECT_EQ(got.returnedWithException, m.is("getEvents") || m.is("apiGetUISchema") ? "null" : "-1")
            << m.name << " argument " << i;
        EXPECT_EQ(got.library, "") << m.name << " argument " << i;
        Call fresh(m);
        fresh.at(i) = nullptr;
        Answer untouched = fresh.unrun();
        EXPECT_EQ(got.table, untouched.table) << m.name << " argument " << i;
        EXPECT_EQ(got.list, untouched.list) << m.name << " argument " << i;
      }
    }
  }
}

TEST_F(JavaInputTest, StubsAnswerZeroToAnything) {
  for (const NativeMethod& m : kNativeMethods) {
    if (!m.stub()) continue;
    LocalScope scope;
    Call call(m);
    // Even positions get a String whatever their role, even where a table or list belongs, and odd
    // ones get null. A stub that used an argument would be likely to throw or to return something
    // else.
    for (std::size_t i = 0; m.roles[i] != '\0'; ++i) call.at(i) = i % 2 ? nullptr : js("?");
    Answer got = call.run();
    EXPECT_EQ(got.exception, "") << m.name;
    EXPECT_EQ(got.code, 0) << m.name;
  }
}

// Index texts answer like the number a standard decimal conversion makes of
// them, cut to the width the library takes: pairs of equivalent texts.
TEST_F(JavaInputTest, IndexStringsConvertAsDecimalNumbers) {
  using Pairs = std::vector<std::pair<const char*, const char*>>;
  // Leading white space, one plus sign and leading zeros are accepted, and reading stops at the
  // first character that is not a digit, so "1abc" is 1. Without any ASCII digit at the start the
  // result is 0, as for "x1" or "- 1".
  const Pairs common = {{" 1", "1"}, {"+1", "1"}, {"\t\n1", "1"}, {"1abc", "1"}, {"0001", "1"},
                        {"", "0"},   {"x1", "0"}, {"- 1", "0"},      {"\xEF\xBC\x91", "0"}};  // full-width one
  // These keep the low 16 bits: 65537 is 65536 plus 1 and becomes 1, and -1 becomes 65535. Numbers
  // beyond the int range are first held at its limits, hence the pairs with 2147483647 and
  // -2147483648.
  const Pairs wide = {{"65537", "1"}, {"-1", "65535"}, {"-65535", "1"},
                      {"99999999999999999999", "2147483647"}, {"-99999999999999999999", "-2147483648"}};
  // These keep the low 8 bits: 257 becomes 1 and -255 becomes 1. A huge number is held at
  // 2147483647 first, whose low byte is 255; a huge negative one at -2147483648, whose low byte is
  // 0.
  const Pairs narrow = {{"257", "1"}, {"-1", "255"}, {"-255", "1"}, {"99999999999999999999", "255"},
                        {"-99999999999999999999", "0"}};
  const Pairs subsystem = {{" 33536", "33536"}, {"+33536", "33536"}, {"33536x", "33536"}, {"00033536", "33536"},
                           {"", "0"}, {"x", "0"}, {"99999999999999999999", "2147483647"}};
  for (const NativeMethod& m : kNativeMethods) {
    for (std::size_t i = 0; m.roles[i] != '\0'; ++i) {
      char role = m.roles[i];
      if (!isIndexRole(role)) continue;
      // The common texts mean 0 or 1, which are no subsystem numbers of the machine, so role 's'
      // has a list of its own. Of the others, 'c' is cut to 16 bits and the rest to 8.
      Pairs pairs = role == 's' ? subsystem : common;
      if (role != 's') {
        const Pairs& more = role == 'c' ? wide : narrow;
        pairs.insert(pairs.end(), more.begin(), more.end());
      }
      for (const auto& [text, same] : pairs) {
        LocalScope scope;
        Call odd(m), plain(m);
        odd.at(i) = js(text);
        plain.at(i) = js(same);
        // Comparing whole answers also covers the arguments the library received, so a wrong
        // conversion shows even if the returned code is the same.
        EXPECT_EQ(odd.run(), plain.run()) << m.name << " argument " << i << " \"" << text << "\" vs \"" << same << "\"";
      }
    }
  }
}

// `check(m, i)` in a scope of its own for each native that takes an
// attribute table, `i` being the table's argument.
template <class Check>
void forEachTableMethod(Check&& check) {
  for (const NativeMethod& m : kNativeMethods) {
    std::size_t i = std::string_view(m.roles).find('t');
    if (i == std::string_view::npos) continue;
    LocalScope scope;
    check(m, i);
  }
}

TEST_F(JavaInputTest, TenThousandUnknownKeysChangeNothingElse) {
  forEachTableMethod([&](const NativeMethod& m, std::size_t i) {
    Call plain(m), huge(m);
    Table big;
    for (const auto& k : vocabulary(m, m.is("SetAttribute") ? "set" : "get"))
      big.put(k, m.is("SetAttribute") ? "1" : "?");
    for (int k = 0; k < 10000; ++k) big.put("unknownKey" + std::to_string(k), "?");
    huge.at(i) = big.obj();
    Answer expected = plain.run(), got = huge.run();
    EXPECT_EQ(got.exception, "") << m.name;
    EXPECT_TRUE(got.code == expected.code || (expected.code == 0 && got.code == 256)) << m.name << ": " << got.code;
    EXPECT_EQ(got.library, expected.library) << m.name;
    ASSERT_EQ(got.table.size(), expected.table.size() + 10000) << m.name;
    std::string unknown = got.value("unknownKey0");
    for (const auto& [k, v] : got.table) {
      if (k.rfind("unknownKey", 0) == 0)
        EXPECT_EQ(v, unknown) << m.name << " " << k;
      else
        EXPECT_EQ(v, expected.value(k)) << m.name << " " << k;
    }
  });
}

// An Integer key, and a known key whose value is an Integer, are passed
// over: the library sees what it sees without them.
TEST_F(JavaInputTest, KeysAndValuesThatAreNotStringsArePassedOver) {
  forEachTableMethod([&](const NativeMethod& m, std::size_t i) {
    Call plain(m), odd(m);
    const bool setter = m.is("SetAttribute");
    const std::string known = vocabulary(m, setter ? "set" : "get").at(0);
    if (setter) plain.at(i) = plain.table(known);
    odd.at(i) = odd.table(known, {{boxedInt(7), js("seven")}, {js(known), boxedInt(5)}});
    Answer expected = plain.run(), got = odd.run();
    EXPECT_EQ(got.exception, "") << m.name;
    EXPECT_EQ(got.library, expected.library) << m.name;
    EXPECT_EQ(got.value("7"), "seven") << m.name;
    EXPECT_TRUE(got.code == expected.code || (expected.code == 0 && got.code == 256)) << m.name;
    for (const auto& [k, v] : expected.table) EXPECT_EQ(got.value(k), v) << m.name << " " << k;
    if (setter) {
      EXPECT_EQ(got.value(known), "5") << m.name;
    }
  });
}

TEST_F(JavaInputTest, ExceptionsFromTablesAndListsStopTheMethodAndPropagate) {
  for (const NativeMethod& m : kNativeMethods) {
    for (std::size_t i = 0; m.roles[i] != '\0'; ++i) {
      char role = m.roles[i];
      if (role != 't' && role != 'L') continue;
      Answer plain;
      {
        LocalScope scope;
        plain = Call(m).run();
      }
      const char* const tableMethods[] = {"keys", "hasMoreElements", "nextElement", "get", "put"};
      const char* const listMethods[] = {"add", "contains"};
      std::vector<const char*> failing(role == 't' ? std::begin(tableMethods) : std::begin(listMethods),
                                       role == 't' ? std::end(tableMethods) : std::end(listMethods));
      for (const char* method : failing)
        for (int goodCalls : {0, 1, 2}) {
          LocalScope scope;
          Call call(m);
          jobject thrower;
          if (role == 't') {
            thrower = throwingTable(method, goodCalls, vocabulary(m, m.is("SetAttribute") ? "set" : "get"),
                                    m.is("SetAttribute") ? "1" : "?");
          } else {
            thrower = throwingList(method, goodCalls);
          }
          call.at(i) = thrower;
          Answer got = call.run();
          std::string what = std::string(m.name) + " " + method + " after " + std::to_string(goodCalls);
          EXPECT_TRUE(got.exception == "" || got.exception == "java.lang.IllegalStateException") << what;
          // Calls a plain run is sure to make: keys() once, then per key
          // hasMoreElements, nextElement and put (getters) or get (setters);
          // add for every element it listed.
          const std::string fn = method;
          const std::size_t keys = vocabulary(m, m.is("SetAttribute") ? "set" : "get").size();
          const auto good = static_cast<std::size_t>(goodCalls);
          bool sure = (fn == "keys" && good == 0) || (fn == "hasMoreElements" && good <= keys) ||
                      (fn == "nextElement" && good < keys) || (fn == "put" && !m.is("SetAttribute") && good < keys) ||
                      (fn == "get" && m.is("SetAttribute") && good < keys) || (fn == "add" && plain.list.size() > good);
          if (sure) {
            EXPECT_EQ(got.exception, "java.lang.IllegalStateException") << what;
          }
        }
      // The bridge keeps nothing of a failed call.
      LocalScope scope;
      EXPECT_EQ(Call(m).run(), plain) << m.name;
    }
  }
}

// A table whose keys() answers null has nothing to enumerate: every method
// answers as for an empty table (the library read, nothing asked of the
// table), and no exception is left.
TEST_F(JavaInputTest, TableWhoseKeysAnswerNullReadsAsAnEmptyTable) {
  forEachTableMethod([&](const NativeMethod& m, std::size_t i) {
    Call empty(m), nullKeys(m);
    empty.at(i) = throwingTable("", 0);
    nullKeys.at(i) = throwingTable("nullKeys", 0);
    Answer expected = empty.run(), got = nullKeys.run();
    EXPECT_EQ(got.exception, "") << m.name;
    EXPECT_EQ(got, expected) << m.name;
  });
}

TEST_F(JavaInputTest, MegabyteParameterTextsReadLikeTheirParameters) {
  const std::string filler(1 << 20, 'v');
  for (const NativeMethod& m : kNativeMethods) {
    const char* x = std::strchr(m.roles, 'x');
    const char* a = std::strchr(m.roles, 'a');
    if (x == nullptr || a == nullptr) continue;
    for (const auto& action : vocabulary(m, "actions")) {
      LocalScope scope;
      // One text with parameters for various actions, so the same string can be given to every
      // action in the list.
      std::string parameters = "<physicalDrive value='1' extent='0'/><logicalDrive value='0'/><offset value='1'/>"
                               "<arrayName value='big'/><raidLevel value='1'/><stripeBlockSize value='64'/>";
      Call small(m), big(m), hugeValue(m);
      // The plain action is a name that no action has, so all three calls need the real one put in
      // its place.
      for (Call* c : {&small, &big, &hugeValue}) c->at(static_cast<std::size_t>(a - m.roles)) = js(action);
      std::size_t i = static_cast<std::size_t>(x - m.roles);
      small.at(i) = js(parameters);
      // A megabyte that holds no element name changes nothing.
      big.at(i) = js(filler + parameters + filler);
      // The filler is 1048576 letters on both sides, about two megabytes in all, and the full
      // answers must still match.
      EXPECT_EQ(big.run(), small.run()) << m.name << " " << action;
      // A megabyte inside a value: cut or refused, never a crash.
      hugeValue.at(i) = js("<arrayName value='" + filler + "'/>" + parameters);
      // Whether the long name is cut or refused is left open, so the answer is not compared with
      // the small one and just the absence of an exception is checked.
      EXPECT_EQ(hugeValue.run().exception, "") << m.name << " " << action;
    }
  }
}

// Every allocation a call makes, failed in turn: the method stops with an
// OutOfMemoryError pending (never a crash, never a C++ exception in the JVM),
// and the next call answers exactly as a call that saw no failure. Each
// method runs with every action or kind of its vocabulary.
TEST_F(JavaInputTest, EachFailedAllocationLeavesOutOfMemoryErrorAndLosesNothing) {
  const std::string parameters =
      "<physicalDrive value='1' extent='0'/><physicalDrive value='2' extent='0'/><logicalDrive value='0'/>"
      "<arrayName value='Data 1'/><raidLevel value='1'/><stripeBlockSize value='64'/><writeCache value='1'/>"
      "<gigabyteBoundary value='0'/><initMethod value='0'/><sectorSize value='512'/><arraySize value='1048576'/>"
      "<offset value='1'/><targetRaidLevel value='1'/>";
  std::size_t cases = 0, outOfMemory = 0;
  for (const NativeMethod& m : kNativeMethods) {
    if (m.stub()) continue;
    const char* a = std::strchr(m.roles, 'a');
    const char* k = std::strchr(m.roles, 'k');
    const char* x = std::strchr(m.roles, 'x');
    std::vector<std::string> variants = {""};
    if (a != nullptr) variants = vocabulary(m, "actions");
    if (k != nullptr) variants = vocabulary(m, "kinds");
    for (const std::string& variant : variants) {
      auto prepare = [&](Call& c) {
        if (a != nullptr) c.at(static_cast<std::size_t>(a - m.roles)) = js(variant);
        if (k != nullptr) c.at(static_cast<std::size_t>(k - m.roles)) = js(variant);
        if (x != nullptr) c.at(static_cast<std::size_t>(x - m.roles)) = js(parameters);
      };
      LocalScope scope;
      Call counted(m);
      prepare(counted);
      AllocationProbe count;
      Answer plain = counted.run(&count);
      const std::string what = std::string(m.name) + " " + variant;
      for (std::size_t n = 1; n <= count.made; ++n) {
        LocalScope inner;
        Call failing(m), next(m);
        prepare(failing);
        prepare(next);
        AllocationProbe probe;
        probe.failAt = n;
        Answer got = failing.run(&probe);
        ++cases;
        if (got.exception == "java.lang.OutOfMemoryError") ++outOfMemory;
        EXPECT_TRUE(got.exception == "" || got.exception == "java.lang.OutOfMemoryError")
            << what << " allocation " << n << ": " << got.exception;
        EXPECT_EQ(next.run(), plain) << what << " after allocation " << n << " failed";
      }
    }
  }
  EXPECT_GT(outOfMemory, 0u);
  std::cout << "[ allocation failures ] " << cases << " cases, " << outOfMemory << " with OutOfMemoryError\n";
}

// Any other C++ exception stops at the boundary too, as a RuntimeException.
// One thrown inside the RAID library stops at the library's own boundary,
// which answers it as a failure status (0x200D) that the method treats as
// it treats any status of that call. (The library's call log is off, so
// that queries allocate in the bridge alone.)
TEST_F(JavaInputTest, OtherExceptionsBecomeRuntimeException) {
  vx_test_record_calls(0);
  std::size_t inBridge = 0;
  for (const NativeMethod& m : kNativeMethods) {
    if (m.stub()) continue;
    LocalScope scope;
    AllocationProbe count;
    Answer plain = Call(m).run(&count);
    if (count.made == 0) continue;
    AllocationProbe probe;
    probe.failAt = 1;
    probe.otherError = true;
    Answer got = Call(m).run(&probe);
    if (!got.exception.empty()) {
      EXPECT_EQ(got.exception, "java.lang.RuntimeException") << m.name;
      ++inBridge;
    }
    EXPECT_EQ(Call(m).run(), plain) << m.name;
  }
  EXPECT_GT(inBridge, 0u);
  vx_test_record_calls(1);
}

}  // namespace
