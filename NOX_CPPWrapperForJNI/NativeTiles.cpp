// Native methods of NOX_JNILayer: tiles, lookup tables, custom data,
// thumbnails and axis names.
#include <algorithm>
#include <vector>

#include "JniBridge.h"
#include "NOX_JNILayer.h"

using namespace NoxJni;

namespace {

// The two-call text getters: the length first, then the text.
template <class HostCall>
NOX_Result GetHostText(CJniCall& call, jobject holder, HostCall host) {
  int32_t n = 0;
  NOX_Result result = host(nullptr, 0, &n);
  if (result != 0)
    return result;
  if (n < 0)
    return kInvalidParam;
  std::vector<wchar_t> text(static_cast<size_t>(n) + 1, L'\0');
  int32_t filled = 0;
  result = host(text.data(), n, &filled);
  if (result != 0)
    return result;
  text[static_cast<size_t>(std::clamp(filled, 0, n))] = L'\0';
  call.SetText(holder, "string", text.data());
  return result;
}

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetImage(JNIEnv* env, jobject thiz, jobject jacc, jobject jarea,
                                                      jstring channel, jobjectArray axes, jint axisCount, jobject out) {
  return Native(env, thiz, {jacc, jarea, channel, axes, out}, Handles{jacc, jarea},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE area) {
                  const std::wstring wchannel = call.Text(channel);
                  std::unique_ptr<NOX_AXIS[]> records;
                  if (!GetAxisRecords(call, axes, axisCount, records) || !call.Ok())
                    return kInvalidParam;
                  NOX_HANDLE image = nullptr;
                  const NOX_Result result = GetImage(acc, area, wchannel.c_str(), records.get(), axisCount, &image);
                  call.SetHandle(out, image);
                  return result;
                });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetNextImage(JNIEnv* env, jobject thiz, jobject jacc, jobject jarea,
                                                          jobjectArray channels, jint channelCount, jobjectArray axes,
                                                          jint axisCount, jobject out) {
  return Native(env, thiz, {jacc, jarea, channels, axes, out}, Handles{jacc, jarea},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE area) {
                  if (channelCount < 0 || channelCount > env->GetArrayLength(channels))
                    return kInvalidParam;
                  std::vector<std::wstring> names;
                  names.reserve(static_cast<size_t>(channelCount));
                  for (jint i = 0; i < channelCount && call.Ok(); ++i) {
                    auto name = static_cast<jstring>(call.Element(channels, i));
                    names.push_back(call.Text(name));
                    if (name)
                      env->DeleteLocalRef(name);
                  }
                  std::vector<const wchar_t*> texts;
                  for (const std::wstring& name : names)
                    texts.push_back(name.c_str());
                  std::unique_ptr<NOX_AXIS[]> records;
                  if (!GetAxisRecords(call, axes, axisCount, records) || !call.Ok())
                    return kInvalidParam;
                  NOX_HANDLE image = nullptr;
                  const NOX_Result result =
                      GetNextImage(acc, area, texts.data(), channelCount, records.get(), axisCount, &image);
                  call.SetHandle(out, image);
                  return result;
                });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetImageBody(JNIEnv* env, jobject thiz, jobject jacc, jobject jimage,
                                                          jobject jrect, jobject buffer, jlong capacity, jobject size) {
  return Native(env, thiz, {jacc, jimage, jrect, size}, Handles{jacc, jimage},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE image) {
                  const NOX_RECT rect = call.GetRect(jrect);
                  DirectBuffer buf;
                  if (!call.Ok() || !GetDirectBuffer(env, buffer, buf))
                    return kInvalidParam;
                  int64_t bytes = 0;
                  const NOX_Result result =
                      GetImageBody(acc, image, &rect, buf.address, ClampCapacity(capacity, buf.bytes), &bytes);
                  if (result == 0)
                    call.SetLong(size, "size", bytes);
                  return result;
                });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetImageAxis(JNIEnv* env, jobject thiz, jobject jacc, jobject jimage,
                                                          jobjectArray axes, jint capacity, jobject size) {
  return Native(env, thiz, {jacc, jimage, size}, Handles{jacc, jimage},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE image) {
                  CHostList<NOX_AXIS> records(env, axes, capacity);
                  int32_t n = 0;
                  const NOX_Result result = GetImageAxis(acc, image, records.Data(), records.Capacity(), &n);
                  if (result != 0)
                    return result;
                  call.SetInt(size, "size", n);
                  const jsize k = records.Copied(n);
                  for (jsize i = 0; i < k && call.Ok(); ++i) {
                    const NOX_AXIS& record = records[i];
                    jobject element = call.Element(axes, i);
                    jobject kind = call.EnumConstant("NOX_AxisType", GetNOX_AxisTypeAsString(record.nType));
                    call.SetObject(element, "nType", "LNOX_AxisType;", kind);
                    call.SetLong(element, "nNumber", record.nNumber);
                    for (jobject ref : {element, kind})
                      if (ref)
                        env->DeleteLocalRef(ref);
                  }
                  return result;
                });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetImageChannelId(JNIEnv* env, jobject thiz, jobject jacc, jobject jimage,
                                                               jobject text) {
  return Native(env, thiz, {jacc, jimage, text}, Handles{jacc, jimage},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE image) {
                  return GetHostText(call, text, [&](wchar_t* buffer, int32_t cap, int32_t* n) {
                    return GetImageChannelId(acc, image, buffer, cap, n);
                  });
                });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetAxisName(JNIEnv* env, jobject thiz, jobject jacc, jobject axis,
                                                         jobject text) {
  return Native(env, thiz, {jacc, axis, text}, Handles{jacc}, [&](CJniCall& call, NOX_HANDLE acc) {
    const jint kind = call.Ordinal(axis);
    if (!call.Ok())
      return kInvalidParam;
    return GetHostText(
        call, text, [&](wchar_t* buffer, int32_t cap, int32_t* n) { return GetAxisName(acc, kind, buffer, cap, n); });
  });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetLUT(JNIEnv* env, jobject thiz, jobject jacc, jobject jarea,
                                                    jstring channel, jobject red, jobject green, jobject blue,
                                                    jint capacity, jobject size) {
  return Native(
      env, thiz, {jacc, jarea, channel, size}, Handles{jacc, jarea},
      [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE area) {
        const std::wstring wchannel = call.Text(channel);
        if (!call.Ok())
          return kInvalidParam;
        // The host writes 32-bit entries into each table.
        DirectBuffer tables[3];
        const jobject given[3] = {red, green, blue};
        for (int i = 0; i < 3; ++i)
          if (!GetDirectBuffer(env, given[i], tables[i], alignof(uint32_t)))
            return kInvalidParam;
        const bool all =
            std::all_of(std::begin(tables), std::end(tables), [](const DirectBuffer& b) { return b.address; });
        int64_t bytes = all ? std::min({tables[0].bytes, tables[1].bytes, tables[2].bytes}) : 0;
        const auto cap = static_cast<int32_t>(ClampCapacity(capacity, bytes / 4));
        auto table = [all](const DirectBuffer& b) { return all ? static_cast<uint32_t*>(b.address) : nullptr; };
        int32_t n = 0;
        const NOX_Result result =
            GetLUT(acc, area, wchannel.c_str(), table(tables[0]), table(tables[1]), table(tables[2]), cap, &n);
        call.SetInt(size, "size", static_cast<jint>(static_cast<uint32_t>(n) * 4u));
        return result;
      });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetSupportedCustomData(JNIEnv* env, jobject thiz, jobject jacc,
                                                                    jobject jdoc, jobjectArray infos, jint capacity,
                                                                    jobject size) {
  return Native(env, thiz, {jacc, jdoc, size}, Handles{jacc, jdoc},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE doc) {
                  CHostList<NOX_CUSTOM_DATA_INFO> records(env, infos, capacity);
                  int32_t n = 0;
                  const NOX_Result result = GetSupportedCustomData(acc, doc, records.Data(), records.Capacity(), &n);
                  call.SetInt(size, "size", n);
                  const jsize k = records.Copied(n);
                  for (jsize i = 0; i < k && call.Ok(); ++i) {
                    const NOX_CUSTOM_DATA_INFO& record = records[i];
                    if (!record.pszName && !record.pszDescription)
                      continue;
                    jobject element = call.Element(infos, i);
                    call.SetText(element, "pszName", record.pszName);
                    call.SetText(element, "pszDescription", record.pszDescription);
                    if (element)
                      env->DeleteLocalRef(element);
                  }
                  return result;
                });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetCustomData(JNIEnv* env, jobject thiz, jobject jacc, jobject jdoc,
                                                           jstring key, jobject params, jobject buffer, jlong capacity,
                                                           jobject size) {
  return Native(
      env, thiz, {jacc, jdoc, key, size}, Handles{jacc, jdoc}, [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE doc) {
        const std::wstring wkey = call.Text(key);
        NoxParamPtr list(nullptr, NoxParamDeleter{0});
        DirectBuffer buf;
        if (!MakeNoxParam(call, params, list) || !call.Ok() || !GetDirectBuffer(env, buffer, buf))
          return kInvalidParam;
        int64_t bytes = 0;
        const NOX_Result result =
            GetCustomData(acc, doc, wkey.c_str(), list.get(), buf.address, ClampCapacity(capacity, buf.bytes), &bytes);
        call.SetLong(size, "size", bytes);
        return result;
      });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetThumbnailData(JNIEnv* env, jobject thiz, jobject jacc, jobject jdoc,
                                                              jobject buffer, jint capacity, jobject size) {
  return Native(
      env, thiz, {jacc, jdoc, size}, Handles{jacc, jdoc}, [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE doc) {
        DirectBuffer buf;
        if (!GetDirectBuffer(env, buffer, buf))
          return kInvalidParam;
        int32_t n = 0;
        const NOX_Result result =
            GetThumbnailData(acc, doc, buf.address, static_cast<int32_t>(ClampCapacity(capacity, buf.bytes)), &n);
        call.SetInt(size, "size", n);
        return result;
      });
}

}  // extern "C"
