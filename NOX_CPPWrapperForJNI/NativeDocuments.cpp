// Native methods of NOX_JNILayer: accessors, documents, groups, levels and
// areas.
#include "JniBridge.h"
#include "NOX_JNILayer.h"

using namespace NoxJni;

namespace {

// The (acc) calls: ReleaseAccessor, Connect, Disconnect.
template <class HostCall>
jobject AccessorCall(JNIEnv* env, jobject thiz, jobject jacc, HostCall host) {
  // Capturing by reference is fine here and in the helpers below, because Native runs the body
  // before it returns and keeps no copy of it.
  return Native(env, thiz, {jacc}, Handles{jacc}, [&](CJniCall&, NOX_HANDLE acc) { return host(acc); });
}

// The (acc, object) calls: Close and the four Release calls.
template <class HostCall>
jobject ObjectCall(JNIEnv* env, jobject thiz, jobject jacc, jobject jobj, HostCall host) {
  // The order inside Handles decides the order of the lambda's arguments, so accessor first and
  // object second must match the host call. The Java holders are only read; their "handle" fields
  // keep their numbers afterwards.
  return Native(env, thiz, {jacc, jobj}, Handles{jacc, jobj},
                [&](CJniCall&, NOX_HANDLE acc, NOX_HANDLE obj) { return host(acc, obj); });
}

// GetAccessor and GetNetworkAccessor: the name exact, the handle always.
template <class HostCall>
jobject NamedAccessor(JNIEnv* env, jobject thiz, jstring name, jobject out, HostCall host) {
  // Handles is empty because nothing is read from a holder: the output object is only required to
  // be present, and its old handle is never passed on.
  return Native(env, thiz, {name, out}, Handles{}, [&](CJniCall& call) {
    const std::wstring wname = call.Text(name);
    // A text that cannot be converted comes back empty, so without this test the host would be
    // called with an empty name.
    if (!call.Ok())
      return kInvalidParam;
    // Starts as null and is written whatever the host answers, so after a failure in which the
    // host set nothing Java finds 0 rather than a handle left from an earlier call.
    NOX_HANDLE acc = nullptr;
    const NOX_Result result = host(wname.c_str(), &acc);
    call.SetHandle(out, acc);
    return result;
  });
}

// The (acc, object, S) counts, written always.
template <class HostCall>
jobject CountCall(JNIEnv* env, jobject thiz, jobject jacc, jobject jobj, jobject size, HostCall host) {
  // The host function has to take accessor, object and a pointer to a 32-bit count; calls with a
  // further argument bind it in a lambda first.
  return Native(env, thiz, {jacc, jobj, size}, Handles{jacc, jobj},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE obj) {
                  // Java reads 0 after a failed call in which the host set no count, not the
                  // number from an earlier one.
                  int32_t n = 0;
                  const NOX_Result result = host(acc, obj, &n);
                  // If the holder has no int field "size", this marks the call failed, and Java
                  // receives code 1 in place of the host's result.
                  call.SetInt(size, "size", n);
                  return result;
                });
}

// The (acc, object, R) rectangles, written on success.
template <class HostCall>
jobject RectCall(JNIEnv* env, jobject thiz, jobject jacc, jobject jobj, jobject rect, HostCall host) {
  return Native(env, thiz, {jacc, jobj, rect}, Handles{jacc, jobj},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE obj) {
                  NOX_RECT r{};
                  const NOX_Result result = host(acc, obj, &r);
                  // On a host failure the Java rectangle keeps its former values, unlike the
                  // counts above, which are overwritten. Callers must look at the result before
                  // using the rectangle.
                  if (result == 0)
                    call.SetRect(rect, r);
                  return result;
                });
}

}  // namespace

extern "C" {

// In JNI names "_1" stands for an underscore, so the prefix names the Java class NOX_JNILayer.
// Renaming the class or the method breaks the link to this function. With nothing required and no
// handles, only the environment and the calling object are checked.
JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_Initialize(JNIEnv* env, jobject thiz) {
  return Native(env, thiz, {}, Handles{}, [](CJniCall&) { return Initialize(); });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_Terminate(JNIEnv* env, jobject thiz) {
  return Native(env, thiz, {}, Handles{}, [](CJniCall&) { return Terminate(); });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetAccessor(JNIEnv* env, jobject thiz, jstring name, jobject out) {
  // The host function is passed by name and must keep the shape of wide text in, handle out,
  // result code returned.
  return NamedAccessor(env, thiz, name, out, GetAccessor);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetNetworkAccessor(JNIEnv* env, jobject thiz, jstring name, jobject out) {
  return NamedAccessor(env, thiz, name, out, GetNetworkAccessor);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_ReleaseAccessor(JNIEnv* env, jobject thiz, jobject acc) {
  return AccessorCall(env, thiz, acc, ReleaseAccessor);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_Connect(JNIEnv* env, jobject thiz, jobject acc) {
  return AccessorCall(env, thiz, acc, Connect);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_Disconnect(JNIEnv* env, jobject thiz, jobject acc) {
  return AccessorCall(env, thiz, acc, Disconnect);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_Open(JNIEnv* env, jobject thiz, jobject jacc, jstring path, jint mode,
                                                  jobject out) {
  // Joins the two patterns above: the accessor's handle is read by Native, while the path is
  // converted in the body. The output holder is required but its old handle is not read.
  return Native(env, thiz, {jacc, path, out}, Handles{jacc}, [&](CJniCall& call, NOX_HANDLE acc) {
    const std::wstring wpath = call.Text(path);
    // Stops before the host sees the empty path that a failed conversion leaves.
    if (!call.Ok())
      return kInvalidParam;
    NOX_HANDLE doc = nullptr;
    // The mode goes to the host unchanged, with no range check on this side.
    const NOX_Result result = Open(acc, wpath.c_str(), mode, &doc);
    call.SetHandle(out, doc);
    return result;
  });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_Close(JNIEnv* env, jobject thiz, jobject acc, jobject doc) {
  return ObjectCall(env, thiz, acc, doc, Close);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_ReleaseGroup(JNIEnv* env, jobject thiz, jobject acc, jobject group) {
  return ObjectCall(env, thiz, acc, group, ReleaseGroup);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_ReleaseArea(JNIEnv* env, jobject thiz, jobject acc, jobject area) {
  return ObjectCall(env, thiz, acc, area, ReleaseArea);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_ReleaseImage(JNIEnv* env, jobject thiz, jobject acc, jobject image) {
  return ObjectCall(env, thiz, acc, image, ReleaseImage);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_ReleaseProperty(JNIEnv* env, jobject thiz, jobject acc, jobject prop) {
  return ObjectCall(env, thiz, acc, prop, ReleaseProperty);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetFileVersion(JNIEnv* env, jobject thiz, jobject jacc, jobject jdoc,
                                                            jobject version) {
  // Both versions are written whatever the result, so a failed call in which the host filled
  // nothing gives Java zeros.
  return Native(env, thiz, {jacc, jdoc, version}, Handles{jacc, jdoc},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE doc) {
                  NOX_FILE_VERSION v{};
                  const NOX_Result result = GetFileVersion(acc, doc, &v);
                  // Pairs each Java sub-object with its two host numbers, so one loop body serves
                  // both the base and the product version.
                  const struct {
                    const char* field;
                    uint32_t major, minor;
                  } parts[] = {{"base", v.unBaseMajor, v.unBaseMinor}, {"product", v.unProductMajor, v.unProductMinor}};
                  for (const auto& part : parts) {
                    // The sub-object must already exist in the Java holder: none is created here.
                    // If "base" is null, the next SetInt fails the call, "product" is skipped as
                    // well, and Java receives code 1.
                    jobject obj = call.GetObject(version, part.field, "LCMN_VERSION;");
                    // The host's number is unsigned and Java's int is signed, so a value above
                    // 2^31 - 1 would show up as negative.
                    call.SetInt(obj, "unMajor", static_cast<jint>(part.major));
                    call.SetInt(obj, "unMinor", static_cast<jint>(part.minor));
                    call.SetObject(version, part.field, "LCMN_VERSION;", obj);
                    if (obj)
                      env->DeleteLocalRef(obj);
                  }
                  return result;
                });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetNumOfGroups(JNIEnv* env, jobject thiz, jobject acc, jobject doc,
                                                            jobject size) {
  return CountCall(env, thiz, acc, doc, size, GetNumOfGroups);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetGroup(JNIEnv* env, jobject thiz, jobject jacc, jobject jdoc, jint index,
                                                      jobject out) {
  // The index is not checked here; judging its range is left to the host. The group handle is
  // written even on failure, and is null then unless the host set it.
  return Native(env, thiz, {jacc, jdoc, out}, Handles{jacc, jdoc}, [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE doc) {
    NOX_HANDLE group = nullptr;
    const NOX_Result result = GetGroup(acc, doc, index, &group);
    call.SetHandle(out, group);
    return result;
  });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetNumOfLevels(JNIEnv* env, jobject thiz, jobject acc, jobject group,
                                                            jobject size) {
  return CountCall(env, thiz, acc, group, size, GetNumOfLevels);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetLevelImageSize(JNIEnv* env, jobject thiz, jobject acc, jobject group,
                                                               jint level, jobject rect) {
  // Level is bound by value in the lambda, which turns the host's four-argument call into the
  // three-argument shape RectCall expects.
  return RectCall(env, thiz, acc, group, rect,
                  [level](NOX_HANDLE a, NOX_HANDLE g, NOX_RECT* r) { return GetLevelImageSize(a, g, level, r); });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetNumOfArea(JNIEnv* env, jobject thiz, jobject acc, jobject group,
                                                          jint level, jobject size) {
  // The same binding for CountCall: the level sits between the group and the count in the host's
  // argument list.
  return CountCall(env, thiz, acc, group, size,
                   [level](NOX_HANDLE a, NOX_HANDLE g, int32_t* n) { return GetNumOfArea(a, g, level, n); });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetArea(JNIEnv* env, jobject thiz, jobject jacc, jobject jgroup,
                                                     jint level, jlong index, jobject out) {
  // The area index is a 64-bit jlong, while group and level indices are 32-bit, and it is passed
  // on without narrowing.
  return Native(env, thiz, {jacc, jgroup, out}, Handles{jacc, jgroup},
                [&](CJniCall& call, NOX_HANDLE acc, NOX_HANDLE group) {
                  NOX_HANDLE area = nullptr;
                  const NOX_Result result = GetArea(acc, group, level, index, &area);
                  // Written only on success, unlike GetGroup and Open: after a failure the Java
                  // holder still has the handle it had before the call, so the result must be
                  // checked first.
                  if (result == 0)
                    call.SetHandle(out, area);
                  return result;
                });
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetAreaPosition(JNIEnv* env, jobject thiz, jobject acc, jobject area,
                                                             jobject rect) {
  // Needs no lambda, since the host function already takes accessor, area and rectangle. On
  // failure the rectangle is left as it was.
  return RectCall(env, thiz, acc, area, rect, GetAreaPosition);
}

JNIEXPORT jobject JNICALL Java_NOX_1JNILayer_GetImageSize(JNIEnv* env, jobject thiz, jobject acc, jobject image,
                                                          jobject rect) {
  return RectCall(env, thiz, acc, image, rect, GetImageSize);
}

}  // extern "C"
