/*
 * Walks a Java dictionary key by key through JNI and fills a Java collection with strings. An open
 * must succeed before the other calls, since it caches the method IDs and the enumeration they
 * use. Each next releases the previous key and loads the following one, which put and getString
 * then work on. A failure during the walk sets stopped_, so a later next ends at once.
 */
#include "bridge/attributes.h"

namespace bridge {

bool AttributeTable::open(jobject table, bool withGet, jstring anyString) {
  // The reference is only borrowed, so it must stay valid while this object is used.
  table_ = table;
  {
    ScopedLocalRef<jclass> cls(env_, env_->GetObjectClass(table));
    if (!cls) return false;
    jmethodID keys = env_->GetMethodID(cls.get(), "keys", "()Ljava/util/Enumeration;");
    if (keys == nullptr) return false;
    put_ = env_->GetMethodID(cls.get(), "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
    if (put_ == nullptr) return false;
    if (withGet) {
      get_ = env_->GetMethodID(cls.get(), "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
      if (get_ == nullptr) return false;
    }
    enumeration_.reset(env_->CallObjectMethod(table, keys));
    if (pending(env_)) return false;
  }
  if (!enumeration_) {
    // keys() answered null: a table with nothing to enumerate.
    return true;
  }
  ScopedLocalRef<jclass> ecls(env_, env_->GetObjectClass(enumeration_.get()));
  if (!ecls) return false;
  hasMore_ = env_->GetMethodID(ecls.get(), "hasMoreElements", "()Z");
  if (hasMore_ == nullptr) return false;
  nextElement_ = env_->GetMethodID(ecls.get(), "nextElement", "()Ljava/lang/Object;");
  if (nextElement_ == nullptr) return false;
  // java.lang.String is final: the class of any String is String itself.
  stringClass_.reset(anyString != nullptr ? env_->GetObjectClass(anyString) : env_->FindClass("java/lang/String"));
  return !pending(env_) && stringClass_;
}

void AttributeTable::dropKey() {
  if (keyChars_ != nullptr) {
    // The characters go back while key_ still holds the string they came from; resetting the
    // reference first would leave nothing valid to pass here.
    env_->ReleaseStringUTFChars(static_cast<jstring>(key_.get()), keyChars_);
    keyChars_ = nullptr;
    keyLength_ = 0;
  }
  key_.reset();
}

bool AttributeTable::next() {
  dropKey();
  // A walk that saw Java throw goes no further: no JNI call is made with
  // the exception pending, and none is needed to know it.
  if (!enumeration_ || stopped_) return false;
  jboolean more = env_->CallBooleanMethod(enumeration_.get(), hasMore_);
  if (pending(env_)) return stop();
  if (!more) return false;
  key_.reset(env_->CallObjectMethod(enumeration_.get(), nextElement_));
  if (pending(env_)) return stop();
  // JNI's IsInstanceOf answers true for a null object, so the null test has to come first. A key
  // of another type leaves keyChars_ null, and next still returns true so that the loop can count
  // it or pass over it.
  if (key_ && env_->IsInstanceOf(key_.get(), stringClass_.get())) {
    keyChars_ = env_->GetStringUTFChars(static_cast<jstring>(key_.get()), nullptr);
    if (keyChars_ == nullptr) return stop();  // OutOfMemoryError pending
    // Modified UTF-8 writes U+0000 as two nonzero bytes, so the first zero byte is the real end.
    keyLength_ = std::char_traits<char>::length(keyChars_);
  }
  return true;
}

bool AttributeTable::put(const char* value) {
  ScopedLocalRef<jstring> v(env_, newString(env_, value));
  if (!v) return stop();
  // Java's put returns the old value as a local reference; releasing it here stops such references
  // piling up over a long table.
  ScopedLocalRef<jobject> previous(env_, env_->CallObjectMethod(table_, put_, key_.get(), v.get()));
  return pending(env_) ? stop() : true;
}

bool AttributeTable::putAttribute(const char* key, const char* value) {
  ScopedLocalRef<jstring> k(env_, newString(env_, key));
  if (!k) return stop();
  ScopedLocalRef<jstring> v(env_, newString(env_, value));
  if (!v) return stop();
  ScopedLocalRef<jobject> previous(env_, env_->CallObjectMethod(table_, put_, k.get(), v.get()));
  return pending(env_) ? stop() : true;
}

bool AttributeTable::getString(std::string& out) {
  ScopedLocalRef<jobject> value(env_, env_->CallObjectMethod(table_, get_, key_.get()));
  if (pending(env_)) return stop();
  // An absent or non-String value returns false without setting stopped_, so the walk can go on;
  // callers tell this from a Java exception with failed().
  if (!value) return false;
  if (!env_->IsInstanceOf(value.get(), stringClass_.get())) return false;
  ScopedUtfChars chars(env_, static_cast<jstring>(value.get()));
  if (!chars.ok()) return stop();  // OutOfMemoryError pending
  out.assign(chars.c_str(), chars.size());
  return true;
}

bool ResultList::open(jobject list, bool withContains) {
  list_ = list;
  ScopedLocalRef<jclass> cls(env_, env_->GetObjectClass(list));
  if (!cls) return false;
  add_ = env_->GetMethodID(cls.get(), "add", "(Ljava/lang/Object;)Z");
  if (add_ == nullptr) return false;
  // addUnique calls through contains_, so it needs an open with withContains true.
  if (withContains) {
    contains_ = env_->GetMethodID(cls.get(), "contains", "(Ljava/lang/Object;)Z");
    if (contains_ == nullptr) return false;
  }
  return true;
}

bool ResultList::add(const char* text) {
  ScopedLocalRef<jstring> s(env_, newString(env_, text));
  if (!s) return false;
  env_->CallBooleanMethod(list_, add_, s.get());
  return !pending(env_);
}

bool ResultList::addUnique(const char* text) {
  ScopedLocalRef<jstring> s(env_, newString(env_, text));
  if (!s) return false;
  jboolean present = env_->CallBooleanMethod(list_, contains_, s.get());
  // The answer means nothing if contains threw, and add must not be called with the exception
  // pending.
  if (pending(env_)) return false;
  if (!present) env_->CallBooleanMethod(list_, add_, s.get());
  return !pending(env_);
}

}  // namespace bridge
