// The document's images: one per visible image stack that holds pixels, in
// ascending stack IDs. Display layers may hide stacks; a stack whose first
// frame holds vector graphics is no image.
#include <cerrno>
#include <memory>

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
enum class StackKind { Tiff, Kbt, VectorGraphics, None, Invalid };

StackKind KindOfFrame0(CZylMetaDataForImgFrame& frame0, bool& kbt) {
  kbt = frame0.KbtFile() != nullptr;
  bool vectorGraphics = frame0.VectorGraphicsFrame() != nullptr;
  bool tiff = frame0.FrameTiffIfd() != nullptr;
  if (vectorGraphics)
    return kbt || tiff ? StackKind::Invalid : StackKind::VectorGraphics;
  if (kbt)
    return StackKind::Kbt;
  return tiff ? StackKind::Tiff : StackKind::None;
}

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

// A hidden stack is no image whatever its storage; a stack whose frame 0
// names none of the three places is taken for one whose content the tag-tree
// reader does not keep (vector graphics of the extended form) and passed
// over as well.
bool CZylImgDoc::MultiDimImages_init(std::map<unsigned int, CMultiDimImage*>& images) {
  ZYL_ASSERT(images.empty(), kSource, 294);
  CZylMetaDataForImgColl* coll = MetaData() != nullptr ? MetaData()->ImgColl() : nullptr;
  ZYL_ASSERT(coll != nullptr, kSource, 363);
  CImagesUnderConstruction guard(images);
  for (CZylMetaDataForMultiDimImg* stack : *coll->MultiDimImgs()) {
    const std::vector<CZylMetaDataForImgFrame*>* frames = stack->ImgFrames();
    ZYL_ASSERT(!frames->empty(), kSource, 383);
    bool kbt = false;
    StackKind kind = KindOfFrame0(*frames->front(), kbt);
    if (IsHiddenZylLayer(*stack)) {
      if (kbt)
        LOG_A(L"Note: hidden stack '%s' uses a KBT file; it is not an image.", DbgName(*stack).c_str());
      continue;
    }
    ZYL_ASSERT(kind != StackKind::Invalid, kSource, 410);
    if (kind == StackKind::None)
      LOG_A(L"Warning: stack '%s' holds neither pixels nor kept vector graphics, ignoring...",
            DbgName(*stack).c_str());
    if (kind != StackKind::Kbt && kind != StackKind::Tiff)
      continue;
    DbgName(*stack);  // a name without its NUL is refused before the image is made
    std::unique_ptr<CZylMultiDimImage> image(new CZylMultiDimImage(*stack, *this));
    if (errno != 0)
      return false;
    unsigned int id = image->ID();
    if (images.count(id) != 0) {
      LOG_A(L"Error: Duplicate multidim image ID %u!", id);
      image.reset();
      errno = ENOEXEC;
      return false;
    }
    images[id] = image.release();
  }
  guard.Done();
  return true;
}

bool CZylImgDoc::IsHiddenZylLayer(CZylMetaDataForMultiDimImg& stack) {
  CZylMetaDataForImgColl* coll = MetaData() != nullptr ? MetaData()->ImgColl() : nullptr;
  ZYL_ASSERT(coll != nullptr, kSource, 149);
  const std::vector<CZylMetaDataForMultiDimImg*>& stacks = *coll->MultiDimImgs();
  CZylMetaDataForDisplayProcessFlow* flow = coll->DisplayProcessFlow();
  if (flow == nullptr)
    return false;
  uint32_t expectedIdx = 0;
  size_t references = 0;
  bool hidden = false;
  for (CZylMetaDataForDispLayer* layer : *flow->DispLayers()) {
    ZYL_ASSERT(layer->StackIdx() == expectedIdx, kSource, 201);
    ++expectedIdx;
    const std::vector<CZylMetaDataForDispChannel*>& channels = *layer->DispChannels();
    ZYL_ASSERT(!channels.empty(), kSource, 207);
    for (size_t i = 1; i < channels.size(); ++i) {
      ZYL_ASSERT(channels[i]->ImgDspLayerHidden() == nullptr, kSource, 213);
      ZYL_ASSERT(channels[i]->ImgDspOperType() == nullptr, kSource, 214);
      ZYL_ASSERT(channels[i]->StackToBeDisplayed() == nullptr, kSource, 215);
    }
    CZylMetaDataForDispChannel& channel0 = *channels.front();
    if (const int32_t* operation = channel0.ImgDspOperType()) {
      ZYL_ASSERT(channel0.StackToBeDisplayed() == nullptr, kSource, 223);
      ZYL_ASSERT(*operation == -1 || *operation == 1, kSource, 227);
      continue;
    }
    const int32_t* shown = channel0.StackToBeDisplayed();
    ZYL_ASSERT(shown != nullptr, kSource, 232);
    uint32_t shownId = static_cast<uint32_t>(*shown);
    CZylMetaDataForMultiDimImg* found = nullptr;
    for (CZylMetaDataForMultiDimImg* candidate : stacks) {
      if (candidate->StackID() == shownId) {
        found = candidate;
        break;
      }
    }
    ZYL_ASSERT(found != nullptr, kSource, 243);
    ++references;
    if (found == &stack) {
      if (const ZylBool* flag = channel0.ImgDspLayerHidden())
        hidden = (*flag & 1) != 0;
      else
        ZYL_ASSERT(!hidden, kSource, 266);
    } else {
      ZYL_ASSERT(shownId != stack.StackID(), kSource, 250);
    }
  }
  ZYL_ASSERT(references == stacks.size(), kSource, 269);
  return hidden;
}
