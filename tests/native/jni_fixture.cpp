/*
 * Starts one JVM inside the test process and wraps the JNI calls with which tests build, fill and
 * read Java objects. main registers the tests, then startJvm sets gEnv, which the helpers share,
 * so they work only after it has run and only on the thread that ran it. What the JVM prints
 * passes through captureOutput into gOutput under a mutex; JniTest notes its length at set-up and
 * searches the text added since for JNI faults at tear-down. Objects the helpers return are local
 * references, valid until the frame they were made in is popped.
 */
#include "jni_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// The JVM uses SIGSEGV for its own purposes, so AddressSanitizer must leave
// that signal to it; leaks of the JVM's own libraries are not ours.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=1";
}
// A suppression applies to a leak when a frame of its allocation stack lies in the named library.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libjvm.so\nleak:libjli.so\nleak:libjava.so\nleak:libzip.so\nleak:libnio.so\nleak:libnet.so\n";
}

namespace rt {

namespace {

JavaVM* gVm = nullptr;
JNIEnv* gEnv = nullptr;
std::mutex gOutputMutex;
std::string gOutput;

// The JVM calls this in place of vfprintf, possibly from threads of its own, hence the mutex. It
// formats from a copy because vsnprintf consumes the list it is given, and returns the full length
// as vfprintf would.
jint JNICALL captureOutput(FILE* stream, const char* format, va_list args) {
  char buf[4096];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buf, sizeof buf, format, copy);
  va_end(copy);
  if (n < 0) return n;
  {
    std::lock_guard<std::mutex> lock(gOutputMutex);
    // vsnprintf returns the length it wanted, not what it stored: a message of 5000 characters
    // gives n = 5000 but leaves 4095 in buf before the terminator, so the count is capped there.
    gOutput.append(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
  }
  std::fputs(buf, stream != nullptr ? stream : stderr);
  return n;
}

void startJvm() {
  // The options keep bare pointers into this string; being static, it outlives the call. JNI wants
  // a char*, which data() gives without a cast.
  static std::string classPath = std::string("-Djava.class.path=") + RAID_TEST_CLASSPATH;
  JavaVMOption options[4];
  options[0].optionString = const_cast<char*>("-Xcheck:jni");
  options[1].optionString = const_cast<char*>("vfprintf");
  options[1].extraInfo = reinterpret_cast<void*>(&captureOutput);
  options[2].optionString = const_cast<char*>("-Xmx256m");
  options[3].optionString = classPath.data();
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = 4;
  args.options = options;
  // With JNI_FALSE an option the JVM does not know makes its creation fail, so the checks cannot
  // be dropped silently.
  args.ignoreUnrecognized = JNI_FALSE;
  void* envp = nullptr;
  if (JNI_CreateJavaVM(&gVm, &envp, &args) != JNI_OK) {
    std::fprintf(stderr, "cannot start the JVM\n");
    std::exit(2);
  }
  gEnv = static_cast<JNIEnv*>(envp);
}

// Pieces of text that TearDown looks for in the JVM's output. The second is printed when native
// code holds more local references than its frame reserved, which is how a reference leaked per
// key shows up.
const char* const kJniFaults[] = {"WARNING in native method", "WARNING: JNI local refs", "FATAL ERROR in native method"};

}  // namespace

JNIEnv* env() { return gEnv; }

std::string jvmOutput() {
  std::lock_guard<std::mutex> lock(gOutputMutex);
  return gOutput;
}

jstring js(const char* text) { return text ? gEnv->NewStringUTF(text) : nullptr; }
// Goes through c_str(), so the text ends at its first NUL; an empty string gives an empty Java
// string, not null.
jstring js(const std::string& text) { return gEnv->NewStringUTF(text.c_str()); }

std::string str(jstring s) {
  if (s == nullptr) return "<null>";
  const char* c = gEnv->GetStringUTFChars(s, nullptr);
  std::string out(c);
  gEnv->ReleaseStringUTFChars(s, c);
  return out;
}

std::string takeException() {
  jthrowable t = gEnv->ExceptionOccurred();
  if (t == nullptr) return "";
  // Must come before the lookups below: with an exception pending, JNI allows few calls beyond
  // clearing it and releasing references.
  gEnv->ExceptionClear();
  jclass cls = gEnv->GetObjectClass(t);
  jclass classClass = gEnv->FindClass("java/lang/Class");
  jmethodID getName = gEnv->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
  // cls is itself a java.lang.Class object, so getName can be called on it; the result looks like
  // "java.lang.NullPointerException", with dots.
  auto name = static_cast<jstring>(gEnv->CallObjectMethod(cls, getName));
  if (gEnv->ExceptionCheck()) gEnv->ExceptionClear();
  std::string out = str(name);
  gEnv->DeleteLocalRef(name);
  gEnv->DeleteLocalRef(classClass);
  gEnv->DeleteLocalRef(cls);
  gEnv->DeleteLocalRef(t);
  return out;
}

// Every call into Java from the helpers is followed by this check, as
// -Xcheck:jni demands; an exception here is a fault of the test itself.
void noThrow() {
  if (gEnv->ExceptionCheck()) {
    gEnv->ExceptionDescribe();
    gEnv->ExceptionClear();
    ADD_FAILURE() << "a test helper's call into Java threw";
  }
}

namespace {

// Callers keep the result in a static. That is valid because a method ID, unlike a local
// reference, lasts as long as its class stays loaded.
jmethodID method(const char* cls, const char* name, const char* sig) {
  jclass c = gEnv->FindClass(cls);
  jmethodID m = gEnv->GetMethodID(c, name, sig);
  gEnv->DeleteLocalRef(c);
  return m;
}
}  // namespace

Table::Table() : Table("java/util/Hashtable") {}

// table_ is a local reference, so a Table must not outlive the frame it was made in, and copies of
// a Table share one Java object.
Table::Table(const char* javaClass) {
  jclass c = gEnv->FindClass(javaClass);
  table_ = gEnv->NewObject(c, gEnv->GetMethodID(c, "<init>", "()V"));
  noThrow();
  gEnv->DeleteLocalRef(c);
}

Table Table::ordered(std::initializer_list<const char*> keys) {
  Table t("com/kelvora/testsupport/OrderedTable");
  for (const char* k : keys) t.put(k, "?");
  return t;
}

Table Table::orderedOf(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Table t("com/kelvora/testsupport/OrderedTable");
  for (const auto& [k, v] : pairs) t.put(k, v);
  return t;
}

Table::Table(std::initializer_list<const char*> keys) : Table() {
  for (const char* k : keys) put(k, "?");
}

Table Table::of(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Table t;
  for (const auto& [k, v] : pairs) t.put(k, v);
  return t;
}

void Table::put(const std::string& key, const std::string& value) {
  // Looked up on Dictionary, not Hashtable, so that one cached ID serves each class a Table may
  // wrap.
  static jmethodID put = method("java/util/Dictionary", "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
  jstring k = js(key), v = js(value);
  jobject prev = gEnv->CallObjectMethod(table_, put, k, v);
  noThrow();
  if (prev) gEnv->DeleteLocalRef(prev);
  gEnv->DeleteLocalRef(k);
  gEnv->DeleteLocalRef(v);
}

std::optional<std::string> Table::get(const std::string& key) const {
  static jmethodID get = method("java/util/Dictionary", "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
  jstring k = js(key);
  auto v = static_cast<jstring>(gEnv->CallObjectMethod(table_, get, k));
  noThrow();
  gEnv->DeleteLocalRef(k);
  if (v == nullptr) return std::nullopt;
  // The cast above is unchecked, so the value must be a Java String.
  std::string out = str(v);
  gEnv->DeleteLocalRef(v);
  return out;
}

std::string Table::at(const std::string& key) const { return get(key).value_or("<absent>"); }

int Table::size() const {
  static jmethodID size = method("java/util/Dictionary", "size", "()I");
  jint n = gEnv->CallIntMethod(table_, size);
  noThrow();
  return n;
  noThrow();
}

std::vector<std::pair<std::string, std::string>> Table::entries() const {
  static jmethodID keys = method("java/util/Dictionary", "keys", "()Ljava/util/Enumeration;");
  static jmethodID more = method("java/util/Enumeration", "hasMoreElements", "()Z");
  static jmethodID next = method("java/util/Enumeration", "nextElement", "()Ljava/lang/Object;");
  std::vector<std::pair<std::string, std::string>> out;
  jobject e = gEnv->CallObjectMethod(table_, keys);
  noThrow();
  for (;;) {
    jboolean hasMore = gEnv->CallBooleanMethod(e, more);
    noThrow();
    if (!hasMore) break;
    auto k = static_cast<jstring>(gEnv->CallObjectMethod(e, next));
    noThrow();
    std::string key = str(k);
    // The value is fetched by a separate lookup, so a key the enumeration names but get() does not
    // find shows as "<absent>". Each key's reference is dropped per turn to keep a long table from
    // filling the frame.
    out.emplace_back(key, at(key));
    gEnv->DeleteLocalRef(k);
  }
  gEnv->DeleteLocalRef(e);
  return out;
}

List::List() {
  jclass c = gEnv->FindClass("java/util/Vector");
  list_ = gEnv->NewObject(c, gEnv->GetMethodID(c, "<init>", "()V"));
  noThrow();
  gEnv->DeleteLocalRef(c);
}

std::vector<std::string> List::items() const { return vectorItems(list_); }

std::vector<std::string> vectorItems(jobject list) {
  static jmethodID size = method("java/util/Vector", "size", "()I");
  static jmethodID get = method("java/util/Vector", "get", "(I)Ljava/lang/Object;");
  std::vector<std::string> out;
  if (list == nullptr) return out;
  jclass vector = gEnv->FindClass("java/util/Vector");
  // Calling a Vector method ID on an object of another class is undefined, so the class is tested
  // before size and get are used.
  bool isVector = gEnv->IsInstanceOf(list, vector);
  gEnv->DeleteLocalRef(vector);
  if (!isVector) return out;
  jint n = gEnv->CallIntMethod(list, size);
  noThrow();
  for (jint i = 0; i < n; ++i) {
    auto s = static_cast<jstring>(gEnv->CallObjectMethod(list, get, i));
    noThrow();
    out.push_back(str(s));
    gEnv->DeleteLocalRef(s);
  }
  return out;
}

jobject throwingTable(const std::string& failing, int goodCalls, const std::vector<std::string>& keys,
                      const std::string& value) {
  jobject t = newObject("com/kelvora/testsupport/ThrowingTable", "(Ljava/lang/String;I)V", js(failing), goodCalls);
  static jmethodID add = method("com/kelvora/testsupport/ThrowingTable", "add", "(Ljava/lang/Object;Ljava/lang/Object;)V");
  for (const std::string& k : keys) {
    jstring key = js(k), v = js(value);
    gEnv->CallVoidMethod(t, add, key, v);
    noThrow();
    gEnv->DeleteLocalRef(key);
    gEnv->DeleteLocalRef(v);
  }
  return t;
}

jobject throwingList(const char* failing, int goodCalls) {
  return newObject("com/kelvora/testsupport/ThrowingList", "(Ljava/lang/String;I)V", js(failing), goodCalls);
}

jobject boxedInt(int v) {
  jclass c = gEnv->FindClass("java/lang/Integer");
  jobject o = gEnv->CallStaticObjectMethod(c, gEnv->GetStaticMethodID(c, "valueOf", "(I)Ljava/lang/Integer;"), v);
  noThrow();
  gEnv->DeleteLocalRef(c);
  return o;
}

void JniTest::SetUp() {
  env_ = gEnv;
  {
    std::lock_guard<std::mutex> lock(gOutputMutex);
    outputMark_ = gOutput.size();
  }
  // Reserves room for the references a test makes, and lets TearDown free them together. cls_ is
  // looked up after the push because it belongs to this frame.
  ASSERT_EQ(env_->PushLocalFrame(512), 0);
  cls_ = env_->FindClass("java/lang/Object");
  ASSERT_EQ(vx_test_reset(), 0);
  vx_test_record_calls(1);  // the tests read back what the bridge passed
  ASSERT_EQ(Java_com_kelvora_raid_Host_apiInitiate(env_, cls_), 0);
}

void JniTest::TearDown() {
  // Comes first because a pending exception would make later JNI calls illegal. The output is read
  // last, so that whatever these calls print is searched too.
  std::string leftover = takeException();
  EXPECT_EQ(leftover, "") << "a Java exception was left pending";
  env_->PopLocalFrame(nullptr);
  std::string out;
  {
    std::lock_guard<std::mutex> lock(gOutputMutex);
    out = gOutput.substr(outputMark_);
  }
  for (const char* fault : kJniFaults)
    EXPECT_EQ(out.find(fault), std::string::npos) << "the JVM reported: " << out;
}

void JniTest::loadMachine(const std::string& json) {
  ASSERT_EQ(vx_test_load_machine(json.c_str()), 0) << vx_test_last_error();
}

std::vector<std::uint8_t> lastBuffer(const char* function, unsigned index) {
  // The first call, with no buffer, only asks for the length; the second copies. A negative length
  // becomes an empty vector, which a caller cannot tell from a record of zero bytes.
  std::int64_t n = vx_test_last_buffer(function, index, nullptr, 0);
  if (n < 0) return {};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
  vx_test_last_buffer(function, index, out.data(), out.size());
  return out;
}

std::vector<std::uint64_t> lastArgs(const char* function) {
  std::int32_t n = vx_test_last_args(function, nullptr, 0);
  if (n < 0) return {};
  std::vector<std::uint64_t> out(static_cast<std::size_t>(n));
  vx_test_last_args(function, out.data(), out.size());
  return out;
}

jobject newObject(const char* cls, const char* sig, jstring a, jint b) {
  JNIEnv* e = env();
  jclass c = e->FindClass(cls);
  jobject o = e->NewObject(c, e->GetMethodID(c, "<init>", sig), a, b);
  noThrow();
  e->DeleteLocalRef(c);
  return o;
}

}  // namespace rt

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Has to precede RUN_ALL_TESTS, since SetUp reads gEnv, while parameterized tests are already
  // expanded by InitGoogleTest above, before a JVM exists.
  rt::startJvm();
  return RUN_ALL_TESTS();
}
