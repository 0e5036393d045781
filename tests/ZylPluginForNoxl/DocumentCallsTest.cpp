// Opening and closing documents, the format version and the call frame that
// turns every failure into a result code.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <functional>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"

namespace {
// Calls the test build of the plug-in through its C interface and checks the result code, the
// output arguments and the log lines of each call. A test writes a small text document, and lines
// in it such as "errno 8" or "thumbnail raise" choose how the document behaves behind the
// interface. Failures carry their kind in errno, which belongs to the thread and outlives a call,
// so several tests plant a stale value before the call they check. Output arguments start with
// recognisable values, which shows whether a call wrote to them.
const char* const kOneImage = "image id=0\n";

// Looks the seam up by name in the loaded library. The value is 1 for strict and 0 for lenient, as
// recorded by the latest call of the document factory.
int32_t LastStrictMode() {
  return FakePlugin().Resolve<decltype(&ZylTestSeam_LastStrictMode)>("ZylTestSeam_LastStrictMode")();
}

// Asks for the size only, with no buffer. The count is dropped because the callers care about the
// result code.
int32_t Thumbnail(void* doc) {
  int32_t count = -1;
  return FakePlugin().GetThumbnailData(doc, nullptr, 0, &count);
}
}  // namespace

TEST(Open, RefusesNullArgumentsAndWriteOrStreamingModes) {
  Plugin& p = FakePlugin();
  FakeDoc file(kOneImage);
  const std::wstring path = file.Path();
  HostLog log;
  // The made-up address shows whether the call touches the output: a refusal of the arguments
  // leaves it alone, while an open that fails later overwrites it with null.
  void* doc = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(p.Open(nullptr, 0, &doc), AcResult::InvalidParameter);
  EXPECT_EQ(p.Open(path.c_str(), 0, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: fileName or phImgDoc is NULL!"));
  // Each of these has the bit of value 1 or the bit of value 4 set. Mode 2 sets neither and is
  // accepted, as the next test shows.
  for (int32_t mode : {1, 3, 4, 5, 7}) {
    log.Clear();
    EXPECT_EQ(p.Open(path.c_str(), mode, &doc), AcResult::InvalidParameter) << mode;
    EXPECT_TRUE(log.Contains(L"Error: Write or Streaming mode currently not supported!")) << mode;
    EXPECT_EQ(doc, reinterpret_cast<void*>(0x1234)) << "nothing written for mode " << mode;
  }
}

TEST(Open, LenientOnlyWithBitTwo) {
  Plugin& p = FakePlugin();
  FakeDoc file(kOneImage);
  const std::wstring path = file.Path();
  // Only the bit of value 2 decides: 8 stays strict, and 10, which is 8 + 2, is lenient.
  for (const auto& c : {std::pair<int32_t, int32_t>{0, 1}, {2, 0}, {8, 1}, {10, 0}}) {
    void* doc = nullptr;
    ASSERT_EQ(p.Open(path.c_str(), c.first, &doc), AcResult::Success) << c.first;
    EXPECT_EQ(LastStrictMode(), c.second) << c.first;
    EXPECT_EQ(p.Close(doc), AcResult::Success);
  }
}

TEST(Open, AFailedOpenReportsItsKindAndWritesNull) {
  Plugin& p = FakePlugin();
  testsupport::TempDir dir;
  // The fake factory accepts names that end in ".fake", and the expected result holds it to an
  // exact match of case.
  FakeDoc wrongName(kOneImage, "slide.FAKE");
  FakeDoc unreadable(std::string(kOneImage) + "errno 13\n");  // EACCES: a kind without a code of its own
  FakeDoc broken(std::string(kOneImage) + "errno 8\n");       // ENOEXEC
  // The factory reports these as ENOENT, EINVAL, EACCES and ENOEXEC in turn. EACCES falls back to
  // the general internal failure because no result code stands for it.
  const std::pair<std::wstring, int32_t> cases[] = {{ToWide(dir.File("missing.fake")), AcResult::FileNotOpened},
                                                    {wrongName.Path(), AcResult::InvalidParameter},
                                                    {unreadable.Path(), AcResult::InternalFailure},
                                                    {broken.Path(), AcResult::MetadataMissing}};
  for (const auto& c : cases) {
    void* doc = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(p.Open(c.first.c_str(), 0, &doc), c.second);
    EXPECT_EQ(doc, nullptr);
  }
}

TEST(Close, NullIsRefusedWithItsMessage) {
  HostLog log;
  EXPECT_EQ(FakePlugin().Close(nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"hImgDoc is NULL!"));
}

TEST(CallFrame, InternalErrorsAndOtherExceptionsBecomeResultCodes) {
  struct Case {
    const char* mode;
    int32_t result;
    // True only for an internal error raised after a kind was set. The same error without a kind,
    // and exceptions of other types, leave no such line.
    bool logsHandlerLine;
  };
  // A kind set inside the hook decides the code even when an exception ends the call: ENOEXEC
  // becomes MetadataMissing and ENODATA becomes NoData. Without a kind the result is
  // InternalFailure, whether the hook raises, throws an int or just returns false.
  const Case cases[] = {{"raise", AcResult::InternalFailure, false},
                        {"raiseAfterENOEXEC", AcResult::MetadataMissing, true},
                        {"throwOther", AcResult::InternalFailure, false},
                        {"throwOtherAfterENODATA", AcResult::NoData, false},
                        {"failNoKind", AcResult::InternalFailure, false}};

  for (const Case& c : cases) {
    FakeDoc file(std::string(kOneImage) + "thumbnail " + c.mode + "\n");
    void* doc = file.Open();
    HostLog log;
    EXPECT_EQ(Thumbnail(doc), c.result) << c.mode;
    EXPECT_EQ(log.Contains(L"Error: The thumbnail hook raised after a failure"), c.logsHandlerLine) << c.mode;
    // The document stays usable.
    int32_t groups = 0;
    EXPECT_EQ(FakePlugin().GetNumOfGroups(doc, &groups), AcResult::Success);
    EXPECT_EQ(groups, 1);
  }
}

TEST(CallFrame, AFailureReportsItsOwnKindNotOneLeftByAnEarlierCall) {
  Plugin& p = FakePlugin();
  testsupport::TempDir dir;
  FakeDoc file(std::string(kOneImage) + "thumbnail failNoKind\n");
  void* doc = file.Open();
  const std::wstring missing = ToWide(dir.File("missing.fake"));
  void* none = nullptr;
  ASSERT_EQ(p.Open(missing.c_str(), 0, &none), AcResult::FileNotOpened);  // leaves ENOENT on this thread
  // ENOENT would come out as FileNotOpened, so InternalFailure shows that the kind of the failed
  // open was not reused.
  EXPECT_EQ(Thumbnail(doc), AcResult::InternalFailure);
  errno = ENOENT;
  EXPECT_EQ(Thumbnail(doc), AcResult::InternalFailure);
  errno = EINVAL;  // a stale kind does not spoil a good open either
  FakeDoc good(kOneImage);
  void* opened = nullptr;
  const std::wstring path = good.Path();
  // A good open ends with the fake factory storing 0 in errno, so the EINVAL planted above must
  // not come back as InvalidParameter.
  EXPECT_EQ(p.Open(path.c_str(), 0, &opened), AcResult::Success);
  EXPECT_EQ(p.Close(opened), AcResult::Success);
}

// Once its checks have passed a call answers for itself, whichever handle it
// was given: an internal error it raises is 8, not the kind an earlier call
// left on the thread, and the handler logs no line of its own.
TEST(CallFrame, AnInternalErrorIsEightWhateverKindAnEarlierCallLeft) {
  Plugin& p = FakePlugin();
  // Two z planes let the tile be fetched with a real axis value, and the five-part version makes
  // only the version call fail. Opening the document does not read the version text.
  FakeDoc file("image id=0 z=2\nversion 1.2.3.4.5\n");
  void* doc = file.Open();
  void* group = file.Group(0);
  void* area = file.Area(0, 0, 0);
  void* tile = file.Tile(area, L"0", {Axis(AC_AT_Z, 0)});
  ASSERT_NE(tile, nullptr);
  const std::pair<const char*, std::function<int32_t()>> cases[] = {
      {"document: a version text of five parts",
       [&] {
         tagAC_FILE_VERSION version{};
         return p.GetFileVersion(doc, &version);
       }},
      {"group: an area index beyond 32 bits",
       [&] {
         void* out = nullptr;
         // FFFFFFFF is the largest value 32 bits can hold, and the call already refuses it. The
         // capacity case below uses the same limit.
         return p.GetArea(group, 0, 0xFFFFFFFFull, &out);
       }},
      {"area: an axis index beyond 32 bits",
       [&] {
         // The low 32 bits of this number are 0, so a plain cast would turn it into plane 0, which
         // exists, and the call would succeed with the wrong tile.
         tagAC_AXIS_INFO axis = Axis(AC_AT_Z, 0x100000000ll);
         void* out = nullptr;
         return p.GetImage(area, L"0", &axis, 1, &out);
       }},
      {"tile: a capacity beyond 32 bits",
       [&] {
         tagAC_RECT whole{};
         uint64_t size = 0;
         return p.GetImageBody(tile, &whole, nullptr, 0xFFFFFFFFull, &size);
       }},
  };
  HostLog log;
  for (const auto& c : cases) {
    log.Clear();
    // Planted again before each case, since the call before it may have changed errno. Had it been
    // used, the result would be FileNotOpened.
    errno = ENOENT;
    EXPECT_EQ(c.second(), 8) << c.first;
    EXPECT_FALSE(log.Contains(L"Error: ")) << c.first;
  }
}

TEST(FileVersion, PositionsOfTheVersionText) {
  // The numbers fill the four positions from the right, and zeros pad the left. "1.2" is therefore
  // product version 1.2 with base 0.0, and "7" lands in the last position alone.
  const std::pair<const char*, std::array<int32_t, 4>> cases[] = {
      {"3 build 12", {0, 0, 3, 12}}, {"1.2", {0, 0, 1, 2}}, {"1.2.3 build 4", {1, 2, 3, 4}}, {"7", {0, 0, 0, 7}}};
  for (const auto& c : cases) {
    FakeDoc file(std::string(kOneImage) + "version " + c.first + "\n");
    tagAC_FILE_VERSION v{};
    ASSERT_EQ(FakePlugin().GetFileVersion(file.Open(), &v), AcResult::Success) << c.first;
    EXPECT_EQ((std::array<int32_t, 4>{v.base.unMajor, v.base.unMinor, v.product.unMajor, v.product.unMinor}), c.second)
        << c.first;
  }
}

TEST(FileVersion, AnUnreadableVersionIsAnInternalFailure) {
  // In turn: five numbers for four positions, an empty part, two build numbers, no text at all,
  // and a number above 4294967295. The empty text still counts as a version line in the fake
  // document, so the default "1.0" does not step in.
  for (const char* text : {"1.2.3.4 build 5", "1..2", "1.2 build 3 build 4", "", "99999999999"}) {
    FakeDoc file(std::string(kOneImage) + "version " + text + "\n");
    tagAC_FILE_VERSION v{};
    EXPECT_EQ(FakePlugin().GetFileVersion(file.Open(), &v), AcResult::InternalFailure) << text;
  }
  HostLog log;
  tagAC_FILE_VERSION v{};
  EXPECT_EQ(FakePlugin().GetFileVersion(nullptr, &v), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"params hImgDoc or version are NULL!"));
}

TEST(ReleaseCalls, RefuseNullAndKeepHandlesUsable) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 channels=1\n");
  void* area = file.Area(0, 0, 0);
  void* tile = file.Tile(area, L"0");
  void* propset = nullptr;
  ASSERT_EQ(p.GetAreaProperty(area, L"GroupName", nullptr, &propset), AcResult::Success);
  HostLog log;
  EXPECT_EQ(p.ReleaseGroup(nullptr), AcResult::InvalidParameter);
  EXPECT_EQ(p.ReleaseArea(nullptr), AcResult::InvalidParameter);
  EXPECT_EQ(log.Size(), 0u) << "group and area release are silent";
  EXPECT_EQ(p.ReleaseImage(nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: hDeepZoomTile is NULL!"));
  EXPECT_EQ(p.ReleaseProperty(nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"hPropertySet is NULL!"));
  EXPECT_EQ(p.ReleaseGroup(file.Group(0)), AcResult::Success);
  EXPECT_EQ(p.ReleaseArea(area), AcResult::Success);
  EXPECT_EQ(p.ReleaseImage(tile), AcResult::Success);
  EXPECT_EQ(p.ReleaseProperty(propset), AcResult::Success);
  // The calls below use the tile and the property set after their release, which shows that
  // releasing a handle does not end its life while the document is open.
  uint64_t size = 0;
  tagAC_RECT whole{};
  EXPECT_EQ(p.GetImageBody(tile, &whole, nullptr, 0, &size), AcResult::Success);
  EXPECT_EQ(Values(propset, L"name").size(), 1u);
}

TEST(AxisName, NamesAndBufferProtocol) {
  Plugin& p = FakePlugin();
  int32_t size = 0;
  EXPECT_EQ(p.GetAxisName(AC_AT_Z, nullptr, 0, &size), AcResult::Success);
  // The size counts characters and includes the terminator: the Z name has 39 characters, so 40
  // are needed.
  EXPECT_EQ(size, 40);
  wchar_t name[64];
  std::fill(std::begin(name), std::end(name), L'#');
  // One character short is still a success, but nothing is written, not even a cut-off name. A
  // host has to compare the returned size with its buffer to know whether it got the text.
  EXPECT_EQ(p.GetAxisName(AC_AT_Z, name, 39, &size), AcResult::Success);
  EXPECT_EQ(name[0], L'#');
  EXPECT_EQ(p.GetAxisName(AC_AT_Z, name, 40, &size), AcResult::Success);
  EXPECT_STREQ(name, L"Z Dimension (Height from base of slide)");
  EXPECT_EQ(p.GetAxisName(AC_AT_LAMBDA, name, 64, &size), AcResult::Success);
  EXPECT_EQ(size, 30);
  EXPECT_STREQ(name, L"Lambda (Wavelength) Dimension");
  HostLog log;
  EXPECT_EQ(p.GetAxisName(3, name, 64, &size), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Unexpected axis type!"));
  EXPECT_EQ(p.GetAxisName(AC_AT_TIME, name, 64, nullptr), AcResult::InvalidParameter);
}

TEST(Thumbnail, BufferProtocol) {
  Plugin& p = FakePlugin();
  FakeDoc file(std::string(kOneImage) + "thumbnail bytes\n");
  void* doc = file.Open();
  int32_t count = 0;
  ASSERT_EQ(p.GetThumbnailData(doc, nullptr, 0, &count), AcResult::Success);
  EXPECT_EQ(count, 12);
  std::string buffer(12, '#');
  // The count is in bytes and has no terminator, so "BM0123456789" needs exactly 12.
  auto* bytes = reinterpret_cast<uint8_t*>(&buffer[0]);
  EXPECT_EQ(p.GetThumbnailData(doc, bytes, 11, &count), AcResult::Success);
  EXPECT_EQ(buffer, std::string(12, '#'));
  // A negative capacity counts as too small. Read as an unsigned number it would be huge and the
  // copy would go ahead.
  EXPECT_EQ(p.GetThumbnailData(doc, bytes, -5, &count), AcResult::Success);
  EXPECT_EQ(buffer, std::string(12, '#'));
  EXPECT_EQ(p.GetThumbnailData(doc, bytes, 12, &count), AcResult::Success);
  EXPECT_EQ(buffer, "BM0123456789");
  HostLog log;
  EXPECT_EQ(p.GetThumbnailData(doc, bytes, 12, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hImgDoc or numOfEles are NULL!"));
}

TEST(CustomData, KeysInOrderAndTheBufferProtocol) {
  Plugin& p = FakePlugin();
  FakeDoc file(kOneImage);
  void* doc = file.Open();
  int32_t count = 0;
  ASSERT_EQ(p.GetSupportedCustomData(doc, nullptr, 0, &count), AcResult::Success);
  EXPECT_EQ(count, 2);
  // Starts zeroed, so the null key after the call with room for one entry proves that a list is
  // written whole or not at all.
  tagAC_CUSTOM_DATA_INFO infos[2] = {};
  EXPECT_EQ(p.GetSupportedCustomData(doc, infos, 1, &count), AcResult::Success);
  EXPECT_EQ(infos[0].key, nullptr);
  ASSERT_EQ(p.GetSupportedCustomData(doc, infos, 2, &count), AcResult::Success);
  // The fake document adds SlideImage first. The order seen here comes from the sorted map that
  // collects the keys.
  EXPECT_STREQ(infos[0].key, L"CroppedLevelImageSize");
  EXPECT_STREQ(infos[1].key, L"SlideImage");

  // A key without parameters still needs a list, one with a count of 0. A null list is refused
  // further down.
  tagAC_PARAM none{0, nullptr};
  uint64_t size = 0;
  ASSERT_EQ(p.GetCustomData(doc, L"SlideImage", &none, nullptr, 0, &size), AcResult::Success);
  EXPECT_EQ(size, 17u);
  std::string buffer(17, '#');
  EXPECT_EQ(p.GetCustomData(doc, L"SlideImage", &none, reinterpret_cast<uint8_t*>(&buffer[0]), 17, &size),
            AcResult::Success);
  EXPECT_EQ(buffer, "slide-image-bytes");
  size = 99;
  EXPECT_EQ(p.GetCustomData(doc, L"Unknown", &none, nullptr, 0, &size), AcResult::InvalidParameter);
  EXPECT_EQ(size, 99u) << "no count on failure";
  // Cut to 32 bits this capacity would be 0 and pass as a plain size query, so it has to fail
  // instead.
  EXPECT_EQ(p.GetCustomData(doc, L"SlideImage", &none, nullptr, uint64_t{1} << 32, &size), AcResult::InternalFailure);
  HostLog log;
  EXPECT_EQ(p.GetCustomData(doc, L"SlideImage", nullptr, nullptr, 0, &size), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: hImgDoc or key or params or numOfEles are NULL!"));
  // The list announces two parameters but has no array to read them from.
  tagAC_PARAM unwalkable{2, nullptr};
  EXPECT_EQ(p.GetCustomData(doc, L"SlideImage", &unwalkable, nullptr, 0, &size), AcResult::InvalidParameter);
  EXPECT_EQ(p.GetSupportedCustomData(nullptr, nullptr, 0, &count), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"params hImgDoc or numOfEles are NULL!"));
}
