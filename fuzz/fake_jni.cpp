/*
 * Builds a JNIEnv whose function table points at a small model of Java objects, and stops the
 * process as soon as a native method breaks a JNI rule. Callers make arguments through Env, then
 * bracket the native call with beginNative and endNative. In between, the table functions pass
 * through enter, which reaches the shared State and checks for pending or unchecked exceptions.
 * State holds the object pool, the references, the local frames and the countdowns that make a
 * chosen call fail. reset empties it for the next run while keeping its storage, so handles from
 * before a reset must not be used afterwards.
 */
#include "fuzz/fake_jni.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <utility>

namespace fakejni {

namespace {

// MinGW's C++ runtime prints through its own, C99 printf family.
#if defined(__MINGW32__)
#define RAID_PRINTF_FORMAT gnu_printf
#else
// The format attribute below checks the arguments of fault against its format string at compile
// time, and it needs the name of the printf family in use, or %zu would draw warnings.
#define RAID_PRINTF_FORMAT printf
#endif
// Ends the process through abort, so a broken rule cannot be mistaken for a Java exception, which
// raise models instead. Code after a call to fault relies on it not returning: null pointers and
// bad ranges are not tested again.
[[noreturn]] void fault(const char* format, ...) __attribute__((format(RAID_PRINTF_FORMAT, 1, 2)));

void fault(const char* format, ...) {
  std::fputs("fake JNI: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

// ---------------------------------------------------------------------------
// The modelled classes.

struct MethodInfo {
  // The address of a MethodInfo serves as its jmethodID. The vectors holding them are const and
  // never grow, so an id stays valid for the life of the process, across resets too.
  const char* name;
  const char* signature;
  JavaMethod id;
  // callJava collects the arguments in an array of two, so a method with three parameters needs
  // that array enlarged first.
  int parameters;  // all of type Object
  char returns;    // 'L' object, 'Z' boolean
};

struct ClassInfo {
  const char* name;
  // isA and the method lookups walk this chain up to kObject, whose super is null. Classes are
  // compared by the address of their ClassInfo, not by name.
  const ClassInfo* super;
  std::vector<MethodInfo> methods;
  // Throw and ThrowNew accept only classes with this flag. The exception classes here derive
  // straight from kObject, so the chain alone could not tell them apart.
  bool throwable;
};

const ClassInfo kObject{"java/lang/Object", nullptr, {}, false};
const ClassInfo kClass{"java/lang/Class", &kObject, {}, false};
const ClassInfo kString{"java/lang/String", &kObject, {}, false};
const ClassInfo kInteger{"java/lang/Integer", &kObject, {}, false};
const ClassInfo kHashtable{"java/util/Hashtable",
                           &kObject,
                           {{"keys", "()Ljava/util/Enumeration;", JavaMethod::kKeys, 0, 'L'},
                            {"put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;", JavaMethod::kPut, 2, 'L'},
                            {"get", "(Ljava/lang/Object;)Ljava/lang/Object;", JavaMethod::kGet, 1, 'L'}},
                           false};
const ClassInfo kEnumerator{"java/util/Hashtable$Enumerator",
                            &kObject,
                            {{"hasMoreElements", "()Z", JavaMethod::kHasMoreElements, 0, 'Z'},
                             {"nextElement", "()Ljava/lang/Object;", JavaMethod::kNextElement, 0, 'L'}},
                            false};
const ClassInfo kVector{"java/util/Vector",
                        &kObject,
                        {{"add", "(Ljava/lang/Object;)Z", JavaMethod::kAdd, 1, 'Z'},
                         {"contains", "(Ljava/lang/Object;)Z", JavaMethod::kContains, 1, 'Z'}},
                        false};
const ClassInfo kNullPointer{"java/lang/NullPointerException", &kObject, {}, true};
const ClassInfo kIllegalState{"java/lang/IllegalStateException", &kObject, {}, true};
const ClassInfo kOutOfMemory{"java/lang/OutOfMemoryError", &kObject, {}, true};
const ClassInfo kNoSuchMethod{"java/lang/NoSuchMethodError", &kObject, {}, true};
const ClassInfo kNoClassDef{"java/lang/NoClassDefFoundError", &kObject, {}, true};
const ClassInfo kNoSuchElement{"java/util/NoSuchElementException", &kObject, {}, true};
const ClassInfo kIndexOutOfBounds{"java/lang/StringIndexOutOfBoundsException", &kObject, {}, true};
const ClassInfo kByteArray{"[B", &kObject, {}, false};

// FindClass knows only the classes listed here, and classObject searches the list without a bound,
// so a new ClassInfo must be added here before an object of it is made.
const ClassInfo* const kClasses[] = {&kObject,       &kClass,       &kString,       &kInteger,     &kHashtable,
                                     &kEnumerator,   &kVector,      &kNullPointer,  &kIllegalState, &kOutOfMemory,
                                     &kNoSuchMethod, &kNoClassDef,  &kNoSuchElement, &kIndexOutOfBounds,
                                     &kByteArray};

bool isA(const ClassInfo* cls, const ClassInfo* wanted) {
  for (; cls != nullptr; cls = cls->super)
    if (cls == wanted) return true;
  return false;
}

}  // namespace

const char* nameOf(JavaMethod m) {
  switch (m) {
    case JavaMethod::kKeys: return "keys";
    case JavaMethod::kHasMoreElements: return "hasMoreElements";
    case JavaMethod::kNextElement: return "nextElement";
    case JavaMethod::kPut: return "put";
    case JavaMethod::kGet: return "get";
    case JavaMethod::kAdd: return "add";
    case JavaMethod::kContains: return "contains";
    case JavaMethod::kCount: break;
  }
  return "?";
}

// Convenience form that returns a fresh string. The two-argument form reuses the caller's storage.
std::string toModifiedUtf8(std::u16string_view text) {
  std::string out;
  toModifiedUtf8(text, out);
  return out;
}

// Encodes each UTF-16 unit by itself, as modified UTF-8 asks. U+00E9 becomes C3 A9 and U+20AC
// becomes E2 82 AC. A surrogate pair becomes two three-byte forms, six bytes in all, and an
// unpaired surrogate passes through as three.
void toModifiedUtf8(std::u16string_view text, std::string& out) {
  // Written through a pointer into room for the longest form (three bytes
  // a unit), then cut to what was written: texts run to megabytes.
  out.resize(3 * text.size());
  char* p = out.data();
  for (char16_t u : text) {
    // Zero is kept out of the one-byte form and falls to the next branch, which writes it as C0
    // 80. The result therefore holds no zero byte, and C string functions see the whole text.
    if (u != 0 && u < 0x80) {
      *p++ = static_cast<char>(u);
    } else if (u < 0x800) {
      *p++ = static_cast<char>(0xC0 | (u >> 6));
      *p++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      *p++ = static_cast<char>(0xE0 | (u >> 12));
      *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

// On failure the units decoded so far are dropped and only badAt, if given, tells where decoding
// stopped.
std::optional<std::u16string> fromModifiedUtf8(std::string_view bytes, std::size_t* badAt) {
  std::u16string out;
  if (!fromModifiedUtf8(bytes, out, badAt)) return std::nullopt;
  return out;
}

// Strict inverse of toModifiedUtf8. Each sequence yields exactly one unit, so surrogates need no
// pairing. On failure out keeps the units decoded before the bad sequence, and badAt gets the
// offset of that sequence's first byte, because i moves on only after a sequence is accepted.
bool fromModifiedUtf8(std::string_view bytes, std::u16string& out, std::size_t* badAt) {
  out.clear();
  out.reserve(bytes.size());
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // The bounds test comes first, so a sequence cut off by the end of the text is rejected without
  // reading past it.
  auto cont = [&](std::size_t k) { return k < bytes.size() && (at(k) & 0xC0) == 0x80; };
  std::size_t i = 0;
  auto bad = [&] {
    if (badAt != nullptr) *badAt = i;
    return false;
  };
  while (i < bytes.size()) {
    unsigned char b = at(i);
    if (b == 0) return bad();
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      i += 1;
    } else if (b >= 0xC0 && b <= 0xDF) {
      if (!cont(i + 1)) return bad();
      unsigned v = ((b & 0x1Fu) << 6) | (at(i + 1) & 0x3Fu);
      // C0 80 gives v = 0 and is accepted as the NUL form. C1 BF gives v = 0x7F, which has a
      // one-byte form, and is rejected.
      if (v != 0 && v < 0x80) return bad();  // overlong, other than the NUL form
      out += static_cast<char16_t>(v);
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (!cont(i + 1) || !cont(i + 2)) return bad();
      unsigned v = ((b & 0x0Fu) << 12) | ((at(i + 1) & 0x3Fu) << 6) | (at(i + 2) & 0x3Fu);
      // E0 9F BF gives v = 0x7FF, which fits in two bytes, so it is rejected. E0 A0 80 gives
      // 0x800, the smallest value accepted here.
      if (v < 0x800) return bad();  // overlong
      out += static_cast<char16_t>(v);
      i += 3;
    } else {
      return bad();  // stray continuation byte, or a four-byte form
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// State

struct Object {
  // One struct serves all the modelled classes, with cls deciding which of the fields below mean
  // anything. That lets a pooled object be turned into one of any class by renew.
  const ClassInfo* cls = nullptr;
  std::u16string chars;                             // String; Throwable message
  std::int32_t number = 0;                          // Integer
  std::vector<std::pair<Object*, Object*>> entries;  // Hashtable, in insertion order
  std::vector<Object*> items;                        // Vector; Enumeration snapshot
  std::size_t position = 0;                          // Enumeration
  const ClassInfo* represents = nullptr;             // Class
  std::vector<std::uint8_t> bytes;                   // byte[]
  // A Hashtable's entries by key (Strings and Integers are equal by value,
  // other objects by identity), so that tables of hundreds of keys are
  // filled and read in linear time: an open-addressed table of entry
  // positions plus one (0: a free slot), its size a power of two at least
  // twice the entries'. Emptied in place, it allocates only to grow.
  std::vector<std::uint32_t> index;

  // Gives the entry whose key equals the given one, or null. The key must not be null, and the
  // pointer holds only until entries grows.
  std::pair<Object*, Object*>* entry(const Object* key);
  void put(Object* key, Object* value);
  // Enters an existing position of entries into the index. It needs a non-null key and a free
  // slot, which put provides.
  void insert(std::size_t at);
  // Back to a new object of class `c`, keeping the storage of the old one.
  void renew(const ClassInfo* c) {
    // Each field has to be put back here. One left out would carry over from the object that used
    // this storage in an earlier run.
    cls = c;
    chars.clear();
    number = 0;
    entries.clear();
    items.clear();
    position = 0;
    represents = nullptr;
    bytes.clear();
    index.clear();
  }
};

struct Ref {
  Object* object;
  // False for references made for the caller by argument. These belong to no frame and are not
  // counted against a capacity.
  bool local;
  // A deleted reference stays in State::refs with this cleared, so a later use of its handle is
  // recognised as a use after deletion.
  bool live;
  std::size_t frame;  // index of the frame a local reference belongs to
};

namespace {

// Must agree with sameKey: keys that are equal have to hash alike, or entry would start probing
// elsewhere and put would add a second entry for the same key. Hence Strings and Integers hash
// their value and other objects their address. The key must not be null.
std::size_t keyHash(const Object* key) {
  if (key->cls == &kString) return std::hash<std::u16string_view>()(key->chars);
  if (key->cls == &kInteger) return std::hash<std::int32_t>()(key->number) * 0x9E3779B97F4A7C15ull;
  return std::hash<const Object*>()(key) * 0x9E3779B97F4A7C15ull;
}

bool sameKey(const Object* a, const Object* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->cls == &kString) return b->cls == &kString && a->chars == b->chars;
  if (a->cls == &kInteger) return b->cls == &kInteger && a->number == b->number;
  return a == b;
}

}  // namespace

// Linear probing from the key's hash, with the mask wrapping the slot number around since the size
// is a power of two. The search ends at a match or a free slot. It has no other end, so it relies
// on put keeping the index no more than about half full.
std::pair<Object*, Object*>* Object::entry(const Object* key) {
  if (index.empty()) return nullptr;
  const std::size_t mask = index.size() - 1;
  for (std::size_t slot = keyHash(key) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t at = index[slot];
    if (at == 0) return nullptr;
    if (sameKey(entries[at - 1].first, key)) return &entries[at - 1];
  }
}

void Object::insert(std::size_t at) {
  const std::size_t mask = index.size() - 1;
  std::size_t slot = keyHash(entries[at].first) & mask;
  while (index[slot] != 0) slot = (slot + 1) & mask;
  index[slot] = static_cast<std::uint32_t>(at + 1);
}

// Appends without looking for an equal key, so callers ask entry first. The index is rebuilt at
// twice the size when it gets too full: 16 slots serve 8 entries, and the ninth needs 18, so the
// size becomes 32.
void Object::put(Object* key, Object* value) {
  const std::size_t at = entries.size();
  entries.emplace_back(key, value);
  if (index.size() < 2 * entries.size()) {
    std::size_t size = 16;
    while (size < 2 * entries.size()) size *= 2;
    index.assign(size, 0);
    // The rebuild covers the entry just appended as well, so insert is called separately only when
    // the size stays. A null key, which Env::put may have stored, is left out because it cannot be
    // hashed.
    for (std::size_t k = 0; k < entries.size(); ++k)
      if (entries[k].first != nullptr) insert(k);
  } else {
    insert(at);
  }
}

struct Frame {
  // Going over this number of live references stops the run in State::local. EnsureLocalCapacity
  // can raise it.
  std::size_t capacity;
  // Goes up with each local reference and down when one is deleted, so a loop that deletes its
  // references as it goes stays within capacity however often it runs.
  std::size_t live = 0;
  // Indexes into State::refs for the references made in this frame, deleted ones included; kill
  // skips those when the frame ends.
  std::vector<std::size_t> refs;
};

struct Env::State {
  struct Holder {
    // Must stay the first member. The native code holds only a JNIEnv pointer, and stateOf casts
    // it back to the Holder around it, which works because both have the same address.
    JNIEnv_ env;
    State* state;
  } holder{};
  JNINativeInterface_ functions{};

  // Every object made since the last reset() is one of the first `used`;
  // the rest are kept from earlier runs, to be made anew without
  // allocating (a fuzzer makes hundreds per run).
  std::vector<std::unique_ptr<Object>> objects;
  std::size_t used = 0;
  // Made on first use, so that asking twice for a class gives the same object and IsSameObject
  // holds for it. The order matches kClasses.
  Object* classObjects[sizeof kClasses / sizeof kClasses[0]] = {};
  // Only grows between resets, so the handle of a deleted reference is not given to another object
  // within a run.
  std::vector<Ref> refs;
  std::vector<Frame> frames;
  std::vector<std::vector<std::size_t>> spareFrameRefs;  // reference lists of popped frames, kept for new ones
  std::vector<std::pair<const char*, Object*>> utfChars;  // outstanding GetStringUTFChars copies
  Object* pending = nullptr;
  const char* unchecked = nullptr;  // the Java call not yet followed by an exception check
  // Empty when no failure is arranged; otherwise the number of calls to let through before the one
  // that fails.
  std::optional<unsigned> throwAfter[static_cast<std::size_t>(JavaMethod::kCount)];
  std::optional<unsigned> failAfter[static_cast<std::size_t>(Allocation::kCount)];
  bool keysNull = false;
  std::uint64_t calls = 0;
  std::string scratch;       // the modified UTF-8 of a string being copied out
  std::u16string textScratch;  // the text of a string being made

  // Takes the next object of the pool, or adds one. Objects are held by pointer, so growth of the
  // vector does not move them and the raw Object pointers kept elsewhere stay good until reset.
  Object* make(const ClassInfo* cls) {
    if (used == objects.size()) objects.push_back(std::make_unique<Object>());
    Object* o = objects[used++].get();
    o->renew(cls);
    return o;
  }
  Object* classObject(const ClassInfo* cls) {
    std::size_t k = 0;
    while (kClasses[k] != cls) ++k;  // every class is one of them
    Object*& o = classObjects[k];
    if (o == nullptr) {
      o = make(&kClass);
      o->represents = cls;
    }
    return o;
  }
  // A frame of `capacity` local references.
  void pushFrame(std::size_t capacity) {
    frames.push_back(Frame{capacity, 0, {}});
    if (!spareFrameRefs.empty()) {
      frames.back().refs.swap(spareFrameRefs.back());
      spareFrameRefs.pop_back();
      frames.back().refs.clear();
    }
  }
  // Does not mark the frame's references as deleted. Callers that need later uses caught call kill
  // on them first, while the frame still exists.
  void popFrame() {
    spareFrameRefs.push_back(std::move(frames.back().refs));
    frames.pop_back();
  }
  void popFrames() {
    while (!frames.empty()) popFrame();
  }

  // Index 0 becomes 16 and index 2 becomes 48. Adding one keeps the first handle from being null,
  // and the factor lets refOf turn down values that are not multiples of 16.
  static jobject handleOf(std::size_t index) { return reinterpret_cast<jobject>((index + 1) * 16); }

  // Makes a reference for the caller's side, needed because arguments are created before
  // beginNative, when there is no frame. Null stays null.
  jobject argument(Object* o) {
    if (o == nullptr) return nullptr;
    refs.push_back(Ref{o, false, true, 0});
    return handleOf(refs.size() - 1);
  }

  // Makes a reference as the JVM would for a native method: it belongs to the innermost frame and
  // counts against its capacity. A null object gives null and takes no room.
  jobject local(Object* o) {
    if (o == nullptr) return nullptr;
    if (frames.empty()) fault("a local reference was made outside a native method");
    refs.push_back(Ref{o, true, true, frames.size() - 1});
    Frame& f = frames.back();
    f.refs.push_back(refs.size() - 1);
    if (++f.live > f.capacity)
      fault("%zu local references live in a frame of capacity %zu (the JVM warns: JNI local refs exceeds capacity)",
            f.live, f.capacity);
    return handleOf(refs.size() - 1);
  }

  // Reverses handleOf: 48 / 16 - 1 = 2. The pointer is good only until refs grows.
  Ref* refOf(jobject h) {
    auto v = reinterpret_cast<std::uintptr_t>(h);
    if (v % 16 != 0 || v / 16 == 0 || v / 16 > refs.size()) return nullptr;
    return &refs[v / 16 - 1];
  }

  // Turns a handle into its object and stops the run on a foreign or deleted one. Null passes
  // through as null, for callers where it is allowed; object refuses it.
  Object* resolve(jobject h, const char* fn, const char* what) {
    if (h == nullptr) return nullptr;
    Ref* r = refOf(h);
    if (r == nullptr) fault("%s: the %s is not a reference this environment made", fn, what);
    if (!r->live) fault("%s: the %s is a deleted local reference", fn, what);
    return r->object;
  }
  Object* object(jobject h, const char* fn, const char* what) {
    Object* o = resolve(h, fn, what);
    if (o == nullptr) fault("%s: the %s is null", fn, what);
    return o;
  }
  Object* string(jobject h, const char* fn) {
    Object* o = object(h, fn, "string");
    if (o->cls != &kString) fault("%s: the object given as a string is a %s", fn, o->cls->name);
    return o;
  }
  const ClassInfo* classArg(jclass h, const char* fn) {
    Object* o = object(h, fn, "class");
    if (o->cls != &kClass) fault("%s: the object given as a class is a %s", fn, o->cls->name);
    return o->represents;
  }

  // Marks a reference deleted and, if it is local, frees its place in the frame. Doing nothing for
  // a dead one lets the end of a frame run over all its references, deleted or not.
  void kill(std::size_t index) {
    Ref& r = refs[index];
    if (!r.live) return;
    r.live = false;
    if (r.local && r.frame < frames.size()) --frames[r.frame].live;
  }

  // Makes an exception pending, which is not a fault in itself. The native method goes on and
  // enter then holds it to the rules for pending exceptions.
  void raise(const ClassInfo* cls, std::u16string message = {}) {
    Object* e = make(cls);
    e->chars = std::move(message);
    pending = e;
  }
  // Counts down towards one failure. With 2 set, the first two allocations of this kind succeed
  // and the third raises an OutOfMemoryError. The count is then cleared, so later ones succeed
  // again.
  bool allocationFails(Allocation a) {
    auto& n = failAfter[static_cast<std::size_t>(a)];
    if (!n) return false;
    if (*n > 0) {
      --*n;
      return false;
    }
    n.reset();
    raise(&kOutOfMemory);
    return true;
  }
  // The same countdown for calls into Java: with 0 set, the very next call of the method throws,
  // and the ones after it do not.
  bool javaThrows(JavaMethod m) {
    auto& n = throwAfter[static_cast<std::size_t>(m)];
    if (!n) return false;
    if (*n > 0) {
      --*n;
      return false;
    }
    n.reset();
    raise(&kIllegalState, u"thrown by the caller's object");
    return true;
  }

  // Equality as Vector.contains needs it: Strings and Integers by value, others by identity, and
  // null equal to null.
  static bool same(const Object* a, const Object* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->cls != b->cls) return false;
    if (a->cls == &kString) return a->chars == b->chars;
    if (a->cls == &kInteger) return a->number == b->number;
    return false;
  }
};

namespace {

using State = Env::State;

State& stateOf(JNIEnv* env) { return *reinterpret_cast<State::Holder*>(env)->state; }

// Entry check of every function. Only the exception-safe functions may be
// called with an exception pending or before the check that must follow a
// call into Java.
State& enter(JNIEnv* env, const char* fn, bool exceptionSafe = false) {
  State& s = stateOf(env);
  ++s.calls;
  if (s.frames.empty()) fault("%s called outside a native method", fn);
  if (!exceptionSafe) {
    // Tested before unchecked, so when the last Java call threw, the message names the exception
    // rather than the missing check.
    if (s.pending != nullptr) fault("%s called while a %s is pending", fn, s.pending->cls->name);
    if (s.unchecked != nullptr) fault("%s called without checking for an exception after %s", fn, s.unchecked);
  }
  return s;
}

// ---------------------------------------------------------------------------
// The modelled Java methods.

jvalue invokeJava(State& s, Object* self, const MethodInfo& m, const Object* const* args) {
  jvalue result{};
  if (s.javaThrows(m.id)) return result;
  switch (m.id) {
    case JavaMethod::kKeys: {
      if (s.keysNull) return result;
      Object* e = s.make(&kEnumerator);
      // Copies the keys, so entries put into the table later do not show up in an enumeration
      // already begun.
      for (const auto& entry : self->entries) e->items.push_back(entry.first);
      result.l = s.local(e);
      break;
    }
    case JavaMethod::kHasMoreElements:
      result.z = self->position < self->items.size() ? JNI_TRUE : JNI_FALSE;
      break;
    case JavaMethod::kNextElement:
      if (self->position >= self->items.size()) {
        s.raise(&kNoSuchElement);
        break;
      }
      // A null key stored by Env::put comes out here as a null reference without an exception.
      result.l = s.local(self->items[self->position++]);
      break;
    case JavaMethod::kPut: {
      Object* key = const_cast<Object*>(args[0]);
      Object* value = const_cast<Object*>(args[1]);
      if (key == nullptr || value == nullptr) {
        s.raise(&kNullPointer);  // a Hashtable holds no nulls
        break;
      }
      // An equal key keeps its first key object and its place in the order. Only the value
      // changes, and the old one is returned as a new local reference that the native method has
      // to account for.
      if (auto* entry = self->entry(key))
        result.l = s.local(std::exchange(entry->second, value));
      else
        self->put(key, value);
      break;
    }
    case JavaMethod::kGet:
      if (args[0] == nullptr) {
        s.raise(&kNullPointer);
        break;
      }
      // A missing key gives null without an exception, and so does a key whose stored value is
      // null.
      if (auto* entry = self->entry(args[0])) result.l = s.local(entry->second);
      break;
    case JavaMethod::kAdd:
      self->items.push_back(const_cast<Object*>(args[0]));
      result.z = JNI_TRUE;
      break;
    case JavaMethod::kContains:
      for (const Object* item : self->items)
        if (State::same(item, args[0])) result.z = JNI_TRUE;
      break;
    case JavaMethod::kCount:
      break;
  }
  return result;
}

// Looks the id up in the object's own class and its supers, so an id taken from Hashtable and used
// on a Vector stops the run, where a real JVM would have undefined behaviour.
const MethodInfo& methodOf(jmethodID id, const Object* self, const char* fn) {
  if (id == nullptr) fault("%s: the method id is null", fn);
  for (const ClassInfo* c = self->cls; c != nullptr; c = c->super)
    for (const MethodInfo& m : c->methods)
      if (reinterpret_cast<jmethodID>(const_cast<MethodInfo*>(&m)) == id) return m;
  fault("%s: the method id is not a method of %s", fn, self->cls->name);
}

// Common path of the four Call functions. next hands over one argument at a time and is called
// just as often as the method has parameters, so a va_list is not read beyond what the signature
// promises.
template <class NextArg>
jvalue callJava(JNIEnv* env, jobject obj, jmethodID id, char returns, const char* fn, NextArg next) {
  State& s = enter(env, fn);
  Object* self = s.object(obj, fn, "object");
  const MethodInfo& m = methodOf(id, self, fn);
  if (m.returns != returns) fault("%s used for %s%s", fn, m.name, m.signature);
  const Object* args[2] = {nullptr, nullptr};
  for (int i = 0; i < m.parameters; ++i) args[i] = s.resolve(next(), fn, "argument");
  jvalue result = invokeJava(s, self, m, args);
  // Set after each call, whether or not it threw, so a missing exception check is caught even on
  // runs where nothing goes wrong.
  s.unchecked = fn;
  return result;
}

// The C++ member CallObjectMethod of JNIEnv packs its arguments into a va_list and comes here,
// hence the name without the V in messages.
jobject JNICALL callObjectMethodV(JNIEnv* env, jobject obj, jmethodID id, va_list args) {
  return callJava(env, obj, id, 'L', "CallObjectMethod", [&] { return va_arg(args, jobject); }).l;
}
jobject JNICALL callObjectMethodA(JNIEnv* env, jobject obj, jmethodID id, const jvalue* args) {
  return callJava(env, obj, id, 'L', "CallObjectMethodA", [&] { return (args++)->l; }).l;
}
jboolean JNICALL callBooleanMethodV(JNIEnv* env, jobject obj, jmethodID id, va_list args) {
  return callJava(env, obj, id, 'Z', "CallBooleanMethod", [&] { return va_arg(args, jobject); }).z;
}
jboolean JNICALL callBooleanMethodA(JNIEnv* env, jobject obj, jmethodID id, const jvalue* args) {
  return callJava(env, obj, id, 'Z', "CallBooleanMethodA", [&] { return (args++)->l; }).z;
}

// ---------------------------------------------------------------------------
// The environment's own functions.

jint JNICALL getVersion(JNIEnv* env) {
  enter(env, "GetVersion");
  return JNI_VERSION_1_8;
}

jclass JNICALL findClass(JNIEnv* env, const char* name) {
  State& s = enter(env, "FindClass");
  if (name == nullptr) fault("FindClass: the name is null");
  // An arranged failure comes before the lookup, so even a known class can fail to load, with an
  // OutOfMemoryError pending.
  if (s.allocationFails(Allocation::kFindClass)) return nullptr;
  for (const ClassInfo* c : kClasses)
    if (std::strcmp(c->name, name) == 0) return static_cast<jclass>(s.local(s.classObject(c)));
  s.raise(&kNoClassDef);
  return nullptr;
}

jclass JNICALL getObjectClass(JNIEnv* env, jobject obj) {
  State& s = enter(env, "GetObjectClass");
  Object* o = s.object(obj, "GetObjectClass", "object");
  return static_cast<jclass>(s.local(s.classObject(o->cls)));
}

jboolean JNICALL isInstanceOf(JNIEnv* env, jobject obj, jclass cls) {
  State& s = enter(env, "IsInstanceOf");
  const ClassInfo* wanted = s.classArg(cls, "IsInstanceOf");
  Object* o = s.resolve(obj, "IsInstanceOf", "object");
  // JNI counts null as an instance of any class, so a native method that needs a real object must
  // test for null itself.
  return o == nullptr || isA(o->cls, wanted) ? JNI_TRUE : JNI_FALSE;
}

jboolean JNICALL isSameObject(JNIEnv* env, jobject a, jobject b) {
  State& s = enter(env, "IsSameObject");
  return s.resolve(a, "IsSameObject", "first object") == s.resolve(b, "IsSameObject", "second object") ? JNI_TRUE
                                                                                                     : JNI_FALSE;
}

jmethodID JNICALL getMethodId(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  State& s = enter(env, "GetMethodID");
  const ClassInfo* c = s.classArg(cls, "GetMethodID");
  if (name == nullptr || signature == nullptr) fault("GetMethodID: null name or signature");
  // Matches name and signature exactly. The address returned is the one methodOf compares with.
  for (const ClassInfo* k = c; k != nullptr; k = k->super)
    for (const MethodInfo& m : k->methods)
      if (std::strcmp(m.name, name) == 0 && std::strcmp(m.signature, signature) == 0)
        return reinterpret_cast<jmethodID>(const_cast<MethodInfo*>(&m));
  s.raise(&kNoSuchMethod, std::u16string(name, name + std::strlen(name)));
  return nullptr;
}

jstring JNICALL newStringUtf(JNIEnv* env, const char* bytes) {
  State& s = enter(env, "NewStringUTF");
  if (bytes == nullptr) fault("NewStringUTF: the text is null");
  std::size_t badAt = 0;
  // Checked before the arranged allocation failure, so malformed text is reported even on a run in
  // which this string was going to fail.
  if (!fromModifiedUtf8(bytes, s.textScratch, &badAt)) {
    std::string shown;
    // Shows at most the first 64 bytes in hex, as the text itself may not be printable.
    for (std::size_t i = 0; bytes[i] != '\0' && i < 64; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(bytes[i]));
      shown += hex;
    }
    fault("NewStringUTF: the text is not modified UTF-8 at byte %zu: %s", badAt, shown.c_str());
  }
  if (s.allocationFails(Allocation::kNewString)) return nullptr;
  Object* o = s.make(&kString);
  o->chars.assign(s.textScratch);
  return static_cast<jstring>(s.local(o));
}

// No countdown is consulted here, so a length of zero or more does not raise an OutOfMemoryError.
jbyteArray JNICALL newByteArray(JNIEnv* env, jsize length) {
  State& s = enter(env, "NewByteArray");
  if (length < 0) fault("NewByteArray: negative length %d", static_cast<int>(length));
  Object* o = s.make(&kByteArray);
  o->bytes.assign(static_cast<std::size_t>(length), 0);
  return static_cast<jbyteArray>(s.local(o));
}

void JNICALL setByteArrayRegion(JNIEnv* env, jbyteArray array, jsize start, jsize length, const jbyte* buf) {
  State& s = enter(env, "SetByteArrayRegion");
  Object* o = s.object(array, "SetByteArrayRegion", "array");
  if (o->cls != &kByteArray) fault("SetByteArrayRegion: the object given as a byte[] is a %s", o->cls->name);
  // The sum is formed in size_t, so a large start and length cannot overflow jsize and slip under
  // the array's size. Unlike GetStringUTFRegion, a bad range stops the run instead of raising an
  // exception.
  if (start < 0 || length < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > o->bytes.size())
    fault("SetByteArrayRegion: [%d, +%d) lies outside the array of %zu", static_cast<int>(start),
          static_cast<int>(length), o->bytes.size());
  if (length > 0 && buf == nullptr) fault("SetByteArrayRegion: the buffer is null");
  if (length > 0) std::memcpy(o->bytes.data() + start, buf, static_cast<std::size_t>(length));
}

jsize JNICALL getArrayLength(JNIEnv* env, jarray array) {
  State& s = enter(env, "GetArrayLength");
  Object* o = s.object(array, "GetArrayLength", "array");
  if (o->cls != &kByteArray) fault("GetArrayLength: the object given as an array is a %s", o->cls->name);
  return static_cast<jsize>(o->bytes.size());
}

jsize JNICALL getStringLength(JNIEnv* env, jstring str) {
  State& s = enter(env, "GetStringLength");
  return static_cast<jsize>(s.string(str, "GetStringLength")->chars.size());
}

jsize JNICALL getStringUtfLength(JNIEnv* env, jstring str) {
  State& s = enter(env, "GetStringUTFLength");
  // Counts bytes, not characters, and leaves out the terminator: the two units U+00E9 and U+0000
  // give 4.
  return static_cast<jsize>(toModifiedUtf8(s.string(str, "GetStringUTFLength")->chars).size());
}

const char* JNICALL getStringUtfChars(JNIEnv* env, jstring str, jboolean* isCopy) {
  State& s = enter(env, "GetStringUTFChars");
  Object* o = s.string(str, "GetStringUTFChars");
  if (s.allocationFails(Allocation::kStringChars)) return nullptr;
  std::string& bytes = s.scratch;
  toModifiedUtf8(o->chars, bytes);
  // Exactly the characters and their terminator, so that a read past the
  // end is caught by the address sanitizer.
  char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (copy == nullptr) fault("out of memory");
  std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
  // Remembers the copy with its String, so the release can be matched to both and endNative can
  // tell when one was forgotten.
  s.utfChars.emplace_back(copy, o);
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  return copy;
}

void JNICALL releaseStringUtfChars(JNIEnv* env, jstring str, const char* chars) {
  State& s = enter(env, "ReleaseStringUTFChars", true);
  Object* o = s.string(str, "ReleaseStringUTFChars");
  // Found by address, not by content, so a second release, or a pointer moved along the text, does
  // not match.
  auto it = std::find_if(s.utfChars.begin(), s.utfChars.end(), [&](const auto& c) { return c.first == chars; });
  if (it == s.utfChars.end()) fault("ReleaseStringUTFChars: the characters were not obtained or are released already");
  if (it->second != o) fault("ReleaseStringUTFChars: the characters belong to another string");
  std::free(const_cast<char*>(it->first));
  s.utfChars.erase(it);
}

void JNICALL getStringUtfRegion(JNIEnv* env, jstring str, jsize start, jsize len, char* buf) {
  State& s = enter(env, "GetStringUTFRegion");
  Object* o = s.string(str, "GetStringUTFRegion");
  // start and len count UTF-16 units, while the output is bytes with a terminator: 10 units can
  // need 31 bytes in buf. A range outside the string raises a Java exception and leaves buf
  // untouched.
  if (start < 0 || len < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(len) > o->chars.size()) {
    s.raise(&kIndexOutOfBounds);
    return;
  }
  std::string bytes = toModifiedUtf8(std::u16string_view(o->chars).substr(static_cast<std::size_t>(start),
                                                                         static_cast<std::size_t>(len)));
  std::memcpy(buf, bytes.c_str(), bytes.size() + 1);
}

void JNICALL deleteLocalRef(JNIEnv* env, jobject ref) {
  State& s = enter(env, "DeleteLocalRef", true);
  if (ref == nullptr) return;
  // Works on arguments too. They become unusable afterwards, but no frame's count changes.
  Ref* r = s.refOf(ref);
  if (r == nullptr) fault("DeleteLocalRef: not a reference this environment made");
  if (!r->live) fault("DeleteLocalRef: the reference is deleted already");
  s.kill(static_cast<std::size_t>(r - s.refs.data()));
}

jobject JNICALL newLocalRef(JNIEnv* env, jobject ref) {
  State& s = enter(env, "NewLocalRef");
  return s.local(s.resolve(ref, "NewLocalRef", "reference"));
}

jint JNICALL ensureLocalCapacity(JNIEnv* env, jint capacity) {
  State& s = enter(env, "EnsureLocalCapacity");
  if (capacity < 0) fault("EnsureLocalCapacity: negative capacity");
  Frame& f = s.frames.back();
  // The request is for room beyond what is live now. With 10 live in a frame of 16, asking for 20
  // raises the capacity to 30, and asking for 4 changes nothing.
  f.capacity = std::max(f.capacity, f.live + static_cast<std::size_t>(capacity));
  return 0;
}

jint JNICALL pushLocalFrame(JNIEnv* env, jint capacity) {
  State& s = enter(env, "PushLocalFrame", true);
  if (capacity < 0) fault("PushLocalFrame: negative capacity");
  s.pushFrame(static_cast<std::size_t>(capacity));
  return 0;
}

jobject JNICALL popLocalFrame(JNIEnv* env, jobject result) {
  State& s = enter(env, "PopLocalFrame", true);
  // The bottom frame belongs to the native method itself and is removed by endNative, so at least
  // two must be present here.
  if (s.frames.size() < 2) fault("PopLocalFrame without a matching PushLocalFrame");
  // Resolved before the frame's references die, since afterwards its handle would count as
  // deleted. The object then gets a new handle in the outer frame, and the native method must go
  // on with that one.
  Object* kept = s.resolve(result, "PopLocalFrame", "result");
  for (std::size_t k : s.frames.back().refs) s.kill(k);
  s.popFrame();
  return s.local(kept);
}

jthrowable JNICALL exceptionOccurred(JNIEnv* env) {
  State& s = enter(env, "ExceptionOccurred", true);
  s.unchecked = nullptr;
  // The returned throwable is a local reference of its own, so the native method has to delete it,
  // or endNative finds it left over. ExceptionCheck makes none.
  return static_cast<jthrowable>(s.local(s.pending));
}

jboolean JNICALL exceptionCheck(JNIEnv* env) {
  State& s = enter(env, "ExceptionCheck", true);
  s.unchecked = nullptr;
  return s.pending != nullptr ? JNI_TRUE : JNI_FALSE;
}

void JNICALL exceptionClear(JNIEnv* env) {
  State& s = enter(env, "ExceptionClear", true);
  s.unchecked = nullptr;
  s.pending = nullptr;
}

void JNICALL exceptionDescribe(JNIEnv* env) {
  State& s = enter(env, "ExceptionDescribe", true);
  s.unchecked = nullptr;
  // JNI lets ExceptionDescribe clear the pending exception as a side effect, so the native method
  // cannot count on still having it.
  s.pending = nullptr;
}

jint JNICALL throwObject(JNIEnv* env, jthrowable obj) {
  State& s = enter(env, "Throw");
  Object* o = s.object(obj, "Throw", "throwable");
  if (!o->cls->throwable) fault("Throw: a %s is not throwable", o->cls->name);
  s.pending = o;
  return 0;
}

jint JNICALL throwNew(JNIEnv* env, jclass cls, const char* message) {
  State& s = enter(env, "ThrowNew");
  const ClassInfo* c = s.classArg(cls, "ThrowNew");
  if (!c->throwable) fault("ThrowNew: %s is not throwable", c->name);
  std::u16string text;
  // A null message is allowed and leaves the exception's text empty.
  if (message != nullptr) {
    auto decoded = fromModifiedUtf8(message);
    if (!decoded) fault("ThrowNew: the message is not modified UTF-8");
    text = std::move(*decoded);
  }
  s.raise(c, std::move(text));
  return 0;
}

// Every function this environment does not model stops the run, naming its
// slot in the function table.
template <std::size_t Slot>
void unmodelled() {
  // Each slot gets its own instance of the template, so the number can be part of the message
  // without knowing the arguments of the call.
  fault("the bridge called JNI function number %zu of the function table, which this environment does not model",
        Slot);
}

using AnyFunction = void (*)();
constexpr std::size_t kReservedSlots = 4;
constexpr std::size_t kSlots = sizeof(JNINativeInterface_) / sizeof(void*);

template <std::size_t... I>
void fillUnmodelled(AnyFunction* slots, std::index_sequence<I...>) {
  ((slots[I] = &unmodelled<I + kReservedSlots>), ...);
}

}  // namespace

// ---------------------------------------------------------------------------

Env::Env() : state_(std::make_unique<State>()) {
  State& s = *state_;
  AnyFunction traps[kSlots - kReservedSlots];
  fillUnmodelled(traps, std::make_index_sequence<kSlots - kReservedSlots>());
  // The traps go in first and the modelled functions then replace theirs. In the other order the
  // copy would wipe out the modelled ones. A newly modelled function needs only its assignment
  // below.
  std::memcpy(reinterpret_cast<char*>(&s.functions) + kReservedSlots * sizeof(void*), traps, sizeof traps);
  JNINativeInterface_& f = s.functions;
  f.reserved0 = f.reserved1 = f.reserved2 = f.reserved3 = nullptr;
  f.GetVersion = getVersion;
  f.FindClass = findClass;
  f.GetObjectClass = getObjectClass;
  f.IsInstanceOf = isInstanceOf;
  f.IsSameObject = isSameObject;
  f.GetMethodID = getMethodId;
  f.CallObjectMethodV = callObjectMethodV;
  f.CallObjectMethodA = callObjectMethodA;
  f.CallBooleanMethodV = callBooleanMethodV;
  f.CallBooleanMethodA = callBooleanMethodA;
  f.NewStringUTF = newStringUtf;
  f.NewByteArray = newByteArray;
  f.SetByteArrayRegion = setByteArrayRegion;
  f.GetArrayLength = getArrayLength;
  f.GetStringLength = getStringLength;
  f.GetStringUTFLength = getStringUtfLength;
  f.GetStringUTFChars = getStringUtfChars;
  f.ReleaseStringUTFChars = releaseStringUtfChars;
  f.GetStringUTFRegion = getStringUtfRegion;
  f.DeleteLocalRef = deleteLocalRef;
  f.NewLocalRef = newLocalRef;
  f.EnsureLocalCapacity = ensureLocalCapacity;
  f.PushLocalFrame = pushLocalFrame;
  f.PopLocalFrame = popLocalFrame;
  f.ExceptionOccurred = exceptionOccurred;
  f.ExceptionCheck = exceptionCheck;
  f.ExceptionClear = exceptionClear;
  f.ExceptionDescribe = exceptionDescribe;
  f.Throw = throwObject;
  f.ThrowNew = throwNew;
  // These pointers lead into the heap-held State, whose address stays the same for the life of the
  // Env.
  s.holder.env.functions = &s.functions;
  s.holder.state = &s;
}

// Frees the character copies still outstanding, which are plain malloc memory that no member would
// release.
Env::~Env() { reset(); }

JNIEnv* Env::env() { return &state_->holder.env; }

// Adds a new caller's reference at each call, though the class object behind it stays the same
// until reset.
jclass Env::peerClass() { return static_cast<jclass>(state_->argument(state_->classObject(&kObject))); }

jstring Env::string(std::u16string_view text) {
  Object* o = state_->make(&kString);
  o->chars.assign(text.begin(), text.end());
  return static_cast<jstring>(state_->argument(o));
}

// Widens each character to one unit without decoding, so it is meant for 7-bit text; string takes
// arbitrary units.
jstring Env::ascii(std::string_view text) {
  Object* o = state_->make(&kString);
  o->chars.assign(text.begin(), text.end());
  return static_cast<jstring>(state_->argument(o));
}

jobject Env::integer(std::int32_t value) {
  Object* o = state_->make(&kInteger);
  o->number = value;
  return state_->argument(o);
}

jbyteArray Env::byteArray(std::size_t length) {
  Object* o = state_->make(&kByteArray);
  o->bytes.assign(length, 0);
  return static_cast<jbyteArray>(state_->argument(o));
}

jobject Env::table() { return state_->argument(state_->make(&kHashtable)); }
jobject Env::list() { return state_->argument(state_->make(&kVector)); }

// Fills a table from the caller's side: no JNI checks, no arranged throws, and null values are
// accepted.
void Env::put(jobject table, jobject key, jobject value) {
  Object* t = state_->object(table, "put", "table");
  Object* k = state_->resolve(key, "put", "key");
  Object* v = state_->resolve(value, "put", "value");
  if (k == nullptr) {  // a caller's table may hold what a Hashtable cannot: one null key
    for (auto& entry : t->entries)
      if (entry.first == nullptr) {
        entry.second = v;
        return;
      }
    // Goes into entries only and not into the index, since a null key cannot be hashed.
    // Enumerating the keys meets it, while the modelled get cannot look it up.
    t->entries.emplace_back(k, v);
  } else if (auto* entry = t->entry(k)) {
    entry->second = v;
  } else {
    t->put(k, v);
  }
}

void Env::throwFrom(JavaMethod m, unsigned after) { state_->throwAfter[static_cast<std::size_t>(m)] = after; }
void Env::failAllocation(Allocation a, unsigned after) { state_->failAfter[static_cast<std::size_t>(a)] = after; }
void Env::keysAnswerNull(bool yes) { state_->keysNull = yes; }

// Comes before the native method and needs the last one ended and its exception cleared. Arguments
// may be made before it.
void Env::beginNative() {
  State& s = *state_;
  if (!s.frames.empty()) fault("a native method was entered while another one runs");
  if (s.pending != nullptr) fault("a native method was entered with an exception pending");
  // JNI promises a native method room for 16 local references without asking for more.
  s.pushFrame(16);
  s.unchecked = nullptr;
}

// Checks what the method left behind, then gives the result a caller's reference, since the local
// one dies with the frame. A pending exception is allowed and stays for the caller to look at.
jobject Env::endNative(jobject result) {
  State& s = *state_;
  if (s.frames.size() != 1) fault("the native method returned with %zu local frames not popped", s.frames.size() - 1);
  if (!s.utfChars.empty()) fault("the native method returned with %zu string characters not released", s.utfChars.size());
  Object* kept = s.resolve(result, "return", "returned reference");
  Frame& f = s.frames.back();
  std::size_t leftOver = f.live;
  // A local reference being returned is rightly still live, so it does not count as left over. A
  // returned argument was never in the count.
  if (result != nullptr && s.refOf(result)->local) --leftOver;
  if (leftOver != 0) fault("the native method returned leaving %zu local references it made", leftOver);
  for (std::size_t k : f.refs) s.kill(k);
  s.popFrames();
  s.unchecked = nullptr;
  return s.argument(kept);
}

bool Env::exceptionPending() const { return state_->pending != nullptr; }

std::string Env::exceptionClass() const { return state_->pending ? state_->pending->cls->name : ""; }

void Env::clearException() { state_->pending = nullptr; }

namespace {
// Text form for tests and messages: a String gives its modified UTF-8, an Integer 5 gives <Integer
// 5>, and other objects give their class name in angle brackets.
std::string shown(const Object* o) {
  if (o == nullptr) return "<null>";
  if (o->cls == &kString) return toModifiedUtf8(o->chars);
  if (o->cls == &kInteger) return "<Integer " + std::to_string(o->number) + ">";
  return std::string("<") + o->cls->name + ">";
}
}  // namespace

std::vector<std::pair<std::string, std::string>> Env::entries(jobject table) const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [k, v] : state_->object(table, "entries", "table")->entries) out.emplace_back(shown(k), shown(v));
  return out;
}

std::vector<std::string> Env::items(jobject list) const {
  std::vector<std::string> out;
  for (const Object* o : state_->object(list, "items", "list")->items) out.push_back(shown(o));
  return out;
}

// An empty optional means a null reference, which keeps it apart from an empty String.
std::optional<std::string> Env::text(jobject string) const {
  Object* o = state_->resolve(string, "text", "string");
  if (o == nullptr) return std::nullopt;
  return shown(o);
}

std::optional<std::vector<std::uint8_t>> Env::bytes(jobject array) const {
  Object* o = state_->resolve(array, "bytes", "array");
  if (o == nullptr || o->cls != &kByteArray) return std::nullopt;
  return o->bytes;
}

// Counts since the Env was made; reset does not set it back.
std::uint64_t Env::jniCalls() const { return state_->calls; }

// Also lifts the arranged failures, so they have to be set again for each run.
void Env::reset() {
  State& s = *state_;
  for (auto& [chars, owner] : s.utfChars) std::free(const_cast<char*>(chars));
  s.utfChars.clear();
  s.refs.clear();
  s.popFrames();
  // These objects return to the pool with the others. A pointer kept here would soon refer to a
  // String or table made in the same storage.
  for (Object*& o : s.classObjects) o = nullptr;
  // Frees nothing: make hands the same objects out again from the first and renews each as it does
  // so.
  s.used = 0;
  s.pending = nullptr;
  s.unchecked = nullptr;
  for (auto& t : s.throwAfter) t.reset();
  for (auto& a : s.failAfter) a.reset();
  s.keysNull = false;
}

}  // namespace fakejni
