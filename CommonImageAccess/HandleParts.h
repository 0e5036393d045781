#pragma once
// What an area or a tile is seldom asked for: its coordinates, its pixel
// place and the property sets it answered. A slide has a million areas and
// tiles, which a host reads through and rarely asks any of this, so they
// hold none of it themselves: it is made for one of them on the first such
// request, kept by its level until the document is closed, and answers
// through the owner's hooks.
#include "NoxPropsetProvider.h"
#include "ObjThatHasCoords.h"

template <class Owner>
class CHandleParts final : public ObjThatHasCoords, public CNoxPropsetProvider {
public:
  explicit CHandleParts(Owner& owner) : ObjThatHasCoords(false), owner_(owner) {}

  // The coordinates the owner makes name these parts as their creator.
  bool Coords_init(CCoordMap& coords) override { return owner_.Coords_init(coords, *this); }
  bool PixelOrRealWorldWidth_init(double& width) override { return owner_.PixelOrRealWorldWidth_init(width); }
  bool PixelOrRealWorldHeight_init(double& height) override { return owner_.PixelOrRealWorldHeight_init(height); }
  bool ZoomoutFactor_init(double& factor) override { return owner_.ZoomoutFactor_init(factor); }
  bool NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) override {
    return owner_.NoxPropset_init(key, params, fields);
  }

private:
  Owner& owner_;
};

// The requests an area or a tile answers through its parts, for a class
// that gives its parts (Parts()) and the hooks above.
template <class Owner>
class CAnswersThroughParts {
public:
  CCoordMap& Coords() { return Self().Parts().Coords(); }
  // NaN while not available.
  double ZoomoutFactor() { return Self().Parts().ZoomoutFactor(); }
  unsigned int PixelX() { return Self().Parts().PixelX(); }
  unsigned int PixelY() { return Self().Parts().PixelY(); }
  CPixelRect PixelRect() { return Self().Parts().PixelRect(); }
  bool PixelRect(CPixelRect& rect) { return Self().Parts().PixelRect(rect); }
  // Asked of the hook on every call, without the parts being made (a tile's
  // read asks for them); kUnset while the hook fails.
  unsigned int PixelWidth() { return PixelSize(false); }
  unsigned int PixelHeight() { return PixelSize(true); }
  // The property set of the key, kept with the parts (see CNoxPropsetProvider).
  int32_t NoxPropset(const wchar_t* key, tagAC_PARAM* params, void** handle) {
    return Self().Parts().NoxPropset(key, params, handle);
  }
  CNoxPropsetProvider& Propsets() { return Self().Parts(); }

protected:
  CAnswersThroughParts() = default;
  ~CAnswersThroughParts() = default;

private:
  Owner& Self() { return static_cast<Owner&>(*this); }
  unsigned int PixelSize(bool height) {
    double size = 0;
    if (!(height ? Self().PixelOrRealWorldHeight_init(size) : Self().PixelOrRealWorldWidth_init(size)))
      return kUnset;
    return CheckedPixelSize(size, height);
  }
};
