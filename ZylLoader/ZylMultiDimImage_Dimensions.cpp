// The dimensions of a Zyl image stack: X and Y from the image properties;
// Z, T and L from the first channel of each dimension tag, checked and
// completed by the frames' own coordinates; the kinds of the dimension tags
// and the point counts of tag 2003, which frames, channels, pixel formats and
// the Kbt tile index read once the dimensions are derived.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "CommonImageAccess/NoxUnitConversions.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "CommonUtil/Unset.h"
#include "ZylDimensionWithPixels.h"
#include "ZylFormat.h"
#include "ZylMultiDimImage.h"
#include "ZylNonPixelDimensionWithUnits.h"

namespace {
constexpr const char* kSource = "ZylMultiDimImage_Dimensions";
// A dimension channel that states no meaning is given this one too, by MeaningOf.
constexpr int32_t kMeaningOfChannelDim = 4;

using Record = CZylNonPixDimWithUnits_MetaData;
using PointCounts = std::map<DimensionType::E, unsigned int>;

const wchar_t* const kCountOneWarning =
    L"Warnign! . If the step value is zero then we need to calculate the points by reading the framesBut it is one "
    L"because the number of point is may be 1 (number of point is present at tag number 2007";

// A kind that the table lacks has no points; the table is not changed.
unsigned int CountOf(const PointCounts& table, DimensionType::E kind) {
  auto it = table.find(kind);
  return it == table.end() ? 0u : it->second;
}

// Counts come from the file: a product that leaves 64 bits is larger than
// any frame count and must not wrap onto one.
uint64_t Times(uint64_t product, unsigned int count) {
  // Dividing the limit tests for overflow without causing it: 2^40 times 2^30 is caught because
  // 2^40 exceeds the limit divided by 2^30. Once at the maximum, the product stays there for later
  // counts other than 0. A count of 0 skips the division and gives 0.
  if (count != 0 && product > std::numeric_limits<uint64_t>::max() / count)
    return std::numeric_limits<uint64_t>::max();
  return product * count;
}

// The walk first makes sure that a channel without meaning at least has a name, so the default is
// not applied to an entirely undescribed one.
int32_t MeaningOf(CZylMetaDataForDimensionChannel& channel) {
  const int32_t* meaning = channel.ImgDimMeaning();
  return meaning != nullptr ? *meaning : kMeaningOfChannelDim;
}

// A start or step volume may exist without its value. Such a step then counts as 0, the mark of
// uneven spacing.
double ValueOrZero(const double* value) { return value != nullptr ? *value : 0.0; }

std::wstring UnitsOrEmpty(const CArrayStartAndSize<wchar_t>* units) {
  if (units == nullptr)
    return std::wstring();
  return std::wstring(units->start, CheckLen(*units));
}

// The list is strictly monotonic, so that a frame's coordinate is found
// without walking every point for each of many frames.
bool IsAmongMonotonicPoints(const std::vector<double>& points, double value) {
  // Fewer than two points have no direction, so they are compared one by one. The comparison is
  // exact here and below: a coordinate that differs only by rounding counts as a new point.
  if (points.size() < 2)
    return std::find(points.begin(), points.end(), value) != points.end();
  // The first two points tell the direction. A descending list such as 5, 3, 1 needs the reversed
  // order, since a search with the wrong one would miss points that are there.
  if (points[1] > points[0])
    return std::binary_search(points.begin(), points.end(), value);
  return std::binary_search(points.begin(), points.end(), value, std::greater<double>());
}

// A second tag of the same kind replaces the record, while the kind list keeps both entries. The
// size check in the last step therefore does not hold for such a stack.
void Put(CZylDimDataMap& data, const Record& record) { data.insert_or_assign(record.DimType(), record); }

template <class W>
W& CoordVolumeAs(CZylDataFieldNodeWrapper& coord) {
  // The static_cast checks nothing itself, so the tag has to prove that the node is of the wanted
  // volume type.
  ZYL_ASSERT(coord.DbgNode() != nullptr && coord.DbgNode()->Tag() == W::kTag, kSource, 80);
  return static_cast<W&>(coord);
}
}  // namespace

// ---- the driver ----

bool CZylMultiDimImage::DimensionHavingUnits_init(CDimensionMap& dims) {
  // The catch below deletes everything in the map, so it must hold nothing from elsewhere. A plain
  // false return is not cleaned up here and leaves the entries made so far in the map.
  ZYL_ASSERT(dims.empty(), kSource, 101);
  try {
    if (!XyDimensions_init(dims))
      return false;
    ZYL_ASSERT(dims.size() == 2, kSource, 105);
    // The order of the steps matters: the walk fills the records and kind lists, the frames then
    // check and complete the records, and only finished records are turned into dimensions.
    CZylDimDataMap data;
    if (!GetDimDataFromDimChannels(data))
      return false;
    if (!GetOrValidateDimMetaDatasFromFrames(data))
      return false;
    return FinalizeDimCacheUsingZylFieldForNumOfPointsPerDim(data, dims);
  } catch (...) {
    // The model does not clean up after an internal error: without this a
    // later request would be answered with the partial map.
    CallDeleteOnAllPointersIn(dims);
    // The pointers are deleted by now and must not stay in the map.
    dims.clear();
    throw;
  }
}

bool CZylMultiDimImage::XyDimensions_init(CDimensionMap& dims) {
  CZylMetaDataForMultiDimImgProps* props = MetaData()->MultiDimImgProps();
  if (props == nullptr) {
    LOG_A(L"Missing mandatory tag 2001\\2005 (MultiDimImgProps)!!!");
    return false;
  }
  // Each object enters the map at once, so that if making the second raises, the driver's catch
  // still finds and deletes the first.
  dims[DimensionType::X] = new CZylDimensionWithPixels(DimensionType::X, *this, *props);
  dims[DimensionType::Y] = new CZylDimensionWithPixels(DimensionType::Y, *this, *props);
  return true;
}

// ---- the walk over the dimension tags ----

// Starts from empty lists, so that a derivation repeated after a failure
// gives what the first would have.
bool CZylMultiDimImage::GetDimDataFromDimChannels(CZylDimDataMap& data) {
  // Marks the dimensions as not derived until the walk has reached its end. If it stops early, the
  // getters of the kind lists raise instead of handing out a partial list.
  Init_DimensionsRelated();
  m_ExistenceAndIdxOfZylZtlcDims.clear();
  m_ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims.clear();
  // The point counts were assigned by the old kind lists, so they have to be made anew as well.
  m_NumOfPointsPerDimWithoutDummyEles.clear();
  m_DumminessOfNumOfPointsPerDim.clear();
  uint32_t counter = 0;
  for (CZylMetaDataForDimension* dimension : *MetaData()->Dimensions()) {
    const std::vector<CZylMetaDataForDimensionChannel*>& channels = *dimension->DimensionChannels();
    if (channels.empty()) {
      LOG_A(L"Warning: encountered a 2007 tag with no 2008 child tags!");
      // The dummy keeps this list in step with the dimension tags. Tags Z, empty, C give Z, Dummy,
      // C here and Z, C in the other list.
      m_ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims.push_back(DimensionType::Dummy);
      continue;
    }
    CZylMetaDataForDimensionChannel& first = *channels.front();
    // Without a meaning, only a name lets the channel pass as one of the channel dimension.
    if (first.ImgDimMeaning() == nullptr && first.ImgDimChannelName() == nullptr)
      return ZYL_FAIL(FailureKind::MetadataMissing, L"ERROR: Could not find the 'dimension meaning' tag!");
    const int32_t meaning = MeaningOf(first);
    ++counter;
    // Start and step are read from the first channel alone, so the others may leave out the
    // meaning but must not contradict it.
    for (size_t i = 1; i < channels.size(); ++i) {
      const int32_t* other = channels[i]->ImgDimMeaning();
      ZYL_ASSERT(other == nullptr || *other == meaning, kSource, 155);
    }
    if (!GetDimDataFromDimChannel(data, first))
      return false;
  }
  // Set last, since this value is what opens the kind lists to readers. Tags without channels are
  // not counted.
  m_NumOfImgDimMeaningTags = counter;
  return true;
}

// The kind is entered before start and step are read. If reading them fails, the whole walk ends
// with the count still unset, so the half-updated list cannot be read.
bool CZylMultiDimImage::GetDimDataFromDimChannel(CZylDimDataMap& data, CZylMetaDataForDimensionChannel& channel) {
  bool ok = true;
  switch (MeaningOf(channel)) {
    case 1:
      m_ExistenceAndIdxOfZylZtlcDims.push_back(DimensionType::Z);
      ok = GetZDimDataFromDimChannel(data, channel);
      break;
    case 2:
      m_ExistenceAndIdxOfZylZtlcDims.push_back(DimensionType::T);
      ok = GetTDimDataFromDimChannel(data, channel);
      break;
    case 3:
      m_ExistenceAndIdxOfZylZtlcDims.push_back(DimensionType::L);
      ok = GetLDimDataFromDimChannel(data, channel);
      break;
    case kMeaningOfChannelDim:
      // The model makes the channel dimension from the channels themselves.
      m_ExistenceAndIdxOfZylZtlcDims.push_back(DimensionType::C);
      break;
    default: AssertionFailed(kSource, 185);
  }
  if (!ok)
    return false;
  // Both lists grow together for a real dimension; only dummies make them differ.
  m_ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims.push_back(m_ExistenceAndIdxOfZylZtlcDims.back());
  return true;
}

// ---- Z, T and L from the first channel of their dimension ----

bool CZylMultiDimImage::GetZDimDataFromDimChannel(CZylDimDataMap& data, CZylMetaDataForDimensionChannel& channel) {
  CZylMetaDataForImgZStart* start = channel.ImgZStart();
  CZylMetaDataForImgZIncrement* step = channel.ImgZIncrement();
  if (start == nullptr) {
    if (step != nullptr)
      LOG_A(L"Warning : Start and Unit's are absent for Dimensition Z but Step is Present");
    // Without a start, a step alone is ignored. The gap of 0 leaves the points to the frames'
    // coordinates or to plain numbering.
    Put(data, Record(Record::kUnsetFirstPoint, 0.0, DimensionType::Z));
    return true;
  }
  const std::wstring startUnits = UnitsOrEmpty(start->ZUnit());
  // Start and step are converted separately, each with its own unit, so differing units are logged
  // but still give comparable values.
  const double first = ConvertToNoxZDimUnits(ValueOrZero(start->ZStart()), startUnits);
  const double stepValue = step != nullptr ? ValueOrZero(step->ZStep()) : 0.0;
  const std::wstring stepUnits = step != nullptr ? UnitsOrEmpty(step->ZStepUnits()) : std::wstring();
  if (stepUnits != startUnits)
    LOG_A(L"WARNING: unexpected: original z-start & z-step units differ!");
  double gap = 0.0;
  // The gap then stays 0, which means uneven spacing: the points must come from the frames, or the
  // start serves as the only point.
  if (stepValue == 0.0)
    LOG_A(L"Warning: Tag 'imgZStep' absent or has value '0' which is illogical for evenly spaced frames! Also "
          L"imgZStart is present with value=%f!",
          first);
  else
    gap = ConvertToNoxZDimUnits(stepValue, stepUnits);
  if (Exists(data, DimensionType::Z))
    LOG_A(L"Warning Z Dimention is already present");
  Put(data, Record(first, gap, DimensionType::Z));
  return true;
}

bool CZylMultiDimImage::GetTDimDataFromDimChannel(CZylDimDataMap& data, CZylMetaDataForDimensionChannel& channel) {
  CZylMetaDataForImgTimeStart* start = channel.ImgTimeStart();
  CZylMetaDataForImgTimeIncrement* step = channel.ImgTimeIncrement();
  if (start == nullptr) {
    // T differs from Z and L in that a step without a start is still used, counted from 0. Only
    // when both are absent is the first point left unset.
    if (step == nullptr) {
      Put(data, Record(Record::kUnsetFirstPoint, 0.0, DimensionType::T));
      return true;
    }
    LOG_A(L"Warning : Start and Unit's are absent for Dimensition T but Step is Present");
    const double gap = ConvertToNoxTDimUnits(ValueOrZero(step->TStep()), UnitsOrEmpty(step->TStepUnits()));
    // Time counts from the start of the acquisition.
    Put(data, Record(0.0, gap, DimensionType::T));
    return true;
  }
  const double first = ConvertToNoxTDimUnits(ValueOrZero(start->TStart()), UnitsOrEmpty(start->TUnit()));
  // An absent step and a step volume without a value are treated alike, as 0.
  const double stepValue = step != nullptr ? ValueOrZero(step->TStep()) : 0.0;
  const std::wstring stepUnits = step != nullptr ? UnitsOrEmpty(step->TStepUnits()) : std::wstring();
  if (stepValue == 0.0)
    LOG_A(L"WARNING: imgTStep is 0! Considering that this consciously specifies that T dimension has frames "
          L"unevenly spaced in it...");
  const double gap = ConvertToNoxTDimUnits(stepValue, stepUnits);
  if (Exists(data, DimensionType::T))
    LOG_A(L"Warning Dimention T is already Present");
  Put(data, Record(first, gap, DimensionType::T));
  return true;
}

bool CZylMultiDimImage::GetLDimDataFromDimChannel(CZylDimDataMap& data, CZylMetaDataForDimensionChannel& channel) {
  CZylMetaDataForImgLambdaStart* start = channel.ImgLambdaStart();
  CZylMetaDataForImgLambdaIncrement* step = channel.ImgLambdaIncrement();
  if (start == nullptr) {
    if (step != nullptr)
      LOG_A(L"Warning : Start and Unit's are absent for Dimensition L but Step is Present");
    // As with Z, a step without a start is dropped. L has no fallback later on: if the frames give
    // no coordinates either, the derivation fails.
    Put(data, Record(Record::kUnsetFirstPoint, 0.0, DimensionType::L));
    return true;
  }
  const double first = ConvertToNoxLDimUnits(ValueOrZero(start->LStart()), UnitsOrEmpty(start->LUnit()));
  const double stepValue = step != nullptr ? ValueOrZero(step->LStep()) : 0.0;
  const std::wstring stepUnits = step != nullptr ? UnitsOrEmpty(step->LStepUnits()) : std::wstring();
  const double gap = ConvertToNoxLDimUnits(stepValue, stepUnits);
  if (Exists(data, DimensionType::L))
    LOG_A(L"Warning L Dimention is already Present");
  Put(data, Record(first, gap, DimensionType::L));
  return true;
}

// ---- the kind lists ----

void CZylMultiDimImage::Init_DimensionsRelated() { m_NumOfImgDimMeaningTags = kUnset; }

const std::vector<DimensionType::E>& CZylMultiDimImage::ExistenceAndIdxOfZylZtlcDims() {
  // The count serves as the sign because an empty list is a valid result, that of a stack whose
  // tags are all dummies or absent.
  ZYL_ASSERT(m_NumOfImgDimMeaningTags != kUnset, kSource, 301);
  return m_ExistenceAndIdxOfZylZtlcDims;
}

std::vector<DimensionType::E> CZylMultiDimImage::ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims() {
  // The list is returned as a copy, so a repeated derivation does not change what a caller holds.
  ZYL_ASSERT(m_NumOfImgDimMeaningTags != kUnset, kSource, 306);
  return m_ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims;
}

uint32_t CZylMultiDimImage::NumOfImgDimMeaningTags() {
  // Before the walk has finished this raises, because the init method does not derive the count.
  if (m_NumOfImgDimMeaningTags == kUnset)
    NumOfImgDimMeaningTags_init(m_NumOfImgDimMeaningTags);
  return m_NumOfImgDimMeaningTags;
}

// Only the walk over the dimension tags sets the count.
bool CZylMultiDimImage::NumOfImgDimMeaningTags_init(uint32_t&) { AssertionFailed(kSource, 318); }

// ---- the point counts of tag 2003 ----

// A check that raises part-way leaves neither list behind: a partial table
// would count as made, a partial kind list as complete.
std::map<DimensionType::E, unsigned int>& CZylMultiDimImage::NumOfPointsPerDimWithoutDummyEles() {
  PointCounts& table = m_NumOfPointsPerDimWithoutDummyEles;
  // Being filled is the sign of being made. A table that is rightly empty is therefore worked out
  // again on each call, which the init method has to tolerate.
  if (!table.empty())
    return table;
  COnRaise unmade([this, &table] {
    table.clear();
    m_DumminessOfNumOfPointsPerDim.clear();
  });
  // The guard above acts on a raise only, so a plain failure is cleared here.
  if (!NumOfPointsPerDimWithoutDummyEles_init(table))
    table.clear();
  return table;
}

const std::vector<DimensionType::E>& CZylMultiDimImage::DumminessOfNumOfPointsPerDim() {
  // Called for its side effect, as the kind list is filled together with the table.
  NumOfPointsPerDimWithoutDummyEles();
  return m_DumminessOfNumOfPointsPerDim;
}

// Tag 2003 is compact (one entry per non-dummy dimension, in the kind list's
// order) when it has as many entries as the kind list, else positional (one
// entry per dimension tag, a dummy's entry being 1). A stack without
// dimensions of its own (a single channel) needs no counts: without the tag
// its table is rightly empty.
bool CZylMultiDimImage::NumOfPointsPerDimWithoutDummyEles_init(std::map<DimensionType::E, unsigned int>& table) {
  ZYL_ASSERT(table.empty(), kSource, 341);
  const CArrayStartAndSize<unsigned int>* counts = MetaData()->NumOfPointsPerDim();
  const std::vector<DimensionType::E>& kinds = ExistenceAndIdxOfZylZtlcDims();
  if (counts == nullptr) {
    if (kinds.empty())
      return true;
    return RecordFailure(FailureKind::MetadataMissing);
  }
  std::vector<DimensionType::E>& dummies = m_DumminessOfNumOfPointsPerDim;
  const size_t size = counts->size;
  if (kinds.empty()) {
    // The table stays empty in this branch, so the method runs again on the next request. The
    // dummies of the first run are kept rather than appended a second time.
    if (!dummies.empty())
      return true;
    for (size_t j = 0; j < size; ++j) {
      ZYL_ASSERT(counts->start[j] == 1, kSource, 355);
      dummies.push_back(DimensionType::Dummy);
    }
    return true;
  }
  // Each real dimension needs an entry of its own; additional entries can only belong to dummies.
  ZYL_ASSERT(size >= 1 && size >= kinds.size(), kSource, 360);
  const std::vector<DimensionType::E>& withDummies = m_ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims;
  const size_t n = MetaData()->Dimensions()->size();
  // The loop below uses one index for both the dimension tags and this list, so there must be one
  // kind per tag.
  ZYL_ASSERT(withDummies.size() == n, kSource, 363);
  if (n > size)
    LOG_A(L"STRANGE!!! numOf2007tags=%u, numOfPointsPerDim.Size=%u!!!", static_cast<unsigned int>(n),
          static_cast<unsigned int>(size));
  // For tags Z, empty, C, the entries 10, 3 are compact: Z takes 10, the dummy is passed over and
  // C takes 3. The entries 10, 1, 3 are positional and give the same counts, with the middle 1
  // checked as the dummy's. Without empty tags both readings agree.
  const bool compact = size == kinds.size();
  size_t j = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!compact)
      j = i;
    const DimensionType::E kind = withDummies[i];
    if (kind == DimensionType::Dummy) {
      // The compact form has no entry for a dummy, and a positional one may end before a trailing
      // dummy.
      if (compact || j >= size)
        continue;
      ZYL_ASSERT(counts->start[j] == 1, kSource, 376);
      dummies.push_back(DimensionType::Dummy);
      // Keeps the kind list parallel to the entries of the tag: the kind at index j describes
      // entry j.
      ZYL_ASSERT(dummies.size() == j + 1, kSource, 378);
      continue;
    }
    ZYL_ASSERT(j < size, kSource, 381);
    dummies.push_back(kind);
    // Two tags of one kind would compete for a single count.
    ZYL_ASSERT(!Exists(table, kind), kSource, 383);
    table[kind] = counts->start[j];
    if (compact)
      ++j;
  }
  // Entries beyond the last dimension tag must be 1 and count as dummies. Two tags Z and C with
  // entries 10, 3, 1, 1 end up as Z, C, Dummy, Dummy. A compact tag is used up by the loop and
  // leaves none.
  if (size > dummies.size()) {
    ZYL_ASSERT(!compact, kSource, 389);
    for (size_t k = dummies.size(); k < size; ++k) {
      ZYL_ASSERT(counts->start[k] == 1, kSource, 391);
      dummies.push_back(DimensionType::Dummy);
    }
  }
  return true;
}

// ---- the last step ----

bool CZylMultiDimImage::FinalizeDimCacheUsingZylFieldForNumOfPointsPerDim(CZylDimDataMap& data, CDimensionMap& dims) {
  const std::vector<DimensionType::E>& kinds = ExistenceAndIdxOfZylZtlcDims();
  const bool hasChannelDim = Exists(kinds, DimensionType::C);
  // The channel dimension is in the kind list but has no record: kinds Z, C, T need exactly two
  // records.
  ZYL_ASSERT(data.size() == kinds.size() - (hasChannelDim ? 1 : 0), kSource, 403);
  const PointCounts& table = NumOfPointsPerDimWithoutDummyEles();
  if (table.size() != kinds.size())
    LOG_A(L"size of numOfPointsPerDim should not equal to  size of ExistenceAndIdxOfZylZtlcDims");
  for (auto& entry : data) {
    Record& record = entry.second;
    if (!record.Points.empty())
      LOG_A(kCountOneWarning);
    // Must be set before the record is handed to the new dimension below.
    record.NumOfPoints = CountOf(table, entry.first);
    auto it = dims.find(entry.first);
    if (it != dims.end()) {
      LOG_A(L"Warnig : Element is already present");
      delete it->second;
      // Cleared before the replacement is made: if that raises, the driver's catch deletes all
      // entries and would otherwise delete this one twice.
      it->second = nullptr;
    }
    dims[entry.first] = new CZylNonPixelDimensionWithUnits(entry.first, *this, record);
  }
  return true;
}

// ---- the frames' coordinates ----

// The frames are nested over the kind list's dimensions, the first varying
// fastest; a T point is taken from the first frame of each time point.
bool CZylMultiDimImage::GetOrValidateDimMetaDatasFromFrames(CZylDimDataMap& data) {
  const std::vector<CZylMetaDataForImgFrame*>& frames = *MetaData()->ImgFrames();
  const uint64_t frameCount = frames.size();
  const PointCounts& table = NumOfPointsPerDimWithoutDummyEles();
  const std::vector<DimensionType::E>& kinds = ExistenceAndIdxOfZylZtlcDims();
  // The product of the counts up to T is the number of frames between two time points. With Z 5, T
  // 4, C 2 the loop gives a product of 40 and 5 frames per time point, since the C after T no
  // longer changes it. With at most one time point, the dimensions after T are included as well.
  uint64_t product = 1;
  uint64_t framesPerTimePoint = 1;
  bool timeMet = false;
  for (DimensionType::E kind : kinds) {
    product = Times(product, CountOf(table, kind));
    if (kind == DimensionType::T)
      timeMet = true;
    else if (!timeMet || CountOf(table, DimensionType::T) <= 1)
      framesPerTimePoint = product;
  }
  // Only a stack for which UsesKbtFile or IsKbtFileMissing holds may have another number of frames
  // than the counts demand.
  if (product != frameCount) {
    if (!UsesKbtFile() && !IsKbtFileMissing()) {
      LOG_A(L"Warning : KBT File is  missing...");
      return false;
    }
    // The frames of a Kbt container may hold all channels of their position.
    uint64_t withoutChannels = 1;
    bool timeMetAgain = false;
    for (DimensionType::E kind : kinds) {
      if (kind == DimensionType::C)
        continue;
      // With Z 5, T 4, C 2 and 20 frames, leaving out C gives 20, which fits. Frames per time
      // point are recomputed because a channel dimension before T would have inflated them: for C
      // 2, Z 5, T 4 they drop from 10 to 5.
      withoutChannels = Times(withoutChannels, CountOf(table, kind));
      if (kind == DimensionType::T)
        timeMetAgain = true;
      else if (!timeMetAgain)
        framesPerTimePoint = withoutChannels;
    }
    if (frameCount != withoutChannels)
      LOG_A(L"Warnign! frameCount is not equal to  productOfNumOfPointsOfDimsExceptChannelDim");
  }
  const unsigned int timeCount = CountOf(table, DimensionType::T);
  for (uint64_t i = 0; i < frameCount; ++i) {
    CZylMetaDataForImgFrame* frame = frames[i];
    if (frame == nullptr) {
      LOG_A(L"Warnign! frameMetaData should not be NULL..");
      return false;
    }
    CZylMetaDataForFrameProperties* props = frame->FrameProperties();
    // A frame without properties contributes nothing, but it still counts in i, so the later
    // frames keep their place among the time points.
    if (props == nullptr)
      continue;
    // The flag affects T only. It is lifted while T still lacks points and the frame is the first
    // of a time point; Z and L add new coordinates from any frame.
    bool validateOnly = true;
    auto time = data.find(DimensionType::T);
    if (time != data.end() && time->second.Points.size() < timeCount) {
      // A dimension of no points before T leaves no frame to a time point.
      if (framesPerTimePoint == 0)
        return ZYL_FAIL(FailureKind::MetadataMissing,
                        L"A dimension before T has no points; its frames cannot be assigned to time points!");
      // With 5 frames per time point, frames 0, 5, 10 and so on may add a time; those between may
      // not.
      validateOnly = i % framesPerTimePoint != 0;
    }
    if (!GetOrValidateDimMetaDatasFromFrame(data, *props, validateOnly))
      return false;
  }
  for (auto& entry : data) {
    Record& record = entry.second;
    // On success a record leaves this loop either with a gap and no point list, or without a gap
    // and with at least one point.
    if (record.GapBetweenPoints() != 0.0) {
      if (!record.Points.empty()) {
        LOG_A(L"Warning dimMetaData.Points should be empty");
        record.Points.clear();
      }
      continue;
    }
    if (!record.Points.empty())
      continue;
    const unsigned int count = CountOf(table, entry.first);
    if (count == 1)
      LOG_A(kCountOneWarning);
    if (entry.first == DimensionType::L)
      return false;
    // One point can stand for a single plane, never for more.
    if (count != 1)
      return ZYL_FAIL(FailureKind::MetadataMissing,
                      L"Dimension %s has %u points but neither a step nor frame coordinates!",
                      DimensionTypeToString(entry.first), count);
    // Reached only for Z or T with a count of exactly 1: the point is the stored start, or 0 when
    // there is none.
    record.Points.push_back(record.HasUnsetFirstPoint() ? 0.0 : record.FirstPoint());
  }
  return true;
}

bool CZylMultiDimImage::GetOrValidateDimMetaDatasFromFrame(CZylDimDataMap& data, CZylMetaDataForFrameProperties& props,
                                                           bool validateOnly) {
  for (auto& entry : data)
    if (!GetOrValidateDimMetaDataFromFrame(entry.second, props, validateOnly))
      return false;
  return true;
}

bool CZylMultiDimImage::GetOrValidateDimMetaDataFromFrame(CZylNonPixDimWithUnits_MetaData& record,
                                                          CZylMetaDataForFrameProperties& props, bool validateOnly) {
  const DimensionType::E kind = record.DimType();
  if (CZylDataFieldNodeWrapper* coord = FrameCoordMetaData(kind, props)) {
    const double value = GetCoordValueFromFrameCoordMetaData(kind, *coord);
    // A coordinate stored with the frame takes precedence over even spacing, so the gap is dealt
    // with first. The first-point check must come before the point is added, because it compares
    // only while the list is empty.
    IfNeededUpdateGapBetweenPointsForUnevenlySpacedFrame(record);
    ValidateFirstPointVsCoordOfThisFrame(record, value);
    ValidateConvertedCoordValueAndIfNeededAddToPoints(record, value, validateOnly);
    return true;
  }
  // Without a start nor coordinates the points are numbered 1, 2, 3, ...
  if (record.HasUnsetFirstPoint() && CountOf(NumOfPointsPerDimWithoutDummyEles(), kind) > record.Points.size())
    record.Points.push_back(static_cast<double>(record.Points.size() + 1));
  // A missing coordinate is no failure here. A record that has a start is completed after all
  // frames have been seen.
  return true;
}

CZylDataFieldNodeWrapper* CZylMultiDimImage::FrameCoordMetaData(DimensionType::E type,
                                                                CZylMetaDataForFrameProperties& props) {
  switch (type) {
    case DimensionType::Z: return props.ZCoordOfFrame();
    case DimensionType::T: return props.TCoordOfFrame();
    case DimensionType::L: return props.LCoordOfFrame();
    // Records are made for Z, T and L only, so another kind here is an internal error.
    default: ZYL_ABORT();
  }
}

const wchar_t* CZylMultiDimImage::NativeUnitsOfFrameCoord(DimensionType::E type, CZylDataFieldNodeWrapper& coord) {
  const CArrayStartAndSize<wchar_t>* units = nullptr;
  switch (type) {
    case DimensionType::Z: units = CoordVolumeAs<CZylMetaDataForZCoordOfFrame>(coord).Units(); break;
    case DimensionType::T: units = CoordVolumeAs<CZylMetaDataForTCoordOfFrame>(coord).Units(); break;
    case DimensionType::L: units = CoordVolumeAs<CZylMetaDataForLCoordOfFrame>(coord).Units(); break;
    default: ZYL_ABORT();
  }
  // A frame coordinate must state its unit, whereas the units of a start or step may be absent.
  ZYL_ASSERT(units != nullptr && units->start != nullptr, kSource, 541);
  // Called for its check alone, since the text is handed on as a plain pointer without its length.
  CheckLen(*units);
  return units->start;
}

double CZylMultiDimImage::GetCoordValueFromFrameCoordMetaData(DimensionType::E type, CZylDataFieldNodeWrapper& coord) {
  const double* value = nullptr;
  switch (type) {
    case DimensionType::Z: value = CoordVolumeAs<CZylMetaDataForZCoordOfFrame>(coord).Value(); break;
    case DimensionType::T: value = CoordVolumeAs<CZylMetaDataForTCoordOfFrame>(coord).Value(); break;
    case DimensionType::L: value = CoordVolumeAs<CZylMetaDataForLCoordOfFrame>(coord).Value(); break;
    default: ZYL_ABORT();
  }
  ZYL_ASSERT(value != nullptr, kSource, 554);
  // Converted the same way as the records' start and step, so that the values can be compared.
  return ConvertToNoxUnits(*value, NativeUnitsOfFrameCoord(type, coord), type);
}

void CZylMultiDimImage::IfNeededUpdateGapBetweenPointsForUnevenlySpacedFrame(CZylNonPixDimWithUnits_MetaData& record) {
  // A frame with its own coordinate shows that the points are to be listed rather than computed
  // from a step. Records already without a gap are left alone.
  if (record.GapBetweenPoints() != 0.0)
    record.ReMarkAsUnevelySpaced();
}

void CZylMultiDimImage::ValidateFirstPointVsCoordOfThisFrame(CZylNonPixDimWithUnits_MetaData& record, double coord) {
  // Only the first listed point can be held against the stored start, and without a start there is
  // nothing to compare.
  if (!record.Points.empty() || record.HasUnsetFirstPoint())
    return;
  // Start and coordinate are stored and converted separately, so rounding may make them differ
  // slightly.
  ZYL_ASSERT(approximatelyEqual(coord, record.FirstPoint()), kSource, 566);
}

// The points must stay strictly monotonic, as the model requires of a list:
// from the third point on each must continue the direction of the first two.
void CZylMultiDimImage::ValidateConvertedCoordValueAndIfNeededAddToPoints(CZylNonPixDimWithUnits_MetaData& record,
                                                                          double coord, bool validateOnly) {
  // Frames within one time point can carry slightly different times, which would otherwise be
  // taken for further points.
  if (record.DimType() == DimensionType::T && validateOnly)
    return;
  // NaN compares false with everything, so it would be neither found in the list nor placed in
  // order.
  ZYL_ASSERT(!std::isnan(coord), kSource, 575);
  std::vector<double>& points = record.Points;
  // Coordinates recur, as when the same Z plane is stored again at each time point; only a new one
  // goes further.
  if (IsAmongMonotonicPoints(points, coord))
    return;
  // More distinct coordinates than the tag's point count contradict the metadata and raise.
  ZYL_ASSERT(points.size() < CountOf(NumOfPointsPerDimWithoutDummyEles(), record.DimType()), kSource, 578);
  if (points.size() >= 2) {
    const bool ascending = points[1] > points[0];
    // After 0 and 2, a 5 continues upwards and is added, while a 1 raises. The first two points
    // always differ, because a repeated value has returned above.
    ZYL_ASSERT(ascending ? coord > points.back() : points.back() > coord, kSource, 581);
  }
  points.push_back(coord);
}
