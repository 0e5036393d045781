#pragma once
// Measurement blobs with regions of interest for test documents: version 3
// holds one shape tag tree per object, version 4 an XML object list.
//
//   zylregion::V4Blob(zylregion::V4Object(L"R", L"qz.rotrectangle", {{0, 0}, {4, 0}, {0, 3}}));
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ZylWriter.h"

namespace zylregion {

using XY = std::pair<double, double>;

// --- Version 4 ---

// A number as the XML holds it.
std::wstring Num(double v);
// The "measure:ShapePoints" property of the points.
std::wstring V4Points(const std::vector<XY>& points);
// One object with a name, a shape class and its points.
std::wstring V4Object(const std::wstring& name, const std::wstring& shapeClass, const std::vector<XY>& points);
// The document around an object list.
std::wstring V4Document(const std::wstring& objects);
zylw::Field V4Blob(const std::wstring& objects, uint32_t id = 3);

// --- Version 3 ---

// One object's tree: the shape class, the name and the geometry fields.
zylw::Volume V3Tree(const std::wstring& shapeClass, const std::wstring& name, std::vector<zylw::Field> geometry);
zylw::Field V3Blob(std::vector<zylw::Volume> trees, uint32_t id = 4);

}  // namespace zylregion
