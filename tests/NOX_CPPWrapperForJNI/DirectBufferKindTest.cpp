// A direct buffer whose element type the bridge cannot tell, which no Java
// caller can make: every direct buffer of Java is of a primitive buffer
// type. A JNI environment of the test's own serves the few calls a tile read
// makes, so that the bridge meets a buffer of some other class.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "NOX_JNILayer.h"
#include "Noxldll.h"

namespace {

struct FakeClass {
  std::string name;
};

// Every Java object of the test: a holder with long fields, a buffer or an
// enum constant, each of one class.
struct FakeObject {
  const FakeClass* cls = nullptr;
  std::map<std::string, jlong> longs;
  void* address = nullptr;
  jlong capacity = -1;
  std::string constant;
};

const FakeClass* ClassNamed(const std::string& name) {
  static std::map<std::string, std::unique_ptr<FakeClass>> classes;
  std::unique_ptr<FakeClass>& cls = classes[name];
  if (!cls)
    cls.reset(new FakeClass{name});
  return cls.get();
}

FakeObject* Of(jobject o) { return reinterpret_cast<FakeObject*>(o); }
jobject AsObject(const FakeObject* o) { return reinterpret_cast<jobject>(const_cast<FakeObject*>(o)); }
jclass AsClass(const FakeClass* c) { return reinterpret_cast<jclass>(const_cast<FakeClass*>(c)); }
const FakeClass* OfClass(jclass c) { return reinterpret_cast<const FakeClass*>(c); }

// Field IDs are the field names, kept for the life of the process.
jfieldID FieldNamed(const char* name) {
  static std::map<std::string, std::unique_ptr<std::string>> names;
  std::unique_ptr<std::string>& n = names[name];
  if (!n)
    n.reset(new std::string(name));
  return reinterpret_cast<jfieldID>(n.get());
}
const std::string& NameOf(jfieldID id) { return *reinterpret_cast<const std::string*>(id); }

std::map<std::string, std::unique_ptr<FakeObject>>& Constants() {
  static std::map<std::string, std::unique_ptr<FakeObject>> constants;
  return constants;
}

jclass JNICALL FindClass(JNIEnv*, const char* name) { return AsClass(ClassNamed(name)); }
jboolean JNICALL ExceptionCheck(JNIEnv*) { return JNI_FALSE; }
void JNICALL ExceptionClear(JNIEnv*) {}
jobject JNICALL NewGlobalRef(JNIEnv*, jobject o) { return o; }
void JNICALL DeleteLocalRef(JNIEnv*, jobject) {}
jclass JNICALL GetObjectClass(JNIEnv*, jobject o) { return AsClass(Of(o)->cls); }
jboolean JNICALL IsInstanceOf(JNIEnv*, jobject o, jclass c) { return Of(o)->cls == OfClass(c) ? JNI_TRUE : JNI_FALSE; }
jfieldID JNICALL GetFieldID(JNIEnv*, jclass, const char* name, const char*) { return FieldNamed(name); }
jlong JNICALL GetLongField(JNIEnv*, jobject o, jfieldID id) { return Of(o)->longs[NameOf(id)]; }
void JNICALL SetLongField(JNIEnv*, jobject o, jfieldID id, jlong v) { Of(o)->longs[NameOf(id)] = v; }
jfieldID JNICALL GetStaticFieldID(JNIEnv*, jclass, const char* name, const char*) { return FieldNamed(name); }
jobject JNICALL GetStaticObjectField(JNIEnv*, jclass c, jfieldID id) {
  std::unique_ptr<FakeObject>& constant = Constants()[NameOf(id)];
  if (!constant)
    constant.reset(new FakeObject{OfClass(c), {}, nullptr, -1, NameOf(id)});
  return AsObject(constant.get());
}
// Buffer.isReadOnly: every buffer of the test is writable.
jmethodID JNICALL GetMethodID(JNIEnv*, jclass, const char* name, const char*) {
  return reinterpret_cast<jmethodID>(FieldNamed(name));
}
jboolean JNICALL CallBooleanMethodV(JNIEnv*, jobject, jmethodID, va_list) { return JNI_FALSE; }
void* JNICALL GetDirectBufferAddress(JNIEnv*, jobject o) { return Of(o)->address; }
jlong JNICALL GetDirectBufferCapacity(JNIEnv*, jobject o) { return Of(o)->capacity; }

// Calls the test does not serve stay null, so a call the bridge makes
// beyond them fails the test loudly.
struct FakeEnv {
  FakeEnv() {
    std::memset(&functions, 0, sizeof functions);
    functions.FindClass = FindClass;
    functions.ExceptionCheck = ExceptionCheck;
    functions.ExceptionClear = ExceptionClear;
    functions.NewGlobalRef = NewGlobalRef;
    functions.DeleteLocalRef = DeleteLocalRef;
    functions.GetObjectClass = GetObjectClass;
    functions.IsInstanceOf = IsInstanceOf;
    functions.GetFieldID = GetFieldID;
    functions.GetLongField = GetLongField;
    functions.SetLongField = SetLongField;
    functions.GetStaticFieldID = GetStaticFieldID;
    functions.GetStaticObjectField = GetStaticObjectField;
    functions.GetMethodID = GetMethodID;
    functions.CallBooleanMethodV = CallBooleanMethodV;
    functions.GetDirectBufferAddress = GetDirectBufferAddress;
    functions.GetDirectBufferCapacity = GetDirectBufferCapacity;
    env.functions = &functions;
  }
  JNINativeInterface_ functions;
  JNIEnv env;
};

FakeObject Holder(std::map<std::string, jlong> longs) {
  return FakeObject{ClassNamed("Holder"), std::move(longs), nullptr, -1, ""};
}

// The stand-in host's record of its last call.
std::string HostSaw() {
  char text[512] = {};
  int64_t size = 0;
  GetCustomData(reinterpret_cast<NOX_HANDLE>(0xA11), nullptr, L"LastCall", nullptr, text, sizeof text - 1, &size);
  return std::string(text, static_cast<size_t>(size));
}

TEST(DirectBufferKind, ABufferOfNoPrimitiveTypeIsRefusedWithoutAHostCall) {
  FakeEnv fake;
  FakeObject self = Holder({});
  FakeObject acc = Holder({{"handle", 0xA11}});
  FakeObject image = Holder({{"handle", 0x9001}});
  FakeObject rect = Holder({{"x", 0}, {"y", 0}, {"width", 4}, {"height", 4}});
  unsigned char bytes[16] = {};
  struct Case {
    const char* className;
    void* address;
    const char* result;
    const char* hostSaw;  // the host's record after the call; null: no host call
  };
  const Case cases[] = {
      {"java/nio/IntBuffer", bytes, "NOX_RESULT_SUCCESS", "buffer=set capacity=16"},
      {"java/nio/DoubleBuffer", bytes, "NOX_RESULT_SUCCESS", "buffer=set capacity=32"},
      {"some/other/Buffer", bytes, "NOX_RESULT_INVALID_PARAM", nullptr},
      {"some/other/Buffer", nullptr, "NOX_RESULT_SUCCESS", "buffer=null capacity=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + (c.address ? " with an address" : " without an address"));
    FakeObject buffer{ClassNamed(c.className), {}, c.address, 4, ""};
    FakeObject size = Holder({{"size", -5}});
    const std::string before = HostSaw();
    jobject answer = Java_NOX_1JNILayer_GetImageBody(&fake.env, AsObject(&self), AsObject(&acc), AsObject(&image),
                                                     AsObject(&rect), AsObject(&buffer), 100, AsObject(&size));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(Of(answer)->constant, c.result);
    if (c.hostSaw == nullptr) {
      EXPECT_EQ(HostSaw(), before) << "the host is not called";
      EXPECT_EQ(size.longs["size"], -5) << "nothing is written";
    } else {
      const std::string saw = HostSaw();
      EXPECT_NE(saw.find(c.hostSaw), std::string::npos) << saw;
    }
  }
}

}  // namespace
