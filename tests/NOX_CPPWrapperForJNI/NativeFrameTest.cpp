// The frame's first step, which no Java caller can reach: without a JNI
// environment or a calling object a native method answers null and touches
// nothing, not even the host.
#include <gtest/gtest.h>

#include "NOX_JNILayer.h"

namespace {

// The checks are EXPECT and not ASSERT, so one wrong answer is reported and the remaining
// functions still get called. A function that used the environment or the calling object before
// checking would more likely crash the test process than fail a comparison.
TEST(NativeFrame, NullEnvironmentOrCallingObjectAnswersNull) {
  // A calling object that must never be dereferenced.
  auto self = reinterpret_cast<jobject>(0x10);
  // JNI services are reached through this pointer's function table, so a native method that made a
  // JNI call ahead of its null check would dereference null here.
  JNIEnv* const env = nullptr;
  {
    // The environment stays null on both passes, while the calling object is first a non-null
    // pointer and then null. The second element is spelled jobject{nullptr} because a plain
    // nullptr has another type, and the braced list could not be deduced from two different types.
    for (jobject thiz : {self, jobject{nullptr}}) {
      // The return value is a pointer, and null is the answer for a call that was turned away at
      // the start. No fake Java environment is needed, since the calls are expected to return
      // before they use one.
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_Initialize(env, thiz));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_Terminate(env, thiz));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetAccessor(env, thiz, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetNetworkAccessor(env, thiz, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_ReleaseAccessor(env, thiz, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_Connect(env, thiz, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_Disconnect(env, thiz, nullptr));
      // Object arguments are null and numeric ones are 0 from here on. The answer must depend on
      // the first two parameters alone, before these placeholders are looked at.
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_Open(env, thiz, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_Close(env, thiz, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetFileVersion(env, thiz, nullptr, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetNumOfGroups(env, thiz, nullptr, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetGroup(env, thiz, nullptr, nullptr, 0, nullptr));
      // The release functions get a null handle, since the Get calls above returned null and
      // handed out nothing that would have to be released.
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_ReleaseGroup(env, thiz, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetNumOfLevels(env, thiz, nullptr, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetLevelImageSize(env, thiz, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetNumOfArea(env, thiz, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetArea(env, thiz, nullptr, nullptr, 0, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetAreaPosition(env, thiz, nullptr, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_ReleaseArea(env, thiz, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetAreaProperty(env, thiz, nullptr, nullptr, nullptr, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetFrameProperty(env, thiz, nullptr, nullptr, nullptr, nullptr, nullptr));
      // A new native method needs a line of its own in this list, with as many placeholder
      // arguments as its declaration has, because nothing here finds the functions by itself.
      EXPECT_EQ(nullptr,
                Java_NOX_1JNILayer_GetPropertyValue(env, thiz, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetPropertyKeyList(env, thiz, nullptr, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_ReleaseProperty(env, thiz, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetImage(env, thiz, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetNextImage(env, thiz, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetImageBody(env, thiz, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetImageSize(env, thiz, nullptr, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetImageAxis(env, thiz, nullptr, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetImageChannelId(env, thiz, nullptr, nullptr, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_ReleaseImage(env, thiz, nullptr, nullptr));
      EXPECT_EQ(nullptr,
                Java_NOX_1JNILayer_GetLUT(env, thiz, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetSupportedCustomData(env, thiz, nullptr, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr,
                Java_NOX_1JNILayer_GetCustomData(env, thiz, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetThumbnailData(env, thiz, nullptr, nullptr, nullptr, 0, nullptr));
      EXPECT_EQ(nullptr, Java_NOX_1JNILayer_GetAxisName(env, thiz, nullptr, nullptr, nullptr));
    }
  }
}

}  // namespace
