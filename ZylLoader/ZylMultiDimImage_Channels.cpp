// The channels of a stack: the dimension channels of its first channel
// dimension, or one default channel.
#include <cerrno>

#include "CommonUtil/Logging.h"
#include "ZylChannel.h"
#include "ZylFormat.h"
#include "ZylMultiDimImage.h"

namespace {
const char kSource[] = "ZylMultiDimImage_Channels";

// The meaning of a dimension channel that makes its dimension the channel
// dimension; one without meaning must be named.
bool IsChannelDimension(CZylMetaDataForDimensionChannel& first) {
  const int32_t* meaning = first.ImgDimMeaning();
  if (meaning == nullptr) {
    ZYL_ASSERT(first.ImgDimChannelName() != nullptr, kSource, 25);
    return true;
  }
  return *meaning == 4;
}

// Channels made so far go with a call that fails, so that no partial list
// is kept.
struct CChannelsUnderConstruction {
  std::map<unsigned int, CPixelFrameFormat*> channels;
  ~CChannelsUnderConstruction() {
    for (auto& entry : channels)
      delete entry.second;
  }
};
}  // namespace

// The expected count is the point count of the channel dimension's entry in
// tag 2003. That list has an entry per dimension volume when it is longer
// than the list of axis kinds, so the entry is found by the dimension's
// position among all dimension volumes then, and among those with dimension
// channels otherwise. An entry the list does not hold is damage.
bool CZylMultiDimImage::Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) {
  ZYL_ASSERT(channels.empty(), kSource, 50);
  const std::vector<CZylMetaDataForDimension*>* dims = m_MetaData.Dimensions();
  unsigned int withChannels = 0;
  unsigned int all = 0;
  CZylMetaDataForDimension* channelDim = nullptr;
  for (CZylMetaDataForDimension* dim : *dims) {
    const std::vector<CZylMetaDataForDimensionChannel*>* dimChannels = dim->DimensionChannels();
    if (dimChannels->empty()) {
      LOG_A(L"Warning: found an empty Dimension metadata tag, ignoring...");
      ++all;
      continue;
    }
    if (IsChannelDimension(*dimChannels->front())) {
      channelDim = dim;
      break;
    }
    ++withChannels;
    ++all;
  }
  if (channelDim == nullptr) {
    channels[0] = new CZylChannel(0, nullptr, *this);
    return true;
  }
  const CArrayStartAndSize<unsigned int>* points = m_MetaData.NumOfPointsPerDim();
  long long extra = (points != nullptr ? static_cast<long long>(points->size) : 0) -
                    static_cast<long long>(ExistenceAndIdxOfZylZtlcDims().size());
  ZYL_ASSERT(extra <= 1, kSource, 75);
  unsigned int entry = extra == 1 ? all : withChannels;
  if (points == nullptr || entry >= points->size) {
    LOG_A(L"Error: the channel dimension has no point count!");
    errno = ENOEXEC;
    return false;
  }
  unsigned int expected = points->start[entry];
  const std::vector<CZylMetaDataForDimensionChannel*>& dimChannels = *channelDim->DimensionChannels();
  ZYL_ASSERT(expected <= dimChannels.size(), kSource, 84);
  bool onlyWithWavelength = expected < dimChannels.size();
  CChannelsUnderConstruction built;
  for (CZylMetaDataForDimensionChannel* dimChannel : dimChannels) {
    if (onlyWithWavelength && dimChannel->Wavelength() == nullptr) {
      LOG_A(L"TODO: Confirm with Tobren san: skipping all dimensionChnls that do not have 'Wavelength' field...");
      continue;
    }
    unsigned int id = static_cast<unsigned int>(built.channels.size());
    built.channels[id] = new CZylChannel(id, dimChannel, *this);
  }
  if (built.channels.size() != expected) {
    LOG_A(L"Even the 'wavelength' field logic has failed to select the number of dimChannels that should match "
          L"numOfChannelsAsPerNumOfPointsPerDim!!!");
    ZYL_ABORT();
  }
  ZYL_ASSERT(!built.channels.empty(), kSource, 100);
  channels.swap(built.channels);
  return true;
}
