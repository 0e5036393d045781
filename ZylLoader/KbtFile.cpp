#include "KbtFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/ImgDoc.h"
#include "CommonImageAccess/MultiDimImage.h"
#include "CommonUtil/BinaryFileReader.h"
#include "CommonUtil/ErrnoKeeper.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "KbtFileBytes.h"
#include "KbtFileImage.h"

std::vector<std::wstring> ExpectedFileExtensions = {L"kbt", L"tif", L"tiff"};

namespace {
constexpr size_t kFileHeaderSize = 64;
// Records decoded per read of the tile table.
constexpr uint32_t kRecordsPerRead = 8192;
constexpr size_t kAdditionalHeaderSize = 172;

bool IsKnownCompression(uint32_t code) {
  return code == 0 || code == 2 || code == 3 || code == 5 || code == 8 || code == 9;
}

uint32_t LoadU32(const unsigned char* at) { return CommonUtil::LoadLittleEndian<uint32_t>(at); }
uint64_t LoadU64(const unsigned char* at) { return CommonUtil::LoadLittleEndian<uint64_t>(at); }
}  // namespace

bool IsFrameDifferentiatorCoordDimension(DimensionType::E type) {
  return type > DimensionType::Y && type != DimensionType::P;
}

CKbtFile::CKbtFile(std::wstring path, bool strict, CKbtImage& image, bool isOme)
    : CImgDocFileUnit(path, image.MultiDimImage().ID(), ExpectedFileExtensions, false, strict,
                      &image.MultiDimImage().ParentImgDoc()),
      CXmlImageDoc(path, ExpectedFileExtensions, false, strict),
      CTiffImageDoc(path, ExpectedFileExtensions, false, strict, this),
      m_Image(image) {
  if (errno != 0)
    return;
  m_IsOme = isOme;
  ContinueCtor();
}

CKbtFile::~CKbtFile() {}

bool CKbtFile::ReadFileHeader() {
  if (m_IsOme)
    return true;
  unsigned char bytes[kFileHeaderSize];
  ZYL_ASSERT(ReadAt(bytes, sizeof bytes, 0), "KbtFile", 60);
  CKbtByteCursor in(bytes, sizeof bytes);
  in.Skip(4);
  m_VolumeHeader.m_U32At4 = in.U32();
  m_VolumeHeader.m_U32At8 = in.U32();
  m_VolumeHeader.m_U32At12 = in.U32();
  m_VolumeHeader.m_AdditionalHeaderOffset = in.U64();
  m_VolumeHeader.m_U32At24 = in.U32();
  in.Skip(4);
  m_VolumeHeader.m_TileTableOffset = in.I64();
  m_VolumeHeader.m_NumOfTiles = in.U32();
  in.Skip(4);
  m_VolumeHeader.m_U64At48 = in.U64();
  m_VolumeHeader.m_U32At56 = in.U32();
  return true;
}

bool CKbtFile::ReadFileMetaData() {
  if (m_IsOme)
    return ReadOmeTiffMetaData();
  return ReadAdditionalHeader() && ReadUsedChunks();
}

bool CKbtFile::ReadAdditionalHeader() {
  const uint64_t offset = m_VolumeHeader.m_AdditionalHeaderOffset;
  if (offset == 0)
    return ZYL_FAIL(FailureKind::MetadataMissing, L"Unexpected value 0 for additional header offset!");
  unsigned char bytes[kAdditionalHeaderSize];
  ZYL_ASSERT(ReadAt(bytes, sizeof bytes, offset), "KbtFile_AdditionalHeader", 30);
  CKbtByteCursor in(bytes, sizeof bytes);
  CKbtAdditionalHeader& h = m_AdditionalHeader;
  in.Copy(h.m_Leading, sizeof h.m_Leading);
  h.m_U32At4 = in.U32();
  h.m_PixelType = in.U32();
  // Every size derived from the pixel type depends on it being known.
  ZYL_ASSERT(h.m_PixelType - 1 < 10, "KbtFile_AdditionalHeader", 41);
  h.SetComponentCount(in.U32());
  h.m_ColorSpace = in.U32();
  h.m_Compression = in.U32();
  ZYL_ASSERT(IsKnownCompression(h.m_Compression), "KbtFile_AdditionalHeader", 49);
  h.m_Quality = in.U32();
  h.m_TileWidth = in.U32();
  h.m_TileHeight = in.U32();
  h.m_U32At36 = in.U32();
  for (uint32_t& word : h.m_Words)
    word = in.U32();
  for (uint64_t& value : h.m_EightByteValues)
    value = in.U64();
  h.SetComponentOrder(in.I32());
  h.m_U32At152 = in.U32();
  for (uint64_t& value : h.m_TrailingValues)
    value = in.U64();
  return true;
}

bool CKbtFile::ReadUsedChunks() {
  const int64_t tableOffset = m_VolumeHeader.m_TileTableOffset;
  ZYL_ASSERT(tableOffset >= 0 && static_cast<uint64_t>(tableOffset) < FileSize(), "KbtFile_Tile", 28);
  {
    // A lookup into the image reports its own failures; the kind it leaves
    // in errno is no verdict on this container's bytes. But a lookup that
    // cannot be answered raises, and the kind it recorded (the image's
    // metadata is missing) is that failure's kind.
    CErrnoKeeper keeper(CErrnoKeeper::KeepCurrent, CErrnoKeeper::OnReturnOnly);
    m_ExpectedNumOfIdxElements = CDecompressedKbtTileIdx::ExpectedNumOfElesInKbtTileIdx(m_Image);
    CDecompressedKbtTileIdx::Populate__IndexesInTileIndexToCopyTo(m_Image, m_PositionMap);
  }
  const uint32_t count = m_VolumeHeader.m_NumOfTiles;
  if (count == 0)
    return ZYL_FAIL(FailureKind::MetadataMissing, L"Unexpected value 0 for number of KBT tiles!");
  m_MaxTileIdx = CDecompressedKbtTileIdx();
  // The whole table must lie inside the file before anything is allocated
  // for it. It is read in a few large reads into one small buffer and
  // decoded from there.
  const uint64_t recordSize = 20 + 4 * uint64_t{m_ExpectedNumOfIdxElements};
  const uint64_t tableSize = recordSize * count;
  ZYL_ASSERT(tableSize <= FileSize() - static_cast<uint64_t>(tableOffset), "KbtFile_Tile", 40);
  const uint32_t chunk = std::min<uint32_t>(count, kRecordsPerRead);
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[chunk * recordSize]);
  m_Records.Reserve(count, false);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(count - done, chunk);
    ZYL_ASSERT(ReadAt(bytes.get(), n * recordSize, static_cast<uint64_t>(tableOffset) + done * recordSize),
               "KbtFile_Tile", 42);
    const unsigned char* at = bytes.get();
    for (uint32_t i = 0; i < n; ++i, at += recordSize)
      if (!m_Records.TryAddNative(at, m_Layout) && !ReadUsedChunk(at))
        return false;
    done += n;
  }
  for (const CKbtLevelRun& run : m_Records.LevelRuns())
    UpdateMaxTileDimIndexes(run.max);
  return ValidateImgDimCountAgainstMaxTileIndexes();
}

std::vector<CKbtTile*>& CKbtFile::KbtTiles() {
  if (m_KbtTiles.size() != m_Records.Size()) {
    m_RecordValues.clear();
    m_KbtTiles.clear();
    for (size_t i = 0; i < m_Records.Size(); ++i)
      m_RecordValues.push_back(m_Records.Get(i));
    for (CKbtTile& record : m_RecordValues)
      m_KbtTiles.push_back(&record);
  }
  return m_KbtTiles;
}

// The record's bytes lie in a buffer sized for whole records; its fields
// sit at fixed places once its count of values is known to be the expected
// one.
bool CKbtFile::ReadUsedChunk(const unsigned char* at) {
  const uint32_t numOfValues = LoadU32(at);
  if (numOfValues != m_ExpectedNumOfIdxElements)
    return ZYL_FAIL(FailureKind::MetadataMissing, L"KBT tile index has %u values, expected %u!", numOfValues,
                    m_ExpectedNumOfIdxElements);
  // The position map is the same for every record: its positions are
  // checked with the first record that has the expected count, and from
  // then on the records' layout is known.
  if (m_Layout.count == 0) {
    CKbtRecordLayout layout;
    for (uint32_t i = 0; i < numOfValues; ++i) {
      const uint32_t slot = m_PositionMap[i];
      if (slot == kKbtNoSlot) {
        ZYL_ASSERT(i == 2, "KbtFile_Tile", 146);
        continue;
      }
      ZYL_ASSERT(slot < kKbtMaxIndexValues, "DecompressedKbtTileIdx", 190);
      layout.slot[slot] = 4 + 4 * i;
    }
    layout.offset = 4 + 4 * numOfValues;
    layout.size = 12 + 4 * numOfValues;
    layout.count = numOfValues;
    m_Layout = layout;
  }
  auto value = [&](uint32_t slot) {
    const uint32_t position = m_Layout.slot[slot];
    return position == CKbtRecordLayout::kNone ? 0u : LoadU32(at + position);
  };
  const int32_t col = static_cast<int32_t>(value(0));
  const int32_t row = static_cast<int32_t>(value(1));
  const CKbtPlane plane{value(2), value(3), value(4), value(5)};
  const uint32_t level = value(6);
  const CDecompressedKbtTileIdx idx{col, row, plane.z, plane.t, plane.c, plane.l, level};
  // Columns and rows are keys of the level's grid, which starts at 0.
  if (col < 0 || row < 0)
    return ZYL_FAIL(FailureKind::MetadataMissing, L"Negative column or row in KBT tile index %s!",
                    idx.ToString().c_str());
  m_Records.Add(CKbtTile(idx, LoadU64(at + m_Layout.offset), LoadU32(at + m_Layout.size)));
  return true;
}

void CKbtFile::UpdateMaxTileDimIndexes(const CDecompressedKbtTileIdx& idx) {
  CDecompressedKbtTileIdx& max = m_MaxTileIdx;
  max.ColIdx = std::max(max.ColIdx, idx.ColIdx);
  max.RowIdx = std::max(max.RowIdx, idx.RowIdx);
  max.ZIdx = std::max(max.ZIdx, idx.ZIdx);
  max.TIdx = std::max(max.TIdx, idx.TIdx);
  max.CIdx = std::max(max.CIdx, idx.CIdx);
  max.LIdx = std::max(max.LIdx, idx.LIdx);
}

bool CKbtFile::ValidateImgDimCountAgainstMaxTileIndexes() {
  bool fits = true;
  {
    CErrnoKeeper keeper(CErrnoKeeper::KeepCurrent, CErrnoKeeper::OnReturnOnly);  // as for the index layout above
    fits = MaxTileIndexesFitImgDims();
  }
  return fits || RecordFailure(FailureKind::MetadataMissing);
}

bool CKbtFile::MaxTileIndexesFitImgDims() {
  CMultiDimImage& image = m_Image.MultiDimImage();
  for (auto& [type, dimension] : image.Dimensions()) {
    if (!IsFrameDifferentiatorCoordDimension(type))
      continue;
    const uint32_t maxIdx = m_MaxTileIdx.IdxOnDimension(type);
    const unsigned int numOfPoints = dimension->NumOfPoints();
    if (uint64_t{numOfPoints} == uint64_t{maxIdx} + 1)
      continue;
    LOG_A(L"Probable issue with 2001\\2003 or KBT Tile index logic!");
    LOG_W(L"ZYL Layer name: '%s'", image.Name() != nullptr ? image.Name() : L"");
    LOG_A(L"dimension type = %s", DimensionTypeToString(type));
    LOG_A(L"dim.NumOfPoints() = %u", numOfPoints);
    LOG_A(L"KBT maxDimIdx for this dimension = %u", maxIdx);
    LOG_A(L"MaxKbtTileDimIndexes=%s", m_MaxTileIdx.ToString().c_str());
    LOG_A(L"expected: dim.NumOfPoints() == (maxIdx + 1)");
    return false;
  }
  return true;
}
