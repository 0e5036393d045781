// The document's images: one per visible image stack that holds pixels, in
// ascending stack IDs. Display layers may hide stacks; a stack whose first
// frame holds vector graphics is no image.
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"

namespace {
const char kSource[] = "ZylImgDoc";

std::string DbgName(CZylMetaDataForMultiDimImg& stack) {
  std::string label = "stackID " + ToString<unsigned int>(stack.StackID());
  CZylMetaDataForMultiDimImgProps* props = stack.MultiDimImgProps();
  const CArrayStartAndSize<wchar_t>* name = props != nullptr ? props->ImgStackName() : nullptr;
  if (name != nullptr) {
    uint32_t length = CheckLen(*name);
    label += ", " + Utf16ToUtf8(std::wstring(name->start, length));
  }
  return label;
}

// Where frame 0 says the stack's content lies.
enum class StackKind { Tiff, Kbt, VectorGraphics, Damaged, Invalid };

// A frame 0 that lost the reference its pixels would be found by, or that
// names neither storage nor vector graphics, is damaged. Vector-graphics
// data of the form the reader does not keep counts only where no storage is
// named: a frame naming storage beside such data has always been an image.
StackKind KindOfFrame0(CZylMetaDataForImgFrame& frame0, bool& kbt) {
  kbt = frame0.KbtFile() != nullptr;
  const bool vectorGraphics = frame0.VectorGraphicsFrame() != nullptr;
  const bool tiff = frame0.FrameTiffIfd() != nullptr;
  if (frame0.LostField(CZylMetaDataForKbtFile::kTag) || (!kbt && frame0.LostField(CZylMetaDataForFrameTiffIfd::kTag)))
    return StackKind::Damaged;
  if (vectorGraphics)
    return kbt || tiff ? StackKind::Invalid : StackKind::VectorGraphics;
  if (kbt)
    return StackKind::Kbt;
  if (tiff)
    return StackKind::Tiff;
  return frame0.HeldUnkeptVectorGraphics() ? StackKind::VectorGraphics : StackKind::Damaged;
}

// The display process flow, walked once for an enumeration. The flow is
// checked whole whichever stack is asked about, but two checks concern the
// stack asked about (a layer without hidden flag after one that hid it, an
// ID shared with an earlier stack), so each stack keeps the first of its
// own. A failed check of the flow itself ends the walk, so a stack's own
// failure always comes first in the walk that asks about it.
class CDisplayLayers {
public:
  explicit CDisplayLayers(CZylMetaDataForImgColl& coll) {
    const std::vector<CZylMetaDataForMultiDimImg*>& stacks = *coll.MultiDimImgs();
    m_Hidden.assign(stacks.size(), false);
    m_StackFailure.assign(stacks.size(), 0);
    CZylMetaDataForDisplayProcessFlow* flow = coll.DisplayProcessFlow();
    if (flow == nullptr)
      return;  // no stack is hidden
    std::vector<uint32_t> ids;
    ids.reserve(stacks.size());
    std::unordered_map<uint32_t, size_t> firstWithId;
    for (CZylMetaDataForMultiDimImg* stack : stacks) {
      ids.push_back(stack->StackID());
      firstWithId.emplace(ids.back(), ids.size() - 1);
    }
    std::unordered_set<uint32_t> referenced;
    m_FlowFailure = Walk(*flow, firstWithId, referenced, stacks.size());
    // A layer refers to the first stack of an ID; a later stack of that ID
    // fails its own walk there.
    for (size_t i = 0; i < ids.size(); ++i)
      if (firstWithId[ids[i]] != i && referenced.count(ids[i]) != 0)
        m_StackFailure[i] = 250;
  }

  // Raises what the walk for the stack at that position of the stack list
  // meets first; else whether the flow hides it.
  bool IsHidden(size_t stack) const {
    if (m_StackFailure[stack] != 0)
      AssertionFailed(kSource, m_StackFailure[stack]);
    if (m_FlowFailure != 0)
      AssertionFailed(kSource, m_FlowFailure);
    return m_Hidden[stack];
  }

private:
  // The line of the flow's first failed check, or 0. The layers carry the
  // stack indices 0, 1, 2 ... and every stack is referred to as often as
  // there are stacks.
  int Walk(CZylMetaDataForDisplayProcessFlow& flow, const std::unordered_map<uint32_t, size_t>& firstWithId,
           std::unordered_set<uint32_t>& referenced, size_t numOfStacks) {
    uint32_t expectedIdx = 0;
    size_t references = 0;
    for (CZylMetaDataForDispLayer* layer : *flow.DispLayers()) {
      if (layer->StackIdx() != expectedIdx++)
        return 201;
      const std::vector<CZylMetaDataForDispChannel*>& channels = *layer->DispChannels();
      if (channels.empty())
        return 207;
      if (int line = LaterChannelFailure(channels))
        return line;
      CZylMetaDataForDispChannel& channel0 = *channels.front();
      if (const int32_t* operation = channel0.ImgDspOperType()) {
        if (channel0.StackToBeDisplayed() != nullptr)
          return 223;
        if (*operation != -1 && *operation != 1)
          return 227;
        continue;  // refers to no stack
      }
      const int32_t* shown = channel0.StackToBeDisplayed();
      if (shown == nullptr)
        return 232;
      const uint32_t shownId = static_cast<uint32_t>(*shown);
      auto found = firstWithId.find(shownId);
      if (found == firstWithId.end())
        return 243;
      ++references;
      referenced.insert(shownId);
      const size_t stack = found->second;
      if (const ZylBool* flag = channel0.ImgDspLayerHidden())
        m_Hidden[stack] = (*flag & 1) != 0;
      else if (m_Hidden[stack] && m_StackFailure[stack] == 0)
        m_StackFailure[stack] = 266;
    }
    return references == numOfStacks ? 0 : 269;
  }

  // Channels after the first carry none of the three fields.
  static int LaterChannelFailure(const std::vector<CZylMetaDataForDispChannel*>& channels) {
    for (size_t i = 1; i < channels.size(); ++i) {
      if (channels[i]->ImgDspLayerHidden() != nullptr)
        return 213;
      if (channels[i]->ImgDspOperType() != nullptr)
        return 214;
      if (channels[i]->StackToBeDisplayed() != nullptr)
        return 215;
    }
    return 0;
  }

  std::vector<bool> m_Hidden;
  std::vector<int> m_StackFailure;  // line of the stack's first failed check, or 0
  int m_FlowFailure = 0;
};

// Images entered so far go with a call that raises, so that a failed
// enumeration is never served later as a shorter list.
class CImagesUnderConstruction {
public:
  explicit CImagesUnderConstruction(std::map<unsigned int, CMultiDimImage*>& images) : m_Images(images) {}
  ~CImagesUnderConstruction() {
    if (m_Done)
      return;
    for (auto& entry : m_Images)
      delete entry.second;
    m_Images.clear();
  }
  void Done() { m_Done = true; }

private:
  std::map<unsigned int, CMultiDimImage*>& m_Images;
  bool m_Done = false;
};
}  // namespace

// A hidden stack is no image whatever its storage. The flow is read when the
// first stack is asked about, after that stack's own frame check, as a walk
// per stack would.
bool CZylImgDoc::MultiDimImages_init(std::map<unsigned int, CMultiDimImage*>& images) {
  ZYL_ASSERT(images.empty(), kSource, 294);
  CZylMetaDataForImgColl* coll = MetaData() != nullptr ? MetaData()->ImgColl() : nullptr;
  ZYL_ASSERT(coll != nullptr, kSource, 363);
  CImagesUnderConstruction guard(images);
  const std::vector<CZylMetaDataForMultiDimImg*>& stacks = *coll->MultiDimImgs();
  std::optional<CDisplayLayers> layers;
  for (size_t i = 0; i < stacks.size(); ++i) {
    CZylMetaDataForMultiDimImg& stack = *stacks[i];
    const std::vector<CZylMetaDataForImgFrame*>* frames = stack.ImgFrames();
    bool kbt = false;
    // A stack without frames (a lenient open keeps a stack cut before them)
    // has no pixels either.
    StackKind kind = frames->empty() ? StackKind::Damaged : KindOfFrame0(*frames->front(), kbt);
    if (!layers)
      layers.emplace(*coll);
    if (layers->IsHidden(i)) {
      if (kbt)
        LOG_A(L"Note: hidden stack '%s' uses a KBT file; it is not an image.", DbgName(stack).c_str());
      continue;
    }
    ZYL_ASSERT(kind != StackKind::Invalid, kSource, 410);
    if (kind == StackKind::VectorGraphics) {
      LOG_A(L"Note: stack '%s' holds vector graphics only; it is not an image.", DbgName(stack).c_str());
      continue;
    }
    if (kind == StackKind::Damaged) {
      PassOverDamagedStack(stack, frames->empty());
      continue;
    }
    DbgName(stack);  // a name without its NUL is refused before the image is made
    std::unique_ptr<CZylMultiDimImage> image(new CZylMultiDimImage(stack, *this));
    if (errno != 0)
      return false;
    unsigned int id = image->ID();
    if (images.count(id) != 0) {
      image.reset();
      return RefuseDuplicateImageId(id);
    }
    images[id] = image.release();
  }
  guard.Done();
  return true;
}

// Two stacks of one ID leave the document without images. A strict open
// refuses it as the damaged file it is, as for a stack that lost its storage,
// rather than showing no groups and no error.
bool CZylImgDoc::RefuseDuplicateImageId(unsigned int id) {
  errno = FailureKind::MetadataMissing;
  if (StrictMode())
    BreakOrThrow("Error: Duplicate multidim image ID " + std::to_string(id) + "!");
  LOG_A(L"Error: Duplicate multidim image ID %u!", id);
  return false;
}

// The host must not see one group fewer and no error: a strict open refuses
// the document as the damaged file it is.
void CZylImgDoc::PassOverDamagedStack(CZylMetaDataForMultiDimImg& stack, bool withoutFrames) {
  const std::string name = DbgName(stack);
  const std::string fault = withoutFrames ? "stack '" + name + "' has no frame"
                                          : "the first frame of stack '" + name + "' names no storage for its pixels";
  if (StrictMode()) {
    errno = FailureKind::MetadataMissing;
    BreakOrThrow("Error: " + fault + "!");
  }
  LOG_A(L"Warning: %s; lenient mode passes over it.", fault.c_str());
}
