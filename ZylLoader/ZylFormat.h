#pragma once
// Typed, lazily cached views of a Zyl tag tree: one wrapper class per kind of
// volume, one accessor per child tag that the system reads. Apart from the
// tree reader, nothing walks the tree itself.
//
// Every accessor is one of six kinds, each built once below:
//   single volume   the child volume's wrapper, or null; a second child of
//                   the tag is a broken document
//   volume list     the wrappers of every child of the tag (or tag range),
//                   in stored order; never null
//   scalar          a pointer to the value inside the child node, or null; a
//                   repeat must hold the same bytes
//   array           a view of the child's array, or null; a repeat must hold
//                   the same number of elements and the same bytes
//   array list      views of every child of the tag, in stored order
//   second tag      the wrapped node's own second tag; not cached
// A found result is kept for the life of the wrapper, so the chains of
// accessors that readers walk on every request cost one test per link. An
// absent child is not kept: the next call scans again. A call that raises
// keeps nothing.
//
// Wrappers only read the tree: scalar results and view elements point into
// its nodes. A wrapper owns what its accessors made (child wrappers, lists,
// views) and frees it when it goes; it never frees a node. Callers never free
// or change a result, and keep it no longer than the wrapper that gave it.
// No locks: a document is used by one thread at a time.
//
// A tag number means something only under its parent: the parent's accessor
// decides which class wraps a child, and a constructor tests the tag alone,
// never the node's kind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CommonUtil/ArrayStartAndSize.h"
#include "CommonUtil/BasicArray.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/DataWithType.h"
#include "ZylDataField.h"
#include "ZylDataFieldForVolume.h"

// The value and unit children of every value-with-unit volume.
constexpr uint32_t kZylValueTag = 0x10000002;
constexpr uint32_t kZylUnitTag = 0x10000000;

// A flag stored as one byte (DWT_CHAR). Only bit 0 counts: the byte is not
// read as a C++ bool, which could not hold the other values a file may store.
using ZylBool = signed char;

// The base of every wrapper: the node it wraps, which the tree owns.
class CZylDataFieldNodeWrapper {
public:
  CZylDataFieldNodeWrapper(const CZylDataFieldNodeWrapper&) = delete;
  CZylDataFieldNodeWrapper& operator=(const CZylDataFieldNodeWrapper&) = delete;

  // For readers that need the node itself, e.g. the record of a blob.
  CZylDataField* DbgNode() const { return m_Node; }

protected:
  // Raises the assertion of ctorLine unless the node's tag lies in
  // [firstTag, lastTag] (a single tag for all but the device classes).
  CZylDataFieldNodeWrapper(CZylDataField* node, uint32_t firstTag, uint32_t lastTag, int ctorLine);
  CZylDataFieldNodeWrapper(CZylDataField* node, uint32_t ownTag, int ctorLine)
      : CZylDataFieldNodeWrapper(node, ownTag, ownTag, ctorLine) {}
  ~CZylDataFieldNodeWrapper() = default;

private:
  CZylDataField* const m_Node;
};

// ---------------------------------------------------------------------------
// The accessor kinds. Each is a cache member of a wrapper class; the class's
// accessor hands it the wrapped node. The line numbers are those that the
// assertion texts ("Assertion failed: file ZylFormat, line N") name.
namespace ZylFormat {

// The children of a volume node in stored order; none for any other node.
const std::vector<CZylDataField*>& ChildrenOf(CZylDataField* node);
// Whether the node is a volume whose chain held a field of the tag that the
// reader did not keep, for that reason.
bool HasDroppedField(CZylDataField* node, uint32_t tag, ZylDroppedField why);
// The only child with the tag, or null; a second one raises secondLine.
CZylDataField* FindUniqueChild(CZylDataField* node, uint32_t tag, int secondLine);
// The value of the first child with the tag, or null. Every such child must
// be a simple value of the code (else typeLine) and hold the same size bytes
// as the first (else repeatLine).
const void* FindScalar(CZylDataField* node, uint32_t tag, int32_t code, size_t size, int typeLine, int repeatLine);
// The array of a child that an array accessor matched: a simple value holding
// an array whose elements have elementSize bytes; anything else raises
// typeLine, since a view of other elements would reach past the stored ones.
CBasicArray& ArrayOfMatch(CZylDataField* child, size_t elementSize, int typeLine);
// The array of the first child with the tag, or null; every repeat must hold
// as many elements (else countLine) and the same bytes (else bytesLine).
CBasicArray* FindArray(CZylDataField* node, uint32_t tag, size_t elementSize, int typeLine, int countLine,
                       int bytesLine);
// The node's second tag; a node without one raises line.
uint32_t SecondTagOf(CZylDataField* node, int line);

template <class E>
CArrayStartAndSize<E> ViewOf(CBasicArray& array);

template <class V>
struct ScalarCode;
template <>
struct ScalarCode<int32_t> {
  static constexpr int32_t value = DWT_INT;
};
template <>
struct ScalarCode<int64_t> {
  static constexpr int32_t value = DWT_INT64;
};
template <>
struct ScalarCode<double> {
  static constexpr int32_t value = DWT_DOUBLE;
};
template <>
struct ScalarCode<ZylBool> {
  static constexpr int32_t value = DWT_CHAR;
};

// Child matches of the volume lists.
template <uint32_t Tag>
struct TagIs {
  static bool Matches(uint32_t tag) { return tag == Tag; }
};
// The devices of an optical path, tags 0 to 99: the tags that the device
// classes accept. A child tagged 100 is logged and left out, so that one
// odd child does not fail every query on the path.
struct IsDeviceTag {
  static bool Matches(uint32_t tag);
};
constexpr uint32_t kLastDeviceTag = 99;

// Pointers that the list owns: deleted with it.
template <class T>
struct OwnedList {
  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  ~OwnedList() { CallDeleteOnAllPointersIn(items); }
  std::vector<T*> items;
};

}  // namespace ZylFormat

// The child volumes are those of the wrapper class's own tag (W::kTag).
template <class W, int SecondLine>
class CZylSingleVolume {
public:
  W* Get(CZylDataField* node) {
    if (!m_Wrapper) {
      if (CZylDataField* child = ZylFormat::FindUniqueChild(node, W::kTag, SecondLine))
        m_Wrapper.reset(new W(child));
    }
    return m_Wrapper.get();
  }

private:
  std::unique_ptr<W> m_Wrapper;
};

template <class W, class Match>
class CZylVolumeListOf {
public:
  const std::vector<W*>* Get(CZylDataField* node) {
    if (!m_List) {
      auto list = std::make_unique<ZylFormat::OwnedList<W>>();
      for (CZylDataField* child : ZylFormat::ChildrenOf(node)) {
        if (!Match::Matches(child->Tag()))
          continue;
        std::unique_ptr<W> wrapper(new W(child));
        list->items.push_back(wrapper.get());
        wrapper.release();
      }
      m_List = std::move(list);
    }
    return &m_List->items;
  }

private:
  std::unique_ptr<ZylFormat::OwnedList<W>> m_List;
};

template <class W>
using CZylVolumeList = CZylVolumeListOf<W, ZylFormat::TagIs<W::kTag>>;
template <class W>
using CZylDeviceList = CZylVolumeListOf<W, ZylFormat::IsDeviceTag>;

template <class V, uint32_t Tag, int TypeLine, int RepeatLine>
class CZylScalar {
public:
  const V* Get(CZylDataField* node) {
    if (m_Value == nullptr)
      m_Value = static_cast<const V*>(
          ZylFormat::FindScalar(node, Tag, ZylFormat::ScalarCode<V>::value, sizeof(V), TypeLine, RepeatLine));
    return m_Value;
  }

private:
  const V* m_Value = nullptr;
};

template <class E, uint32_t Tag, int TypeLine, int CountLine, int BytesLine>
class CZylArray {
public:
  const CArrayStartAndSize<E>* Get(CZylDataField* node) {
    if (!m_View) {
      if (CBasicArray* array = ZylFormat::FindArray(node, Tag, sizeof(E), TypeLine, CountLine, BytesLine))
        m_View.emplace(ZylFormat::ViewOf<E>(*array));
    }
    return m_View ? &*m_View : nullptr;
  }

private:
  std::optional<CArrayStartAndSize<E>> m_View;
};

// Every child of the tag, repeats included and never compared.
template <class E, uint32_t Tag, int TypeLine>
class CZylArrayList {
public:
  const std::vector<CArrayStartAndSize<E>>* Get(CZylDataField* node) {
    if (!m_Views) {
      auto views = std::make_unique<std::vector<CArrayStartAndSize<E>>>();
      for (CZylDataField* child : ZylFormat::ChildrenOf(node)) {
        if (child->Tag() == Tag)
          views->push_back(ZylFormat::ViewOf<E>(ZylFormat::ArrayOfMatch(child, sizeof(E), TypeLine)));
      }
      m_Views = std::move(views);
    }
    return m_Views.get();
  }

private:
  std::unique_ptr<std::vector<CArrayStartAndSize<E>>> m_Views;
};

template <class E>
CArrayStartAndSize<E> ZylFormat::ViewOf(CBasicArray& array) {
  return CArrayStartAndSize<E>(static_cast<E*>(array.Ptr()), array.NumOfElements());
}

// ---------------------------------------------------------------------------
// The wrapper classes, leaves first. Accessors are declared in the order of
// the format's tables. Each class names its own tag once, as kTag: its
// constructor checks it, and its parent's volume accessors find it by it.

// --- Dimensions and channels ---

class CZylMetaDataForChannelLevelDevicePropSet : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 120114;
  explicit CZylMetaDataForChannelLevelDevicePropSet(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 271) {}
  // Numerical aperture; used when the stack level has none.
  const double* ObjAperture() { return m_ObjAperture.Get(DbgNode()); }

private:
  CZylScalar<double, 120061, 345, 349> m_ObjAperture;
};

class CZylMetaDataForChannelLevelDeviceID : public CZylDataFieldNodeWrapper {
public:
  explicit CZylMetaDataForChannelLevelDeviceID(CZylDataField* node)
      : CZylDataFieldNodeWrapper(node, 0, ZylFormat::kLastDeviceTag, 815) {}
  CZylMetaDataForChannelLevelDevicePropSet* ChannelLevelDevicePropSet() {
    return m_ChannelLevelDevicePropSet.Get(DbgNode());
  }
  // 20000: the objective revolver.
  const int32_t* DeviceSubType() { return m_DeviceSubType.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForChannelLevelDevicePropSet, 850> m_ChannelLevelDevicePropSet;
  CZylScalar<int32_t, 120130, 882, 886> m_DeviceSubType;
};

class CZylMetaDataForChannelLevelImgOpticalPath : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2043;
  explicit CZylMetaDataForChannelLevelImgOpticalPath(CZylDataField* node)
      : CZylDataFieldNodeWrapper(node, kTag, 1700) {}
  // In stored order, not sorted by tag.
  const std::vector<CZylMetaDataForChannelLevelDeviceID*>* ChannelLevelDeviceIDs() {
    return m_ChannelLevelDeviceIDs.Get(DbgNode());
  }

private:
  CZylDeviceList<CZylMetaDataForChannelLevelDeviceID> m_ChannelLevelDeviceIDs;
};

// The node may also be a byte-array field holding the table itself; it has
// no children then, and LUTAbsolute answers null.
class CZylMetaDataForImgDisplayLutForMultiChannel : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2004;
  explicit CZylMetaDataForImgDisplayLutForMultiChannel(CZylDataField* node)
      : CZylDataFieldNodeWrapper(node, kTag, 1628) {}
  // Entries of three bytes.
  const CArrayStartAndSize<unsigned char>* LUTAbsolute() { return m_LUTAbsolute.Get(DbgNode()); }

private:
  CZylArray<unsigned char, kZylValueTag, 1656, 1661, 1662> m_LUTAbsolute;
};

class CZylMetaDataForImgLambdaIncrement : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2040;
  explicit CZylMetaDataForImgLambdaIncrement(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 950) {}
  const double* LStep() { return m_LStep.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* LStepUnits() { return m_LStepUnits.Get(DbgNode()); }

private:
  CZylScalar<double, kZylValueTag, 979, 983> m_LStep;
  CZylArray<wchar_t, kZylUnitTag, 1018, 1023, 1024> m_LStepUnits;
};

class CZylMetaDataForImgLambdaStart : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2039;
  explicit CZylMetaDataForImgLambdaStart(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 1063) {}
  const CArrayStartAndSize<wchar_t>* LUnit() { return m_LUnit.Get(DbgNode()); }
  const double* LStart() { return m_LStart.Get(DbgNode()); }

private:
  CZylArray<wchar_t, kZylUnitTag, 1092, 1097, 1098> m_LUnit;
  CZylScalar<double, kZylValueTag, 1133, 1137> m_LStart;
};

class CZylMetaDataForImgTimeIncrement : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2016;
  explicit CZylMetaDataForImgTimeIncrement(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 1176) {}
  const double* TStep() { return m_TStep.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* TStepUnits() { return m_TStepUnits.Get(DbgNode()); }

private:
  CZylScalar<double, kZylValueTag, 1205, 1209> m_TStep;
  CZylArray<wchar_t, kZylUnitTag, 1244, 1249, 1250> m_TStepUnits;
};

class CZylMetaDataForImgTimeStart : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2100;
  explicit CZylMetaDataForImgTimeStart(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 1289) {}
  const CArrayStartAndSize<wchar_t>* TUnit() { return m_TUnit.Get(DbgNode()); }
  const double* TStart() { return m_TStart.Get(DbgNode()); }

private:
  CZylArray<wchar_t, kZylUnitTag, 1318, 1323, 1324> m_TUnit;
  CZylScalar<double, kZylValueTag, 1359, 1363> m_TStart;
};

class CZylMetaDataForImgZIncrement : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2013;
  explicit CZylMetaDataForImgZIncrement(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 1402) {}
  const double* ZStep() { return m_ZStep.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* ZStepUnits() { return m_ZStepUnits.Get(DbgNode()); }

private:
  CZylScalar<double, kZylValueTag, 1431, 1435> m_ZStep;
  CZylArray<wchar_t, kZylUnitTag, 1470, 1475, 1476> m_ZStepUnits;
};

class CZylMetaDataForImgZStart : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2012;
  explicit CZylMetaDataForImgZStart(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 1515) {}
  const CArrayStartAndSize<wchar_t>* ZUnit() { return m_ZUnit.Get(DbgNode()); }
  const double* ZStart() { return m_ZStart.Get(DbgNode()); }

private:
  CZylArray<wchar_t, kZylUnitTag, 1544, 1549, 1550> m_ZUnit;
  CZylScalar<double, kZylValueTag, 1585, 1589> m_ZStart;
};

// A marker: only its presence counts.
class CZylMetaDataForWavelength : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2417;
  explicit CZylMetaDataForWavelength(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 925) {}
};

// One entry of a dimension: its meaning with the Z, T or L start and step,
// or one channel.
class CZylMetaDataForDimensionChannel : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2008;
  explicit CZylMetaDataForDimensionChannel(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 2651) {}
  CZylMetaDataForChannelLevelImgOpticalPath* ChannelLevelImgOpticalPath() {
    return m_ChannelLevelImgOpticalPath.Get(DbgNode());
  }
  const CArrayStartAndSize<double>* ImgDisplayLimits() { return m_ImgDisplayLimits.Get(DbgNode()); }
  CZylMetaDataForImgDisplayLutForMultiChannel* ImgDisplayLutForMultiChannel() {
    return m_ImgDisplayLutForMultiChannel.Get(DbgNode());
  }
  CZylMetaDataForImgZStart* ImgZStart() { return m_ImgZStart.Get(DbgNode()); }
  CZylMetaDataForImgZIncrement* ImgZIncrement() { return m_ImgZIncrement.Get(DbgNode()); }
  CZylMetaDataForImgTimeStart* ImgTimeStart() { return m_ImgTimeStart.Get(DbgNode()); }
  CZylMetaDataForImgTimeIncrement* ImgTimeIncrement() { return m_ImgTimeIncrement.Get(DbgNode()); }
  CZylMetaDataForImgLambdaStart* ImgLambdaStart() { return m_ImgLambdaStart.Get(DbgNode()); }
  CZylMetaDataForImgLambdaIncrement* ImgLambdaIncrement() { return m_ImgLambdaIncrement.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* ImgDimChannelName() { return m_ImgDimChannelName.Get(DbgNode()); }
  // 1 Z, 2 T, 3 L, 4 C.
  const int32_t* ImgDimMeaning() { return m_ImgDimMeaning.Get(DbgNode()); }
  CZylMetaDataForWavelength* Wavelength() { return m_Wavelength.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForChannelLevelImgOpticalPath, 2710> m_ChannelLevelImgOpticalPath;
  CZylArray<double, 2003, 2742, 2747, 2748> m_ImgDisplayLimits;
  CZylSingleVolume<CZylMetaDataForImgDisplayLutForMultiChannel, 2783> m_ImgDisplayLutForMultiChannel;
  CZylSingleVolume<CZylMetaDataForImgZStart, 2815> m_ImgZStart;
  CZylSingleVolume<CZylMetaDataForImgZIncrement, 2847> m_ImgZIncrement;
  CZylSingleVolume<CZylMetaDataForImgTimeStart, 2879> m_ImgTimeStart;
  CZylSingleVolume<CZylMetaDataForImgTimeIncrement, 2911> m_ImgTimeIncrement;
  CZylSingleVolume<CZylMetaDataForImgLambdaStart, 2943> m_ImgLambdaStart;
  CZylSingleVolume<CZylMetaDataForImgLambdaIncrement, 2975> m_ImgLambdaIncrement;
  CZylArray<wchar_t, 2021, 3007, 3012, 3013> m_ImgDimChannelName;
  CZylScalar<int32_t, 2023, 3048, 3052> m_ImgDimMeaning;
  CZylSingleVolume<CZylMetaDataForWavelength, 3087> m_Wavelength;
};

class CZylMetaDataForDimension : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2007;
  explicit CZylMetaDataForDimension(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 4537) {}
  // Empty for a dummy dimension; one entry per channel in the channel dimension.
  const std::vector<CZylMetaDataForDimensionChannel*>* DimensionChannels() {
    return m_DimensionChannels.Get(DbgNode());
  }

private:
  CZylVolumeList<CZylMetaDataForDimensionChannel> m_DimensionChannels;
};

// --- Image stack properties, stage position, stack-level optical path ---

class CZylMetaDataForStackLevelObjWorkingDistance : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 120062;
  explicit CZylMetaDataForStackLevelObjWorkingDistance(CZylDataField* node)
      : CZylDataFieldNodeWrapper(node, kTag, 158) {}
  const double* WdAbsolute() { return m_WdAbsolute.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* WdUnit() { return m_WdUnit.Get(DbgNode()); }

private:
  CZylScalar<double, kZylValueTag, 187, 191> m_WdAbsolute;
  CZylArray<wchar_t, kZylUnitTag, 226, 231, 232> m_WdUnit;
};

class CZylMetaDataForStackLevelDevicePropSet : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 120114;
  explicit CZylMetaDataForStackLevelDevicePropSet(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 543) {}
  const double* ObjMagnification() { return m_ObjMagnification.Get(DbgNode()); }
  const double* ObjAperture() { return m_ObjAperture.Get(DbgNode()); }
  CZylMetaDataForStackLevelObjWorkingDistance* StackLevelObjWorkingDistance() {
    return m_StackLevelObjWorkingDistance.Get(DbgNode());
  }
  const CArrayStartAndSize<wchar_t>* ObjName() { return m_ObjName.Get(DbgNode()); }
  // The immersion medium's code.
  const int32_t* ObjType() { return m_ObjType.Get(DbgNode()); }
  const double* ObjRefractiveIndex() { return m_ObjRefractiveIndex.Get(DbgNode()); }

private:
  CZylScalar<double, 120060, 578, 582> m_ObjMagnification;
  CZylScalar<double, 120061, 617, 621> m_ObjAperture;
  CZylSingleVolume<CZylMetaDataForStackLevelObjWorkingDistance, 656> m_StackLevelObjWorkingDistance;
  CZylArray<wchar_t, 120063, 688, 693, 694> m_ObjName;
  CZylScalar<int32_t, 120064, 729, 733> m_ObjType;
  CZylScalar<double, 120079, 768, 772> m_ObjRefractiveIndex;
};

class CZylMetaDataForStackLevelDeviceID : public CZylDataFieldNodeWrapper {
public:
  explicit CZylMetaDataForStackLevelDeviceID(CZylDataField* node)
      : CZylDataFieldNodeWrapper(node, 0, ZylFormat::kLastDeviceTag, 1984) {}
  CZylMetaDataForStackLevelDevicePropSet* StackLevelDevicePropSet() { return m_StackLevelDevicePropSet.Get(DbgNode()); }
  // 20000: the objective revolver.
  const int32_t* DeviceSubType() { return m_DeviceSubType.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForStackLevelDevicePropSet, 2019> m_StackLevelDevicePropSet;
  CZylScalar<int32_t, 120130, 2051, 2055> m_DeviceSubType;
};

class CZylMetaDataForStackLevelImgOpticalPath : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2043;
  explicit CZylMetaDataForStackLevelImgOpticalPath(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3133) {}
  // In stored order, not sorted by tag.
  const std::vector<CZylMetaDataForStackLevelDeviceID*>* StackLevelDeviceIDs() {
    return m_StackLevelDeviceIDs.Get(DbgNode());
  }

private:
  CZylDeviceList<CZylMetaDataForStackLevelDeviceID> m_StackLevelDeviceIDs;
};

// The node may also be a byte-array field holding the table itself; it has
// no children then, and LUTAbsolute answers null.
class CZylMetaDataForImgDisplayLutForSingleChannel : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2004;
  explicit CZylMetaDataForImgDisplayLutForSingleChannel(CZylDataField* node)
      : CZylDataFieldNodeWrapper(node, kTag, 3191) {}
  // Entries of three bytes.
  const CArrayStartAndSize<unsigned char>* LUTAbsolute() { return m_LUTAbsolute.Get(DbgNode()); }

private:
  CZylArray<unsigned char, kZylValueTag, 3219, 3224, 3225> m_LUTAbsolute;
};

class CZylMetaDataForimgStagePosY : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 21008;
  explicit CZylMetaDataForimgStagePosY(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 1758) {}
  const double* YAbsolute() { return m_YAbsolute.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* YUnit() { return m_YUnit.Get(DbgNode()); }

private:
  CZylScalar<double, kZylValueTag, 1787, 1791> m_YAbsolute;
  CZylArray<wchar_t, kZylUnitTag, 1826, 1831, 1832> m_YUnit;
};

class CZylMetaDataForimgStagePosX : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 21007;
  explicit CZylMetaDataForimgStagePosX(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 1871) {}
  const double* XAbsolute() { return m_XAbsolute.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* XUnit() { return m_XUnit.Get(DbgNode()); }

private:
  CZylScalar<double, kZylValueTag, 1900, 1904> m_XAbsolute;
  CZylArray<wchar_t, kZylUnitTag, 1939, 1944, 1945> m_XUnit;
};

class CZylMetaDataForimgDevPropSet : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 21000;
  explicit CZylMetaDataForimgDevPropSet(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3263) {}
  CZylMetaDataForimgStagePosX* imgStagePosX() { return m_imgStagePosX.Get(DbgNode()); }
  CZylMetaDataForimgStagePosY* imgStagePosY() { return m_imgStagePosY.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForimgStagePosX, 3294> m_imgStagePosX;
  CZylSingleVolume<CZylMetaDataForimgStagePosY, 3326> m_imgStagePosY;
};

class CZylMetaDataForMultiDimImgProps : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2005;
  explicit CZylMetaDataForMultiDimImgProps(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 4605) {}
  CZylMetaDataForimgDevPropSet* imgDevPropSet() { return m_imgDevPropSet.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* ImgFrameYUnitRWC() { return m_ImgFrameYUnitRWC.Get(DbgNode()); }
  const CArrayStartAndSize<double>* ImgDisplayLimits() { return m_ImgDisplayLimits.Get(DbgNode()); }
  CZylMetaDataForImgDisplayLutForSingleChannel* ImgDisplayLutForSingleChannel() {
    return m_ImgDisplayLutForSingleChannel.Get(DbgNode());
  }
  const CArrayStartAndSize<double>* ImgFrameOriginRWC() { return m_ImgFrameOriginRWC.Get(DbgNode()); }
  const CArrayStartAndSize<double>* ImgFrameScaleRWC() { return m_ImgFrameScaleRWC.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* ImgFrameUnitRWC() { return m_ImgFrameUnitRWC.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* ImgStackName() { return m_ImgStackName.Get(DbgNode()); }
  CZylMetaDataForStackLevelImgOpticalPath* StackLevelImgOpticalPath() {
    return m_StackLevelImgOpticalPath.Get(DbgNode());
  }
  // Seconds since 1970-01-01 00:00:00 UTC.
  const int64_t* ImgCreationTime() { return m_ImgCreationTime.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForimgDevPropSet, 4659> m_imgDevPropSet;
  CZylArray<wchar_t, 2064, 4691, 4696, 4697> m_ImgFrameYUnitRWC;
  CZylArray<double, 2003, 4732, 4737, 4738> m_ImgDisplayLimits;
  CZylSingleVolume<CZylMetaDataForImgDisplayLutForSingleChannel, 4773> m_ImgDisplayLutForSingleChannel;
  CZylArray<double, 2018, 4805, 4810, 4811> m_ImgFrameOriginRWC;
  CZylArray<double, 2019, 4846, 4851, 4852> m_ImgFrameScaleRWC;
  CZylArray<wchar_t, 2020, 4887, 4892, 4893> m_ImgFrameUnitRWC;
  CZylArray<wchar_t, 2030, 4928, 4933, 4934> m_ImgStackName;
  CZylSingleVolume<CZylMetaDataForStackLevelImgOpticalPath, 5008> m_StackLevelImgOpticalPath;
  CZylScalar<int64_t, 2015, 5041, 5045> m_ImgCreationTime;
};

// --- Image stacks and frames ---

// Blob fields: no accessors; readers take the blob record from DbgNode().
class CZylMetaDataForChannelBlob : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2024;
  explicit CZylMetaDataForChannelBlob(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3774) {}
};

class CZylMetaDataForZylLayerBlob : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2024;
  explicit CZylMetaDataForZylLayerBlob(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 4512) {}
};

class CZylMetaDataForFrameBlob : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2024;
  explicit CZylMetaDataForFrameBlob(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3554) {}
};

class CZylMetaDataForChannelProp : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2036;
  explicit CZylMetaDataForChannelProp(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 4454) {}
  const std::vector<CZylMetaDataForChannelBlob*>* ChannelBlobs() { return m_ChannelBlobs.Get(DbgNode()); }

private:
  CZylVolumeList<CZylMetaDataForChannelBlob> m_ChannelBlobs;
};

// The pixel boundary of a stack whose pixels are not in a Kbt container.
class CZylMetaDataForPixelFrameDataProperties : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2037;
  explicit CZylMetaDataForPixelFrameDataProperties(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3362) {}
  // {x, y, width, height}, as stored: the count is the reader's to check.
  const CArrayStartAndSize<int>* ImgBoundary() { return m_ImgBoundary.Get(DbgNode()); }

private:
  CZylArray<int, 2053, 3391, 3396, 3397> m_ImgBoundary;
};

// The frame's pixels lie in the stack's Kbt container.
class CZylMetaDataForKbtFile : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2018;
  explicit CZylMetaDataForKbtFile(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3435) {}
  // {x, y, width, height}, as stored: the count is the reader's to check.
  const CArrayStartAndSize<int>* ImgBoundary() { return m_ImgBoundary.Get(DbgNode()); }
  // {left cropping, top cropping} of the container's level-0 tile matrix.
  const CArrayStartAndSize<int>* TileMatrixPixelOriginShiftFromCroppedImgPixelOrigin() {
    return m_TileMatrixPixelOriginShiftFromCroppedImgPixelOrigin.Get(DbgNode());
  }

private:
  CZylArray<int, 2053, 3467, 3472, 3473> m_ImgBoundary;
  CZylArray<int, 2410, 3509, 3514, 3515> m_TileMatrixPixelOriginShiftFromCroppedImgPixelOrigin;
};

// A frame holding vector graphics only; nothing below it is read.
class CZylMetaDataForVectorGraphicsFrame : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2017;
  explicit CZylMetaDataForVectorGraphicsFrame(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3579) {}
};

// The frame's pixels lie in a TIFF directory of the document.
class CZylMetaDataForFrameTiffIfd : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2016;
  explicit CZylMetaDataForFrameTiffIfd(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3604) {}
  // Counted from 0 along the document's directory chain; as stored.
  uint32_t IdxOfTiffIfd() { return ZylFormat::SecondTagOf(DbgNode(), 3614); }
};

// The frame's position on one axis, in the unit that Units names.
class CZylMetaDataForLCoordOfFrame : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2041;
  explicit CZylMetaDataForLCoordOfFrame(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 2094) {}
  const double* Value() { return m_Value.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* Units() { return m_Units.Get(DbgNode()); }

private:
  CZylScalar<double, kZylValueTag, 2123, 2127> m_Value;
  CZylArray<wchar_t, kZylUnitTag, 2162, 2167, 2168> m_Units;
};

class CZylMetaDataForTCoordOfFrame : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2017;
  explicit CZylMetaDataForTCoordOfFrame(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 2207) {}
  const double* Value() { return m_Value.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* Units() { return m_Units.Get(DbgNode()); }

private:
  CZylScalar<double, kZylValueTag, 2236, 2240> m_Value;
  CZylArray<wchar_t, kZylUnitTag, 2275, 2280, 2281> m_Units;
};

class CZylMetaDataForZCoordOfFrame : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2014;
  explicit CZylMetaDataForZCoordOfFrame(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 2320) {}
  const double* Value() { return m_Value.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* Units() { return m_Units.Get(DbgNode()); }

private:
  CZylScalar<double, kZylValueTag, 2349, 2353> m_Value;
  CZylArray<wchar_t, kZylUnitTag, 2388, 2393, 2394> m_Units;
};

class CZylMetaDataForFrameProperties : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2006;
  explicit CZylMetaDataForFrameProperties(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3639) {}
  CZylMetaDataForZCoordOfFrame* ZCoordOfFrame() { return m_ZCoordOfFrame.Get(DbgNode()); }
  CZylMetaDataForTCoordOfFrame* TCoordOfFrame() { return m_TCoordOfFrame.Get(DbgNode()); }
  CZylMetaDataForLCoordOfFrame* LCoordOfFrame() { return m_LCoordOfFrame.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForZCoordOfFrame, 3673> m_ZCoordOfFrame;
  CZylSingleVolume<CZylMetaDataForTCoordOfFrame, 3705> m_TCoordOfFrame;
  CZylSingleVolume<CZylMetaDataForLCoordOfFrame, 3737> m_LCoordOfFrame;
};

class CZylMetaDataForImgFrame : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2002;
  explicit CZylMetaDataForImgFrame(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 5093) {}
  CZylMetaDataForFrameProperties* FrameProperties() { return m_FrameProperties.Get(DbgNode()); }
  CZylMetaDataForFrameTiffIfd* FrameTiffIfd() { return m_FrameTiffIfd.Get(DbgNode()); }
  CZylMetaDataForVectorGraphicsFrame* VectorGraphicsFrame() { return m_VectorGraphicsFrame.Get(DbgNode()); }
  const std::vector<CZylMetaDataForFrameBlob*>* FrameBlobs() { return m_FrameBlobs.Get(DbgNode()); }
  CZylMetaDataForKbtFile* KbtFile() { return m_KbtFile.Get(DbgNode()); }
  CZylMetaDataForPixelFrameDataProperties* PixelFrameDataProperties() {
    return m_PixelFrameDataProperties.Get(DbgNode());
  }
  // The frame held vector-graphics data of the form the reader does not
  // keep, so VectorGraphicsFrame() cannot show it.
  bool HeldUnkeptVectorGraphics() {
    return ZylFormat::HasDroppedField(DbgNode(), CZylMetaDataForVectorGraphicsFrame::kTag,
                                      ZylDroppedField::VectorGraphics);
  }
  // The frame held a field of the tag that was dropped as damaged.
  bool LostField(uint32_t tag) { return ZylFormat::HasDroppedField(DbgNode(), tag, ZylDroppedField::Lost); }

private:
  CZylSingleVolume<CZylMetaDataForFrameProperties, 5139> m_FrameProperties;
  CZylSingleVolume<CZylMetaDataForFrameTiffIfd, 5171> m_FrameTiffIfd;
  CZylSingleVolume<CZylMetaDataForVectorGraphicsFrame, 5203> m_VectorGraphicsFrame;
  CZylVolumeList<CZylMetaDataForFrameBlob> m_FrameBlobs;
  CZylSingleVolume<CZylMetaDataForKbtFile, 5259> m_KbtFile;
  CZylSingleVolume<CZylMetaDataForPixelFrameDataProperties, 5291> m_PixelFrameDataProperties;
};

class CZylMetaDataForMultiDimImg : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2001;
  explicit CZylMetaDataForMultiDimImg(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 5635) {}
  // Frame 0 tells where the stack's pixels lie.
  const std::vector<CZylMetaDataForImgFrame*>* ImgFrames() { return m_ImgFrames.Get(DbgNode()); }
  // The stack's identifier, the ID of the image built on it.
  uint32_t StackID() { return ZylFormat::SecondTagOf(DbgNode(), 5676); }
  CZylMetaDataForMultiDimImgProps* MultiDimImgProps() { return m_MultiDimImgProps.Get(DbgNode()); }
  const std::vector<CZylMetaDataForDimension*>* Dimensions() { return m_Dimensions.Get(DbgNode()); }
  const std::vector<CZylMetaDataForZylLayerBlob*>* ZylLayerBlobs() { return m_ZylLayerBlobs.Get(DbgNode()); }
  // The number of points along each non-pixel axis.
  const CArrayStartAndSize<unsigned int>* NumOfPointsPerDim() { return m_NumOfPointsPerDim.Get(DbgNode()); }
  const std::vector<CZylMetaDataForChannelProp*>* ChannelProps() { return m_ChannelProps.Get(DbgNode()); }

private:
  CZylVolumeList<CZylMetaDataForImgFrame> m_ImgFrames;
  CZylSingleVolume<CZylMetaDataForMultiDimImgProps, 5725> m_MultiDimImgProps;
  CZylVolumeList<CZylMetaDataForDimension> m_Dimensions;
  CZylVolumeList<CZylMetaDataForZylLayerBlob> m_ZylLayerBlobs;
  CZylArray<unsigned int, 2003, 5812, 5817, 5818> m_NumOfPointsPerDim;
  CZylVolumeList<CZylMetaDataForChannelProp> m_ChannelProps;
};

// --- Document level ---

// A blob field of the image collection; no accessors.
class CZylMetaDataForZylFileBlob : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2024;
  explicit CZylMetaDataForZylFileBlob(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 5489) {}
};

class CZylMetaDataForDispChannel : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2013;
  explicit CZylMetaDataForDispChannel(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 2433) {}
  // The StackID of the stack that the channel shows.
  const int32_t* StackToBeDisplayed() { return m_StackToBeDisplayed.Get(DbgNode()); }
  const int32_t* ImgDspOperType() { return m_ImgDspOperType.Get(DbgNode()); }
  // Hidden when bit 0 is set.
  const ZylBool* ImgDspLayerHidden() { return m_ImgDspLayerHidden.Get(DbgNode()); }

private:
  CZylScalar<int32_t, 10005, 2457, 2461> m_StackToBeDisplayed;
  CZylScalar<int32_t, 10000, 2496, 2500> m_ImgDspOperType;
  CZylScalar<ZylBool, 10056, 2535, 2539> m_ImgDspLayerHidden;
};

class CZylMetaDataForDispLayer : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2012;
  explicit CZylMetaDataForDispLayer(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3799) {}
  // The layer's index.
  uint32_t StackIdx() { return ZylFormat::SecondTagOf(DbgNode(), 3819); }
  const std::vector<CZylMetaDataForDispChannel*>* DispChannels() { return m_DispChannels.Get(DbgNode()); }

private:
  CZylVolumeList<CZylMetaDataForDispChannel> m_DispChannels;
};

class CZylMetaDataForDisplayProcessFlow : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2011;
  explicit CZylMetaDataForDisplayProcessFlow(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 5514) {}
  const std::vector<CZylMetaDataForDispLayer*>* DispLayers() { return m_DispLayers.Get(DbgNode()); }

private:
  CZylVolumeList<CZylMetaDataForDispLayer> m_DispLayers;
};

// The old-style thumbnail, tried first.
class CZylMetaDataForDocThumb : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 38;
  explicit CZylMetaDataForDocThumb(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 5403) {}
  const CArrayStartAndSize<unsigned char>* DocThumbArray() { return m_DocThumbArray.Get(DbgNode()); }

private:
  CZylArray<unsigned char, kZylValueTag, 5445, 5450, 5451> m_DocThumbArray;
};

class CZylMetaDataForOldDocProperties : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2;
  explicit CZylMetaDataForOldDocProperties(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 6655) {}
  CZylMetaDataForDocThumb* DocThumb() { return m_DocThumb.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForDocThumb, 6683> m_DocThumb;
};

class CZylMetaDataForNewDocThumb : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 38;
  explicit CZylMetaDataForNewDocThumb(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 2579) {}
  const CArrayStartAndSize<unsigned char>* DocThumbArray() { return m_DocThumbArray.Get(DbgNode()); }

private:
  CZylArray<unsigned char, kZylValueTag, 2607, 2612, 2613> m_DocThumbArray;
};

class CZylMetaDataForImgDocPropSet : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2109;
  explicit CZylMetaDataForImgDocPropSet(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 3868) {}
  CZylMetaDataForNewDocThumb* NewDocThumb() { return m_NewDocThumb.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* docNote() { return m_docNote.Get(DbgNode()); }
  // Seconds since 1970 (UTC).
  const int64_t* docTime() { return m_docTime.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* docAuthor() { return m_docAuthor.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* docCreatorName() { return m_docCreatorName.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* docProductName() { return m_docProductName.Get(DbgNode()); }
  const CArrayStartAndSize<wchar_t>* docProductVersion() { return m_docProductVersion.Get(DbgNode()); }
  const int32_t* docCreatorMajorVersion() { return m_docCreatorMajorVersion.Get(DbgNode()); }
  const int32_t* docCreatorMinorVersion() { return m_docCreatorMinorVersion.Get(DbgNode()); }
  const int32_t* docCreatorSubVersion() { return m_docCreatorSubVersion.Get(DbgNode()); }
  const int32_t* docCreatorBuildNumber() { return m_docCreatorBuildNumber.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForNewDocThumb, 3927> m_NewDocThumb;
  CZylArray<wchar_t, 13, 3959, 3964, 3965> m_docNote;
  CZylScalar<int64_t, 14, 4000, 4004> m_docTime;
  CZylArray<wchar_t, 15, 4039, 4044, 4045> m_docAuthor;
  CZylArray<wchar_t, 17, 4080, 4085, 4086> m_docCreatorName;
  CZylArray<wchar_t, 34, 4162, 4167, 4168> m_docProductName;
  CZylArray<wchar_t, 35, 4203, 4208, 4209> m_docProductVersion;
  CZylScalar<int32_t, 18, 4244, 4248> m_docCreatorMajorVersion;
  CZylScalar<int32_t, 19, 4283, 4287> m_docCreatorMinorVersion;
  CZylScalar<int32_t, 20, 4322, 4326> m_docCreatorSubVersion;
  CZylScalar<int32_t, 21, 4361, 4365> m_docCreatorBuildNumber;
};

class CZylMetaDataForImgCollProps : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2004;
  explicit CZylMetaDataForImgCollProps(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 5572) {}
  CZylMetaDataForImgDocPropSet* ImgDocPropSet() { return m_ImgDocPropSet.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForImgDocPropSet, 5600> m_ImgDocPropSet;
};

class CZylMetaDataForImgColl : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 2000;
  explicit CZylMetaDataForImgColl(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 6826) {}
  const std::vector<CZylMetaDataForMultiDimImg*>* MultiDimImgs() { return m_MultiDimImgs.Get(DbgNode()); }
  CZylMetaDataForImgCollProps* ImgCollProps() { return m_ImgCollProps.Get(DbgNode()); }
  CZylMetaDataForDisplayProcessFlow* DisplayProcessFlow() { return m_DisplayProcessFlow.Get(DbgNode()); }
  // {version, build number}, as stored: the count is the reader's to check.
  const CArrayStartAndSize<unsigned int>* ZYLVersionNumber() { return m_ZYLVersionNumber.Get(DbgNode()); }
  const std::vector<CZylMetaDataForZylFileBlob*>* ZylFileBlobs() { return m_ZylFileBlobs.Get(DbgNode()); }

private:
  CZylVolumeList<CZylMetaDataForMultiDimImg> m_MultiDimImgs;
  CZylSingleVolume<CZylMetaDataForImgCollProps, 6896> m_ImgCollProps;
  CZylSingleVolume<CZylMetaDataForDisplayProcessFlow, 6928> m_DisplayProcessFlow;
  CZylArray<unsigned int, 2035, 6967, 6972, 6973> m_ZYLVersionNumber;
  CZylVolumeList<CZylMetaDataForZylFileBlob> m_ZylFileBlobs;
};

// --- Region shapes (the trees of measurement objects) ---

class CZylMetaDataForShapeProperty : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 4096;
  explicit CZylMetaDataForShapeProperty(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 5331) {}
  const CArrayStartAndSize<wchar_t>* RoiName() { return m_RoiName.Get(DbgNode()); }

private:
  CZylArray<wchar_t, 512, 5359, 5364, 5365> m_RoiName;
};

// The geometry of a shape. Every point is a double array {x, y, ...}, as
// stored: the count is the reader's to check.
class CZylMetaDataForShapeVolumeObject : public CZylDataFieldNodeWrapper {
public:
  using Point = CArrayStartAndSize<double>;

  static constexpr uint32_t kTag = 0;
  explicit CZylMetaDataForShapeVolumeObject(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 5887) {}
  const Point* RectTopLeft() { return m_RectTopLeft.Get(DbgNode()); }
  const Point* RectBottomRight() { return m_RectBottomRight.Get(DbgNode()); }
  const Point* RotRectRotationPoint() { return m_RotRectRotationPoint.Get(DbgNode()); }
  const Point* RotRectFirstSide() { return m_RotRectFirstSide.Get(DbgNode()); }
  const Point* RotRectSecondSide() { return m_RotRectSecondSide.Get(DbgNode()); }
  const Point* CircleFirstPoint() { return m_CircleFirstPoint.Get(DbgNode()); }
  const Point* CircleSecondPoint() { return m_CircleSecondPoint.Get(DbgNode()); }
  const Point* CircleThirdPoint() { return m_CircleThirdPoint.Get(DbgNode()); }
  // A point on the circle, not a length.
  const Point* RadiusOfCircle() { return m_RadiusOfCircle.Get(DbgNode()); }
  const Point* CenterOfCircle() { return m_CenterOfCircle.Get(DbgNode()); }
  // Independent of the length of PolygonPts: neither is adjusted to the other.
  const int32_t* PolygonNumOfPts() { return m_PolygonNumOfPts.Get(DbgNode()); }
  const Point* SinglePoint() { return m_SinglePoint.Get(DbgNode()); }
  // One field per point, in stored order.
  const std::vector<Point>* PolygonPts() { return m_PolygonPts.Get(DbgNode()); }
  const Point* EllipseCenter() { return m_EllipseCenter.Get(DbgNode()); }
  const Point* EllipseXCoords() { return m_EllipseXCoords.Get(DbgNode()); }
  const Point* EllipseYCoords() { return m_EllipseYCoords.Get(DbgNode()); }
  CZylMetaDataForShapeProperty* ShapeProperty() { return m_ShapeProperty.Get(DbgNode()); }

private:
  CZylArray<double, 20993, 5964, 5969, 5970> m_RectTopLeft;
  CZylArray<double, 20994, 6005, 6010, 6011> m_RectBottomRight;
  CZylArray<double, 21344, 6046, 6051, 6052> m_RotRectRotationPoint;
  CZylArray<double, 21345, 6087, 6092, 6093> m_RotRectFirstSide;
  CZylArray<double, 21346, 6128, 6133, 6134> m_RotRectSecondSide;
  CZylArray<double, 21341, 6169, 6174, 6175> m_CircleFirstPoint;
  CZylArray<double, 21342, 6210, 6215, 6216> m_CircleSecondPoint;
  CZylArray<double, 21343, 6251, 6256, 6257> m_CircleThirdPoint;
  CZylArray<double, 21329, 6292, 6297, 6298> m_RadiusOfCircle;
  CZylArray<double, 21330, 6333, 6338, 6339> m_CenterOfCircle;
  CZylScalar<int32_t, 20737, 6374, 6378> m_PolygonNumOfPts;
  CZylArray<double, 21249, 6413, 6418, 6419> m_SinglePoint;
  CZylArrayList<double, 20738, 6454> m_PolygonPts;
  CZylArray<double, 21347, 6481, 6486, 6487> m_EllipseCenter;
  CZylArray<double, 21348, 6522, 6527, 6528> m_EllipseXCoords;
  CZylArray<double, 21349, 6563, 6568, 6569> m_EllipseYCoords;
  CZylSingleVolume<CZylMetaDataForShapeProperty, 6604> m_ShapeProperty;
};

class CZylMetaDataForShapeVolume : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 0x40000001;
  explicit CZylMetaDataForShapeVolume(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 6718) {}
  // The shape class, e.g. "qz.polygon.meas".
  const CArrayStartAndSize<wchar_t>* RoiShape() { return m_RoiShape.Get(DbgNode()); }
  CZylMetaDataForShapeVolumeObject* ShapeVolumeObject() { return m_ShapeVolumeObject.Get(DbgNode()); }

private:
  CZylArray<wchar_t, 1, 6749, 6754, 6755> m_RoiShape;
  CZylSingleVolume<CZylMetaDataForShapeVolumeObject, 6790> m_ShapeVolumeObject;
};

// --- The root ---

// The root of a tag tree (tag 0): the document's, or a measurement object's.
class CZylImgDocMetaData : public CZylDataFieldNodeWrapper {
public:
  static constexpr uint32_t kTag = 0;
  explicit CZylImgDocMetaData(CZylDataField* node) : CZylDataFieldNodeWrapper(node, kTag, 7038) {}
  CZylMetaDataForImgColl* ImgColl() { return m_ImgColl.Get(DbgNode()); }
  // Only in the roots of measurement objects.
  CZylMetaDataForShapeVolume* ShapeVolume() { return m_ShapeVolume.Get(DbgNode()); }
  CZylMetaDataForOldDocProperties* OldDocProperties() { return m_OldDocProperties.Get(DbgNode()); }

private:
  CZylSingleVolume<CZylMetaDataForImgColl, 7078> m_ImgColl;
  CZylSingleVolume<CZylMetaDataForShapeVolume, 7110> m_ShapeVolume;
  CZylSingleVolume<CZylMetaDataForOldDocProperties, 7183> m_OldDocProperties;
};
