// Regions of interest of an image stack, read from the measurement blobs of
// the stack, its frames, its channels and the document. Version-3 blobs hold
// one small tag tree per measured object, version-4 blobs one UTF-16 XML
// text; both end in the same region records.
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "CommonImageAccess/VectorGraphicsImage.h"
#include "CommonImageAccess/VectorGraphicsShapes.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"
#include "ZylRoiShapes.h"

namespace {
// Goes with a literal number into the ZYL_ASSERT calls below. The numbers are fixed labels rather
// than __LINE__, so moving code does not change them.
const char kSource[] = "ZylMultiDimImage_VectorGraphicsImage";
// Body version, byte length and byte-order mark ahead of the XML text.
constexpr uint32_t kV4HeadBytes = 10;

using CPoints = std::vector<CVectorGraphicsPoint*>;

// Deletes the points of a list that has not been handed on.
class CPointsGuard {
public:
  // Keeps a reference, not a copy, so it deletes whatever the list holds when the scope ends.
  // Declare it after its list, so that it is destroyed first; emptying the list by swap or clear
  // is how ownership is taken away from it.
  explicit CPointsGuard(CPoints& points) : points_(points) {}
  ~CPointsGuard() {
    CallDeleteOnAllPointersIn(points_);
    points_.clear();
  }
  // A copy would refer to the same list, and its destructor would delete the points while the
  // first guard's scope still uses them.
  CPointsGuard(const CPointsGuard&) = delete;
  CPointsGuard& operator=(const CPointsGuard&) = delete;

private:
  CPoints& points_;
};

// After the name and the two texts come the number of points, whether that number is exact or a
// minimum, and the way a version-3 blob stores the points. The number counts points as stored in
// version-4 XML, before corners are added: qz.twopoint.rectangle has 2 here and ends with 4. The
// version-3 path does not check it.
const CZylRoiShapeClass kShapeClasses[] = {
    {L"qz.twopoint.rectangle", L"CLIP", L"POLYGON", 2, true, ZylV3Points::Rectangle},
    {L"qz.rotrectangle", L"CLIP", L"POLYGON", 3, true, ZylV3Points::Rectangle},
    {L"qz.rotellipses", L"CLIP", L"ELLIPSE", 3, true, ZylV3Points::Ellipse},
    {L"qz.circle.twopoint.meas", L"CLIP", L"ELLIPSE", 2, true, ZylV3Points::Circle},
    {L"qz.circle.threepoint", L"CLIP", L"ELLIPSE", 3, true, ZylV3Points::Circle},
    {L"qz.polygon.meas", L"CLIP", L"POLYGON", 3, false, ZylV3Points::List},
    {L"qz.line.meas", L"LINE", L"LINE", 2, true, ZylV3Points::List},
    {L"qz.dot.meas", L"POINT", L"POINT", 1, true, ZylV3Points::Single},
    {L"qz.polyline.meas", L"LINE", L"LINE", 2, false, ZylV3Points::List},
    {L"qz.freeline.meas", L"LINE", L"LINE", 1, false, ZylV3Points::List},
    {L"qz.interpoly.meas", L"CLIP", L"POLYGON", 3, false, ZylV3Points::None},
    {L"qz.freepoly.meas", L"CLIP", L"POLYGON", 3, false, ZylV3Points::List},
    {L"qz.magicwand.meas", L"CLIP", L"POLYGON", 3, false, ZylV3Points::None},
    {L"qz.origin", L"POINT", L"POINT", 1, true, ZylV3Points::None},
    {L"qz.perpdist", L"LINE", L"LINE", 3, true, ZylV3Points::None},
    {L"qz.circle.threepoint.two", L"LINE", L"LINE", 6, true, ZylV3Points::None},
};

std::unordered_set<std::wstring> RoisToIgnoreInit() {
  // The 10 is a starting bucket count, not a limit; the set grows as needed for the eleven names.
  // None of them is in kShapeClasses, so a class is either ignored or mapped, never both.
  std::unordered_set<std::wstring> classes(10);
  for (const wchar_t* name : {L"qz.angle.threepoint.meas", L"qz.angle.fourpoint.meas", L"qz.angle.ruler.meas",
                              L"qz.throatthickness", L"qz.multipointsonline", L"qz.multicircle2p", L"qz.multicircle3p",
                              L"qz.3dline.meas", L"qz.righttriangle.meas", L"qz.multiperpdist", L"qz.asymmetrydist"})
    classes.insert(name);
  return classes;
}

// Built at load, read without a lock, never changed.
const std::unordered_set<std::wstring> RoisToIgnore = RoisToIgnoreInit();

std::wstring TextOf(const CArrayStartAndSize<wchar_t>& view) { return std::wstring(view.start, CheckLen(view)); }

// A point field: a double array whose first two values are x and y.
CVectorGraphicsPoint* NewPoint(const CZylMetaDataForShapeVolumeObject::Point* field, int missingLine) {
  // The caller's number labels a missing field, so the failure shows which field was absent, while
  // a too short array has the one label 101. Values after the first two are not read. The caller
  // owns the new point.
  ZYL_ASSERT(field != nullptr, kSource, missingLine);
  ZYL_ASSERT(field->size >= 2, kSource, 101);
  return new CVectorGraphicsPoint(field->start[0], field->start[1]);
}

void Append(CPoints& points, CVectorGraphicsPoint* point) {
  // The point stays owned until push_back has succeeded; if growing the list throws, the point is
  // deleted instead of leaking.
  std::unique_ptr<CVectorGraphicsPoint> owned(point);
  points.push_back(owned.get());
  owned.release();
}

// --- XML helpers (the narrow parser hands out UTF-8) ---

bool HasAttribute(pugi::xml_node node, const char* name, const char* value) {
  // Goes through every attribute, so the position of the key does not matter. An empty node has no
  // attributes and gives false.
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (std::string(a.name()) == name && std::string(a.value()) == value)
      return true;
  return false;
}

// A node of the kind its place requires; any other is a broken document.
template <class T>
T& NodeAs(CZylDataField& node, int line) {
  // The cast gives null for a node of another type, so a wrong type is caught by the assertion
  // before the reference is formed.
  T* typed = dynamic_cast<T*>(&node);
  ZYL_ASSERT(typed != nullptr, kSource, line);
  return *typed;
}

// pugixml gives an empty name for a null node, so the name checks below also catch an element that
// is absent.
bool NameIs(pugi::xml_node node, const char* name) { return std::string(node.name()) == name; }

// The text held by a property's first child element.
std::string PropertyText(pugi::xml_node property) { return property.first_child().first_child().value(); }

// Text that does not start with a number, or an element without text, gives 0.0 and no error.
double NumberOf(pugi::xml_node element) { return std::atof(element.first_child().value()); }

}  // namespace

// --- Shape classes and point rules ---

const CZylRoiShapeClass* FindRoiShapeClass(const std::wstring& shapeClass) {
  // The comparison is exact and case-sensitive. The result points into the static table, so
  // callers must not delete it.
  for (const CZylRoiShapeClass& entry : kShapeClasses)
    if (shapeClass == entry.name)
      return &entry;
  return nullptr;
}

bool IsRoiToIgnore(const std::wstring& shapeClass) { return Exists(RoisToIgnore, shapeClass); }

void ModifyShapePointsAsPerNoxlRequirements(std::vector<CVectorGraphicsPoint*>& points,
                                            const std::wstring& shapeClass) {
  // Turns the points stored in version-4 XML into the final outline, in place. Classes without a
  // branch below, such as qz.polygon.meas or qz.line.meas, keep their points as they are.
  // Version-3 points do not come through here, as their readers build the outline themselves.
  const CZylRoiShapeClass* entry = FindRoiShapeClass(shapeClass);
  ZYL_ASSERT(entry != nullptr, kSource, 140);
  ZYL_ASSERT(!points.empty(), kSource, 141);
  // The branches below index p without further checks, so they rely on this test: p[5] is reached
  // only for a class whose exact count is 6.
  ZYL_ASSERT(entry->exactCount ? points.size() == entry->numOfPoints : points.size() >= entry->numOfPoints, kSource,
             143);
  CPoints& p = points;
  if (shapeClass == L"qz.twopoint.rectangle") {
    // The two stored points are opposite corners, and the new ones go between them so that the
    // list runs round the outline. With (1,2) and (5,8), second is (5,2) and fourth is (1,8),
    // giving (1,2), (5,2), (5,8), (1,8).
    std::unique_ptr<CVectorGraphicsPoint> second(new CVectorGraphicsPoint(p[1]->X(), p[0]->Y()));
    std::unique_ptr<CVectorGraphicsPoint> fourth(new CVectorGraphicsPoint(p[0]->X(), p[1]->Y()));
    // With room for four, neither the insert nor the push_back has to allocate, so neither can
    // throw after a point has been released.
    p.reserve(4);
    p.insert(p.begin() + 1, second.release());
    p.push_back(fourth.release());
  } else if (shapeClass == L"qz.rotrectangle") {
    std::unique_ptr<CVectorGraphicsPoint> d(Calc4thCoordOf3PtRect(*p[1], *p[0], *p[2]));
    // The computed corner goes before the third stored point, giving the same corner order as
    // GetRectanglePoints builds for version 3.
    p.insert(p.begin() + 2, d.release());
  } else if (shapeClass == L"qz.rotellipses") {
    CVectorGraphicsPoint* centre = p[0];
    CVectorGraphicsPoint* firstAxisEnd = p[1];
    CVectorGraphicsPoint* secondAxisEnd = p[2];
    // The list serves next as the output, so it must be empty. Clearing it drops the pointers
    // without deleting the points, which the local pointers still reach for the call; from here
    // the caller's guard no longer covers them. The two circle branches do the same.
    p.clear();
    GetEnclosingRectCoordsForEllipse(*centre, *firstAxisEnd, *secondAxisEnd, p);
  } else if (shapeClass == L"qz.circle.twopoint.meas") {
    CVectorGraphicsPoint* centre = p[0];
    CVectorGraphicsPoint* onCircle = p[1];
    p.clear();
    GetEnclosingRectCoordsFor2ptCircle(*centre, *onCircle, p);
  } else if (shapeClass == L"qz.circle.threepoint") {
    CVectorGraphicsPoint* a = p[0];
    CVectorGraphicsPoint* b = p[1];
    CVectorGraphicsPoint* c = p[2];
    p.clear();
    GetEnclosingRectCoordsFor3ptCircle(*a, *b, *c, p);
  } else if (shapeClass == L"qz.circle.threepoint.two") {
    // Six points describe two circles, three points each, and the result is the line between their
    // centres. Both centres must be computed before the stored points are deleted.
    std::unique_ptr<CVectorGraphicsPoint> first(GetCenterOfCircleFor3ptCircle(*p[0], *p[1], *p[2]));
    std::unique_ptr<CVectorGraphicsPoint> second(GetCenterOfCircleFor3ptCircle(*p[3], *p[4], *p[5]));
    CallDeleteOnAllPointersIn(p);
    p.clear();
    p.push_back(first.release());
    p.push_back(second.release());
    ZYL_ASSERT(p.size() == 2, kSource, 186);
  }
}

std::vector<CVectorGraphicsPoint*> ReducedByPoint5(std::vector<CVectorGraphicsPoint*>& points) {
  // Moves each point by half a unit towards the origin on both axes: (10.5, 20) becomes (10,
  // 19.5). The old points are deleted only once all new ones exist, so if an allocation fails the
  // caller's list is still whole and the guard frees the partial copy.
  CPoints reduced;
  CPointsGuard guard(reduced);
  reduced.reserve(points.size());
  for (CVectorGraphicsPoint* point : points)
    Append(reduced, new CVectorGraphicsPoint(point->X() - 0.5, point->Y() - 0.5));
  CallDeleteOnAllPointersIn(points);
  points.clear();
  CPoints result;
  // The points move into a list the guard does not refer to. Returning reduced directly could let
  // the guard delete the points of the returned list.
  result.swap(reduced);
  return result;
}

void AppendRoiRecord(std::vector<CVectorGraphicsImage*>& regions, const std::wstring& name, const std::wstring& shape,
                     const std::wstring& shapeType, std::vector<CVectorGraphicsPoint*>& points) {
  // Takes over the caller's points: they are deleted and the caller's list is empty afterwards, so
  // the caller's guard finds nothing left to delete.
  CPoints shifted = ReducedByPoint5(points);
  CPointsGuard guard(shifted);
  // The id is the region's index in the list, so ids run on from 0 across all blobs of the walk.
  const auto id = static_cast<unsigned int>(regions.size());
  // Reserving first means the push_back below cannot fail on growth once the region has been
  // created.
  regions.reserve(regions.size() + 1);
  CPoints handedOver;
  // Empties shifted, so that the guard does not delete points that now go to the region.
  handedOver.swap(shifted);
  regions.push_back(new CVectorGraphicsImage(id, name, shape, shapeType, 0.0, handedOver));
}

// --- The walk over the blobs ---

bool CZylMultiDimImage::VectorGraphicsImages_init(std::vector<CVectorGraphicsImage*>& regions) {
  // The list must start empty because ids are taken from its size and because the catch block
  // below deletes everything in it. The blobs are collected first and decoded afterwards, so
  // region ids follow the order stack, frames, channels, document.
  ZYL_ASSERT(regions.empty(), kSource, 215);
  std::vector<CZylDataField*> blobs;
  for (CZylMetaDataForZylLayerBlob* blob : *m_MetaData.ZylLayerBlobs())
    blobs.push_back(blob->DbgNode());
  for (CZylMetaDataForImgFrame* frame : *m_MetaData.ImgFrames())
    for (CZylMetaDataForFrameBlob* blob : *frame->FrameBlobs())
      blobs.push_back(blob->DbgNode());
  for (CZylMetaDataForChannelProp* channel : *m_MetaData.ChannelProps())
    for (CZylMetaDataForChannelBlob* blob : *channel->ChannelBlobs())
      blobs.push_back(blob->DbgNode());
  CZylImgDoc& doc = ZylImgDoc();
  // A document without metadata or without an image collection adds no blobs of its own; this is
  // not an error.
  if (CZylImgDocMetaData* root = doc.MetaData())
    if (CZylMetaDataForImgColl* coll = root->ImgColl())
      for (CZylMetaDataForZylFileBlob* blob : *coll->ZylFileBlobs())
        blobs.push_back(blob->DbgNode());
  // A walk that ends in an internal error leaves no partial list behind: a
  // later request would take it for the image's complete regions.
  try {
    for (CZylDataField* node : blobs)
      if (!VectorGraphicsImages_initFromBlob(NodeAs<CZylDataFieldForBlob>(*node, 219), regions))
        return false;
  } catch (...) {
    CallDeleteOnAllPointersIn(regions);
    regions.clear();
    throw;
  }
  return true;
}

bool CZylMultiDimImage::VectorGraphicsImages_initFromBlob(CZylDataFieldForBlob& blob,
                                                          std::vector<CVectorGraphicsImage*>& regions) {
  CZylImgDoc& doc = ZylImgDoc();
  if (blob.Offset() < doc.FileSize())
    doc.Seek(blob.Offset(), CommonUtil::BfrSeekDirection::FromStart);
  // A blob that holds no measurements counts as success, so the walk goes on to the next one.
  if (!CZylImgDoc::IsZylBlobIdForAnyMeasurements(blob.BlobId()))
    return true;
  switch (blob.BlobVersion()) {
    case 3: {
      auto& withTags = NodeAs<CZylDataFieldForBlobWithZylTags>(blob, 238);
      // The tag trees are walked only after this read has succeeded; a failed read ends the whole
      // walk with false.
      if (!doc.ReadMeasureBlobWithZylTags(withTags))
        return false;
      return VectorGraphicsImages_initFromBlobWithZylTags(regions, withTags);
    }
    case 4: return ReadRoiBlobV4(blob, regions);
    case 5: LOG_A(L"TODO"); ZYL_ABORT();
    default: ZYL_ABORT();
  }
}

// --- Version 4: XML ---

bool CZylMultiDimImage::ReadRoiBlobV4(CZylDataFieldForBlob& blob, std::vector<CVectorGraphicsImage*>& regions) {
  CZylImgDoc& doc = ZylImgDoc();
  // The head is read in file order from the current position: version, length, byte-order mark.
  // The later ReadAt relies on the position standing just behind these 10 bytes.
  ZYL_ASSERT(doc.ReadUInt32() == 4, kSource, 272);
  const uint32_t length = doc.ReadUInt32();
  // UTF-16 units take two bytes, so an odd length cannot be right. The length includes the
  // byte-order mark, and the check for at least 2 keeps the subtraction below from wrapping round.
  ZYL_ASSERT(length % 2 == 0, kSource, 274);
  ZYL_ASSERT(length >= 2, kSource, 275);
  ZYL_ASSERT(doc.ReadUInt16() == 0xFEFF, kSource, 276);
  // The text must lie within the blob before any memory is taken for it.
  const uint64_t textBytes = length - 2;
  // The size test comes first because the subtraction is unsigned and would wrap for a blob
  // smaller than its head. With length 202, textBytes is 200 and the blob must have at least 210
  // bytes.
  if (blob.DataSizeInBytes() < kV4HeadBytes || textBytes > blob.DataSizeInBytes() - kV4HeadBytes || textBytes == 0) {
    LOG_A(L"Error: the XML text of a measurement blob (%u bytes) passes the end of its blob!", length);
    return false;
  }
  if (!doc.TakeBlobBody(blob, textBytes))
    return false;
  std::unique_ptr<unsigned char[]> text(new unsigned char[textBytes]);
  // A document cut short since the open does not hold the text: an internal
  // error, as the reads of the blob's head raise, not an image without regions.
  ZYL_ASSERT(doc.ReadAt(text.get(), textBytes, doc.GetCurrentOffset()), kSource, 278);
  pugi::xml_document xml;
  // The mark has already been consumed, so the encoding is named explicitly. parse_default drops
  // comments and whitespace-only text, which the strict first_child and next_sibling steps below
  // depend on. Malformed XML gives false, whereas well-formed XML with the wrong structure fails
  // an assertion.
  if (!xml.load_buffer(text.get(), textBytes, pugi::parse_default, pugi::encoding_utf16_le))
    return false;
  ParseXmlOfRoiBlobV4(xml.child("mqXML"), regions);
  return true;
}

void CZylMultiDimImage::ParseXmlOfRoiBlobV4(pugi::xml_node root, std::vector<CVectorGraphicsImage*>& regions) {
  ZYL_ASSERT(NameIs(root, "mqXML"), kSource, 293);
  // Position matters here: VersionInfo must be the first child and Holder its direct successor,
  // while the object list is found by its key anywhere among the children of PropertySet.
  pugi::xml_node versionInfo = root.first_child();
  ZYL_ASSERT(NameIs(versionInfo, "VersionInfo"), kSource, 295);
  pugi::xml_node holder = versionInfo.next_sibling();
  ZYL_ASSERT(NameIs(holder, "Holder"), kSource, 297);
  pugi::xml_node propertySet = holder.first_child();
  ZYL_ASSERT(NameIs(propertySet, "PropertySet"), kSource, 299);
  pugi::xml_node objects = propertySet.find_child_by_attribute("Key", "measure:ObjectList");
  ZYL_ASSERT(NameIs(objects, "Property"), kSource, 301);
  ReadEachXmlRoi(objects, regions);
}

void CZylMultiDimImage::ReadEachXmlRoi(pugi::xml_node objects, std::vector<CVectorGraphicsImage*>& regions) {
  for (pugi::xml_node object = objects.first_child(); object; object = object.next_sibling()) {
    // An object holds at most one child. With none, holder is a null node, the property loop does
    // not run, and the object is skipped below for want of a shape.
    ZYL_ASSERT(!object.first_child().next_sibling(), kSource, 307);
    pugi::xml_node holder = object.first_child();
    std::wstring name, shapeType, shape, shapeClass;
    CPoints points;
    // Made anew for each object, so the points are freed both when an object is skipped with
    // continue and when an assertion throws.
    CPointsGuard guard(points);
    bool objectTypeSeen = false;
    for (pugi::xml_node p = holder.first_child(); p; p = p.next_sibling()) {
      if (HasAttribute(p, "Key", "measure:ObjectName")) {
        ZYL_ASSERT(name.empty(), kSource, 315);
        name = Utf8ToUtf16(PropertyText(p));
      }
      if (HasAttribute(p, "Key", "measure:ShapeClass")) {
        ZYL_ASSERT(shapeType.empty() && shape.empty(), kSource, 319);
        shapeClass = Utf8ToUtf16(PropertyText(p));
        ReadRoiTypeAndShape(p, shapeType, shape);
      }
      if (HasAttribute(p, "Key", "measure:ShapePoints")) {
        ZYL_ASSERT(points.empty(), kSource, 324);
        ReadShapePoints(p, points);
      }
      // Only checked for appearing at most once; its value is not used, hence a flag rather than a
      // stored text.
      if (HasAttribute(p, "Key", "measure:ObjectType")) {
        ZYL_ASSERT(!objectTypeSeen, kSource, 328);
        objectTypeSeen = true;
      }
    }
    // Two empty texts are the sign from ReadRoiTypeAndShape that the class is ignored or unknown.
    // Skipped objects use up no id: a line, an angle and a dot in an empty list give ids 0 and 1.
    if (shapeType.empty() && shape.empty())
      continue;
    // Must wait until the loop has ended, since the properties may come in any order and both
    // class and points are needed. A mapped class without points fails the check for an empty list
    // there.
    ModifyShapePointsAsPerNoxlRequirements(points, shapeClass);
    AppendRoiRecord(regions, name, shape, shapeType, points);
  }
}

void CZylMultiDimImage::ReadShapePoints(pugi::xml_node property, std::vector<CVectorGraphicsPoint*>& points) {
  // Each component holds one point as two double elements, x before y. If a later component is
  // malformed, the points already appended are freed by the caller's guard.
  for (pugi::xml_node component = property.first_child(); component; component = component.next_sibling()) {
    ZYL_ASSERT(NameIs(component, "Component"), kSource, 341);
    pugi::xml_node vec = component.first_child();
    ZYL_ASSERT(NameIs(vec, "CdVec2"), kSource, 343);
    pugi::xml_node x = vec.first_child();
    ZYL_ASSERT(NameIs(x, "double"), kSource, 345);
    pugi::xml_node y = x.next_sibling();
    ZYL_ASSERT(NameIs(y, "double"), kSource, 347);
    Append(points, new CVectorGraphicsPoint(NumberOf(x), NumberOf(y)));
  }
}

void CZylMultiDimImage::ReadRoiTypeAndShape(pugi::xml_node property, std::wstring& shapeType, std::wstring& shape) {
  const std::wstring shapeClass = Utf8ToUtf16(PropertyText(property));
  // Both outputs are cleared first and set only for a class in the table, so the caller can tell a
  // skip from a result by their being empty.
  shapeType.clear();
  shape.clear();
  if (IsRoiToIgnore(shapeClass)) {
    LOG_W(L"Note: intentionally ignoring the specific ROI '%s'", shapeClass.c_str());
  } else if (const CZylRoiShapeClass* entry = FindRoiShapeClass(shapeClass)) {
    shapeType = entry->shapeType;
    shape = entry->shape;
  } else {
    LOG_W(L"Warning: Ignoring the shape class '%s' as not clear how to map it to the required NOXL types and shapes.",
          shapeClass.c_str());
  }
}

// --- Version 3: tag trees ---

bool CZylMultiDimImage::VectorGraphicsImages_initFromBlobWithZylTags(std::vector<CVectorGraphicsImage*>& regions,
                                                                     CZylDataFieldForBlobWithZylTags& blob) {
  for (CZylDataFieldForVolume* rootNode : blob.MeasObjRoots()) {
    // Each measured object has its own small tree, wrapped in the same metadata class that serves
    // the document. A missing shape, object, property or name fails an assertion, while an unknown
    // shape class merely skips the object.
    CZylImgDocMetaData root(rootNode);
    CZylMetaDataForShapeVolume* volume = root.ShapeVolume();
    ZYL_ASSERT(volume != nullptr, kSource, 375);
    const CArrayStartAndSize<wchar_t>* roiShape = volume->RoiShape();
    ZYL_ASSERT(roiShape != nullptr, kSource, 377);
    const std::wstring shapeClass = TextOf(*roiShape);
    CZylMetaDataForShapeVolumeObject* object = volume->ShapeVolumeObject();
    ZYL_ASSERT(object != nullptr, kSource, 380);
    CZylMetaDataForShapeProperty* property = object->ShapeProperty();
    ZYL_ASSERT(property != nullptr, kSource, 382);
    const CArrayStartAndSize<wchar_t>* roiName = property->RoiName();
    ZYL_ASSERT(roiName != nullptr, kSource, 384);
    const std::wstring name = TextOf(*roiName);
    std::wstring shapeType, shape;
    CPoints points;
    CPointsGuard guard(points);
    // Whether to skip is read from the empty texts, as with version 4, not from the return value,
    // which is true for ignored and unknown classes too. The points come back as a finished
    // outline.
    GetShapeAndPoints(shapeClass, *object, shapeType, shape, points);
    if (shapeType.empty() && shape.empty())
      continue;
    AppendRoiRecord(regions, name, shape, shapeType, points);
  }
  return true;
}

bool CZylMultiDimImage::GetShapeAndPoints(const std::wstring& shapeClass, CZylMetaDataForShapeVolumeObject& object,
                                          std::wstring& shapeType, std::wstring& shape,
                                          std::vector<CVectorGraphicsPoint*>& points) {
  ZYL_ASSERT(points.empty(), kSource, 400);
  shapeType.clear();
  shape.clear();
  if (IsRoiToIgnore(shapeClass)) {
    LOG_W(L"Note: intentionally ignoring the specific ROI '%s'", shapeClass.c_str());
    return true;
  }
  const CZylRoiShapeClass* entry = FindRoiShapeClass(shapeClass);
  if (!entry) {
    LOG_W(L"Warning: Unexpected shapeClassValue '%s'! Ignoring it...", shapeClass.c_str());
    return true;
  }
  shapeType = entry->shapeType;
  shape = entry->shape;
  // Chosen by how the fields are stored, so several classes share a reader. For None the shape
  // texts stay set and the points stay empty: qz.origin still becomes a region, but one without
  // points.
  switch (entry->v3Points) {
    case ZylV3Points::Rectangle: return GetRectanglePoints(object, points);
    case ZylV3Points::Circle: return GetCirclePoints(object, points);
    case ZylV3Points::List: return GetMultiplePoints(object, points);
    case ZylV3Points::Ellipse: return GetEllipsePoints(object, points);
    case ZylV3Points::Single: return GetSinglePoint(object, points);
    case ZylV3Points::None: break;
  }
  LOG_W(L"Ignoring the points of shapeClassValue '%s' as not clear how to to get it from the ZYL tags (spec does not "
        L"seem to provide the needed info! (TODO: get clarification from Tobren san)",
        shapeClass.c_str());
  return true;
}

bool CZylMultiDimImage::GetRectanglePoints(CZylMetaDataForShapeVolumeObject& object,
                                           std::vector<CVectorGraphicsPoint*>& points) {
  ZYL_ASSERT(points.empty(), kSource, 435);
  const bool rotatedFieldsAbsent =
      !object.RotRectRotationPoint() && !object.RotRectFirstSide() && !object.RotRectSecondSide();
  // The fields present decide the layout, not the class name: either two opposite corners, or a
  // rotation point with two sides. A mixture of both fails an assertion. Corners (0,0) and (4,3)
  // give (0,0), (4,0), (4,3), (0,3).
  if (object.RectTopLeft()) {
    ZYL_ASSERT(object.RectBottomRight() != nullptr && rotatedFieldsAbsent, kSource, 439);
    std::unique_ptr<CVectorGraphicsPoint> t(NewPoint(object.RectTopLeft(), 440));
    std::unique_ptr<CVectorGraphicsPoint> b(NewPoint(object.RectBottomRight(), 441));
    Append(points, new CVectorGraphicsPoint(t->X(), t->Y()));
    Append(points, new CVectorGraphicsPoint(b->X(), t->Y()));
    Append(points, new CVectorGraphicsPoint(b->X(), b->Y()));
    Append(points, new CVectorGraphicsPoint(t->X(), b->Y()));
    return true;
  }
  ZYL_ASSERT(!object.RectBottomRight() && object.RotRectRotationPoint() && object.RotRectFirstSide() &&
                 object.RotRectSecondSide(),
             kSource, 450);
  Append(points, NewPoint(object.RotRectRotationPoint(), 452));
  Append(points, NewPoint(object.RotRectFirstSide(), 453));
  // Kept out of the list until the fourth corner has been computed from it, because that corner
  // must come before it for the list to run round the outline.
  std::unique_ptr<CVectorGraphicsPoint> s(NewPoint(object.RotRectSecondSide(), 454));
  Append(points, Calc4thCoordOf3PtRect(*points[1], *points[0], *s));
  Append(points, s.release());
  return true;
}

bool CZylMultiDimImage::GetCirclePoints(CZylMetaDataForShapeVolumeObject& object,
                                        std::vector<CVectorGraphicsPoint*>& points) {
  ZYL_ASSERT(points.empty(), kSource, 462);
  // The first point's presence selects the three-point form; otherwise the circle is given by its
  // centre and a second point. RadiusOfCircle is such a point with x and y, not a length.
  if (object.CircleFirstPoint()) {
    std::unique_ptr<CVectorGraphicsPoint> a(NewPoint(object.CircleFirstPoint(), 464));
    std::unique_ptr<CVectorGraphicsPoint> b(NewPoint(object.CircleSecondPoint(), 465));
    std::unique_ptr<CVectorGraphicsPoint> c(NewPoint(object.CircleThirdPoint(), 466));
    // Ownership is given up only once all three points exist, so a missing second or third field
    // still frees those already made.
    GetEnclosingRectCoordsFor3ptCircle(*a.release(), *b.release(), *c.release(), points);
    return true;
  }
  std::unique_ptr<CVectorGraphicsPoint> centre(NewPoint(object.CenterOfCircle(), 470));
  std::unique_ptr<CVectorGraphicsPoint> onCircle(NewPoint(object.RadiusOfCircle(), 471));
  GetEnclosingRectCoordsFor2ptCircle(*centre.release(), *onCircle.release(), points);
  return true;
}

bool CZylMultiDimImage::GetMultiplePoints(CZylMetaDataForShapeVolumeObject& object,
                                          std::vector<CVectorGraphicsPoint*>& points) {
  ZYL_ASSERT(points.empty(), kSource, 478);
  const int32_t* count = object.PolygonNumOfPts();
  ZYL_ASSERT(count != nullptr, kSource, 480);
  // A count of zero or less leaves the list empty and the region is still recorded, without
  // points. It also makes the cast to unsigned below exact.
  if (*count <= 0)
    return true;
  const std::vector<CZylMetaDataForShapeVolumeObject::Point>& stored = *object.PolygonPts();
  // A count beyond the stored points would read what the file does not hold.
  ZYL_ASSERT(static_cast<uint32_t>(*count) <= stored.size(), kSource, 485);
  points.reserve(static_cast<size_t>(*count));
  // The count decides, not the number stored: with 5 stored points and a count of 3, the last two
  // are left out.
  for (int32_t i = 0; i < *count; ++i)
    Append(points, NewPoint(&stored[static_cast<size_t>(i)], 488));
  return true;
}

bool CZylMultiDimImage::GetEllipsePoints(CZylMetaDataForShapeVolumeObject& object,
                                         std::vector<CVectorGraphicsPoint*>& points) {
  ZYL_ASSERT(points.empty(), kSource, 494);
  std::unique_ptr<CVectorGraphicsPoint> c(NewPoint(object.EllipseCenter(), 495));
  // EllipseXCoords and EllipseYCoords are each read as one point with its own x and y, not as
  // lists of x or y values.
  std::unique_ptr<CVectorGraphicsPoint> x(NewPoint(object.EllipseXCoords(), 496));
  std::unique_ptr<CVectorGraphicsPoint> y(NewPoint(object.EllipseYCoords(), 497));
  GetEnclosingRectCoordsForEllipse(*c.release(), *x.release(), *y.release(), points);
  return true;
}

bool CZylMultiDimImage::GetSinglePoint(CZylMetaDataForShapeVolumeObject& object,
                                       std::vector<CVectorGraphicsPoint*>& points) {
  ZYL_ASSERT(points.empty(), kSource, 512);
  Append(points, NewPoint(object.SinglePoint(), 513));
  return true;
}
