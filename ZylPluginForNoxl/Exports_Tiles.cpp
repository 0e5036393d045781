// Finding tiles through an area, reading them, and the channel lookup
// tables.
#include "CommonImageAccess/AxisIndices.h"
#include "CommonImageAccess/Coordinate.h"
#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/PixelFrameFormat.h"
#include "Stdafx.h"

namespace {
// A channel ID that is no plain decimal number, refused apart from the
// check: the log line makes a text of it, which the frame of a request
// whose ID passes has no room for.
[[gnu::cold, gnu::noinline]] int32_t RefuseChannelText(const char* acName, const wchar_t* text) {
  AC_LOG(L"Channel ID '%s' cannot be converted to integer!", A(text).c_str());
  return AcResult::InvalidParameter;
}

// Checks one channel ID of a request and gives its number. The image's C
// axis is asked only for a number the level does not know. Inline: the
// number stays in a register of the request's frame.
inline int32_t CheckChannelId(const char* acName, const wchar_t* text, CDeepZoomPyramidLevel& level,
                              unsigned int& number) {
  if (text == nullptr) {
    AC_LOG(L"Error: channel ID cannot be NULL!");
    return AcResult::InvalidParameter;
  }
  uint32_t read = 0;
  if (!ReadPlainDecimalId(text, read))
    return RefuseChannelText(acName, text);
  if (!level.IsKnownChannel(read) &&
      !level.ImageDimension(DimensionType::C)->IsValidCoordinate(static_cast<double>(read))) {
    AC_LOG(L"Channel ID lies outside the acceptable range!");
    return AcResult::InvalidParameter;
  }
  number = read;
  return AcResult::Success;
}

// Turns one axis record into an index of the request; a record for an axis
// the image lacks is skipped when its index is 0.
int32_t AddAxisIndex(const char* acName, const tagAC_AXIS_INFO& record, CDeepZoomPyramidLevel& level,
                     CAxisIndices& wanted) {
  DimensionType::E type = DimensionType::Dummy;
  const int32_t axisType = static_cast<int32_t>(record.type);
  if (!AxisTypeToDimension(axisType, type)) {
    AC_LOG(L"ztlCoords: Unrecognized Noxl dimension type %d!", axisType);
    return AcResult::InvalidParameter;
  }
  const long long index = record.number;
  CDimension* dim = level.ImageDimension(type);
  if (dim == nullptr) {
    AC_LOG(L"ztlCoords: Noxl dimension type %s invalid for this Noxl Group!", DimensionTypeToString(type));
    AC_LOG(L"We will tolerate this only in case it is asking for for coord idx of 0...");
    return index == 0 ? AcResult::Success : AcResult::InvalidParameter;
  }
  if (index < 0) {
    AC_LOG(L"ztlCoords: Negative coordinate index '%lld' for Noxl dimension type %d!", index, axisType);
    return AcResult::InvalidParameter;
  }
  ZYL_ASSERT(index < UINT32_MAX, "CaiToZoz", 1741);
  if (!dim->IsValidCoordIdx(static_cast<unsigned int>(index))) {
    AC_LOG(L"ztlCoords: Invalid coordinate index '%lld' for Noxl dimension type %d!", index, axisType);
    return AcResult::InvalidParameter;
  }
  // A later record for the same axis replaces an earlier one.
  CCoordinate::CheckIndex(static_cast<unsigned int>(index), *dim);
  wanted.Set(type, static_cast<unsigned int>(index));
  return AcResult::Success;
}

// The checks both lookups make, in the request's order: each channel ID,
// whose number goes to numberOf(i), then each axis record, whose index is
// added to wanted. Inline, with numberOf a lambda: the particular lookup
// keeps its one number in a register.
template <typename NumberOf>
inline int32_t CheckTileRequest(const char* acName, CDeepZoomPyramidLevel& level, const wchar_t* const* channelIDs,
                                size_t numOfChannelIDs, NumberOf&& numberOf, const tagAC_AXIS_INFO* ztlCoordIndexes,
                                int32_t numOfZtl, CAxisIndices& wanted) {
  ZYL_ASSERT(level.HasImageAxis(DimensionType::C), "CaiToZoz", 1721);
  for (size_t i = 0; i < numOfChannelIDs; ++i) {
    const int32_t checked = CheckChannelId(acName, channelIDs[i], level, numberOf(i));
    if (checked != AcResult::Success)
      return checked;
  }
  for (int32_t i = 0; i < numOfZtl; ++i) {
    const int32_t checked = AddAxisIndex(acName, ztlCoordIndexes[i], level, wanted);
    if (checked != AcResult::Success)
      return checked;
  }
  return AcResult::Success;
}

// The particular lookup, under the lock: the tile of the channel (the one
// the request names) at the area. A host asks one for every tile it draws,
// so it keeps no list of channel numbers.
int32_t ParticularTile(const char* acName, CMultiDimTile& area, const wchar_t* const* channelIDs,
                       size_t numOfChannelIDs, const tagAC_AXIS_INFO* ztlCoordIndexes, int32_t numOfZtl,
                       void** phDeepZoomTile) {
  CDeepZoomPyramidLevel& level = area.Level();
  unsigned int channel = 0;
  CAxisIndices wanted;
  const int32_t checked = CheckTileRequest(
      acName, level, channelIDs, numOfChannelIDs, [&channel](size_t) -> unsigned int& { return channel; },
      ztlCoordIndexes, numOfZtl, wanted);
  if (checked != AcResult::Success)
    return checked;
  ZYL_ASSERT(numOfChannelIDs == 1, "CaiToZoz", 1761);
  if (!level.IsKnownChannel(channel)) {
    CCoordinate::CheckIndex(channel, *level.ImageDimension(DimensionType::C));
    level.KnowChannels();
  }
  wanted.Set(DimensionType::C, channel);
  CDeepZoomTile* tile = area.DeepZoomTile(wanted);
  *phDeepZoomTile = tile;
  if (tile != nullptr)
    return AcResult::Success;
  if (errno != 0)
    return ZozResultToAC_ResultArr();
  // The frame holds no tile here: acceptable only where the format knows
  // missing tiles.
  level.ParentMultiDimImg().DbgValidateNullDeepZoomTile();
  return AcResult::Success;
}

// The channel numbers of a request, on the stack for the usual few.
class CRequestedChannels {
public:
  explicit CRequestedChannels(size_t count) : count_(count) {
    if (count > kOnStack)
      onHeap_.resize(count);
  }
  unsigned int* Numbers() { return onHeap_.empty() ? onStack_ : onHeap_.data(); }
  CChannelList List() { return CChannelList{Numbers(), count_}; }

private:
  static constexpr size_t kOnStack = 16;
  unsigned int onStack_[kOnStack];
  std::vector<unsigned int> onHeap_;
  size_t count_;
};

// The next-tile step, under the lock: the next stored tile of any of the
// channels listed.
int32_t NextTile(const char* acName, CMultiDimTile& area, const wchar_t* const* channelIDs, size_t numOfChannelIDs,
                 const tagAC_AXIS_INFO* ztlCoordIndexes, int32_t numOfZtl, void** phDeepZoomTile) {
  CDeepZoomPyramidLevel& level = area.Level();
  CRequestedChannels channels(numOfChannelIDs);
  CAxisIndices wanted;
  const int32_t checked = CheckTileRequest(
      acName, level, channelIDs, numOfChannelIDs,
      [&channels](size_t i) -> unsigned int& { return channels.Numbers()[i]; }, ztlCoordIndexes, numOfZtl, wanted);
  if (checked != AcResult::Success)
    return checked;
  CDeepZoomTile* tile = area.NextDeepZoomTile(wanted, channels.List());
  *phDeepZoomTile = tile;
  if (tile != nullptr)
    return AcResult::Success;
  return errno != 0 ? ZozResultToAC_ResultArr() : AcResult::NoFurtherTile;
}

// The particular lookup (_AC_GetImage) and the next-tile step
// (_AC_GetNextImage) share their checks, the lock and the results. One
// function for each, with one caller: each is inlined into its export,
// whose frame then holds nothing of the other's, and whose arguments stay
// in registers rather than being stored for a body of its own to reach.
template <bool particular>
int32_t GetImage_ParticularOrNext(void* hMultiDimTile, const wchar_t* const* channelIDs, size_t numOfChannelIDs,
                                  tagAC_AXIS_INFO* ztlCoordIndexes, int32_t numOfZtl, void** phDeepZoomTile) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (particular && numOfChannelIDs == 0) {
      AC_LOG(L"Error: params 'channelIDs' is empty!");
      return AcResult::InvalidParameter;
    }
    if (hMultiDimTile == nullptr || (ztlCoordIndexes == nullptr && numOfZtl != 0) || phDeepZoomTile == nullptr) {
      AC_LOG(L"Error: params hMultiDimTile or ztlCoordIndexes or phDeepZoomTile are NULL");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CMultiDimTile> area(hMultiDimTile);
    if constexpr (particular)
      return ParticularTile(acName, *area, channelIDs, numOfChannelIDs, ztlCoordIndexes, numOfZtl, phDeepZoomTile);
    else
      return NextTile(acName, *area, channelIDs, numOfChannelIDs, ztlCoordIndexes, numOfZtl, phDeepZoomTile);
  });
}

bool AllOrNone(const void* a, const void* b, const void* c) {
  return (a == nullptr) == (b == nullptr) && (b == nullptr) == (c == nullptr);
}
}  // namespace

AC_EXPORT int32_t _AC_GetImage(void* hMultiDimTile, const wchar_t* channelID, tagAC_AXIS_INFO* ztlCoordIndexes,
                               int32_t numOfZtlCoordIndexes, void** phDeepZoomTile) {
  // The request's own call keeps every exception inside the interface.
  return GetImage_ParticularOrNext<true>(hMultiDimTile, &channelID, 1, ztlCoordIndexes, numOfZtlCoordIndexes,
                                         phDeepZoomTile);
}

AC_EXPORT int32_t _AC_GetNextImage(void* hMultiDimTile, const wchar_t** channelIDs, int32_t numOfChannelIDs,
                                   tagAC_AXIS_INFO* ztlCoordIndexes, int32_t numOfZtlCoordIndexes,
                                   void** phDeepZoomTile) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (channelIDs == nullptr || numOfChannelIDs < 0)
      return AcResult::InvalidParameter;
    errno = 0;
    ZYL_ASSERT(numOfChannelIDs != 0, "CaiToZoz", 1801);
    return GetImage_ParticularOrNext<false>(hMultiDimTile, channelIDs, static_cast<size_t>(numOfChannelIDs),
                                            ztlCoordIndexes, numOfZtlCoordIndexes, phDeepZoomTile);
  });
}

AC_EXPORT int32_t _AC_GetImageBody(void* hDeepZoomTile, tagAC_RECT* pRect, uint8_t* buffer, uint64_t capacity,
                                   uint64_t* sizeFilledOrNeeded) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hDeepZoomTile == nullptr || pRect == nullptr || sizeFilledOrNeeded == nullptr) {
      AC_LOG(L"Error: params hDeepZoomTile or pRect or sizeFilledOrNeeded are NULL!");
      return AcResult::InvalidParameter;
    }
    CPixelRect rect(pRect->x, pRect->y, pRect->width, pRect->height);
    if (rect.x >= UINT32_MAX || rect.y >= UINT32_MAX || rect.width >= UINT32_MAX || rect.height >= UINT32_MAX) {
      AC_LOG(L"Error: we don't expect a tile's x, y, width or height specification to exceed UINT_MAX (32-bit)!");
      return AcResult::InvalidParameter;
    }
    CArrayStartAndSize<unsigned char> out(buffer, 0);
    // The model is asked under the document's lock; bytes the tile leaves
    // to be read by position are read after it is released, while the call
    // still counts as in flight.
    CAcInFlight<CDeepZoomTile> tile(hDeepZoomTile);
    CDeferredTileRead later;
    bool read = false;
    {
      CLock locked(tile.Document().ThreadSafetyMutex());
      if ((rect.width == 0 || rect.height == 0) && !rect.IsAllZero()) {
        AC_LOG(L"Error: height or width is 0, but remaining parameters are not all 0, that would have indicated to "
               L"fetch the entire deepzoom tile! Treating this as invalid accordingly...");
        return AcResult::InvalidParameter;
      }
      // The whole tile, as almost every request asks, needs no check.
      const bool whole = rect.IsAllZero();
      if (!whole && tile->PartialTileNeedsToBeRead(rect) && !tile->IsInRawFormat()) {
        AC_LOG(L"For non-raw formats, we do not support returning part of a deepzoom tile! Send in pRect "
               L"initialized to all zeroes instead, OR as requested pRect->width and pRect->height if intialized to "
               L"the deepzoom tile width(%u) and deepzoom tile height(%u) thereby implying the full tile, will also "
               L"be accepted.",
               tile->PixelWidth(), tile->PixelHeight());
        return AcResult::InvalidParameter;
      }
      if (!whole && (rect.y + rect.height > tile->PixelHeight() || rect.x + rect.width > tile->PixelWidth())) {
        AC_LOG(L"Error: The rectangle specified does not lie entirely within the tile!");
        return AcResult::InvalidParameter;
      }
      // Past the parameter checks a failure of any kind, an internal error
      // included, leaves no size a host could take for an answer.
      *sizeFilledOrNeeded = 0;
      ZYL_ASSERT(capacity < UINT32_MAX, "CaiToZoz", 1861);
      out.size = static_cast<uint32_t>(capacity);
      read = tile->PixelBuf(out, rect, later);
    }
    if (read && (later.file == nullptr || later.Run())) {
      *sizeFilledOrNeeded = out.size;
      return AcResult::Success;
    }
    ZYL_ASSERT(errno != 0, "CaiToZoz", 1869);
    *sizeFilledOrNeeded = 0;
    return ZozResultToAC_ResultArr();
  });
}

AC_EXPORT int32_t _AC_GetImageSize(void* hImage, tagAC_RECT* pRect) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hImage == nullptr || pRect == nullptr) {
      AC_LOG(L"One of the parameters hImage or pRect, are NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CDeepZoomTile> tile(hImage);
    CPixelRect rect;
    if (!tile->PixelRect(rect))
      return AcFailure();
    *pRect = tagAC_RECT{rect.x, rect.y, rect.width, rect.height};
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetImageAxis(void* hDeepZoomTile, tagAC_AXIS_INFO* axisInfos, int32_t capacity,
                                   int32_t* filledOrNeededNumOfEles) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hDeepZoomTile == nullptr || filledOrNeededNumOfEles == nullptr) {
      AC_LOG(L"Error: params hDeepZoomTile or filledOrNeededNumOfEles are NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CDeepZoomTile> tile(hDeepZoomTile);
    std::vector<tagAC_AXIS_INFO> records;
    for (const auto& coordinate : tile->Coords()) {
      tagAC_AxisType type = AC_AT_Z;
      switch (coordinate.first) {
        case DimensionType::Z: type = AC_AT_Z; break;
        case DimensionType::T: type = AC_AT_TIME; break;
        case DimensionType::L: type = AC_AT_LAMBDA; break;
        default: continue;
      }
      ZYL_ASSERT(coordinate.second != nullptr, "CaiToZoz", 1901);
      tagAC_AXIS_INFO record{};
      record.type = type;
      record.number = static_cast<int64_t>(coordinate.second->Index());
      records.push_back(record);
    }
    const int32_t count = static_cast<int32_t>(records.size());
    *filledOrNeededNumOfEles = count;
    // Whole records: their size is the platform's, not a fixed stride.
    if (axisInfos != nullptr && count > 0 && capacity >= count)
      std::copy(records.begin(), records.end(), axisInfos);
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetImageChannelId(void* hDeepZoomTile, wchar_t* buffer, int32_t capacity,
                                        int32_t* channelIdSize) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hDeepZoomTile == nullptr || channelIdSize == nullptr) {
      AC_LOG(L"Error: params hDeepZoomTile or channelIdSize are NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CDeepZoomTile> tile(hDeepZoomTile);
    CCoordMap& coords = tile->Coords();
    auto c = coords.find(DimensionType::C);
    if (c == coords.end() || c->second == nullptr)
      return AcFailure(FailureKind::MetadataMissing);
    const std::wstring text = ToWide(ToString(c->second->Index()));
    const int32_t needed = static_cast<int32_t>(text.size() + 1);
    *channelIdSize = needed;
    if (buffer != nullptr && capacity >= needed)
      std::memcpy(buffer, text.c_str(), sizeof(wchar_t) * static_cast<size_t>(needed));
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_ReleaseImage(void* hDeepZoomTile) {
  const char* acName = __func__;
  if (hDeepZoomTile == nullptr) {
    AC_LOG(L"Error: hDeepZoomTile is NULL!");
    return AcResult::InvalidParameter;
  }
  return AcResult::Success;
}

AC_EXPORT int32_t _AC_GetLUT(void* hMultiDimTile, const wchar_t* channelID, int32_t* pTableBufferR,
                             int32_t* pTableBufferG, int32_t* pTableBufferB, int32_t capacity, int32_t* numOfEles) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hMultiDimTile == nullptr || channelID == nullptr || numOfEles == nullptr) {
      AC_LOG(L"Error: params hMultiDimTile or channelID or numOfElesare NULL!");
      return AcResult::InvalidParameter;
    }
    if (!AllOrNone(pTableBufferR, pTableBufferG, pTableBufferB)) {
      AC_LOG(L"Error: pTableBufferR, pTableBufferG and pTableBufferG must all be uniformly NULL or non-NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CMultiDimTile> area(hMultiDimTile);
    // A text that is not wholly a number names no channel, rather than
    // channel 0 or the number it starts with.
    uint32_t id = 0;
    std::map<unsigned int, CPixelFrameFormat*>& channels = area->Level().ParentMultiDimImg().Channels();
    auto channel = channels.end();
    if (ReadIdInAnyBase(channelID, id))
      channel = channels.find(id);
    if (channel == channels.end()) {
      AC_LOG(L"Invalid zozChannelID specified!");
      return AcResult::InvalidParameter;
    }
    ZYL_ASSERT(channel->second != nullptr, "CaiToZoz", 2301);
    CPixelFormat* format = channel->second->PixelFormat();
    if (format == nullptr)
      return AcFailure();
    if (format->ColorSpace() != ColorSpaceType::Grayscale)
      return AcResult::NoLookupTable;
    const std::vector<CColor>& table = format->ColorLookupTable();
    const int32_t count = static_cast<int32_t>(table.size());
    *numOfEles = count;
    if (count == 0)
      return AcResult::NoLookupTable;
    if (pTableBufferR != nullptr && count <= capacity)
      for (int32_t i = 0; i < count; ++i) {
        pTableBufferR[i] = table[static_cast<size_t>(i)].red;
        pTableBufferG[i] = table[static_cast<size_t>(i)].green;
        pTableBufferB[i] = table[static_cast<size_t>(i)].blue;
      }
    return AcResult::Success;
  });
}
