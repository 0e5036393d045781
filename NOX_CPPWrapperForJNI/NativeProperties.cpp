// Native methods of NOX_JNILayer: property sets and their values.
#include <cstring>
#include <vector>

#include "JniBridge.h"
#include "NOX_JNILayer.h"

using namespace NoxJni;

namespace {

// GetAreaProperty and GetFrameProperty: the handle always.
template <class HostCall>
jobject PropertyCall(JNIEnv* env, jobject thiz, jobject jacc, jobject jobj, jstring key, jobject params, jobject out,
                     HostCall host) {
  return Native(env, thiz, {jacc, jobj, key, out}, Handles{jacc, jobj},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE obj) {
                  const std::wstring wkey = call.Text(key);
                  NoxParamPtr list(nullptr, NoxParamDeleter{0});
                  if (!MakeNoxParam(call, params, list) || !call.Ok())
                    return kInvalidParam;
                  NOX_HANDLE prop = nullptr;
                  const NOX_Result result = host(acc, obj, wkey.c_str(), list.get(), &prop);
                  call.SetHandle(out, prop);
                  return result;
                });
}

// One host value record into a Java value element. The record's eight value
// bytes are shown as every kind at once; only a text is made for kind 2.
void CopyValue(CJniCall& call, jobject element, const NOX_VALUE& record) {
  JNIEnv* env = call.Env();
  jobject kind = call.EnumConstant("NOX_ValueType", GetNOX_ValueTypeAsString(record.nType));
  call.SetObject(element, "nType", "LNOX_ValueType;", kind);
  jobject value = call.GetObject(element, "value", "LValue;");
  int32_t asInt = 0;
  double asDouble = 0;
  NOX_POINT asPoint{};
  std::memcpy(&asInt, &record.value, sizeof asInt);
  std::memcpy(&asDouble, &record.value, sizeof asDouble);
  std::memcpy(&asPoint, &record.value, sizeof asPoint);
  call.SetInt(value, "nInteger", asInt);
  call.SetDouble(value, "dDouble", asDouble);
  if (record.nType == 2)
    call.SetText(value, "szString", record.value.szString);
  jobject point = call.GetObject(value, "point", "LNOX_POINT;");
  call.SetInt(point, "x", asPoint.x);
  call.SetInt(point, "y", asPoint.y);
  call.SetObject(value, "point", "LNOX_POINT;", point);
  call.SetObject(element, "value", "LValue;", value);
  for (jobject ref : {kind, value, point})
    if (ref)
      env->DeleteLocalRef(ref);
}

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetAreaProperty(JNIEnv* env, jobject thiz, jobject acc, jobject area,
                                                             jstring key, jobject params, jobject out) {
  return PropertyCall(env, thiz, acc, area, key, params, out, GetAreaProperty);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetFrameProperty(JNIEnv* env, jobject thiz, jobject acc, jobject image,
                                                              jstring key, jobject params, jobject out) {
  return PropertyCall(env, thiz, acc, image, key, params, out, GetFrameProperty);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetPropertyValue(JNIEnv* env, jobject thiz, jobject jacc, jobject jprop,
                                                              jstring key, jobjectArray values, jint capacity,
                                                              jobject size) {
  return Native(
      env, thiz, {jacc, jprop, key, size}, Handles{jacc, jprop}, [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE prop) {
        const std::wstring wkey = call.Text(key);
        if (!call.Ok())
          return kInvalidParam;
        CHostList<NOX_VALUE> records(env, values, capacity);
        int32_t n = 0;
        const NOX_Result result = GetPropertyValue(acc, prop, wkey.c_str(), records.Data(), records.Capacity(), &n);
        if (result != 0)
          return result;
        call.SetInt(size, "size", n);
        const jsize k = records.Copied(n);
        for (jsize i = 0; i < k && call.Ok(); ++i) {
          jobject element = call.Element(values, i);
          if (!element)
            call.Fail();
          CopyValue(call, element, records[i]);
          if (element)
            env->DeleteLocalRef(element);
        }
        return result;
      });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetPropertyKeyList(JNIEnv* env, jobject thiz, jobject jacc, jobject jprop,
                                                                jobjectArray keys, jint capacity, jobject size) {
  return Native(env, thiz, {jacc, jprop, size}, Handles{jacc, jprop},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE prop) {
                  CHostList<const wchar_t*> texts(env, keys, capacity);
                  int32_t n = 0;
                  const NOX_Result result = GetPropertyKeyList(acc, prop, texts.Data(), texts.Capacity(), &n);
                  call.SetInt(size, "size", n);
                  const jsize k = texts.Copied(n);
                  for (jsize i = 0; i < k && call.Ok(); ++i) {
                    if (!texts[i])
                      continue;
                    jobject element = call.Element(keys, i);
                    call.SetText(element, "string", texts[i]);
                    if (element)
                      env->DeleteLocalRef(element);
                  }
                  return result;
                });
}

}  // extern "C"
