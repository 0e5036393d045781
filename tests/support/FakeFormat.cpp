/*
 * Serves tests with a made-up image format: a document whose images, axes, channels, levels,
 * frames and tiles answer from a plan instead of parsing a file. Many of the hooks pass through
 * Image::Answers, which counts the call and can make it fail with a planned errno.
 * Image::StoredOrder fixes the order of the tiles on the pretended disk; frames look up their
 * tiles in it and a tile finds its successor by it. A tile's bytes come from the plan's own
 * function or are computed from its key, so a test can work out what a read must return.
 */
#include "FakeFormat.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "CommonImageAccess/Coordinate.h"
#include "CommonImageAccess/PixelDimension.h"
#include "CommonImageAccess/PixelFrameFormat.h"
#include "CommonUtil/TextHelpers.h"

namespace fake {
namespace {

// Z, T or L: points 0, 1, 2, ... in the axis' usual unit.
class PlaneAxis : public CDimension {
public:
  PlaneAxis(DimensionType::E type, CMultiDimImage& image, unsigned int count)
      : CDimension(type, image), count_(count) {}
  const wchar_t* Name() override { return L"fake plane axis"; }
  bool HasEvenlySpacedPoints_init(bool& evenly) override {
    evenly = true;
    return true;
  }
  bool FirstPoint_init(double& first) override {
    first = 0.0;
    return true;
  }
  bool NumOfPoints_init(unsigned int& count) override {
    count = count_;
    return true;
  }
  bool GapBetweenPoints_init(double& gap) override {
    gap = 1.0;
    return true;
  }
  // No explicit list is given: the first point, the gap and the count describe the axis, so a
  // count of 3 stands for 0, 1 and 2.
  bool Points_init(std::vector<double>&) override { return false; }
  bool IsEachPointAPixel_init(bool& eachIsPixel) override {
    eachIsPixel = false;
    return true;
  }
  const wchar_t* NativeUnits() override {
    switch (Type()) {
      case DimensionType::T: return L"10^0s^1";
      case DimensionType::L: return L"10^-9m^1";
      default: return L"10^-6m^1";
    }
  }

private:
  unsigned int count_;
};

// One grey component fills the whole pixel, so the used bits and the bits per component are the
// same number: 2 bytes per pixel give 16 for both.
class FakePixelFormat : public CPixelFormat {
public:
  FakePixelFormat(CPixelFrameFormat& channel, unsigned int bytesPerPixel)
      : CPixelFormat(channel), bytesPerPixel_(bytesPerPixel) {}
  bool MaxNumOfUsedBits_init(unsigned int& bits) override {
    bits = 8 * bytesPerPixel_;
    return true;
  }
  bool ColorSpace_init(ColorSpaceType::E& space) override {
    space = ColorSpaceType::Grayscale;
    return true;
  }
  bool ColorLookupTable_init(std::vector<CColor>&) override { return false; }
  bool NumOfBitsPerPixelComponent_init(unsigned int& bits) override {
    bits = 8 * bytesPerPixel_;
    return true;
  }
  bool NumOfPixelComponents_init(unsigned int& count) override {
    count = 1;
    return true;
  }
  bool ComponentFormat_init(PixelComponentFormat::E& format) override {
    format = PixelComponentFormat::UintOfAnySize;
    return true;
  }

private:
  unsigned int bytesPerPixel_;
};

class Channel : public CPixelFrameFormat {
public:
  Channel(Image& image, unsigned int id) : CPixelFrameFormat(image), image_(image), id_(id) {}
  bool ID_init(unsigned int& id) override {
    id = id_;
    return true;
  }
  bool Name_init(const wchar_t*& name) override {
    name = L"fake channel";
    return true;
  }
  bool PixelFormat_init(CPixelFormat*& format) override {
    format = new FakePixelFormat(*this, image_.plan.bytesPerPixel);
    return true;
  }
  bool CompressionType_init(PixelFrameCompressionType::E& type) override {
    type = image_.plan.compression;
    return true;
  }
  bool CompressionQuality_init(unsigned int& quality) override {
    quality = 90;
    return true;
  }

private:
  Image& image_;
  unsigned int id_;
};

// An axis planned with 0 points is absent, yet its frames still exist at index 0, so loops over it
// must run once. With z = 0, 2 channels, l = 0 and t = 3 a level has 6 frames.
unsigned int AtLeastOne(unsigned int n) { return n == 0 ? 1 : n; }

// Column, row and level are left out on purpose: a frame holds its tiles of every level.
bool SameFrame(const TileKey& a, const TileKey& b) { return a.z == b.z && a.c == b.c && a.l == b.l && a.t == b.t; }
}  // namespace

DocumentFile::DocumentFile(unsigned int size, const std::string& name) {
  testsupport::WriteFile(dir.File(name), std::string(size, '\x5a'));
  path = ToWide(dir.File(name));
}

// The file size is read from s before the plan member takes s over, since bases are initialised
// before members.
Document::Document(DocumentPlan s)
    : DocumentFile(s.fileSize), CImgDoc(path, extensions, false, true), plan(std::move(s)) {
  // After a nonzero errno the object exists, but this second step of construction has not run.
  if (errno == 0)
    ContinueCtor();
}

Document::~Document() {}

// An unknown id throws from at() and an image of another class from the cast, so a wrong id never
// yields a reference.
Image& Document::FakeImage(unsigned int id) { return dynamic_cast<Image&>(*MultiDimImages().at(id)); }

// The ids in the plan must differ: a second image with the same id would replace the first one's
// pointer in the map.
bool Document::MultiDimImages_init(std::map<unsigned int, CMultiDimImage*>& images) {
  ++calls["MultiDimImages_init"];
  for (const ImagePlan& image : plan.images)
    images[image.id] = new Image(image, *this);
  // The planned failure comes after the map is filled, so the caller meets a false result together
  // with images.
  if (imagesErrno != 0) {
    errno = imagesErrno;
    return false;
  }
  return true;
}

bool Document::NoxCustomProperty(const wchar_t*, CArrayStartAndSize<tagAC_PARAM_ELEMENT>&,
                                 CArrayStartAndSize<unsigned char>&) {
  errno = EINVAL;
  return false;
}

bool Document::Thumbnail(CArrayStartAndSize<unsigned char>&) {
  errno = ENODATA;
  return false;
}

Image::Image(ImagePlan s, Document& doc) : CMultiDimImage(s.id, doc, false), plan(std::move(s)) {
  // Read from plan, because s has been moved from by now. Answers consults this copy and not
  // plan.failing.
  failing = plan.failing;
}

// Counts the call before deciding, so failed calls are counted too. With "Frame_init" mapped to
// EIO in failing, that hook reports failure and errno becomes EIO; a hook without an entry
// succeeds and errno stays as it was.
bool Image::Answers(const std::string& hook) {
  ++calls[hook];
  auto it = failing.find(hook);
  if (it == failing.end())
    return true;
  errno = it->second;
  return false;
}

bool Image::Coords_init(CCoordMap& coords) {
  if (!Answers("Coords_init"))
    return false;
  // Both X and Y must be among the dimensions, as at() throws for a missing one instead of adding
  // it.
  CDimensionMap& dims = Dimensions();
  coords[DimensionType::X] = new CCoordinate(*dims.at(DimensionType::X), plan.originX, this);
  coords[DimensionType::Y] = new CCoordinate(*dims.at(DimensionType::Y), plan.originY, this);
  return true;
}

// Counted and failed under the name "PixelWidth", not the method's own. The width is set even when
// the answer is a failure.
bool Image::PixelOrRealWorldWidth_init(double& width) {
  width = plan.width;
  return Answers("PixelWidth");
}

bool Image::PixelOrRealWorldHeight_init(double& height) {
  height = plan.height;
  return Answers("PixelHeight");
}

bool Image::DimensionHavingUnits_init(CDimensionMap& dims) {
  if (!Answers("DimensionHavingUnits_init"))
    return false;
  // The planned failure is taken before this point and leaves the map untouched. With onlyX,
  // neither Y nor the plane axes are added; otherwise a plane axis with 0 points is left out.
  dims[DimensionType::X] = new PixelAxis(DimensionType::X, *this, plan.width, plan.pixelSize);
  if (plan.onlyX)
    return true;
  dims[DimensionType::Y] = new PixelAxis(DimensionType::Y, *this, plan.height, plan.pixelSize);
  const std::pair<DimensionType::E, unsigned int> planes[] = {
      {DimensionType::Z, plan.z}, {DimensionType::T, plan.t}, {DimensionType::L, plan.l}};
  for (const auto& plane : planes)
    if (plane.second != 0)
      dims[plane.first] = new PlaneAxis(plane.first, *this, plane.second);
  return true;
}

CFrame* Image::Frame_init(CFrameIdx& idx) {
  // Recorded before the planned failure is looked up, so the list also holds frames that were
  // asked for but not made.
  madeFrames.push_back(idx);
  if (!Answers("Frame_init"))
    return nullptr;
  return new Frame(*this, idx);
}

// Each level halves the width and rounds down: 1001 pixels become 500 at level 1 and 250 at level
// 2. Levels outside the plan get 0xFFFFFFFF.
unsigned int Image::PixelWidthForLevel(unsigned int level) {
  if (level >= plan.levels.size())
    return 0xFFFFFFFFu;
  return plan.width >> level;
}

bool Image::DeepZoomPyramidLevels_init(std::vector<CDeepZoomPyramidLevel*>& levels) {
  // An absent level keeps its place as a null pointer, so that the position in the list remains
  // the level number.
  for (size_t i = 0; i < plan.levels.size(); ++i)
    levels.push_back(plan.levels[i].present ? new PyramidLevel(static_cast<unsigned short>(i), *this) : nullptr);
  return Answers("DeepZoomPyramidLevels_init");
}

bool Image::DeepZoomTilePixelWidth_init(unsigned int& width, unsigned short) {
  // A planned size of 0xFFFFFFFF also makes the hook fail, but without setting errno, unlike a
  // failure planned by name.
  if (!Answers("DeepZoomTilePixelWidth_init") || plan.tileWidth == 0xFFFFFFFFu)
    return false;
  width = plan.tileWidth;
  return true;
}

bool Image::DeepZoomTilePixelHeight_init(unsigned int& height, unsigned short) {
  if (!Answers("DeepZoomTilePixelHeight_init") || plan.tileHeight == 0xFFFFFFFFu)
    return false;
  height = plan.tileHeight;
  return true;
}

bool Image::LeftCroppingOfLevel0TileMatrixInPixels_init(int& left) {
  left = 0;
  return true;
}

bool Image::TopCroppingOfLevel0TileMatrixInPixels_init(int& top) {
  top = 0;
  return true;
}

// With 0 channels the map stays empty, although StoredOrder still lists tiles for channel 0.
bool Image::Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) {
  for (unsigned int i = 0; i < plan.channels; ++i)
    channels[i] = new Channel(*this, i);
  return Answers("Channels_init");
}

double Image::StageXPositionValue() { return std::numeric_limits<double>::quiet_NaN(); }
double Image::StageYPositionValue() { return std::numeric_limits<double>::quiet_NaN(); }

bool Image::ObjectiveLens_init(CObjectiveLens*&) {
  // Called for its count only. The result is dropped, and a planned errno is overwritten by
  // ENODATA.
  Answers("ObjectiveLens_init");
  errno = ENODATA;
  return false;
}

// Level by level, frame by frame in frame-map order (Z, C, L, T), row by row.
std::vector<TileKey> Image::StoredOrder() const {
  // The order is kept from the first call that finds a tile, so later changes to the plan's levels
  // or omitted tiles have no effect. An empty order is not recognised as kept and is worked out
  // again.
  if (!stored_.empty())
    return stored_;
  std::vector<TileKey> order;
  for (unsigned int level = 0; level < plan.levels.size(); ++level) {
    const LevelPlan& grid = plan.levels[level];
    if (!grid.present)
      continue;
    for (unsigned int z = 0; z < AtLeastOne(plan.z); ++z)
      for (unsigned int c = 0; c < AtLeastOne(plan.channels); ++c)
        for (unsigned int l = 0; l < AtLeastOne(plan.l); ++l)
          for (unsigned int t = 0; t < AtLeastOne(plan.t); ++t)
            for (unsigned int row = 0; row < grid.rows; ++row)
              for (unsigned int col = 0; col < grid.cols; ++col) {
                // Omitted tiles take no position. One level of 2 columns and 1 row with z = 2
                // gives z0 col0, z0 col1, z1 col0, z1 col1 at positions 0 to 3; omitting z0 col1
                // moves z1 col0 up to position 1.
                const TileKey key{z, c, l, t, col, row, level};
                if (plan.omitted.count(key) == 0)
                  order.push_back(key);
              }
  }
  const_cast<Image*>(this)->stored_ = order;
  return order;
}

bool PyramidLevel::NumOfCols_init(unsigned int& cols) {
  if (!image_.Answers("NumOfCols_init"))
    return false;
  cols = image_.plan.levels.at(CDeepZoomPyramidLevel::Level()).cols;
  return true;
}

bool PyramidLevel::NumOfRows_init(unsigned int& rows) {
  if (!image_.Answers("NumOfRows_init"))
    return false;
  rows = image_.plan.levels.at(CDeepZoomPyramidLevel::Level()).rows;
  return true;
}

// The frame owns the tiles it made; pointers handed out by DeepZoomTile_init die with it.
Frame::~Frame() {
  for (auto& entry : made_)
    delete entry.second;
}

// Maps each tile of this frame to its position in the whole image's order, not to its rank within
// the frame. In a stack of two planes with two tiles each, plane 1 gets positions 2 and 3 and a
// count of 2. Must run before DeepZoomTile_init, which finds nothing while stored_ is empty.
bool Frame::DeepZoomTiles_init(uint64_t& numOfStoredTiles) {
  if (!image_.Answers("DeepZoomTiles_init"))
    return false;
  const CFrameIdx& idx = *FrameIdx();
  const TileKey mine{idx.SubIdx(DimensionType::Z), idx.SubIdx(DimensionType::C), idx.SubIdx(DimensionType::L),
                     idx.SubIdx(DimensionType::T)};
  const std::vector<TileKey> order = image_.StoredOrder();
  stored_.clear();
  for (size_t i = 0; i < order.size(); ++i)
    if (SameFrame(order[i], mine))
      stored_[CDeepZoomTileIdx(order[i].col, order[i].row, order[i].level)] = i;
  numOfStoredTiles = stored_.size();
  return true;
}

CDeepZoomTile* Frame::DeepZoomTile_init(const CDeepZoomTileIdx& idx) {
  auto made = made_.find(idx);
  // Repeated requests get the same object, so counters kept on a tile add up and the destructor
  // deletes it once.
  if (made != made_.end())
    return made->second;
  auto stored = stored_.find(idx);
  if (stored == stored_.end())
    return nullptr;
  const TileKey key = image_.StoredOrder()[stored->second];
  // The level exists here, because StoredOrder lists no tiles of absent levels.
  Tile* tile = new Tile(key, stored->second, *image_.DeepZoomPyramidLevels().at(key.level), *this, image_);
  made_[idx] = tile;
  return tile;
}

CArrayStartAndSize<unsigned char> Frame::JpegTables_init() {
  if (!image_.Answers("JpegTables_init"))
    return {nullptr, 0};
  static const char kTables[] = "\xff\xd8\xff\xdb tables \xff\xd9";
  // The size leaves out the literal's closing zero: sizeof is 15, the tables are 14 bytes.
  return {MallocBytesEndedForTextReaders(kTables, sizeof kTables - 1), static_cast<uint32_t>(sizeof kTables - 1)};
}

// The successor may lie in another frame or level, so it is looked up through the image. The last
// stored tile has none and returns null.
CDeepZoomTile* Tile::NextTileOnDisk() {
  const std::vector<TileKey> order = image_.StoredOrder();
  if (storedAt_ + 1 >= order.size())
    return nullptr;
  return FindTile(image_, order[storedAt_ + 1]);
}

// Returning true does not mean that bytes were copied. With a null or too small buffer only
// buf.size is set, to the bytes needed, and the caller has to ask again with that much room. The
// read is counted even when it is planned to fail.
bool Tile::PixelBuf_rValidated(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect) {
  ++validatedReads;
  if (!image_.Answers("PixelBuf_rValidated"))
    return false;
  const std::string stored = image_.plan.bytes ? image_.plan.bytes(key_) : StoredBytes(image_.plan, key_);
  const bool whole = rect.IsAllZero() || !PartialTileNeedsToBeRead(rect);
  const uint64_t bpp = image_.plan.bytesPerPixel;
  const uint64_t needed = whole ? stored.size() : uint64_t{rect.Width()} * rect.Height() * bpp;
  // Must be saved before the next line replaces the capacity with the needed size.
  const uint32_t capacity = buf.size;
  buf.size = static_cast<uint32_t>(needed);
  if (buf.start == nullptr || capacity < needed)
    return true;
  if (whole) {
    std::memcpy(buf.start, stored.data(), stored.size());
    return true;
  }
  // Cutting out a part presumes uncompressed rows of tileWidth pixels and a rectangle inside the
  // tile. For 256 pixels of 1 byte and a rectangle at x 10, y 2, 4 wide and 3 high, 4 bytes each
  // are copied from offsets 522, 778 and 1034.
  const uint64_t rowBytes = uint64_t{rect.Width()} * bpp;
  const uint64_t pitch = uint64_t{image_.plan.tileWidth} * bpp;
  for (uint64_t r = 0; r < rect.Height(); ++r)
    std::memcpy(buf.start + r * rowBytes, stored.data() + (rect.Y() + r) * pitch + rect.X() * bpp, rowBytes);
  return true;
}

std::string StoredBytes(const ImagePlan& plan, const TileKey& key) {
  // Raw tiles have the full tile size. Others get a length that varies with their place: column 2,
  // row 1, level 0 gives 112 bytes.
  const size_t size = plan.compression == PixelFrameCompressionType::RAW
                          ? size_t{plan.tileWidth} * plan.tileHeight * plan.bytesPerPixel
                          : 100 + key.col + 10 * key.row + key.level;
  std::string bytes(size, '\0');
  // The start value depends on every part of the key. Column 1, row 2, channel 1 and zeros
  // elsewhere give 7 + 26 + 31 = 64, so the bytes run 64, 65 and on, wrapping to 0 after 255.
  const unsigned int seed =
      key.col * 7 + key.row * 13 + key.level * 29 + key.c * 31 + key.z * 37 + key.t * 41 + key.l * 43;
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((seed + i) & 0xFF);
  return bytes;
}

// Goes through the frame's own lookup, so the tile may be made by this call and belongs to the
// frame. Null when the frame or the tile is not there.
Tile* FindTile(Image& image, const TileKey& key) {
  std::map<CFrameIdx, CFrame*>& frames = image.Frames();
  auto frame = frames.find(CFrameIdx(key.z, key.c, key.l, key.t));
  if (frame == frames.end())
    return nullptr;
  return dynamic_cast<Tile*>(frame->second->DeepZoomTile(CDeepZoomTileIdx(key.col, key.row, key.level)));
}

}  // namespace fake

namespace fake {
// Catches only CInternalError; other exceptions reach the caller. An empty result means that f
// returned normally or that the error had no text.
std::string InternalErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CInternalError& e) {
    return e.Text();
  }
  return "";
}

std::string Assertion(const char* file, int line) {
  return std::string("Assertion failed: file ") + file + ", line " + std::to_string(line);
}
}  // namespace fake

#include "PlatformAbstractionLayer/PAL_Log.h"

namespace fake {
namespace {
void Collect(void* context, bool, int, const wchar_t* message, const wchar_t*, int) {
  // A null message is kept as an empty line, so there is one line for each message observed.
  static_cast<LogCapture*>(context)->lines.push_back(message != nullptr ? message : L"");
}
}  // namespace

// The observer holds this object's address, so it must stay in place while registered. The
// destructor sets no observer rather than an earlier one, so captures should not be nested.
LogCapture::LogCapture() { PAL_SetLogObserver(Collect, this); }
LogCapture::~LogCapture() { PAL_SetLogObserver(nullptr, nullptr); }

// The text must lie within a single message; one that runs across two is not found.
bool LogCapture::Contains(const std::wstring& text) const {
  for (const std::wstring& line : lines)
    if (line.find(text) != std::wstring::npos)
      return true;
  return false;
}
}  // namespace fake
