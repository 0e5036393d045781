/*
 * Carries values between Java holder objects and the host library's C structures, and turns host
 * codes into Java enum constants. A call context reads and writes fields by name and remembers the
 * first failure, so later accesses do nothing and the final result becomes code 1. Parameter lists
 * and axis records are built through that context and handed over as owning pointers, while direct
 * buffers are measured and vetted before their address is given out. The buffer class lookups are
 * the state shared between calls; the context itself lasts for one native call.
 */
#include "JniBridge.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace NoxJni {

namespace {

// The position in the table is the host code, so code 1 (kInvalidParam) picks
// NOX_RESULT_INVALID_PARAM. Inserting or dropping an entry would rename each code after it.
const char* const kResultNames[] = {"NOX_RESULT_SUCCESS",
                                    "NOX_RESULT_INVALID_PARAM",
                                    "NOX_RESULT_ILLEGAL_STATE",
                                    "NOX_RESULT_ACCESSOR_NOT_FOUND",
                                    "NOX_RESULT_FILE_NOT_FOUND",
                                    "NOX_RESULT_PROPERTY_NOT_FOUND",
                                    "NOX_RESULT_CHANNEL_NOT_FOUND",
                                    "NOX_RESULT_AMBIGUOUS_FRAME",
                                    "NOX_RESULT_NO_LUT",
                                    "NOX_RESULT_UNSUPPORTED_OPERATION",
                                    "NOX_RESULT_NO_IMAGE",
                                    "NOX_RESULT_ALLOCATION_FAILED",
                                    "NOX_RESULT_FILE_CORRUPT",
                                    "NOX_RESULT_FAILURE",
                                    "",
                                    "NOX_RESULT_INSUFFICIENT_BUFFER",
                                    "NOX_RESULT_IMAGE_NOT_ACQUIRED",
                                    "NOX_RESULT_NO_MORE_IMAGE",
                                    "NOX_RESULT_NO_MORE_SECTION",
                                    "NOX_RESULT_INVALID_FILE_VERSION",
                                    "NOX_RESULT_INCOMPLETE_FILE",
                                    "NOX_RESULT_DATA_NOT_SUPPORTED"};
const char* const kValueTypeNames[] = {"NOX_VT_INTEGER", "NOX_VT_DOUBLE", "NOX_VT_STRING", "NOX_VT_POINT"};
// Also indexed by number: 0 is time, 1 is Z, 2 is lambda. GetAxisRecords goes the other way, from
// a Java constant to its ordinal.
const char* const kAxisTypeNames[] = {"NOX_AT_TIME", "NOX_AT_Z", "NOX_AT_LAMBDA"};
// A host code without a constant of its own still has to reach Java as a
// failure: looking up an empty name would leave no constant to return.
const char* const kUnnamedResult = "NOX_RESULT_FAILURE";

// N comes from the array itself, so the bound follows the table when it grows. The sign is tested
// before the cast, because a negative code would otherwise turn into a huge index; a code outside
// the table gives an empty string.
template <size_t N>
const char* NameOf(const char* const (&names)[N], int32_t code) {
  return code >= 0 && static_cast<size_t>(code) < N ? names[code] : "";
}

bool IsHighSurrogate(jchar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(jchar c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// A pending Java exception counts as failure even when the caller passes true, and it is cleared
// because most JNI functions must not be called while one is pending. m_ok only ever goes from
// true to false here, so a later good check cannot hide an earlier failure.
bool CJniCall::Check(bool good) {
  if (m_env->ExceptionCheck()) {
    m_env->ExceptionClear();
    good = false;
  }
  if (!good)
    m_ok = false;
  return good;
}

// Looks the field up in the object's runtime class on each access and keeps no ID. The null test
// comes before GetObjectClass, which must not be given a null object. A field of another type than
// sig is not found, which fails the call.
jfieldID CJniCall::Field(jobject obj, const char* name, const char* sig) {
  if (!m_ok || !Check(obj != nullptr))
    return nullptr;
  jclass cls = m_env->GetObjectClass(obj);
  jfieldID id = m_env->GetFieldID(cls, name, sig);
  m_env->DeleteLocalRef(cls);
  return Check(id != nullptr) ? id : nullptr;
}

// A host pointer travels in a Java long field; going through intptr_t keeps the conversion at
// pointer width. A failed read gives a null handle, so Ok() has to be asked before the handle is
// used.
NOX_HANDLE CJniCall::GetHandle(jobject holder) {
  return reinterpret_cast<NOX_HANDLE>(static_cast<intptr_t>(GetLong(holder, "handle")));
}

void CJniCall::SetHandle(jobject holder, NOX_HANDLE handle) {
  SetLong(holder, "handle", static_cast<jlong>(reinterpret_cast<intptr_t>(handle)));
}

// The 0 returned on failure looks the same as a stored 0; only Ok() tells them apart.
jint CJniCall::GetInt(jobject obj, const char* name) {
  jfieldID id = Field(obj, name, "I");
  return id ? m_env->GetIntField(obj, id) : 0;
}

void CJniCall::SetInt(jobject obj, const char* name, jint value) {
  if (jfieldID id = Field(obj, name, "I"))
    m_env->SetIntField(obj, id, value);
}

jlong CJniCall::GetLong(jobject obj, const char* name) {
  jfieldID id = Field(obj, name, "J");
  return id ? m_env->GetLongField(obj, id) : 0;
}

void CJniCall::SetLong(jobject obj, const char* name, jlong value) {
  if (jfieldID id = Field(obj, name, "J"))
    m_env->SetLongField(obj, id, value);
}

void CJniCall::SetDouble(jobject obj, const char* name, jdouble value) {
  if (jfieldID id = Field(obj, name, "D"))
    m_env->SetDoubleField(obj, id, value);
}

// Returns a local reference, which the caller should delete when it works in a loop. A field that
// holds null is returned as null without failing the call; the next access through that null fails
// it.
jobject CJniCall::GetObject(jobject obj, const char* name, const char* sig) {
  jfieldID id = Field(obj, name, sig);
  return id ? m_env->GetObjectField(obj, id) : nullptr;
}

void CJniCall::SetObject(jobject obj, const char* name, const char* sig, jobject value) {
  if (jfieldID id = Field(obj, name, sig))
    m_env->SetObjectField(obj, id, value);
}

// The length is read only after the null test, and a bad index is caught before JNI can throw. An
// empty slot inside the bounds comes back as null with the call still good.
jobject CJniCall::Element(jobjectArray array, jsize index) {
  if (!m_ok || !Check(array != nullptr && index >= 0 && index < m_env->GetArrayLength(array)))
    return nullptr;
  jobject element = m_env->GetObjectArrayElement(array, index);
  return Check(true) ? element : nullptr;
}

// After a failed field the remaining ones read as 0, so the rectangle is meaningful only while
// Ok() holds.
NOX_RECT CJniCall::GetRect(jobject rect) {
  NOX_RECT r{};
  r.x = GetLong(rect, "x");
  r.y = GetLong(rect, "y");
  r.width = GetLong(rect, "width");
  r.height = GetLong(rect, "height");
  return r;
}

// All 64 bits: a slide's coordinates and sizes may pass 2^31.
void CJniCall::SetRect(jobject rect, const NOX_RECT& value) {
  SetLong(rect, "x", value.x);
  SetLong(rect, "y", value.y);
  SetLong(rect, "width", value.width);
  SetLong(rect, "height", value.height);
}

// A null text writes nothing and is no failure: the Java field keeps what it held.
void CJniCall::SetText(jobject holder, const char* name, const wchar_t* text) {
  if (!m_ok)
    return;
  jstring s = NewText(text);
  if (s)
    SetObject(holder, name, "Ljava/lang/String;", s);
  if (s)
    m_env->DeleteLocalRef(s);
}

// GetStringChars does not promise a terminating zero, so the loop relies on the length, and each
// path after a successful fetch has to release the units. A failure returns an empty string, which
// a caller can tell from a real empty text only through Ok().
std::wstring CJniCall::Text(jstring text) {
  std::wstring result;
  if (!m_ok || !Check(text != nullptr))
    return result;
  const jsize length = m_env->GetStringLength(text);
  const jchar* units = m_env->GetStringChars(text, nullptr);
  if (!Check(units != nullptr))
    return result;
  if (std::find(units, units + length, jchar{0}) != units + length) {
    m_env->ReleaseStringChars(text, units);
    Fail();
    return result;
  }
  result.reserve(static_cast<size_t>(length));
  for (jsize i = 0; i < length; ++i) {
    const jchar c = units[i];
    if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(units[i + 1])) {
      // Joins the two halves: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
      // step of i skips the low half, which would otherwise be added again as a lone surrogate.
      result.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
      ++i;
    } else {
      result.push_back(static_cast<wchar_t>(c));  // a lone surrogate is kept as it came
    }
  }
  m_env->ReleaseStringChars(text, units);
  return result;
}

// A null text returns null and leaves the call good, whereas a string Java cannot create fails it.
// The caller owns the local reference.
jstring CJniCall::NewText(const wchar_t* text) {
  if (!m_ok || !text)
    return nullptr;
  const std::u16string units = MacWcharToJavaWchar(text);
  jstring s = m_env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
  return Check(s != nullptr) ? s : nullptr;
}

// The class name serves twice: plain for FindClass, and wrapped as "L...;" for the type of the
// constant's static field. An empty name returns null without failing the call, but an unknown
// class or constant fails it.
jobject CJniCall::EnumConstant(const char* className, const char* name) {
  if (!m_ok || !*name)
    return nullptr;
  jclass cls = m_env->FindClass(className);
  if (!Check(cls != nullptr))
    return nullptr;
  const std::string sig = std::string("L") + className + ";";
  jfieldID id = m_env->GetStaticFieldID(cls, name, sig.c_str());
  jobject constant = Check(id != nullptr) ? m_env->GetStaticObjectField(cls, id) : nullptr;
  m_env->DeleteLocalRef(cls);
  return Check(true) ? constant : nullptr;
}

// The number is the constant's place in the Java enum's declaration, so reordering the enum
// changes what the host receives.
jint CJniCall::Ordinal(jobject constant) {
  if (!m_ok || !Check(constant != nullptr))
    return 0;
  jclass cls = m_env->GetObjectClass(constant);
  jmethodID id = m_env->GetMethodID(cls, "ordinal", "()I");
  m_env->DeleteLocalRef(cls);
  if (!Check(id != nullptr))
    return 0;
  const jint ordinal = m_env->CallIntMethod(constant, id);
  return Check(true) ? ordinal : 0;
}

bool AnyNull(std::initializer_list<const void*> objects) {
  return std::any_of(objects.begin(), objects.end(), [](const void* o) { return o == nullptr; });
}

namespace {

struct BufferKind {
  const char* className;
  jint elementBytes;
};
// Direct buffer capacities are counted in elements, so each class is paired with the bytes one
// element takes.
constexpr BufferKind kBufferKinds[] = {
    {"java/nio/ByteBuffer", 1},  {"java/nio/ShortBuffer", 2}, {"java/nio/CharBuffer", 2},  {"java/nio/IntBuffer", 4},
    {"java/nio/FloatBuffer", 4}, {"java/nio/LongBuffer", 8},  {"java/nio/DoubleBuffer", 8}};
constexpr size_t kNumBufferKinds = sizeof kBufferKinds / sizeof kBufferKinds[0];

// The buffer classes and Buffer.isReadOnly, looked up once per process: a
// class lookup per call would cost more than the host call itself. The
// references are global ones, valid on every thread, and kept while the
// library lives; the method ID stays valid as long as its class is held.
class CBufferClasses {
public:
  // A class that cannot be found stays null and ElementBytes passes over it, so buffers of that
  // kind are measured as 0 and refused.
  explicit CBufferClasses(JNIEnv* env) {
    for (size_t i = 0; i < kNumBufferKinds; ++i)
      m_classes[i] = GlobalClass(env, kBufferKinds[i].className);
    m_buffer = GlobalClass(env, "java/nio/Buffer");
    if (m_buffer)
      m_isReadOnly = env->GetMethodID(m_buffer, "isReadOnly", "()Z");
    if (env->ExceptionCheck())
      env->ExceptionClear();
  }
  jint ElementBytes(JNIEnv* env, jobject buffer) const {
    for (size_t i = 0; i < kNumBufferKinds; ++i)
      if (m_classes[i] && env->IsInstanceOf(buffer, m_classes[i]))
        return kBufferKinds[i].elementBytes;
    return 0;
  }
  // A buffer whose writability cannot be told counts as read-only: its
  // address is not handed to a host that writes through it.
  bool IsReadOnly(JNIEnv* env, jobject buffer) const {
    if (!m_isReadOnly)
      return true;
    const jboolean readOnly = env->CallBooleanMethod(buffer, m_isReadOnly);
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      return true;
    }
    return readOnly != JNI_FALSE;
  }

private:
  // FindClass gives a local reference that dies when the native method returns; the cached class
  // needs a global one. The local is then dropped at once.
  static jclass GlobalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (env->ExceptionCheck())
      env->ExceptionClear();
    if (!local)
      return nullptr;
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
  }

  jclass m_classes[kNumBufferKinds] = {};
  jclass m_buffer = nullptr;
  jmethodID m_isReadOnly = nullptr;
};

// The static is built on the first call, and C++ makes other threads wait until that is done. The
// first caller's env is used only while building and is not stored, since an env belongs to one
// thread.
const CBufferClasses& BufferClasses(JNIEnv* env) {
  static const CBufferClasses classes(env);
  return classes;
}

}  // namespace

// The output is reset first, so a refusal also leaves a null address and 0 bytes. A missing,
// non-direct or empty buffer returns true: it is for the caller to decide whether a null address
// will do. The alignment must not be 0, as the address is divided by it.
bool GetDirectBuffer(JNIEnv* env, jobject buffer, DirectBuffer& out, size_t alignment) {
  out = DirectBuffer();
  if (!buffer)
    return true;
  void* address = env->GetDirectBufferAddress(buffer);
  const jlong elements = env->GetDirectBufferCapacity(buffer);
  if (env->ExceptionCheck())
    env->ExceptionClear();
  if (!address || elements <= 0)
    return true;
  // The capacity counts elements; a count below 2^31 times at most 8 bytes
  // fits 64 bits.
  const CBufferClasses& classes = BufferClasses(env);
  const jint width = classes.ElementBytes(env, buffer);
  if (width == 0 || classes.IsReadOnly(env, buffer) || reinterpret_cast<uintptr_t>(address) % alignment != 0)
    return false;
  out.address = address;
  // An IntBuffer of 100 elements gives 100 * 4 = 400 bytes.
  out.bytes = static_cast<int64_t>(elements) * width;
  return true;
}

// With 400 bytes behind the buffer, a capacity of 500 becomes 400 and one of -1 becomes 0.
int64_t ClampCapacity(int64_t capacity, int64_t bytes) { return std::max<int64_t>(0, std::min(capacity, bytes)); }

// The count must be the number of elements allocated, because the list's own nSize is not
// consulted. Keys and values still null are fine, since delete[] ignores null.
void DeleteNoxParam(NOX_PARAM* list, int count) {
  if (!list)
    return;
  if (list->pElements) {
    for (int i = 0; i < count; ++i) {
      delete[] list->pElements[i].pszKey;
      delete[] list->pElements[i].pszValue;
    }
    delete[] list->pElements;
  }
  delete list;
}

void NoxParamDeleter::operator()(NOX_PARAM* list) const { DeleteNoxParam(list, count); }

namespace {

// Copies the terminating zero too. The record that receives the copy owns it until DeleteNoxParam
// frees it with delete[].
wchar_t* WideCopy(const std::wstring& text) {
  wchar_t* copy = new wchar_t[text.size() + 1];
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// Fills a list the caller has already allocated. On false the list may be partly filled, and the
// caller must still free it using the count reported here.
bool GetNoxParaFromJParam(CJniCall& call, jobject jparam, NOX_PARAM* list, int* count) {
  JNIEnv* env = call.Env();
  const jint size = call.GetInt(jparam, "nSize");
  jclass elementClass = env->FindClass("NOX_PARAM_ELEMENT");
  if (env->ExceptionCheck())
    env->ExceptionClear();
  if (elementClass)
    env->DeleteLocalRef(elementClass);
  auto elements = static_cast<jobjectArray>(call.GetObject(jparam, "Elements", "[LNOX_PARAM_ELEMENT;"));
  // A list missing elements fails anyway, so it is refused before "nSize"
  // sizes an allocation; a negative count is refused the same way.
  const jsize available = elements ? env->GetArrayLength(elements) : 0;
  // An nSize of 3 with two elements is refused, 2 with five elements takes the first two, and 0
  // needs no array at all.
  if (!call.Ok() || size < 0 || (size > 0 && size > available))
    return false;
  *count = size;
  list->nSize = size;
  // The trailing parentheses zero the records, so entries the loop never reaches hold null
  // pointers that can be deleted.
  list->pElements = new NOX_PARAM_ELEMENT[static_cast<size_t>(size)]();
  for (jint i = 0; i < size && call.Ok(); ++i) {
    jobject element = call.Element(elements, i);
    if (!element)
      return false;
    auto key = static_cast<jstring>(call.GetObject(element, "pszKey", "Ljava/lang/String;"));
    auto value = static_cast<jstring>(call.GetObject(element, "value", "Ljava/lang/String;"));
    // A null key or value on the Java side stays a null pointer for the host and does not fail the
    // call.
    if (key)
      list->pElements[i].pszKey = WideCopy(call.Text(key));
    if (value)
      list->pElements[i].pszValue = WideCopy(call.Text(value));
    // Dropped in each round, so a long list does not pile up local references until the native
    // method returns.
    env->DeleteLocalRef(key);
    env->DeleteLocalRef(value);
    env->DeleteLocalRef(element);
  }
  if (elements)
    env->DeleteLocalRef(elements);
  return call.Ok();
}

bool MakeNoxParam(CJniCall& call, jobject jparam, NoxParamPtr& out) {
  if (!jparam)
    return true;
  int count = 0;
  NoxParamPtr list(new NOX_PARAM{0, nullptr}, NoxParamDeleter{0});
  const bool complete = GetNoxParaFromJParam(call, jparam, list.get(), &count);
  // The deleter learns the count before completeness is tested; otherwise a list that failed
  // halfway would be destroyed with count 0 and its copied strings never freed.
  list.get_deleter().count = count;
  if (!complete) {
    call.Fail();
    return false;
  }
  out = std::move(list);
  return true;
}

// The array must not be null, as its length is read at once. A null element is caught by the field
// access that follows it, which fails the call and ends the loop.
bool GetAxisRecords(CJniCall& call, jobjectArray axes, jint count, std::unique_ptr<NOX_AXIS[]>& out) {
  JNIEnv* env = call.Env();
  if (count < 0 || count > env->GetArrayLength(axes)) {
    call.Fail();
    return false;
  }
  out.reset(new NOX_AXIS[static_cast<size_t>(count)]());
  for (jint i = 0; i < count && call.Ok(); ++i) {
    jobject element = call.Element(axes, i);
    jobject kind = call.GetObject(element, "nType", "LNOX_AxisType;");
    out[i].nType = call.Ordinal(kind);
    out[i].nNumber = call.GetLong(element, "nNumber");
    env->DeleteLocalRef(kind);
    env->DeleteLocalRef(element);
  }
  return call.Ok();
}

const char* GetReturnCodeString(NOX_Result code) { return NameOf(kResultNames, code); }
const char* GetNOX_ValueTypeAsString(int32_t kind) { return NameOf(kValueTypeNames, kind); }
const char* GetNOX_AxisTypeAsString(int32_t kind) { return NameOf(kAxisTypeNames, kind); }

jobject ReturnResultAsJObject(JNIEnv* env, jobject /*thiz*/, NOX_Result code) {
  const char* name = GetReturnCodeString(code);
  // A fresh context is needed here: one that had already failed would make EnumConstant return
  // null instead of the failure constant.
  CJniCall call(env);
  return call.EnumConstant("NOX_Result", *name ? name : kUnnamedResult);
}

// A failed bridge outranks the host's answer: even a host success is reported as code 1 when its
// result could not be stored in Java.
jobject Finish(CJniCall& call, jobject thiz, NOX_Result hostResult) {
  return ReturnResultAsJObject(call.Env(), thiz, call.Ok() ? hostResult : kInvalidParam);
}

// The reverse of Text. U+1F600 leaves 0xF600 after the subtraction; its upper bits 0x3D give D83D
// and its lower ten bits 0x200 give DE00. The text must not be null, as its length is measured
// first.
std::u16string MacWcharToJavaWchar(const wchar_t* text) {
  std::u16string units;
  const size_t length = std::wcslen(text);
  units.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else if (c <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(u'\uFFFD');
    }
  }
  return units;
}

// A capacity of 10 for an array of 4 gives 4, and a negative one gives 0. Without an array the
// caller's number passes through unchanged, and CHostList then allocates no records.
int32_t ArrayCapacity(JNIEnv* env, jobjectArray array, jint capacity) {
  if (!array)
    return capacity;
  return std::max<jint>(0, std::min<jint>(capacity, env->GetArrayLength(array)));
}

// If the host reports 7 entries for a capacity of 4, only 4 are copied, so neither the native
// records nor the Java array is overrun. A negative count copies nothing.
jsize CopyCount(JNIEnv* env, jobjectArray array, int32_t reported, int32_t capacity) {
  if (!array)
    return 0;
  return std::max<jsize>(0, std::min({reported, capacity, env->GetArrayLength(array)}));
}

}  // namespace NoxJni
