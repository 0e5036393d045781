/*
 * Shorthand builders for recurring document parts, made from the tag constants and the zylw field
 * functions; each returns a value that the caller nests further.
 */
#include "ZylVocabulary.h"

namespace zylvoc {

zylw::Volume ValueWithUnit(double value, const std::wstring& unit) {
  zylw::Volume volume;
  volume.Add(zylw::Double(kValue, value)).Add(zylw::Text(kUnit, unit));
  return volume;
}

zylw::Field ValueWithUnit(uint32_t tag, double value, const std::wstring& unit) {
  return zylw::Vol(tag, ValueWithUnit(value, unit));
}

zylw::Field Point(uint32_t tag, double x, double y) { return zylw::Doubles(tag, {x, y}, 11); }

zylw::Field Stack(uint32_t id, zylw::Volume content) { return zylw::Vol(kStack, std::move(content)).WithSecondTag(id); }

zylw::Field Device(uint32_t index, int32_t subType, zylw::Volume propSet) {
  zylw::Volume device;
  device.Add(zylw::Int32(kDeviceSubType, subType)).Add(zylw::Vol(kDevicePropSet, std::move(propSet)));
  return zylw::Vol(index, device);
}

// The empty last member means BlobField states the body's real length.
zylw::Field PlainBlob(uint32_t id, const std::string& body) { return zylw::BlobField({id, 1, body, {}}); }

}  // namespace zylvoc
