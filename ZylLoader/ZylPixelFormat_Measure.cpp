// The bits in use of a channel measured from its stored full-resolution
// pixels: the largest whole pixel of every level-0 tile of the channel.
//
// What can refuse the format is decided first, under the document's lock:
// the frames' tiles made ready (a frame whose tiles cannot be had fails the
// measurement with its kind) and, once there is a tile to read, the pixel
// size. Then the pixels are read.
//
// A native container's records are read straight from the file, in the
// order they are stored, through one buffer: records that lie one after the
// other (or nearly) are read together, and no tile object is made. Those
// reads and the scan touch nothing of the model, so they run with the
// document's lock given up; a second thread that asks the same meanwhile
// waits for this reading's outcome. Tiles that libtiff reads (a container
// in TIFF form, or the document's own directories) are read one at a time
// through their tile objects, under the lock, as every use of the shared
// libtiff handle is.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "CommonImageAccess/DeepZoomTile.h"
#include "CommonImageAccess/Frame.h"
#include "CommonImageAccess/ImgDoc.h"
#include "CommonImageAccess/PixelFrameFormat.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/ThreadSafe.h"
#include "CommonUtil/Unset.h"
#include "KbtDeepZoomPyramidLevel.h"
#include "KbtFile.h"
#include "ZylFrame.h"
#include "ZylMultiDimImage.h"
#include "ZylPixelFormat.h"

namespace {

const char kSource[] = "ZylPixelFormat";

// The one buffer of a measurement.
constexpr size_t kBufferBytes = size_t{1} << 20;
// Bytes between two records that are read with them rather than apart:
// copying them costs less than another read.
constexpr uint64_t kMaxGap = 16 * 1024;

unsigned char* NewBuffer(size_t size) {
  unsigned char* bytes = new (std::nothrow) unsigned char[size ? size : 1];
  ZYL_ASSERT(bytes != nullptr, kSource, 351);
  return bytes;
}

// The level-0 records of a native container that a channel's frames find,
// read and scanned in the order they are stored. Everything it reads is
// fixed once the frames' tiles are ready: the container's records, the
// level's cell index and the frames' plane numbers.
class CRecordScan {
public:
  CRecordScan(const CKbtCellIndex& index, const CKbtFile& file, unsigned int bytesPerPixel,
              std::vector<const std::vector<uint32_t>*> planesOfFrames)
      : index_(index),
        records_(*index.Records()),
        file_(file),
        bytesPerPixel_(bytesPerPixel),
        largest_(ZylPixelFormat::LargestPixelValue(bytesPerPixel)),
        planesOfFrames_(std::move(planesOfFrames)) {}

  // Whether any record of the level is one of the channel's tiles.
  bool AnyToRead() const {
    for (size_t position = 0; position < index_.NumOfRecords(); ++position)
      if (Measures(position))
        return true;
    return false;
  }
  // False with the kind of a record that cannot be read; a read that the
  // file cannot complete raises, as a tile's read does.
  bool Run(uint64_t& maxValue);

private:
  // Records [first, last] of the run, whose bytes lie within [start, end).
  struct CChunk {
    uint64_t start = 0, end = 0;
    size_t first = 0, last = 0;
    bool any = false;
    // No gap between the records, and every record but the last of whole
    // pixels: the chunk's pixels are the records' pixels.
    bool seamless = true;
    bool lastOfWholePixels = true;
  };

  // Whether the record at the position is one of the channel's tiles.
  bool Measures(size_t position) const {
    const std::vector<uint32_t>* planes = planesOfFrames_[index_.PlaneOf(position)];
    return planes != nullptr && index_.IsFoundAtItsCell(position, *planes);
  }
  bool Add(size_t position, uint64_t offset, uint32_t size);
  bool Flush();
  bool ReadLarge(uint64_t offset, uint32_t size);
  bool Read(uint64_t offset, size_t size);
  void Scan(const unsigned char* bytes, size_t size) {
    if (max_ < largest_)
      max_ = std::max(max_, ZylPixelFormat::MaxPixelValue(bytes, size, bytesPerPixel_));
  }

  const CKbtCellIndex& index_;
  const CKbtRecords& records_;
  const CKbtFile& file_;
  const unsigned int bytesPerPixel_;
  const uint64_t largest_;
  // By plane number: the planes of the channel's frame that holds it, null
  // for a plane of no frame of the channel.
  const std::vector<const std::vector<uint32_t>*> planesOfFrames_;
  std::unique_ptr<unsigned char[]> buffer_;
  CChunk chunk_;
  uint64_t max_ = 0;
};

bool CRecordScan::Run(uint64_t& maxValue) {
  const uint64_t fileSize = file_.FileSize();
  for (size_t position = 0; position < index_.NumOfRecords(); ++position) {
    if (!Measures(position))
      continue;
    const size_t number = index_.RecordNumber(position);
    const uint64_t offset = records_.Offset(number);
    const uint32_t size = records_.ByteCount(number);
    // What a tile's read refuses: bytes past the end of the file, and none.
    if (size == 0 || offset > fileSize || size > fileSize - offset)
      return RecordFailure(FailureKind::ReadFailed);
    if (!Add(position, offset, size))
      return false;
  }
  if (!Flush())
    return false;
  maxValue = max_;
  return true;
}

// A record that does not follow the chunk closely, or would overfill the
// buffer, starts a chunk of its own; one larger than the buffer is read in
// pieces of whole pixels.
bool CRecordScan::Add(size_t position, uint64_t offset, uint32_t size) {
  CChunk& c = chunk_;
  if (c.any && offset >= c.end && offset - c.end <= kMaxGap && offset + size - c.start <= kBufferBytes) {
    c.seamless = c.seamless && offset == c.end && c.lastOfWholePixels;
    c.lastOfWholePixels = size % bytesPerPixel_ == 0;
    c.end = offset + size;
    c.last = position;
    return true;
  }
  if (!Flush())
    return false;
  if (size > kBufferBytes)
    return ReadLarge(offset, size);
  c = CChunk{offset, offset + size, position, position, true, true, size % bytesPerPixel_ == 0};
  return true;
}

bool CRecordScan::Read(uint64_t offset, size_t size) {
  if (!buffer_)
    buffer_.reset(NewBuffer(kBufferBytes));
  return file_.ReadAt(buffer_.get(), size, offset) || RecordFailure(FailureKind::ReadFailed);
}

bool CRecordScan::Flush() {
  CChunk& c = chunk_;
  if (!c.any)
    return true;
  c.any = false;
  if (!Read(c.start, static_cast<size_t>(c.end - c.start)))
    return false;
  if (c.seamless) {
    Scan(buffer_.get(), static_cast<size_t>(c.end - c.start));
    return true;
  }
  // Each record's pixels count from its own first byte.
  for (size_t position = c.first; position <= c.last; ++position)
    if (Measures(position)) {
      const size_t number = index_.RecordNumber(position);
      Scan(buffer_.get() + (records_.Offset(number) - c.start), records_.ByteCount(number));
    }
  return true;
}

bool CRecordScan::ReadLarge(uint64_t offset, uint32_t size) {
  const size_t piece = kBufferBytes - kBufferBytes % bytesPerPixel_;
  for (uint64_t done = 0; done < size;) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(piece, size - done));
    if (!Read(offset + done, length))
      return false;
    Scan(buffer_.get(), length);
    done += length;
  }
  return true;
}

// The container whose records the measurement reads itself; null where
// tiles are read through their objects.
const CKbtFile* NativeContainer(CZylMultiDimImage& image) {
  const CKbtFile* kbt = image.UsesKbtFile() ? image.KbtFile() : nullptr;
  return kbt != nullptr && !kbt->IsOmeType() ? kbt : nullptr;
}

// The scan of the frames' level-0 records, their tiles ready; null when the
// level holds no record.
std::unique_ptr<CRecordScan> RecordScanOf(CZylMultiDimImage& image, const CKbtFile& file,
                                          const std::vector<CZylFrame*>& frames, unsigned int bytesPerPixel) {
  CKbtDeepZoomPyramidLevel* level = frames.empty() ? nullptr : image.KbtLevel(0);
  if (level == nullptr || level->CellIndex().NumOfRecords() == 0)
    return nullptr;
  std::vector<const std::vector<uint32_t>*> planesOfFrames(file.Records().NumOfPlanes(), nullptr);
  for (CZylFrame* frame : frames)
    for (uint32_t plane : frame->KbtPlanes())
      planesOfFrames[plane] = &frame->KbtPlanes();
  return std::make_unique<CRecordScan>(level->CellIndex(), file, bytesPerPixel, std::move(planesOfFrames));
}

// The grid of level 0, or false when it is not known.
bool Level0Grid(CZylMultiDimImage& image, unsigned int& cols, unsigned int& rows) {
  std::vector<CDeepZoomPyramidLevel*>& levels = image.DeepZoomPyramidLevels();
  CDeepZoomPyramidLevel* level = levels.empty() ? nullptr : levels[0];
  cols = level ? level->NumOfCols() : kUnset;
  rows = level ? level->NumOfRows() : kUnset;
  return cols != kUnset && rows != kUnset;
}

// Calls visit(tile) for the frames' level-0 tiles in key order (column,
// then row) while it answers true; false with errno when a tile cannot be
// had.
template <typename Visit>
bool EachTile(CZylMultiDimImage& image, const std::vector<CZylFrame*>& frames, Visit&& visit) {
  unsigned int cols = 0, rows = 0;
  if (!Level0Grid(image, cols, rows))
    return true;
  for (CZylFrame* frame : frames)
    for (unsigned int col = 0; col < cols; ++col)
      for (unsigned int row = 0; row < rows; ++row) {
        CDeepZoomTile* tile = frame->DeepZoomTile(CDeepZoomTileIdx(col, row, 0));
        if (tile == nullptr) {
          if (errno != 0)
            return false;
          continue;
        }
        if (!visit(*tile))
          return true;
      }
  return true;
}

// Whether any of the frames stores a level-0 tile.
bool AnyStoredTile(CZylMultiDimImage& image, const std::vector<CZylFrame*>& frames, unsigned int bytesPerPixel,
                   bool& any) {
  if (const CKbtFile* kbt = NativeContainer(image)) {
    std::unique_ptr<CRecordScan> scan = RecordScanOf(image, *kbt, frames, bytesPerPixel);
    any = scan && scan->AnyToRead();
    return true;
  }
  any = false;
  return EachTile(image, frames, [&any](CDeepZoomTile&) {
    any = true;
    return false;
  });
}

// Each tile read whole into one buffer kept for the largest.
bool MaxOfTiles(CZylMultiDimImage& image, const std::vector<CZylFrame*>& frames, unsigned int bytesPerPixel,
                uint64_t& maxValue) {
  // No stored tile is larger than the file that holds it: a size beyond it
  // is refused before any memory is taken.
  const uint64_t fileSize =
      image.UsesKbtFile() && image.KbtFile() ? image.KbtFile()->FileSize() : image.ParentImgDoc().FileSize();
  std::unique_ptr<unsigned char[]> bytes;
  uint64_t capacity = 0;
  bool read = true;
  const bool walked = EachTile(image, frames, [&](CDeepZoomTile& tile) {
    CArrayStartAndSize<unsigned char> probe(nullptr, 0);
    if (!tile.PixelBuf(probe))
      return read = false;
    ZYL_ASSERT(probe.size <= fileSize, kSource, 349);
    if (probe.size > capacity || !bytes) {
      bytes.reset(NewBuffer(probe.size));
      capacity = probe.size;
    }
    CArrayStartAndSize<unsigned char> buffer(bytes.get(), probe.size);
    if (!tile.PixelBuf(buffer))
      return read = false;
    maxValue = std::max(maxValue, ZylPixelFormat::MaxPixelValue(bytes.get(), buffer.size, bytesPerPixel));
    return true;
  });
  return walked && read;
}

}  // namespace

bool CZylPixelFormat::PlannedMeasurement(unsigned int& bits, CPixels& pixels) {
  CPixelFrameFormat& channel = ParentPixelFrameFormat();
  if (channel.CompressionType() != PixelFrameCompressionType::RAW) {
    bits = kUnset;
    return true;
  }
  CZylMultiDimImage& image = Image();
  std::map<CFrameIdx, CFrame*>& frames = image.Frames();
  pixels.bytesPerPixel = NumOfBytes();
  if (ComponentFormat() != PixelComponentFormat::UintOfAnySize) {
    LOG_A(L"TODO: Implement minPixelValue and maxPixelValue calculation for component format that is other than "
          L"''uint of any size'!");
    bits = kUnset;
    return true;
  }
  const unsigned int id = channel.ID();
  for (auto& [idx, frame] : frames)
    if (idx.SubIdx(DimensionType::C) == id)
      pixels.frames.push_back(static_cast<CZylFrame*>(frame));
  for (CZylFrame* frame : pixels.frames)
    if (!frame->DeepZoomTilesReady())
      return false;
  if (!AnyStoredTile(image, pixels.frames, pixels.bytesPerPixel, pixels.any))
    return false;
  if (!pixels.any) {
    bits = 0;
    return true;
  }
  // The pixel size matters once there is a tile to read as pixels.
  ZylPixelFormat::CheckBytesPerPixel(pixels.bytesPerPixel);
  return true;
}

bool CZylPixelFormat::MeasuredBits(const CPixels& pixels, unsigned int& bits) {
  CZylMultiDimImage& image = Image();
  uint64_t maxValue = 0;
  bool measured = false;
  if (const CKbtFile* kbt = NativeContainer(image)) {
    std::unique_ptr<CRecordScan> scan = RecordScanOf(image, *kbt, pixels.frames, pixels.bytesPerPixel);
    ZYL_ASSERT(scan != nullptr, kSource, 352);
    const unsigned int id = ParentPixelFrameFormat().ID();
    measured = m_Measurement.Ask(
        image.ParentImgDoc().ThreadSafetyMutex(), maxValue, [&scan](uint64_t& max) { return scan->Run(max); },
        [id] {
          LOG_A(L"Note: the bits in use of channel %u are being measured by another thread: waiting for its answer.",
                id);
        });
  } else {
    measured = MaxOfTiles(image, pixels.frames, pixels.bytesPerPixel, maxValue);
  }
  if (!measured)
    return false;
  const unsigned int used = ZylPixelFormat::NumOfBitsOf(maxValue);
  ZYL_ASSERT((used + 7) / 8 <= pixels.bytesPerPixel, kSource, 315);
  bits = used;
  return true;
}
