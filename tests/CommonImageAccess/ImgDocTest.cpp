/*
 * Checks how file units are created and registered in a document, and how a document owns its
 * units and images. A unit is made in two phases: the constructor checks the file and its
 * extension and reports through errno, then ContinueCtor reads the header and enters the unit in
 * its document, which deletes it from then on. Images are built on the first call of
 * MultiDimImages and the outcome is kept, good or bad. The last tests follow the parent links from
 * a tile up to the document's mutex and check where strict mode comes from.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "CommonUtil/TextHelpers.h"
#include "FakeFormat.h"

namespace {

// A further file of a document, such as an image's container.
class Unit : public CImgDocFileUnit {
public:
  // The optional alive flag is written again by the destructor, so it must outlive the unit, and
  // with it the document that owns the unit.
  Unit(const std::wstring& path, unsigned int idx, CImgDoc* doc, bool* alive = nullptr, int headerErrno = 0)
      : CImgDocFileUnit(path, idx, extensions_, false, true, doc), alive_(alive), headerErrno_(headerErrno) {
    if (alive_ != nullptr)
      *alive_ = true;
  }
  ~Unit() override {
    if (alive_ != nullptr)
      *alive_ = false;
  }
  // Plays three outcomes: success, failure with an errno, and failure with errno left at 0 when
  // silentFailure is set.
  bool ReadFileHeader() override {
    errno = headerErrno_;
    return headerErrno_ == 0 && !silentFailure;
  }
  bool ReadFileMetaData() override { return true; }
  bool silentFailure = false;

private:
  // Static because the base constructor receives it, and an ordinary member would not be
  // constructed yet at that point.
  static std::vector<std::wstring> extensions_;
  bool* alive_;
  int headerErrno_;
};
std::vector<std::wstring> Unit::extensions_{L"kbt", L"tif"};

// The content does not matter, since Unit overrides the reading of header and metadata.
std::wstring MakeFile(testsupport::TempDir& dir, const std::string& name) {
  testsupport::WriteFile(dir.File(name), "data");
  return ToWide(dir.File(name));
}

struct ExtensionCase {
  const char* name;
  int expectedErrno;
  bool logsInvalidType;
};

// The comparison is case-sensitive and takes the whole text after the last dot: "xkbt" ends in a
// known extension and is still refused. A name without a dot fails as well, but without the log
// line.
TEST(ImgDocFileUnit, ExtensionMustFollowADotExactly) {
  const ExtensionCase cases[] = {
      {"c.kbt", 0, false},     {"c.tif", 0, false},      {"c.KBT", EINVAL, true},
      {"ckbt", EINVAL, false}, {"c.xkbt", EINVAL, true}, {"c.kbt.bak", EINVAL, true},
  };
  for (const ExtensionCase& c : cases) {
    testsupport::TempDir dir;
    const std::wstring path = MakeFile(dir, c.name);
    // A dot in the folder's name would give "ckbt" a dot to be found and turn it into a different
    // case.
    ASSERT_EQ(path.find(L'.') == std::wstring::npos, std::string(c.name).find('.') == std::string::npos)
        << "the temporary folder must not add a dot";
    fake::LogCapture log;
    Unit unit(path, 1, nullptr);
    EXPECT_EQ(errno, c.expectedErrno) << c.name;
    EXPECT_EQ(log.Contains(L"Error: Invalid File Type"), c.logsInvalidType) << c.name;
  }
}

TEST(ImgDocFileUnit, MissingFileIsENOENTBeforeTheExtensionIsLookedAt) {
  testsupport::TempDir dir;
  fake::LogCapture log;
  // The extension is wrong too, so ENOENT shows which check comes first.
  Unit unit(ToWide(dir.File("absent.FAKE")), 1, nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(log.Contains(L"Error: Invalid File Type"));
}

TEST(ImgDocFileUnit, RegistersInItsDocumentAfterBothPhases) {
  fake::Document doc;
  testsupport::TempDir dir;
  const std::wstring path = MakeFile(dir, "a.kbt");
  // Created with new and not deleted here, because the document takes it over in ContinueCtor.
  Unit* unit = new Unit(path, 0, &doc);
  ASSERT_EQ(errno, 0);
  EXPECT_TRUE(doc.FileUnits().empty()) << "registered only by the second phase";
  unit->ContinueCtor();
  ASSERT_EQ(doc.FileUnits().count(0), 1u) << "a container of image 0 goes under 0";
  EXPECT_EQ(doc.FileUnits().at(0), unit);
  EXPECT_EQ(doc.FileUnitFileNames().count(path), 1u);
  EXPECT_EQ(doc.UnitIdx(), 0u);
  EXPECT_EQ(doc.FileUnits().size(), 1u) << "the document is never its own unit";
}

TEST(ImgDocFileUnit, SecondUnitUnderOneIndexOrNameRaises) {
  fake::Document doc;
  testsupport::TempDir dir;
  const std::wstring first = MakeFile(dir, "a.kbt");
  (new Unit(first, 7, &doc))->ContinueCtor();
  // The constructor itself raises, before a second phase could register anything. The three
  // attempts repeat the index, then the name, then the name in another spelling, with a free index
  // in the last two.
  EXPECT_RAISES_ASSERTION(Unit(MakeFile(dir, "b.kbt"), 7, &doc), "ImgDocFileUnit", 57);
  EXPECT_RAISES_ASSERTION(Unit(first, 8, &doc), "ImgDocFileUnit", 57);
  // The same file named with backslashes is the same unit.
  std::wstring backslashed = first;
  // Only the last separator is changed, which is enough to make the strings differ.
  backslashed.replace(backslashed.rfind(L'/'), 1, L"\\");
  EXPECT_RAISES_ASSERTION(Unit(backslashed, 9, &doc), "ImgDocFileUnit", 57);
  EXPECT_EQ(doc.FileUnits().size(), 1u);
}

// These units live on the stack, which works only because each second phase fails before
// registering. A registered unit would be deleted by the document as well.
TEST(ImgDocFileUnit, SecondPhaseFailures) {
  fake::Document doc;
  testsupport::TempDir dir;
  {
    Unit unit(MakeFile(dir, "a.kbt"), 1, &doc, nullptr, ENOEXEC);
    unit.ContinueCtor();
    EXPECT_EQ(errno, ENOEXEC);
    EXPECT_TRUE(doc.FileUnits().empty());
  }
  {
    Unit unit(MakeFile(dir, "b.kbt"), 2, &doc);
    // A header that fails without setting errno counts as a programming error and raises, unlike
    // the ENOEXEC above, which is passed on to the caller.
    unit.silentFailure = true;
    EXPECT_RAISES_ASSERTION(unit.ContinueCtor(), "ImgDocFileUnit", 86);
  }
  {
    Unit unit(MakeFile(dir, "c.kbt"), 3, &doc);
    // Set between the phases: ContinueCtor refuses to start while an error is still pending.
    errno = EINVAL;
    EXPECT_RAISES_ASSERTION(unit.ContinueCtor(), "ImgDocFileUnit", 83);
  }
  EXPECT_TRUE(doc.FileUnits().empty());
}

TEST(ImgDoc, ImagesAreBuiltOnceAlsoWhenTheBuildFails) {
  fake::Document empty;
  EXPECT_TRUE(empty.MultiDimImages().empty());
  EXPECT_TRUE(empty.MultiDimImages().empty());
  EXPECT_EQ(empty.calls["MultiDimImages_init"], 1) << "an empty result is kept";

  fake::Document failing({fake::ImagePlan{}});
  failing.imagesErrno = ENOEXEC;
  EXPECT_TRUE(failing.MultiDimImages().empty()) << "the images made are deleted";
  EXPECT_EQ(errno, ENOEXEC);
  // From here on a new build would succeed, and errno is cleared as well. The ENOEXEC seen below
  // can therefore only come from the remembered failure.
  failing.imagesErrno = 0;
  errno = 0;
  EXPECT_TRUE(failing.MultiDimImages().empty()) << "the failure is kept";
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_EQ(failing.calls["MultiDimImages_init"], 1);
}

// Levels and tiles point into container records, so the images must go
// while the units are still there.
class ImageWatchingUnit : public fake::Image {
public:
  ImageWatchingUnit(fake::Document& doc, bool& unitAlive, bool& sawUnit)
      : fake::Image(fake::ImagePlan{}, doc), unitAlive_(unitAlive), sawUnit_(sawUnit) {}
  // Records whether the unit still existed at the moment the image was destroyed.
  ~ImageWatchingUnit() override { sawUnit_ = unitAlive_; }

private:
  bool& unitAlive_;
  bool& sawUnit_;
};

TEST(ImgDoc, DeletesImagesBeforeItsFurtherUnits) {
  // Both flags are declared outside the block because the destructors run by the document at its
  // end still write to them.
  bool unitAlive = false;
  bool sawUnit = false;
  testsupport::TempDir dir;
  {
    auto doc = std::make_unique<fake::Document>();
    (new Unit(MakeFile(dir, "a.kbt"), 5, doc.get(), &unitAlive))->ContinueCtor();
    // Replaces nothing, as this document has no images of its own. The inserted image now belongs
    // to the document.
    doc->MultiDimImages()[5] = new ImageWatchingUnit(*doc, unitAlive, sawUnit);
  }
  EXPECT_TRUE(sawUnit);
  EXPECT_FALSE(unitAlive);
}

TEST(ParentLinks, EveryHandleReachesItsDocumentsMutex) {
  fake::ImagePlan plan;
  plan.levels = {{2, 2}, {1, 1}, {1, 1}};
  fake::Document doc({plan});
  fake::Document other({plan});
  // The mutex is one object per document: the same on each call, and not shared between documents.
  EXPECT_EQ(&doc.ThreadSafetyMutex(), &doc.ThreadSafetyMutex());
  EXPECT_NE(&doc.ThreadSafetyMutex(), &other.ThreadSafetyMutex());

  CMultiDimImage& image = *doc.MultiDimImages().at(0);
  EXPECT_EQ(&image.ParentImgDoc(), &doc);
  CMultiDimTile* area = image.DeepZoomPyramidLevels().at(2)->MultiDimTile(0);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(&area->Level(), image.DeepZoomPyramidLevels().at(2));
  EXPECT_EQ(&area->Level().ParentMultiDimImg(), &image);

  CCoordMap none;
  CDeepZoomTile* tile = area->DeepZoomTile(none);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(&tile->ParentLevel(), &area->Level());
  // The tile is reached from two sides, its frame and its pyramid level, and both ways must end at
  // the same mutex. Otherwise two callers could each hold a lock and still not exclude one
  // another.
  EXPECT_EQ(&tile->ParentFrame().ParentMultiDimImg().ParentImgDoc().ThreadSafetyMutex(),
            &area->Level().ParentMultiDimImg().ParentImgDoc().ThreadSafetyMutex());
}

TEST(ImgDoc, StrictModeComesFromTheOpenMode) {
  fake::Document doc;
  EXPECT_TRUE(doc.StrictMode());
  testsupport::TempDir dir;
  std::vector<std::wstring> kbt{L"kbt"};
  CImgDocFileUnit* lenient = nullptr;
  // Differs from Unit in its last flag, false instead of true, which is what StrictMode reports
  // below.
  struct LenientUnit : CImgDocFileUnit {
    LenientUnit(const std::wstring& p, std::vector<std::wstring>& e, CImgDoc* d)
        : CImgDocFileUnit(p, 4, e, false, false, d) {}
    bool ReadFileHeader() override { return true; }
    bool ReadFileMetaData() override { return true; }
  };
  lenient = new LenientUnit(MakeFile(dir, "l.kbt"), kbt, &doc);
  lenient->ContinueCtor();
  EXPECT_FALSE(doc.FileUnits().at(4)->StrictMode());
}

}  // namespace
