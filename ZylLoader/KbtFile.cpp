#include "KbtFile.h"

#include <algorithm>
#include <cerrno>

#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/ImgDoc.h"
#include "CommonImageAccess/MultiDimImage.h"
#include "CommonUtil/ErrnoKeeper.h"
#include "CommonUtil/Logging.h"
#include "KbtFileBytes.h"
#include "KbtFileImage.h"

std::vector<std::wstring> ExpectedFileExtensions = {L"kbt", L"tif", L"tiff"};

namespace {
constexpr size_t kFileHeaderSize = 64;
constexpr size_t kAdditionalHeaderSize = 172;

bool IsKnownCompression(uint32_t code) {
  return code == 0 || code == 2 || code == 3 || code == 5 || code == 8 || code == 9;
}

// A container that contradicts itself or its image: the image is then
// without its container.
bool Contradiction() {
  errno = ENOEXEC;
  return false;
}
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
  if (offset == 0) {
    LOG_A(L"Unexpected value 0 for additional header offset!");
    return Contradiction();
  }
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
  for (uint32_t& word : h.m_Words) word = in.U32();
  for (uint64_t& value : h.m_EightByteValues) value = in.U64();
  h.SetComponentOrder(in.I32());
  h.m_U32At152 = in.U32();
  for (uint64_t& value : h.m_TrailingValues) value = in.U64();
  return true;
}

bool CKbtFile::ReadUsedChunks() {
  const int64_t tableOffset = m_VolumeHeader.m_TileTableOffset;
  ZYL_ASSERT(tableOffset >= 0 && static_cast<uint64_t>(tableOffset) < FileSize(), "KbtFile_Tile", 28);
  {
    // A lookup into the image reports its own failures; the kind it leaves
    // in errno is no verdict on this container's bytes.
    CErrnoKeeper keeper;
    m_ExpectedNumOfIdxElements = CDecompressedKbtTileIdx::ExpectedNumOfElesInKbtTileIdx(m_Image);
    CDecompressedKbtTileIdx::Populate__IndexesInTileIndexToCopyTo(m_Image, m_PositionMap);
  }
  const uint32_t count = m_VolumeHeader.m_NumOfTiles;
  if (count == 0) {
    LOG_A(L"Unexpected value 0 for number of KBT tiles!");
    return Contradiction();
  }
  m_MaxTileIdx = CDecompressedKbtTileIdx();
  // The whole table in one read; it must lie inside the file before anything
  // is allocated for it.
  const uint64_t recordSize = 20 + 4 * uint64_t{m_ExpectedNumOfIdxElements};
  const uint64_t tableSize = recordSize * count;
  ZYL_ASSERT(tableSize <= FileSize() - static_cast<uint64_t>(tableOffset), "KbtFile_Tile", 40);
  std::vector<unsigned char> bytes(static_cast<size_t>(tableSize));
  ZYL_ASSERT(ReadAt(bytes.data(), bytes.size(), static_cast<uint64_t>(tableOffset)), "KbtFile_Tile", 42);
  CKbtByteCursor table(bytes.data(), bytes.size());
  m_KbtTiles.reserve(count);
  CKbtTile* previous = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    previous = ReadUsedChunk(table, previous);
    if (previous == nullptr)
      return false;
    UpdateMaxTileDimIndexes(*previous);
  }
  return ValidateImgDimCountAgainstMaxTileIndexes();
}

CKbtTile& CKbtFile::NewTile(CKbtTile* previous) {
  CKbtTile& tile = m_TileStore.emplace_back();
  if (previous != nullptr)
    previous->m_NextOnDisk = &tile;
  m_KbtTiles.push_back(&tile);
  return tile;
}

CKbtTile* CKbtFile::ReadUsedChunk(CKbtByteCursor& table, CKbtTile* previous) {
  const uint32_t numOfValues = table.U32();
  if (numOfValues != m_ExpectedNumOfIdxElements) {
    LOG_A(L"KBT tile index has %u values, expected %u!", numOfValues, m_ExpectedNumOfIdxElements);
    Contradiction();
    return nullptr;
  }
  CKbtTile& tile = NewTile(previous);
  for (uint32_t i = 0; i < numOfValues; ++i) {
    const int32_t value = table.I32();
    const uint32_t slot = m_PositionMap[i];
    if (slot == kKbtNoSlot) {
      ZYL_ASSERT(i == 2, "KbtFile_Tile", 146);
      continue;
    }
    tile.m_Idx.SetSlot(slot, value);
  }
  tile.m_Offset = table.U64();
  tile.m_Size = table.U32();
  table.Skip(4);
  // Columns and rows are keys of the level's grid, which starts at 0.
  if (tile.m_Idx.ColIdx < 0 || tile.m_Idx.RowIdx < 0) {
    LOG_A(L"Negative column or row in KBT tile index %s!", tile.m_Idx.ToString().c_str());
    Contradiction();
    return nullptr;
  }
  return &tile;
}

void CKbtFile::UpdateMaxTileDimIndexes(const CKbtTile& tile) {
  CDecompressedKbtTileIdx& max = m_MaxTileIdx;
  const CDecompressedKbtTileIdx& idx = tile.m_Idx;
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
    CErrnoKeeper keeper;  // as for the index layout above
    fits = MaxTileIndexesFitImgDims();
  }
  return fits || Contradiction();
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
