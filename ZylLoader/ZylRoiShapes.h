#pragma once
// The vocabulary of measured shapes: what the host is told of each shape
// class, how many points a version-4 object of the class must carry and how
// they are rewritten, and where a version-3 object keeps its points.
#include <string>
#include <vector>

class CVectorGraphicsImage;
class CVectorGraphicsPoint;

enum class ZylV3Points { None, Rectangle, Circle, List, Ellipse, Single };

struct CZylRoiShapeClass {
  const wchar_t* name;
  const wchar_t* shapeType;
  const wchar_t* shape;
  // Version 4: exactly or at least this many points.
  unsigned numOfPoints;
  bool exactCount;
  ZylV3Points v3Points;
};

// Null for a class outside the table (compared exactly).
const CZylRoiShapeClass* FindRoiShapeClass(const std::wstring& shapeClass);
// The classes whose objects are passed over on purpose.
bool IsRoiToIgnore(const std::wstring& shapeClass);
// Checks the version-4 point count of a class of the table and rewrites the
// list in place; a point it replaces is deleted.
void ModifyShapePointsAsPerNoxlRequirements(std::vector<CVectorGraphicsPoint*>& points, const std::wstring& shapeClass);
// Every point moved by -0.5 in x and y, as new points; the given ones are
// deleted and the list emptied.
std::vector<CVectorGraphicsPoint*> ReducedByPoint5(std::vector<CVectorGraphicsPoint*>& points);
// Appends the record of a kept object: the next ID, rotation 0 and the
// points shifted; the list's points are taken over.
void AppendRoiRecord(std::vector<CVectorGraphicsImage*>& regions, const std::wstring& name, const std::wstring& shape,
                     const std::wstring& shapeType, std::vector<CVectorGraphicsPoint*>& points);
