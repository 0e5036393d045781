#pragma once
// Opens a document from bytes and walks it as a host would: groups, axes,
// channels, levels, areas, tiles and their bytes, property sets, thumbnail
// and custom data; walks it a second time on the same handle, which must get
// every answer the first walk got; then goes through everything it holds
// that is read on demand (measurement objects, TIFF directories, the libtiff
// handle). For the robustness tests and the fuzz targets. Header
// only: its users link the reader themselves.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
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
#include "WalkAnswers.h"
#include "ZylLoader/ZylImgDoc.h"

namespace zylw {

enum class OpenOutcome { Opened, SoftFailure, InternalError };

namespace walk {
// A request whose answer is not compared: a broken invariant, or any other
// exception (the XML parser's among them), ends it, as the interface's frame
// ends a call.
template <typename F>
void Request(F&& f) {
  try {
    f();
  } catch (...) {
  }
}
}  // namespace walk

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
    } catch (...) {
      // A broken invariant (or another exception) ends that one request, as
      // it would at the interface.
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
  uint32_t bytes = uint32_t{1} << 24;  // a size claimed beyond this is noted, not read
};

// What a walk reached, for tests that want it to reach the pixels.
struct WalkSeen {
  size_t images = 0;
  size_t tiles = 0;
  size_t tileBytes = 0;  // whole tiles read
  // "" when the second walk on the same handle got every answer the first
  // got; otherwise the first answer that differed.
  std::string secondWalkDiffers;
};

namespace walk {

// One walk: what it may visit, what it reached and every answer it got.
struct Walk {
  const WalkCaps& caps;
  WalkSeen& seen;
  walkanswers::Answers& answers;
};

// An answer and whether it is the accessor's failure value, whose kind
// (errno) is part of the answer.
struct Reply {
  std::string text;
  bool failed = false;
};
inline Reply Of(bool value) { return {value ? "true" : "false", !value}; }
inline Reply Of(const void* pointer) {
  return {pointer == nullptr ? "null" : "@" + std::to_string(reinterpret_cast<uintptr_t>(pointer)), pointer == nullptr};
}
inline Reply Count(uint64_t value, bool failed) { return {std::to_string(value), failed}; }
inline Reply Count(unsigned int value) { return Count(value, value == kUnset); }
inline Reply Real(double value) {
  walkanswers::Answers one;
  one.AddReal("", value);
  return {one.Lines()[0], std::isnan(value)};
}
inline Reply Text(const wchar_t* text) {
  walkanswers::Answers one;
  one.AddText("", text);
  return {one.Lines()[0], text == nullptr || *text == L'\0'};
}

// One request of the host, as the interface makes it: errno cleared first;
// the answer, its kind when it failed, or the text of the internal error
// that ended it (another exception, as the XML parser's, ends it with the
// kind recorded). A broken invariant ends that one request, the walk goes
// on.
template <typename F>
void Ask(Walk& w, const std::string& what, F&& f) {
  errno = 0;
  try {
    const Reply reply = f();
    w.answers.Add(what + " " + reply.text + (reply.failed ? " kind " + std::to_string(errno) : std::string()));
  } catch (const CInternalError& error) {
    w.answers.Add(what + " raised " + error.Text());
  } catch (...) {
    w.answers.Add(what + " raised another exception, kind " + std::to_string(errno));
  }
}

// Every value of a property set; texts by their characters, so that a
// dangling or unterminated one shows.
inline std::string Describe(const CPropsetFields& fields) {
  walkanswers::Answers one;
  for (const auto& field : fields) {
    one.AddText("field", field.first.c_str());
    for (const tagAC_VALUE& value : field.second) {
      switch (value.type) {
        case AC_VT_STRING: one.AddText("text", value.value.text); break;
        case AC_VT_DOUBLE: one.AddReal("real", value.value.real); break;
        case AC_VT_POINT:
          one.Add("point " + std::to_string(value.value.point.x) + "," + std::to_string(value.value.point.y));
          break;
        default: one.Add("value " + std::to_string(value.type) + ":" + std::to_string(value.value.integer)); break;
      }
    }
  }
  std::string all;
  for (const std::string& line : one.Lines())
    all += line + ";";
  return std::to_string(walkanswers::Hash(all.data(), all.size()));
}

// Every key the provider answers, without a parameter and with channel 0 /
// text "0" as its one parameter.
inline void Propsets(Walk& w, const std::string& where, CNoxPropsetProvider& provider,
                     const std::unordered_set<std::wstring>& keys) {
  std::vector<std::wstring> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  int32_t number = 0;
  const wchar_t text[] = L"0";
  for (const std::wstring& key : sorted) {
    const bool isText = ParamTypeFromPropsetName(key.c_str()) == AC_VT_STRING;
    tagAC_PARAM_ELEMENT element{L"id", isText ? static_cast<void*>(const_cast<wchar_t*>(text)) : &number};
    tagAC_PARAM one{1, &element};
    for (tagAC_PARAM* params : {static_cast<tagAC_PARAM*>(nullptr), &one})
      Ask(w, where + " propset " + std::string(key.begin(), key.end()) + (params != nullptr ? "(0)" : ""), [&] {
        void* handle = nullptr;
        const int32_t result = provider.NoxPropset(key.c_str(), params, &handle);
        if (result != AcResult::Success || handle == nullptr)
          return Reply{"result " + std::to_string(result), true};
        return Reply{Of(handle).text + " " + Describe(*static_cast<const CPropsetFields*>(handle))};
      });
  }
}

// Of any object with coordinates: an image, frame or level, or an area or a
// tile (which answer through their parts).
template <typename Object>
void Coords(Walk& w, const std::string& where, Object& object) {
  Ask(w, where + " coords", [&] {
    std::string text;
    for (const auto& coordinate : object.Coords()) {
      text += std::to_string(coordinate.first) + ":";
      if (coordinate.second != nullptr) {
        text += std::to_string(coordinate.second->Index()) + "=";
        text += Real(coordinate.second->Value()).text + " ";
      }
    }
    return Reply{text, text.empty()};
  });
  Ask(w, where + " rect", [&] {
    const CPixelRect rect = object.PixelRect();
    return Reply{std::to_string(rect.X()) + "," + std::to_string(rect.Y()) + " " + std::to_string(rect.Width()) + "x" +
                 std::to_string(rect.Height())};
  });
}

inline void Dimensions(Walk& w, const std::string& where, CDimensionMap& dims) {
  for (const auto& entry : dims) {
    CDimension* dim = entry.second;
    if (dim == nullptr)
      continue;
    const std::string at = where + " axis " + std::to_string(entry.first);
    Ask(w, at + " name", [&] { return Text(dim->Name()); });
    Ask(w, at + " points", [&] { return Count(dim->NumOfPoints()); });
    Ask(w, at + " list", [&] {
      if (dim->NumOfPoints() == 0 || dim->NumOfPoints() > w.caps.points)
        return Reply{"not asked"};
      const std::vector<double>& points = dim->Points();
      return Reply{std::to_string(points.size()) + " " +
                   std::to_string(walkanswers::Hash(points.data(), points.size() * sizeof(double)))};
    });
    Ask(w, at + " first", [&] {
      if (dim->NumOfPoints() == 0 || dim->NumOfPoints() > w.caps.points)
        return Reply{"not asked"};
      return Real(dim->FirstPoint());
    });
    Ask(w, at + " last", [&] {
      if (dim->NumOfPoints() == 0 || dim->NumOfPoints() > w.caps.points)
        return Reply{"not asked"};
      return Real(dim->LastPoint());
    });
    Ask(w, at + " gap", [&] { return Real(dim->GapBetweenPoints()); });
    Ask(w, at + " pixels", [&] { return Of(dim->IsEachPointAPixel()); });
  }
}

inline void Channels(Walk& w, const std::string& where, CMultiDimImage& image) {
  std::vector<std::pair<unsigned int, CPixelFrameFormat*>> channels;
  Ask(w, where + " channels", [&] {
    for (const auto& entry : image.Channels())
      channels.emplace_back(entry.first, entry.second);
    return Count(channels.size(), channels.empty());
  });
  for (const auto& entry : channels) {
    CPixelFrameFormat* channel = entry.second;
    if (channel == nullptr)
      continue;
    const std::string at = where + " channel " + std::to_string(entry.first);
    Ask(w, at + " id", [&] { return Count(channel->ID()); });
    Ask(w, at + " name", [&] { return Text(channel->Name()); });
    Ask(w, at + " compression", [&] { return Count(channel->CompressionType()); });
    CPixelFormat* format = nullptr;
    Ask(w, at + " format", [&] { return Of(format = channel->PixelFormat()); });
    if (format == nullptr)
      continue;
    Ask(w, at + " colour space", [&] { return Count(format->ColorSpace()); });
    Ask(w, at + " table", [&] {
      const std::vector<CColor>& table = format->ColorLookupTable();
      return Count(table.size(), table.empty());
    });
    Ask(w, at + " bytes", [&] { return Count(format->NumOfBytes()); });
    Ask(w, at + " bits", [&] { return Count(format->MaxNumOfUsedBits()); });
    Ask(w, at + " component format", [&] { return Count(format->ComponentFormat()); });
  }
}

inline void Lens(Walk& w, const std::string& where, CMultiDimImage& image) {
  CObjectiveLens* lens = nullptr;
  Ask(w, where + " lens", [&] { return Of(lens = image.ObjectiveLens()); });
  if (lens != nullptr) {
    Ask(w, where + " lens name", [&] { return Text(lens->Name()); });
    Ask(w, where + " lens magnification", [&] { return Real(lens->Magnification()); });
    Ask(w, where + " lens immersion", [&] { return Text(lens->ImmersionMedium()); });
    Ask(w, where + " lens distance units", [&] { return Text(lens->WorkingDistanceUnits()); });
  }
  Ask(w, where + " regions", [&] {
    std::string text;
    const std::vector<CVectorGraphicsImage*>& regions = image.VectorGraphicsImages();
    for (CVectorGraphicsImage* region : regions)
      if (region != nullptr)
        text += std::to_string(region->ID()) + Text(region->Name()).text + Text(region->Shape()).text + " " +
                std::to_string(region->Points().size()) + ";";
    return Reply{std::to_string(regions.size()) + " " + text, regions.empty()};
  });
}

// The host's way to bytes: the size first, then a buffer of exactly that
// size, as long as that is within the walk's cap; the bytes read (0 when
// none were).
template <typename Read>
uint32_t SizedRead(Walk& w, const std::string& what, Read&& read) {
  uint32_t size = 0;
  Ask(w, what + " size", [&] {
    CArrayStartAndSize<unsigned char> query(nullptr, 0);
    const bool ok = read(query);
    size = ok ? query.size : 0;
    return Count(query.size, !ok);
  });
  if (size == 0 || size > w.caps.bytes)
    return 0;
  uint32_t filled = 0;
  Ask(w, what, [&] {
    std::vector<unsigned char> bytes(size);
    CArrayStartAndSize<unsigned char> out(bytes.data(), size);
    if (!read(out))
      return Reply{"failed", true};
    filled = out.size;
    walkanswers::Answers one;
    one.AddBytes("", bytes.data(), out.size);
    return Reply{one.Lines()[0]};
  });
  return filled;
}

// A tile's bytes, whole or a part of it.
inline void Bytes(Walk& w, const std::string& what, CDeepZoomTile& tile, CPixelRect rect, bool whole) {
  const uint32_t read =
      SizedRead(w, what, [&](CArrayStartAndSize<unsigned char>& out) { return tile.PixelBuf(out, rect); });
  if (whole)
    w.seen.tileBytes += read;
}

inline void TileBytes(Walk& w, const std::string& where, CDeepZoomTile& tile) {
  Bytes(w, where + " bytes", tile, CPixelRect(), true);
  bool raw = false;
  unsigned int width = 0;
  unsigned int height = 0;
  Ask(w, where + " raw", [&] { return Reply{(raw = tile.IsInRawFormat()) ? "raw" : "not raw"}; });
  if (!raw)
    return;
  Ask(w, where + " width", [&] { return Count(width = tile.PixelWidth()); });
  Ask(w, where + " height", [&] { return Count(height = tile.PixelHeight()); });
  if (width < 2 || height < 2 || width == kUnset || height == kUnset)
    return;
  Bytes(w, where + " part", tile, CPixelRect(width / 4, height / 4, width / 2, height / 2), false);
}

inline void Tile(Walk& w, const std::string& where, CDeepZoomTile& tile) {
  ++w.seen.tiles;
  w.answers.Add(where + " tile @" + std::to_string(reinterpret_cast<uintptr_t>(&tile)) + " at " +
                std::to_string(tile.ColIdx()) + "," + std::to_string(tile.RowIdx()));
  Coords(w, where, tile);
  Ask(w, where + " channel", [&] { return Of(tile.Channel()); });
  TileBytes(w, where, tile);
  Propsets(w, where, tile.Propsets(), ValidTilePropsetKeys);
}

// The areas of a level and the tiles a host finds through them.
inline void Areas(Walk& w, const std::string& where, CDeepZoomPyramidLevel& level, size_t& tilesLeft) {
  uint64_t count = 0;
  Ask(w, where + " areas", [&] {
    count = level.NumOfAreas();
    return Count(count, count == 0);
  });
  CMultiDimImage& image = level.ParentMultiDimImg();
  for (uint64_t i = 0; i < std::min<uint64_t>(count, w.caps.areas); ++i) {
    const std::string at = where + " area " + std::to_string(i);
    CMultiDimTile* area = nullptr;
    Ask(w, at, [&] { return Of(area = level.MultiDimTile(static_cast<int>(i))); });
    if (area == nullptr)
      continue;
    Coords(w, at, *area);
    Propsets(w, at, area->Propsets(), ValidMultiDimTilePropsetKeys);
    std::vector<unsigned int> channels;
    Ask(w, at + " channels", [&] {
      for (const auto& channel : image.Channels())
        channels.push_back(channel.first);
      return Count(channels.size(), channels.empty());
    });
    if (channels.empty())
      continue;
    CDeepZoomTile* tile = nullptr;
    Ask(w, at + " tile", [&] {
      CAxisIndices wanted;
      wanted.Set(DimensionType::C, channels.front());
      return Of(tile = area->DeepZoomTile(wanted));
    });
    const CChannelList list{channels.data(), channels.size()};
    for (size_t step = 0; tile != nullptr && tilesLeft > 0; ++step) {
      --tilesLeft;
      CDeepZoomTile* current = tile;
      tile = nullptr;
      Tile(w, at + " step " + std::to_string(step), *current);
      Ask(w, at + " next", [&] { return Of(tile = area->NextDeepZoomTile(CAxisIndices(), list)); });
    }
  }
}

inline void Levels(Walk& w, const std::string& where, CMultiDimImage& image, size_t& tilesLeft) {
  std::vector<CDeepZoomPyramidLevel*> levels;
  Ask(w, where + " levels", [&] {
    levels = image.DeepZoomPyramidLevels();
    return Count(levels.size(), levels.empty());
  });
  for (size_t i = 0; i < std::min(levels.size(), w.caps.levels); ++i) {
    CDeepZoomPyramidLevel* level = levels[i];
    if (level == nullptr)
      continue;
    const std::string at = where + " level " + std::to_string(i);
    Coords(w, at, *level);
    Ask(w, at + " tile width", [&] { return Count(image.DeepZoomTilePixelWidth(static_cast<unsigned short>(i))); });
    Ask(w, at + " tile height", [&] { return Count(image.DeepZoomTilePixelHeight(static_cast<unsigned short>(i))); });
    Ask(w, at + " cols", [&] { return Count(level->NumOfCols()); });
    Ask(w, at + " rows", [&] { return Count(level->NumOfRows()); });
    Propsets(w, at, *level, ValidDeepZoomPyramidLevelPropsetKeys);
    Areas(w, at, *level, tilesLeft);
  }
}

// Each frame's tiles as the frames hold them, and the stored order.
inline void Frames(Walk& w, const std::string& where, CMultiDimImage& image, size_t& tilesLeft) {
  std::vector<CFrame*> frames;
  Ask(w, where + " frames", [&] {
    for (const auto& frame : image.Frames())
      frames.push_back(frame.second);
    return Count(frames.size(), frames.empty());
  });
  for (size_t f = 0; f < frames.size() && tilesLeft > 0; ++f) {
    CFrame* frame = frames[f];
    if (frame == nullptr)
      continue;
    const std::string at = where + " frame " + std::to_string(f);
    Coords(w, at, *frame);
    Ask(w, at + " channel", [&] { return Of(frame->Channel()); });
    Ask(w, at + " tables", [&] {
      const CArrayStartAndSize<unsigned char>& tables = frame->JpegTables();
      walkanswers::Answers one;
      one.AddBytes("", tables.start, tables.start != nullptr ? tables.size : 0);
      return Reply{one.Lines()[0], tables.start == nullptr};
    });
    std::vector<CDeepZoomTile*> tiles;
    Ask(w, at + " tiles", [&] {
      for (const auto& tile : frame->DeepZoomTiles())
        tiles.push_back(tile.second);
      return Count(tiles.size(), tiles.empty());
    });
    CDeepZoomTile* last = nullptr;
    for (size_t t = 0; t < tiles.size() && tilesLeft > 0; ++t) {
      if (tiles[t] == nullptr)
        continue;
      --tilesLeft;
      Tile(w, at + " tile " + std::to_string(t), *tiles[t]);
      last = tiles[t];
    }
    Ask(w, at + " stored order", [&] {
      std::string text;
      for (CDeepZoomTile* next = last; next != nullptr && tilesLeft > 0; --tilesLeft) {
        next = next->NextTileOnDisk();
        text += Of(next).text + " ";
      }
      return Reply{text};
    });
  }
}

inline void Image(Walk& w, const std::string& where, CMultiDimImage& image) {
  ++w.seen.images;
  Ask(w, where + " name", [&] { return Text(image.Name()); });
  Ask(w, where + " created", [&] {
    const std::wstring time = image.CreationTime();
    return Text(time.c_str());
  });
  Ask(w, where + " axes", [&] {
    CDimensionMap& dims = image.Dimensions();
    Dimensions(w, where, dims);
    return Count(dims.size(), dims.empty());
  });
  Ask(w, where + " significant axes", [&] {
    CDimensionMap& dims = image.SignificantDimensions();
    return Count(dims.size(), dims.empty());
  });
  Channels(w, where, image);
  Lens(w, where, image);
  Ask(w, where + " left cropping", [&] {
    const int left = image.LeftCroppingOfLevel0TileMatrixInPixels();
    return Count(static_cast<uint32_t>(left), left == 0x7FFFFFFF);
  });
  Ask(w, where + " top cropping", [&] {
    const int top = image.TopCroppingOfLevel0TileMatrixInPixels();
    return Count(static_cast<uint32_t>(top), top == 0x7FFFFFFF);
  });
  Propsets(w, where, image, ValidMultiDimImgPropsetKeys);
  size_t tilesLeft = w.caps.tiles;
  Levels(w, where, image, tilesLeft);
  tilesLeft = w.caps.tiles;
  Frames(w, where, image, tilesLeft);
}

inline void DocumentData(Walk& w, CImgDoc& doc) {
  Propsets(w, "document", doc, ValidImgDocPropsetKeys);
  SizedRead(w, "thumbnail", [&](CArrayStartAndSize<unsigned char>& out) { return doc.Thumbnail(out); });
  std::vector<std::wstring> keys;
  Ask(w, "custom data", [&] {
    for (const auto& key : NoxCustomProperties(doc))
      keys.push_back(key.first);
    return Count(keys.size(), false);
  });
  for (const std::wstring& key : keys)
    SizedRead(w, "custom " + std::string(key.begin(), key.end()), [&](CArrayStartAndSize<unsigned char>& out) {
      CArrayStartAndSize<tagAC_PARAM_ELEMENT> none(nullptr, 0);
      return doc.NoxCustomProperty(key.c_str(), none, out);
    });
}

}  // namespace walk

// Walks an opened document as a host would, under the document's lock as
// the interface takes it, and notes every answer.
inline WalkSeen WalkDocument(CImgDoc& doc, walkanswers::Answers& answers, const WalkCaps& caps = WalkCaps()) {
  WalkSeen seen;
  walk::Walk w{caps, seen, answers};
  CLock lock(doc.ThreadSafetyMutex());
  size_t count = 0;
  walk::Ask(w, "images", [&] {
    count = doc.MultiDimImages().size();
    return walk::Count(count, count == 0);
  });
  for (unsigned int i = 0; i < std::min(count, caps.images); ++i) {
    const std::string where = "image " + std::to_string(i);
    CMultiDimImage* image = nullptr;
    walk::Ask(w, where, [&] { return walk::Of(image = NoxGetGroup(doc, i)); });
    if (image != nullptr)
      walk::Image(w, where, *image);
  }
  walk::DocumentData(w, doc);
  return seen;
}

// Walks the document twice on the same handle: a host that asks again gets
// the same answers, so the second walk must get every answer of the first.
inline WalkSeen WalkDocumentTwice(CImgDoc& doc, const WalkCaps& caps = WalkCaps()) {
  walkanswers::Answers first;
  walkanswers::Answers second;
  WalkSeen seen = WalkDocument(doc, first, caps);
  WalkDocument(doc, second, caps);
  seen.secondWalkDiffers = walkanswers::FirstDifference(first, second);
  return seen;
}

// Opens the file (strict or lenient) and, when it opened, walks it twice
// and exercises it.
inline OpenOutcome OpenAndExercise(const std::wstring& path, bool strict, WalkSeen* seen = nullptr) {
  std::unique_ptr<CImgDoc> doc;
  try {
    doc.reset(NewImgDoc(path.c_str(), strict));
  } catch (...) {
    return OpenOutcome::InternalError;
  }
  if (errno != 0)
    return OpenOutcome::SoftFailure;
  // The walks first: what they read on demand (measurement objects among
  // it) must be met by a request, not read ahead by the tree's exercise.
  const WalkSeen walked = WalkDocumentTwice(*doc);
  if (seen != nullptr)
    *seen = walked;
  auto& zyl = static_cast<CZylImgDoc&>(*doc);
  ExerciseTree(zyl);
  walk::Request([&] { zyl.AsTiffFilePtr(); });
  return OpenOutcome::Opened;
}

}  // namespace zylw
