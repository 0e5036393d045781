#pragma once
// A small format that answers the model's hooks from a table, so tests can
// drive documents, images, levels, areas and tiles without any file format.
//
//   fake::ImagePlan image;                 // 512 x 512, one channel, RAW,
//   image.z = 3; image.channels = 2;       // one level of 2 x 2 tiles
//   image.levels = {{2, 2}, {1, 1}};       // add a second level
//   fake::Document doc({image});           // writes a small file and opens it
//   CMultiDimImage& img = *doc.MultiDimImages().at(0);
//
// Tiles are stored level by level; inside a level frame by frame (in frame
// map order), and inside a frame row by row. That is the order of
// NextTileOnDisk. Tile bytes are a pattern of the tile's position unless a
// test gives its own.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CommonImageAccess/Coordinate.h"
#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonImageAccess/DeepZoomTile.h"
#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/Frame.h"
#include "CommonImageAccess/ImgDoc.h"
#include "CommonImageAccess/MultiDimImage.h"
#include "CommonImageAccess/MultiDimTile.h"
#include "CommonImageAccess/PixelDimension.h"
#include "CommonImageAccess/PixelFormat.h"
#include "CommonImageAccess/PixelFrameFormat.h"
#include "TestSupport.h"

namespace fake {

// Where a tile sits: its frame's Z, C, L, T and its column, row and level.
struct TileKey {
  unsigned int z = 0, c = 0, l = 0, t = 0;
  unsigned int col = 0, row = 0, level = 0;
  bool operator<(const TileKey& o) const {
    return std::tie(z, c, l, t, col, row, level) < std::tie(o.z, o.c, o.l, o.t, o.col, o.row, o.level);
  }
};

struct LevelPlan {
  unsigned int cols = 2;
  unsigned int rows = 2;
  bool present = true;  // false: a null entry in the level vector
};

struct ImagePlan {
  unsigned int id = 0;
  unsigned int width = 512, height = 512;  // level-0 pixels
  double pixelSize = 1.0;                  // micrometres per pixel
  double originX = 0.0, originY = 0.0;     // micrometres
  unsigned int z = 0, t = 0, l = 0;        // points per axis; 0: no such axis
  unsigned int channels = 1;
  PixelFrameCompressionType::E compression = PixelFrameCompressionType::RAW;
  unsigned int bytesPerPixel = 1;
  unsigned int tileWidth = 256, tileHeight = 256;  // 0xFFFFFFFF: unknown
  std::vector<LevelPlan> levels = std::vector<LevelPlan>(1);
  bool missingTiles = false;  // the format allows frames to lack tiles
  std::set<TileKey> omitted;  // tiles that are not stored
  // The stored bytes of a tile; default: StoredBytes().
  std::function<std::string(const TileKey&)> bytes;
  bool onlyX = false;  // deliver X only (a missing mandatory axis)
  // Hooks that fail with this errno from the start (Image::failing).
  std::map<std::string, int> failing;
};

struct DocumentPlan {
  std::vector<ImagePlan> images;
  unsigned int fileSize = 4096;  // bytes of the document file
};

// X or Y: evenly spaced pixels; the first point comes from the pixel
// dimension itself (the image's origin), so only count, gap (micrometres
// per pixel) and units are answered here.
class PixelAxis : public CPixelDimension {
public:
  PixelAxis(DimensionType::E type, CMultiDimImage& image, unsigned int count, double gap,
            const wchar_t* native = L"10^-6m^1")
      : CPixelDimension(type, image), count_(count), gap_(gap), native_(native) {}
  bool HasEvenlySpacedPoints_init(bool& evenly) override {
    evenly = true;
    return true;
  }
  bool NumOfPoints_init(unsigned int& count) override {
    count = count_;
    return true;
  }
  bool GapBetweenPoints_init(double& gap) override {
    gap = gap_;
    return true;
  }
  bool Points_init(std::vector<double>&) override { return false; }
  const wchar_t* NativeUnits() override { return native_; }

private:
  unsigned int count_;
  double gap_;
  const wchar_t* native_;
};

class Image;

// Counts of hook calls, by hook name, for tests that check caching.
using CallCounts = std::map<std::string, int>;

class Document;

// The file the document opens; a base so it exists before CImgDoc opens it.
struct DocumentFile {
  explicit DocumentFile(unsigned int size, const std::string& name = "slide.fake");
  testsupport::TempDir dir;
  std::wstring path;
  std::vector<std::wstring> extensions{L"fake"};
};

class Document : private DocumentFile, public CImgDoc {
public:
  Document() : Document(DocumentPlan{}) {}
  explicit Document(DocumentPlan plan);
  explicit Document(std::vector<ImagePlan> images) : Document(DocumentPlan{std::move(images)}) {}
  ~Document() override;

  Image& FakeImage(unsigned int id);
  CallCounts calls;
  // Make MultiDimImages_init fail (with this errno) while non-zero.
  int imagesErrno = 0;

  bool ReadFileHeader() override { return true; }
  bool ReadFileMetaData() override { return true; }
  unsigned int Format() override { return 99; }
  std::wstring FileFormatVersion() override { return L"1.0"; }
  bool MultiDimImages_init(std::map<unsigned int, CMultiDimImage*>& images) override;
  bool NoxCustomProperty(const wchar_t*, CArrayStartAndSize<tagAC_PARAM_ELEMENT>&,
                         CArrayStartAndSize<unsigned char>&) override;
  bool NoxCustomProperties_init(std::map<std::wstring, const wchar_t*>&) override { return true; }
  bool Thumbnail(CArrayStartAndSize<unsigned char>&) override;
  const wchar_t* Name() override { return L"fake slide"; }
  const wchar_t* Description() override { return L""; }
  std::wstring CreationTime() override { return L"1970-01-01T00:00:00+00:00"; }
  const wchar_t* Author() override { return L""; }
  const wchar_t* AuthorCompany() override { return L""; }
  const wchar_t* CreatorSoftwareName() override { return L"fake"; }
  std::wstring CreatorSoftwareVersion() override { return L"1"; }
  std::wstring CreatorSoftwareBuildNumber() override { return L"0"; }
  const wchar_t* CreatorHardwareName() override { return L""; }
  const wchar_t* CreatorHardwareVersion() override { return L""; }
  const wchar_t* UserDefinedProperties() override { return L""; }
  bool SlideProperties_init(std::map<std::wstring, const wchar_t*>&) override { return true; }

  DocumentPlan plan;
};

class Image : public CMultiDimImage {
public:
  Image(ImagePlan plan, Document& doc);

  ImagePlan plan;
  CallCounts calls;
  // Makes a hook fail with this errno while it is in the map.
  std::map<std::string, int> failing;
  // The indices Frame_init was given, in call order.
  std::vector<CFrameIdx> madeFrames;
  // Every stored tile in stored order (NextTileOnDisk follows it).
  std::vector<TileKey> StoredOrder() const;

  bool Coords_init(CCoordMap& coords) override;
  bool PixelOrRealWorldWidth_init(double& width) override;
  bool PixelOrRealWorldHeight_init(double& height) override;
  const wchar_t* Name() override { return L"fake image"; }
  const wchar_t* Description() override { return L""; }
  std::wstring CreationTime() override { return L""; }
  bool HasMissingTilesConcept() override { return plan.missingTiles; }
  bool GetCroppedLevelImageSize(unsigned int, int*) override { return false; }
  bool DbgValidateNullDeepZoomTile() override { return true; }
  bool DimensionHavingUnits_init(CDimensionMap& dims) override;
  CFrame* Frame_init(CFrameIdx& idx) override;
  bool VectorGraphicsImages_init(std::vector<CVectorGraphicsImage*>&) override { return true; }
  unsigned int PixelWidthForLevel(unsigned int level) override;
  bool DeepZoomPyramidLevels_init(std::vector<CDeepZoomPyramidLevel*>& levels) override;
  bool DeepZoomTilePixelWidth_init(unsigned int& width, unsigned short level) override;
  bool DeepZoomTilePixelHeight_init(unsigned int& height, unsigned short level) override;
  bool LeftCroppingOfLevel0TileMatrixInPixels_init(int& left) override;
  bool TopCroppingOfLevel0TileMatrixInPixels_init(int& top) override;
  bool Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) override;
  double StageXPositionValue() override;
  const wchar_t* StageXPositionUnits() override { return L""; }
  double StageYPositionValue() override;
  const wchar_t* StageYPositionUnits() override { return L""; }
  bool ObjectiveLens_init(CObjectiveLens*& lens) override;

  // True (counting the call) unless the hook is listed in failing.
  bool Answers(const std::string& hook);

private:
  std::vector<TileKey> stored_;
};

class PyramidLevel : public CDeepZoomPyramidLevel {
public:
  PyramidLevel(unsigned short number, Image& image) : CDeepZoomPyramidLevel(number, image), image_(image) {}
  unsigned short getTiffIfd() override { return 0; }
  bool NumOfCols_init(unsigned int& cols) override;
  bool NumOfRows_init(unsigned int& rows) override;
  bool DeepZoomTilesAreTogetherOnDisk() override { return true; }

private:
  Image& image_;
};

class Tile;

class Frame : public CFrame {
public:
  Frame(Image& image, CFrameIdx& idx) : CFrame(image, idx), image_(image) {}
  ~Frame() override;
  // Counts the frame's stored keys.
  bool DeepZoomTiles_init(uint64_t& numOfStoredTiles) override;
  // A stored key's tile, made on its first request.
  CDeepZoomTile* DeepZoomTile_init(const CDeepZoomTileIdx& idx) override;
  CArrayStartAndSize<unsigned char> JpegTables_init() override;

private:
  Image& image_;
  // Position in the image's stored order of each key of this frame.
  std::map<CDeepZoomTileIdx, size_t> stored_;
  std::map<CDeepZoomTileIdx, Tile*> made_;
};

class Tile : public CDeepZoomTileAtCell {
public:
  Tile(TileKey key, size_t storedAt, CDeepZoomPyramidLevel& level, Frame& frame, Image& image)
      : CDeepZoomTileAtCell(static_cast<int>(key.col), static_cast<int>(key.row), level, frame),
        key_(key),
        storedAt_(storedAt),
        image_(image) {}
  CDeepZoomTile* NextTileOnDisk() override;
  bool PixelBuf_rValidated(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect) override;
  const TileKey& Key() const { return key_; }
  int validatedReads = 0;

private:
  TileKey key_;
  size_t storedAt_;
  Image& image_;
};

// The default stored bytes: for RAW the whole tile (width x height x bytes
// per pixel), otherwise a short stream; each byte a function of the key and
// its offset.
std::string StoredBytes(const ImagePlan& plan, const TileKey& key);
// The tile of the image at that key (through Frames() and the frame's
// lookup), or null.
Tile* FindTile(Image& image, const TileKey& key);

}  // namespace fake

namespace fake {
// The text of the internal error that f raises, or "" when it raises none.
std::string InternalErrorOf(const std::function<void()>& f);
// "Assertion failed: file <file>, line <line>".
std::string Assertion(const char* file, int line);
}  // namespace fake

#define EXPECT_RAISES_ASSERTION(statement, file, line) \
  EXPECT_EQ(fake::InternalErrorOf([&] { (void)(statement); }), fake::Assertion(file, line))
#define EXPECT_INTERNAL_ERROR(statement) EXPECT_NE(fake::InternalErrorOf([&] { (void)(statement); }), "")

namespace fake {
// Collects the log lines handed to the platform's log hooks while it lives.
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // True when a line contains the text.
  bool Contains(const std::wstring& text) const;
  std::vector<std::wstring> lines;
};
}  // namespace fake
