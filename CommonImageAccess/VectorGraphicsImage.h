/*
 * Holds a region's identity, shape texts and rotation together with heap-allocated points that it
 * owns. All but the point list is fixed at construction and only read afterwards.
 */
#pragma once
// A region of interest of an image and its 2-D points.
#include <cstdint>
#include <string>
#include <vector>

class CVectorGraphicsPoint {
public:
  CVectorGraphicsPoint(double x, double y) : x_(x), y_(y) {}
  virtual ~CVectorGraphicsPoint() {}
  double X() const { return x_; }
  double Y() const { return y_; }

private:
  double x_;
  double y_;
};

class CVectorGraphicsImage {
public:
  // Takes over the points.
  CVectorGraphicsImage(unsigned int id, std::wstring name, std::wstring shape, std::wstring shapeType, double rotation,
                       std::vector<CVectorGraphicsPoint*> points);
  virtual ~CVectorGraphicsImage();
  // A copy would hold the same point pointers, and both destructors would delete them.
  CVectorGraphicsImage(const CVectorGraphicsImage&) = delete;
  CVectorGraphicsImage& operator=(const CVectorGraphicsImage&) = delete;

  unsigned int ID() const { return id_; }
  // The pointer refers to the member string, so it must not be used after the object is gone.
  const wchar_t* Name() const { return name_.c_str(); }
  const wchar_t* Shape() const { return shape_.c_str(); }
  const wchar_t* ShapeType() const { return shapeType_.c_str(); }
  double Rotation() const { return rotation_; }
  // Gives the owned vector itself: a pointer added here must come from new, and one removed is no
  // longer deleted by this object.
  std::vector<CVectorGraphicsPoint*>& Points() { return points_; }

private:
  unsigned int id_;
  std::wstring name_;
  std::wstring shape_;
  std::wstring shapeType_;
  double rotation_;
  std::vector<CVectorGraphicsPoint*> points_;
};
