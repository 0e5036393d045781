/*
 * Builds measurement blobs in two forms. Version 4 is put together as XML text, from points to
 * object to document, and then encoded. Version 3 nests volumes, one tree per object, and hands
 * them to the body writer.
 */
#include "ZylRegionWriter.h"

#include "ZylVocabulary.h"

namespace zylregion {

// Gives six decimals, so 1.5 becomes 1.500000 and 0.0000001 becomes 0.000000.
std::wstring Num(double v) { return std::to_wstring(v); }

std::wstring V4Points(const std::vector<XY>& points) {
  std::wstring xml = L"<P Key=\"measure:ShapePoints\">";
  for (const XY& p : points)
    xml += L"<Component><CdVec2><double>" + Num(p.first) + L"</double><double>" + Num(p.second) +
           L"</double></CdVec2></Component>";
  return xml + L"</P>";
}

std::wstring V4Object(const std::wstring& name, const std::wstring& shapeClass, const std::vector<XY>& points) {
  return L"<O><H><P Key=\"measure:ObjectName\"><t>" + name + L"</t></P><P Key=\"measure:ShapeClass\"><t>" + shapeClass +
         L"</t></P>" + V4Points(points) + L"</H></O>";
}

// Another property stands before the object list, so a reader has to find the list by its key.
std::wstring V4Document(const std::wstring& objects) {
  return L"<mqXML><VersionInfo/><Holder><PropertySet><Property Key=\"other\"/><Property "
         L"Key=\"measure:ObjectList\">" +
         objects + L"</Property></PropertySet></Holder></mqXML>";
}

zylw::Field V4Blob(const std::wstring& objects, uint32_t id) {
  return zylw::BlobField({id, 4, zylw::MeasurementBodyV4(V4Document(objects)), std::nullopt});
}

zylw::Volume V3Tree(const std::wstring& shapeClass, const std::wstring& name, std::vector<zylw::Field> geometry) {
  zylw::Volume object;
  object.Add(zylw::Vol(zylvoc::kShapeProperty, zylw::Volume().Add(zylw::Text(512, name))));
  // Geometry goes last, and MeasurementBodyV3 throws if the final field is inline or extended.
  // With no geometry the tree ends in the name text, which is accepted.
  for (zylw::Field& f : geometry)
    object.Add(std::move(f));
  zylw::Volume shape;
  shape.Add(zylw::Text(1, shapeClass)).Add(zylw::Vol(zylvoc::kShapeObject, object));
  return zylw::Volume().Add(zylw::Vol(zylvoc::kShapeVolume, shape));
}

zylw::Field V3Blob(std::vector<zylw::Volume> trees, uint32_t id) {
  std::vector<zylw::MeasObject> objects;
  for (zylw::Volume& tree : trees) {
    zylw::MeasObject object;
    object.xml = "<x/>";
    object.volume = std::move(tree);
    objects.push_back(std::move(object));
  }
  return zylw::BlobField({id, 3, zylw::MeasurementBodyV3(objects), std::nullopt});
}

}  // namespace zylregion
