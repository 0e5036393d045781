// The channels of a stack: the dimension channels of its first channel
// dimension, or one default channel.
#include <cerrno>

#include "CommonUtil/FailureKind.h"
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

// The expected count is the channel dimension's point count, as the table
// of tag 2003 places it (compact or positional, with any number of dummy
// entries). A count the tag does not give is missing metadata.
bool CZylMultiDimImage::Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) {
  ZYL_ASSERT(channels.empty(), kSource, 50);
  CZylMetaDataForDimension* channelDim = nullptr;
  for (CZylMetaDataForDimension* dim : *m_MetaData.Dimensions()) {
    const std::vector<CZylMetaDataForDimensionChannel*>* dimChannels = dim->DimensionChannels();
    if (dimChannels->empty()) {
      LOG_A(L"Warning: found an empty Dimension metadata tag, ignoring...");
      continue;
    }
    if (IsChannelDimension(*dimChannels->front())) {
      channelDim = dim;
      break;
    }
  }
  if (channelDim == nullptr) {
    channels[0] = new CZylChannel(0, nullptr, *this);
    return true;
  }
  const std::map<DimensionType::E, unsigned int>& table = NumOfPointsPerDimWithoutDummyEles();
  const auto count = table.find(DimensionType::C);
  if (count == table.end())
    return ZYL_FAIL(FailureKind::MetadataMissing, L"Error: the channel dimension has no point count!");
  const unsigned int expected = count->second;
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
