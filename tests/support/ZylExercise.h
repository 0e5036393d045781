#pragma once
// Opens a document from bytes and goes through everything it holds that is
// read on demand (measurement objects, TIFF directories, the libtiff handle),
// then walks it as a host would: groups, axes, channels, levels, areas,
// tiles and their bytes, property sets, thumbnail and custom data. For the
// robustness tests and the fuzz targets. Header only: its users link the
// reader themselves.
#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "CommonImageAccess/Coordinate.h"
#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonImageAccess/DeepZoomTile.h"
#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/Frame.h"
#include "CommonImageAccess/ImgDoc_NoxCompat.h"
#include "CommonImageAccess/MultiDimImage.h"
#include "CommonImageAccess/MultiDimTile.h"
#include "CommonImageAccess/ObjectiveLens.h"
#include "CommonImageAccess/PixelFormat.h"
#include "CommonImageAccess/PixelFrameFormat.h"
#include "CommonImageAccess/VectorGraphicsImage.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/ThreadSafe.h"
#include "ResultCodes.h"
#include "ZylLoader/ZylImgDoc.h"

namespace zylw {

enum class OpenOutcome { Opened, SoftFailure, InternalError };

// Every node of the tree; measurement objects read on the way are walked too.
inline void ExerciseTree(CZylImgDoc& doc) {
  std::vector<CZylDataField*> pending{doc.RootVolume()};
  while (!pending.empty()) {
    CZylDataField* node = pending.back();
    pending.pop_back();
    if (node == nullptr)
      continue;
    try {
      if (auto* volume = dynamic_cast<CZylDataFieldForVolume*>(node)) {
        pending.insert(pending.end(), volume->Children().begin(), volume->Children().end());
      } else if (auto* blob = dynamic_cast<CZylDataFieldForBlobWithZylTags*>(node)) {
        doc.ReadMeasureBlobWithZylTags(*blob);
        pending.insert(pending.end(), blob->MeasObjRoots().begin(), blob->MeasObjRoots().end());
      } else if (auto* ifd = dynamic_cast<CZylDataFieldForTiffIfd*>(node)) {
        ifd->TiffIfd(doc);
      }
    } catch (const CInternalError&) {
      // A broken invariant ends that one request, as it would at the interface.
    }
  }
}

// How much of one document the walk visits, so that one input stays fast.
struct WalkCaps {
  size_t images = 4;
  size_t levels = 4;
  size_t areas = 16;
  size_t tiles = 64;  // per image, over all frames
  size_t points = 4096;
};

// What a walk reached, for tests that want it to reach the pixels.
struct WalkSeen {
  size_t images = 0;
  size_t tiles = 0;
  size_t tileBytes = 0;  // whole tiles read
};

namespace walk {

// One request of the host: a broken invariant ends it, the walk goes on.
template <typename F>
void Request(F&& f) {
  try {
    f();
  } catch (const CInternalError&) {
  }
}

// Touches every text a value points to, so that a dangling or unterminated
// one shows.
inline size_t Touch(const CPropsetFields& fields) {
  size_t sum = 0;
  for (const auto& field : fields)
    for (const tagAC_VALUE& value : field.second)
      if (value.type == AC_VT_STRING && value.value.text != nullptr)
        sum += std::wcslen(value.value.text);
  return sum;
}

// Every key the provider answers, without a parameter and with channel 0 /
// text "0" as its one parameter.
inline void Propsets(CNoxPropsetProvider& provider, const std::unordered_set<std::wstring>& keys) {
  std::vector<std::wstring> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  int32_t number = 0;
  const wchar_t text[] = L"0";
  for (const std::wstring& key : sorted) {
    const bool isText = ParamTypeFromPropsetName(key.c_str()) == AC_VT_STRING;
    tagAC_PARAM_ELEMENT element{L"id", isText ? static_cast<void*>(const_cast<wchar_t*>(text)) : &number};
    tagAC_PARAM one{1, &element};
    for (tagAC_PARAM* params : {static_cast<tagAC_PARAM*>(nullptr), &one})
      Request([&] {
        void* handle = nullptr;
        if (provider.NoxPropset(key.c_str(), params, &handle) == AcResult::Success && handle != nullptr)

          Touch(*static_cast<const CPropsetFields*>(handle));
      });
  }
}

inline void Coords(ObjThatHasCoords& object) {
  Request([&] {
    for (const auto& coordinate : object.Coords())
      if (coordinate.second != nullptr) {
        coordinate.second->Index();
        coordinate.second->Value();
      }
  });
  Request([&] { object.PixelRect(); });
}

inline void Dimensions(CDimensionMap& dims, const WalkCaps& caps) {
  for (const auto& entry : dims) {
    CDimension* dim = entry.second;
    if (dim == nullptr)
      continue;
    Request([&] { dim->Name(); });
    Request([&] {
      if (dim->NumOfPoints() > 0 && dim->NumOfPoints() <= caps.points) {
        dim->Points();
        dim->FirstPoint();
        dim->LastPoint();
      }
    });
    Request([&] { dim->GapBetweenPoints(); });
    Request([&] { dim->IsEachPointAPixel(); });
  }
}

inline void Channels(CMultiDimImage& image) {
  for (const auto& entry : image.Channels()) {
    CPixelFrameFormat* channel = entry.second;
    if (channel == nullptr)
      continue;
    Request([&] { channel->ID(); });
    Request([&] {
      if (const wchar_t* name = channel->Name())
        (void)std::wcslen(name);
    });
    Request([&] { channel->CompressionType(); });
    Request([&] {
      if (CPixelFormat* format = channel->PixelFormat()) {
        format->ColorSpace();
        format->ColorLookupTable();
        format->NumOfBytes();
        format->MaxNumOfUsedBits();
        format->ComponentFormat();
      }
    });
  }
}

inline void Lens(CMultiDimImage& image) {
  Request([&] {
    if (CObjectiveLens* lens = image.ObjectiveLens()) {
      lens->Name();
      lens->Magnification();
      lens->ImmersionMedium();
      lens->WorkingDistanceUnits();
    }
  });
  Request([&] {
    for (CVectorGraphicsImage* region : image.VectorGraphicsImages())
      if (region != nullptr)
        (void)(std::wcslen(region->Name()) + std::wcslen(region->Shape()) + region->Points().size());
  });
}

// The host's way to a tile's bytes: the size first, then a buffer of exactly
// that size; for a raw tile a part of it as well.
inline void TileBytes(CDeepZoomTile& tile, WalkSeen& seen) {
  Request([&] {
    CPixelRect whole;
    CArrayStartAndSize<unsigned char> query(nullptr, 0);
    if (!tile.PixelBuf(query, whole) || query.size == 0)
      return;
    std::vector<unsigned char> bytes(query.size);
    CArrayStartAndSize<unsigned char> out(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (tile.PixelBuf(out, whole))
      seen.tileBytes += out.size;
  });
  Request([&] {
    if (!tile.IsInRawFormat())
      return;
    const unsigned int width = tile.PixelWidth();
    const unsigned int height = tile.PixelHeight();
    if (width < 2 || height < 2)
      return;
    CPixelRect part(width / 4, height / 4, width / 2, height / 2);
    CArrayStartAndSize<unsigned char> query(nullptr, 0);
    if (!tile.PixelBuf(query, part) || query.size == 0)
      return;
    std::vector<unsigned char> bytes(query.size);
    CArrayStartAndSize<unsigned char> out(bytes.data(), static_cast<uint32_t>(bytes.size()));
    tile.PixelBuf(out, part);
  });
}

inline void Tile(CDeepZoomTile& tile, WalkSeen& seen) {
  ++seen.tiles;
  Coords(tile);
  Request([&] { tile.Channel(); });
  TileBytes(tile, seen);
  Propsets(tile, ValidTilePropsetKeys);
}

// The areas of a level and the tiles a host finds through them.
inline void Areas(CDeepZoomPyramidLevel& level, const WalkCaps& caps, size_t& tilesLeft, WalkSeen& seen) {
  uint64_t count = 0;
  Request([&] { count = level.NumOfAreas(); });
  CMultiDimImage& image = level.ParentMultiDimImg();
  for (uint64_t i = 0; i < std::min<uint64_t>(count, caps.areas); ++i)
    Request([&] {
      CMultiDimTile* area = level.MultiDimTile(static_cast<int>(i));
      if (area == nullptr)
        return;
      Coords(*area);
      Propsets(*area, ValidMultiDimTilePropsetKeys);
      std::vector<unsigned int> channels;
      for (const auto& channel : image.Channels())
        channels.push_back(channel.first);
      if (channels.empty())
        return;
      CAxisIndices wanted;
      wanted.Set(DimensionType::C, channels.front());
      CDeepZoomTile* tile = area->DeepZoomTile(wanted);
      wanted = CAxisIndices();
      const CChannelList list{channels.data(), channels.size()};
      while (tile != nullptr && tilesLeft > 0) {
        --tilesLeft;
        Tile(*tile, seen);
        tile = area->NextDeepZoomTile(wanted, list);
      }
    });
}

inline void Levels(CMultiDimImage& image, const WalkCaps& caps, size_t& tilesLeft, WalkSeen& seen) {
  std::vector<CDeepZoomPyramidLevel*> levels;
  Request([&] { levels = image.DeepZoomPyramidLevels(); });
  for (size_t i = 0; i < std::min(levels.size(), caps.levels); ++i) {
    CDeepZoomPyramidLevel* level = levels[i];
    if (level == nullptr)
      continue;
    Coords(*level);
    Request([&] { image.DeepZoomTilePixelWidth(static_cast<unsigned short>(i)); });
    Request([&] { image.DeepZoomTilePixelHeight(static_cast<unsigned short>(i)); });
    Request([&] {
      level->NumOfCols();
      level->NumOfRows();
    });
    Propsets(*level, ValidDeepZoomPyramidLevelPropsetKeys);
    Areas(*level, caps, tilesLeft, seen);
  }
}

// Each frame's tiles as the frames hold them, and the stored order.
inline void Frames(CMultiDimImage& image, size_t& tilesLeft, WalkSeen& seen) {
  Request([&] {
    for (const auto& frame : image.Frames()) {
      if (frame.second == nullptr)
        continue;
      Coords(*frame.second);
      Request([&] { frame.second->Channel(); });
      Request([&] { frame.second->JpegTables(); });
      CDeepZoomTile* last = nullptr;
      for (const auto& tile : frame.second->DeepZoomTiles()) {
        if (tilesLeft == 0)
          return;
        if (tile.second == nullptr)
          continue;
        --tilesLeft;
        Tile(*tile.second, seen);
        last = tile.second;
      }
      Request([&] {
        for (CDeepZoomTile* next = last; next != nullptr && tilesLeft > 0; --tilesLeft)
          next = next->NextTileOnDisk();
      });
    }
  });
}

inline void Image(CMultiDimImage& image, const WalkCaps& caps, WalkSeen& seen) {
  ++seen.images;
  Request([&] { image.Name(); });
  Request([&] { image.CreationTime(); });
  Request([&] { Dimensions(image.Dimensions(), caps); });
  Request([&] { image.SignificantDimensions(); });
  Request([&] { Channels(image); });
  Lens(image);
  Request([&] { image.LeftCroppingOfLevel0TileMatrixInPixels(); });
  Request([&] { image.TopCroppingOfLevel0TileMatrixInPixels(); });
  Propsets(image, ValidMultiDimImgPropsetKeys);
  size_t tilesLeft = caps.tiles;
  Levels(image, caps, tilesLeft, seen);
  tilesLeft = caps.tiles;
  Frames(image, tilesLeft, seen);
}

// Size first, then exactly that much, as with tile bytes.
template <typename Read>
void SizedRead(Read&& read) {
  CArrayStartAndSize<unsigned char> query(nullptr, 0);
  if (!read(query) || query.size == 0)
    return;
  std::vector<unsigned char> bytes(query.size);
  CArrayStartAndSize<unsigned char> out(bytes.data(), static_cast<uint32_t>(bytes.size()));
  read(out);
}

inline void DocumentData(CImgDoc& doc) {
  Propsets(doc, ValidImgDocPropsetKeys);
  Request([&] { SizedRead([&](CArrayStartAndSize<unsigned char>& out) { return doc.Thumbnail(out); }); });
  std::vector<std::wstring> keys;
  Request([&] {
    for (const auto& key : NoxCustomProperties(doc))
      keys.push_back(key.first);
  });
  for (const std::wstring& key : keys)
    Request([&] {
      CArrayStartAndSize<tagAC_PARAM_ELEMENT> none(nullptr, 0);
      SizedRead([&](CArrayStartAndSize<unsigned char>& out) { return doc.NoxCustomProperty(key.c_str(), none, out); });
    });
}

}  // namespace walk

// Walks an opened document as a host would, under the document's lock as
// the interface takes it.
inline WalkSeen WalkDocument(CImgDoc& doc, const WalkCaps& caps = WalkCaps()) {
  WalkSeen seen;
  CLock lock(doc.ThreadSafetyMutex());
  size_t count = 0;
  walk::Request([&] { count = doc.MultiDimImages().size(); });
  for (unsigned int i = 0; i < std::min(count, caps.images); ++i)
    walk::Request([&] {
      if (CMultiDimImage* image = NoxGetGroup(doc, i))
        walk::Image(*image, caps, seen);
    });
  walk::DocumentData(doc);
  return seen;
}

// Opens the file (strict or lenient) and, when it opened, exercises it.
inline OpenOutcome OpenAndExercise(const std::wstring& path, bool strict, WalkSeen* seen = nullptr) {
  std::unique_ptr<CImgDoc> doc;
  try {
    doc.reset(NewImgDoc(path.c_str(), strict));
  } catch (const CInternalError&) {
    return OpenOutcome::InternalError;
  }
  if (errno != 0)
    return OpenOutcome::SoftFailure;
  auto& zyl = static_cast<CZylImgDoc&>(*doc);
  ExerciseTree(zyl);
  walk::Request([&] { zyl.AsTiffFilePtr(); });
  const WalkSeen walked = WalkDocument(*doc);
  if (seen != nullptr)
    *seen = walked;
  return OpenOutcome::Opened;
}

}  // namespace zylw
