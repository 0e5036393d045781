/*
 * Stores a region's description and owns its points: the constructor moves the pointer vector in,
 * and the destructor deletes what the vector holds by then, including changes made through
 * Points().
 */
#include "VectorGraphicsImage.h"

#include "CommonUtil/ContainerHelpers.h"

CVectorGraphicsImage::CVectorGraphicsImage(unsigned int id, std::wstring name, std::wstring shape,
                                           std::wstring shapeType, double rotation,
                                           std::vector<CVectorGraphicsPoint*> points)
    : id_(id),
      name_(std::move(name)),
      shape_(std::move(shape)),
      shapeType_(std::move(shapeType)),
      rotation_(rotation),
      points_(std::move(points)) {}

CVectorGraphicsImage::~CVectorGraphicsImage() { CallDeleteOnAllPointersIn(points_); }
