// The frame volumes of an image stack, mapped to frame indexes; the frames
// made on them; the order in which their tiles follow each other on disk.
#include <cerrno>

#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "KbtDeepZoomPyramidLevel.h"
#include "KbtFile.h"
#include "ZylFormat.h"
#include "ZylFrame.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"

namespace {
const char kSource[] = "ZylMultiDimImage_Frame";

uint32_t IdxOfTiffIfdOf(CZylMetaDataForImgFrame& volume) {
  CZylMetaDataForFrameTiffIfd* ifd = volume.FrameTiffIfd();
  ZYL_ASSERT(ifd != nullptr, kSource, 110);
  return ifd->IdxOfTiffIfd();
}
}  // namespace

std::map<CFrameIdx, CZylMetaDataForImgFrame*>& CZylMultiDimImage::ZylMetaDataForImgFrames() {
  if (m_ZylMetaDataForImgFrames.empty()) {
    // A build that raises part-way leaves nothing behind: a partial map would
    // count as built and leave later frames without their volume.
    try {
      ZylMetaDataForImgFrames_init(m_ZylMetaDataForImgFrames);
    } catch (...) {
      m_ZylMetaDataForImgFrames.clear();
      throw;
    }
  }
  return m_ZylMetaDataForImgFrames;
}

// The counts come from the file: their product is taken in 64 bits.
bool CZylMultiDimImage::ZylMetaDataForImgFrames_init(std::map<CFrameIdx, CZylMetaDataForImgFrame*>& frames) {
  ZYL_ASSERT(frames.empty(), kSource, 30);
  const std::vector<CZylMetaDataForImgFrame*>& volumes = *MetaData()->ImgFrames();
  if (volumes.empty())
    return true;
  const uint64_t numOfVolumes = volumes.size();
  std::map<DimensionType::E, unsigned int>& table = NumOfPointsPerDimWithoutDummyEles();
  uint64_t product = 1;
  bool overflow = false;
  for (auto& entry : table)
    overflow = overflow || __builtin_mul_overflow(product, uint64_t{entry.second}, &product);
  bool inside = false;
  if (overflow || product != numOfVolumes) {
    inside = true;
    auto c = table.find(DimensionType::C);
    ZYL_ASSERT(c != table.end(), kSource, 40);
    ZYL_ASSERT(!overflow && c->second != 0 && product / c->second == numOfVolumes, kSource, 41);
  }
  CFrameIdx idx(0, 0, 0, 0);
  const std::vector<DimensionType::E>& kinds = ExistenceAndIdxOfZylZtlcDims();
  if (kinds.empty()) {
    frames.emplace(idx, volumes[0]);
    ZYL_ASSERT(numOfVolumes == 1, kSource, 50);
    return true;
  }
  if (inside && kinds.back() != DimensionType::C)
    ZYL_ABORT();
  unsigned int frameNumber = 0;
  return ZylMetaDataForImgFrames_init_recursive(frames, static_cast<int>(kinds.size()) - 1, frameNumber, idx, inside);
}

namespace {
CFrameIdx WithSubIdx(const CFrameIdx& idx, DimensionType::E type, unsigned int value) {
  unsigned int z = idx.SubIdx(DimensionType::Z), c = idx.SubIdx(DimensionType::C);
  unsigned int l = idx.SubIdx(DimensionType::L), t = idx.SubIdx(DimensionType::T);
  switch (type) {
    case DimensionType::Z: z = value; break;
    case DimensionType::C: c = value; break;
    case DimensionType::L: l = value; break;
    case DimensionType::T: t = value; break;
    default: AssertionFailed(kSource, 61);
  }
  return CFrameIdx(z, c, l, t);
}
}  // namespace

// The first listed kind varies fastest; frame volumes are taken in stored
// order. The walk visits each index once, so it is bounded by the product
// of the counts checked above.
bool CZylMultiDimImage::ZylMetaDataForImgFrames_init_recursive(std::map<CFrameIdx, CZylMetaDataForImgFrame*>& frames,
                                                               int position, unsigned int& frameNumber, CFrameIdx& idx,
                                                               bool channelsInsideFrames) {
  const std::vector<DimensionType::E>& kinds = ExistenceAndIdxOfZylZtlcDims();
  ZYL_ASSERT(position >= 0 && static_cast<size_t>(position) < kinds.size(), kSource, 60);
  const DimensionType::E kind = kinds[position];
  CDimensionMap& dims = Dimensions();
  auto dim = dims.find(kind);
  ZYL_ASSERT(dim != dims.end() && dim->second != nullptr, kSource, 62);
  const unsigned int n = dim->second->NumOfPoints();
  const std::vector<CZylMetaDataForImgFrame*>& volumes = *MetaData()->ImgFrames();
  for (unsigned int i = 0; i < n; ++i) {
    idx = WithSubIdx(idx, kind, i);
    if (position > 0) {
      ZylMetaDataForImgFrames_init_recursive(frames, position - 1, frameNumber, idx, channelsInsideFrames);
      continue;
    }
    if (frameNumber >= volumes.size()) {
      ZYL_ASSERT(channelsInsideFrames, kSource, 70);
      frameNumber = 0;
    }
    ZYL_ASSERT(frames.emplace(idx, volumes[frameNumber]).second, kSource, 71);
    if (!(channelsInsideFrames && kind == DimensionType::C))
      ++frameNumber;
  }
  return true;
}

TIFF* CZylMultiDimImage::TiffFilePtrSetToIfdOf1stFrame() {
  ZYL_ASSERT(!UsesKbtFile(), kSource, 80);
  ZYL_ASSERT(!IsKbtFileMissing(), kSource, 81);
  CZylImgDoc* doc = dynamic_cast<CZylImgDoc*>(&ParentImgDoc());
  ZYL_ASSERT(doc != nullptr, kSource, 82);
  TIFF* tif = doc->AsTiffFilePtr();
  ZYL_ASSERT(tif != nullptr, kSource, 83);
  const std::vector<CZylMetaDataForImgFrame*>& volumes = *MetaData()->ImgFrames();
  ZYL_ASSERT(!volumes.empty(), kSource, 84);
  CZylMetaDataForFrameTiffIfd* ifd = volumes[0]->FrameTiffIfd();
  if (ifd == nullptr) {
    errno = FailureKind::MetadataMissing;
    throw CInternalError("TIFF IFD tag is missing!!!");
  }
  const uint32_t idxOfIfd = ifd->IdxOfTiffIfd();
  LOG_A(L"idxOfIfd=%u", idxOfIfd);
  ZYL_ASSERT(idxOfIfd <= 0xFFFFu, kSource, 85);
  ZOZ::TIFFSetDirectory(tif, static_cast<uint16_t>(idxOfIfd));
  return tif;
}

// Every check comes before the frame is made, and an index the frame does
// not take over is released here when a check raises: the caller keeps it
// only when null is returned.
CFrame* CZylMultiDimImage::Frame_init(CFrameIdx& idx) {
  CZylMetaDataForImgFrame* volume = nullptr;
  bool inDocument = false;
  uint32_t idxOfIfd = 0;
  try {
    std::map<CFrameIdx, CZylMetaDataForImgFrame*>& volumes = ZylMetaDataForImgFrames();
    auto it = volumes.find(idx);
    if (it == volumes.end() || it->second == nullptr) {
      errno = FailureKind::MetadataMissing;
      return nullptr;
    }
    volume = it->second;
    if (!UsesKbtFile()) {
      if (IsKbtFileMissing()) {
        errno = FailureKind::MetadataMissing;
        throw CInternalError("TODO: Get frames from coarse data...");
      }
      // The model keeps the frames made before a hook raises, so every
      // frame volume's directory is checked when the first frame is made.
      if (m_FramesByIdxOfTiffIfd.empty())
        for (CZylMetaDataForImgFrame* each : *MetaData()->ImgFrames())
          IdxOfTiffIfdOf(*each);
      idxOfIfd = IdxOfTiffIfdOf(*volume);
      inDocument = true;
    }
  } catch (...) {
    delete &idx;
    throw;
  }
  CZylFrame* frame = new CZylFrame(*this, idx, *volume);
  if (inDocument) {
    m_FramesByIdxOfTiffIfd[idxOfIfd] = frame;
    if (idxOfIfd > m_MaxIdxOfTiffIfd)
      m_MaxIdxOfTiffIfd = idxOfIfd;
  }
  return frame;
}

// One step per recorded frame: the next key of the ordered map.
CFrame* CZylMultiDimImage::NextFrameOnDisk(unsigned int idxOfTiffIfd) {
  auto it = m_FramesByIdxOfTiffIfd.find(idxOfTiffIfd);
  ZYL_ASSERT(it != m_FramesByIdxOfTiffIfd.end(), kSource, 120);
  ++it;
  return it == m_FramesByIdxOfTiffIfd.end() ? nullptr : it->second;
}

CKbtDeepZoomPyramidLevel* CZylMultiDimImage::KbtLevel(unsigned int level) {
  std::vector<CDeepZoomPyramidLevel*>& levels = DeepZoomPyramidLevels();
  // Every level of a stack that uses a container is a Kbt level.
  return level < levels.size() ? static_cast<CKbtDeepZoomPyramidLevel*>(levels[level]) : nullptr;
}

// The frame index of a plane takes its index on each plane axis the image
// has; an axis it lacks counts as 0, as for the frames.
CFrameIdx CZylMultiDimImage::FrameIdxOfKbtRecord(size_t record) {
  const CKbtRecords& records = KbtFile()->Records();
  const CKbtPlane& plane = records.Plane(records.PlaneNumber(record));
  CDimensionMap& dims = Dimensions();
  auto on = [&](DimensionType::E type, uint32_t idx) { return Exists(dims, type) ? idx : 0u; };
  return CFrameIdx(on(DimensionType::Z, plane.z), on(DimensionType::C, plane.c), on(DimensionType::L, plane.l),
                   on(DimensionType::T, plane.t));
}

CZylFrame* CZylMultiDimImage::FrameOfKbtRecord(size_t record) {
  const uint32_t number = KbtFile()->Records().PlaneNumber(record);
  if (number < m_FramesOfKbtPlanes.size())
    return m_FramesOfKbtPlanes[number];
  std::map<CFrameIdx, CFrame*>& frames = Frames();
  auto it = frames.find(FrameIdxOfKbtRecord(record));
  return it == frames.end() ? nullptr : static_cast<CZylFrame*>(it->second);
}

// The cell tables are made level by level (each at most once), and the
// frames' counts only once every table stands, so a pass that fails leaves
// no count behind. A level of one plane is counted whole.
bool CZylMultiDimImage::MapKbtRecordsToFrames() {
  if (m_KbtRecordsMapped)
    return true;
  CKbtFile* kbt = KbtFile();
  if (kbt == nullptr)
    return false;
  std::vector<CDeepZoomPyramidLevel*>& levels = DeepZoomPyramidLevels();
  if (levels.empty()) {
    if (errno == 0)
      errno = FailureKind::MetadataMissing;
    return false;
  }
  for (size_t l = 0; l < levels.size(); ++l)
    if (levels[l] != nullptr && !KbtLevel(static_cast<unsigned int>(l))->MakeCellTable(kbt->MaxNumOfStoredTiles()))
      return false;
  const CKbtRecords& records = kbt->Records();
  std::vector<CZylFrame*> framesOfPlanes(records.NumOfPlanes());
  for (size_t first = 0, number = 0; number < framesOfPlanes.size(); ++number) {
    // The first record of each plane names it.
    while (records.PlaneNumber(first) != number)
      ++first;
    framesOfPlanes[number] = FrameOfKbtRecord(first);
  }
  for (size_t l = 0; l < levels.size(); ++l) {
    CKbtDeepZoomPyramidLevel* level = KbtLevel(static_cast<unsigned int>(l));
    const CKbtCellIndex* index = level != nullptr ? &level->CellIndex() : nullptr;
    if (index == nullptr || index->NumOfRecords() == 0)
      continue;
    if (index->Run().HasOnePlane()) {
      if (CZylFrame* frame = framesOfPlanes[index->PlaneOf(0)])
        frame->CountKbtRecords(index->NumOfRecords());
      continue;
    }
    for (size_t position = 0; position < index->NumOfRecords(); ++position)
      if (CZylFrame* frame = framesOfPlanes[index->PlaneOf(position)])
        frame->CountKbtRecords(1);
  }
  for (size_t number = 0; number < framesOfPlanes.size(); ++number)
    if (CZylFrame* frame = framesOfPlanes[number])
      frame->AddKbtPlane(static_cast<uint32_t>(number));
  m_FramesOfKbtPlanes.swap(framesOfPlanes);
  m_KbtRecordsMapped = true;
  return true;
}
