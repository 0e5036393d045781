#pragma once
// What every native method of NOX_JNILayer shares: the call context that
// reads and writes Java holders, text conversion, parameter lists, direct
// buffers and the enum constants.
#include <jni.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Noxldll.h"

namespace NoxJni {

constexpr NOX_Result kInvalidParam = 1;

// One native call. The first JNI lookup or access that fails (a holder
// without the named field, a null sub-object, an index past an array) clears
// the pending Java exception and marks the call failed; every later access is
// then skipped, so a failed call never touches a null ID or object.
class CJniCall {
public:
  explicit CJniCall(JNIEnv* env) : m_env(env) {}
  JNIEnv* Env() const { return m_env; }
  bool Ok() const { return m_ok; }
  void Fail() { m_ok = false; }

  NOX_HANDLE GetHandle(jobject holder);
  void SetHandle(jobject holder, NOX_HANDLE handle);
  jint GetInt(jobject obj, const char* name);
  void SetInt(jobject obj, const char* name, jint value);
  jlong GetLong(jobject obj, const char* name);
  void SetLong(jobject obj, const char* name, jlong value);
  void SetDouble(jobject obj, const char* name, jdouble value);
  jobject GetObject(jobject obj, const char* name, const char* sig);
  void SetObject(jobject obj, const char* name, const char* sig, jobject value);
  jobject Element(jobjectArray array, jsize index);

  NOX_RECT GetRect(jobject rect);
  void SetRect(jobject rect, const NOX_RECT& value);
  void SetText(jobject holder, const char* name, const wchar_t* text);

  // Exact: UTF-16 units become code points, a surrogate pair one character.
  // A text holding U+0000 fails the call: the host reads text up to its
  // first zero and would be handed another name, path or key.
  std::wstring Text(jstring text);
  jstring NewText(const wchar_t* text);

  // A host kind as the constant of that name; null for a kind without one.
  jobject EnumConstant(const char* className, const char* name);
  jint Ordinal(jobject constant);

private:
  bool Check(bool good);
  jfieldID Field(jobject obj, const char* name, const char* sig);

  JNIEnv* m_env;
  bool m_ok = true;
};

// True when one of the required argument objects is missing.
bool AnyNull(std::initializer_list<const void*> objects);

// A direct buffer's address and the bytes behind it; no buffer, or one
// without a direct address, gives a null address and 0 bytes.
struct DirectBuffer {
  void* address = nullptr;
  int64_t bytes = 0;
};
// A buffer the host writes into, whose address must suit the host's element
// (alignment in bytes). False, and the call is refused, for a direct buffer
// whose element type is none of the primitive buffer types (its capacity,
// counted in elements, gives no byte count), a read-only one, or one whose
// address is not aligned to the host's element.
bool GetDirectBuffer(JNIEnv* env, jobject buffer, DirectBuffer& out, size_t alignment = 1);
// The caller's capacity, kept within what the buffer really holds.
int64_t ClampCapacity(int64_t capacity, int64_t bytes);

// Native parameter lists.
struct NoxParamDeleter {
  int count;
  void operator()(NOX_PARAM* list) const;
};
using NoxParamPtr = std::unique_ptr<NOX_PARAM, NoxParamDeleter>;
bool GetNoxParaFromJParam(CJniCall& call, jobject jparam, NOX_PARAM* list, int* count);
void DeleteNoxParam(NOX_PARAM* list, int count);
// The list of a call: null for a null Java list; false when it is malformed.
bool MakeNoxParam(CJniCall& call, jobject jparam, NoxParamPtr& out);

// Axis records from the first count elements of a Java array of axis elements.
bool GetAxisRecords(CJniCall& call, jobjectArray axes, jint count, std::unique_ptr<NOX_AXIS[]>& out);

const char* GetReturnCodeString(NOX_Result code);
const char* GetNOX_ValueTypeAsString(int32_t kind);
const char* GetNOX_AxisTypeAsString(int32_t kind);
jobject ReturnResultAsJObject(JNIEnv* env, jobject thiz, NOX_Result code);
// The call's result: the host's code, or code 1 when the bridge failed.
jobject Finish(CJniCall& call, jobject thiz, NOX_Result hostResult);

// Host text (32-bit code points) as UTF-16 for Java: characters above U+FFFF
// become surrogate pairs, values past U+10FFFF the replacement character.
std::u16string MacWcharToJavaWchar(const wchar_t* text);

// Entries to copy back into a Java array: the smallest of the host's count,
// the capacity passed to it and the array's length.
jsize CopyCount(JNIEnv* env, jobjectArray array, int32_t reported, int32_t capacity);

// The frame of a native method: null for a null environment or calling
// object; otherwise the body's host result as a NOX_Result constant, code 1
// when the body or a JNI access failed. Nothing thrown leaves the method.
template <class Body>
jobject Run(JNIEnv* env, jobject thiz, Body body) {
  if (!env || !thiz)
    return nullptr;
  try {
    CJniCall call(env);
    const NOX_Result result = body(call);
    return Finish(call, thiz, result);
  } catch (...) {
    if (env->ExceptionCheck())
      env->ExceptionClear();
    return ReturnResultAsJObject(env, thiz, kInvalidParam);
  }
}

// The holders whose "handle" a native method reads, in the order its host
// call takes them.
template <size_t N>
struct Handles {
  std::array<jobject, N> holders;
};
template <class... Holders>
Handles(Holders...) -> Handles<sizeof...(Holders)>;

// The preamble of every native method but Initialize and Terminate: a
// required object missing, or a holder without a "handle", refuses the call
// before the host sees it; otherwise the body runs with the handles read from
// the holders, in their order, as its arguments after the call context.
template <size_t N, class Body>
jobject Native(JNIEnv* env, jobject thiz, std::initializer_list<const void*> required, const Handles<N>& handles,
               Body body) {
  return Run(env, thiz, [&](CJniCall& call) -> NOX_Result {
    if (AnyNull(required))
      return kInvalidParam;
    std::array<NOX_HANDLE, N> read{};
    for (size_t i = 0; i < N; ++i)
      read[i] = call.GetHandle(handles.holders[i]);
    if (!call.Ok())
      return kInvalidParam;
    return std::apply([&](auto... handle) { return body(call, handle...); }, read);
  });
}

// A Java array's capacity for the host: never more entries than the array
// can take back, so the caller's number alone never sizes an allocation.
int32_t ArrayCapacity(JNIEnv* env, jobjectArray array, jint capacity);

// The native array a host fills for a Java array: capacity zero-filled
// records (within ArrayCapacity), so that entries the host leaves unset are
// null; without a Java array, none, and the host gets a null array.
template <class Record>
class CHostList {
public:
  CHostList(JNIEnv* env, jobjectArray array, jint capacity)
      : m_env(env),
        m_array(array),
        m_capacity(ArrayCapacity(env, array, capacity)),
        m_records(array ? static_cast<size_t>(m_capacity) : 0) {}
  Record* Data() { return m_array ? m_records.data() : nullptr; }
  int32_t Capacity() const { return m_capacity; }
  // The entries to copy back for the count the host reported.
  jsize Copied(int32_t reported) const { return CopyCount(m_env, m_array, reported, m_capacity); }
  const Record& operator[](jsize i) const { return m_records[static_cast<size_t>(i)]; }

private:
  JNIEnv* m_env;
  jobjectArray m_array;
  int32_t m_capacity;
  std::vector<Record> m_records;
};

}  // namespace NoxJni
