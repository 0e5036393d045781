/*
 * Turns a tree of data fields into indented text that can be compared, finds fields by tag, and
 * computes how far a written document's headers reach. Dump passes the root to DumpInto, which
 * recurses through volumes depth first and formats simple values through Scalar or Array. At
 * chains Child, one tag per level. HeadersEnd works on the writer's document instead of a read
 * tree.
 */
#include "ZylTestSupport.h"

#include <cstring>
#include <sstream>

#include "CommonUtil/BasicArray.h"

namespace zyltest {

namespace {
bool IsTextCode(int32_t code) { return code == 13 || code == 0x2000 || code == 0x2002; }

std::string Name(CZylDataField* node) {
  std::string name = std::to_string(node->Tag());
  if (node->IsSecondTagPresent())
    name += "/" + std::to_string(node->SecondTag());
  return name;
}

std::string Scalar(CDataWithType& v) {
  std::ostringstream out;
  // The one-byte case goes through int so that the stream prints a number, not a character.
  // Floating values keep the stream's default six significant digits: 1.23456789 prints as
  // 1.23457.
  switch (v.type) {
    case DWT_CHAR: out << "i8 " << static_cast<int>(static_cast<signed char>(v.value.c)); break;
    case DWT_SHORT: out << "i16 " << v.value.s; break;
    case DWT_INT: out << "i32 " << v.value.i; break;
    case DWT_UINT: out << "u32 " << v.value.u; break;
    case DWT_INT64: out << "i64 " << v.value.i64; break;
    case DWT_FLOAT: out << "f32 " << v.value.f; break;
    case DWT_DOUBLE: out << "f64 " << v.value.d; break;
    default: out << "type " << v.type;
  }
  return out.str();
}

std::string Array(CBasicArray* a, int32_t fieldType) {
  std::ostringstream out;
  const auto* p = static_cast<const unsigned char*>(a->Ptr());
  const unsigned n = a->NumOfElements();
  if (IsTextCode(fieldType)) {
    out << '"';
    // The last element is taken as the terminator and left out, so a, b, 0 prints as "ab".
    // Comparing i + 1 with n avoids the unsigned wrap of n - 1 when the array is empty.
    for (unsigned i = 0; i + 1 < n; ++i) {
      wchar_t c;
      std::memcpy(&c, p + i * 4, 4);
      if (c >= 0x20 && c < 0x7f)
        out << static_cast<char>(c);
      else
        out << "\\u" << std::hex << static_cast<uint32_t>(c) << std::dec;
    }
    out << '"';
    return out.str();
  }
  out << '[';
  for (unsigned i = 0; i < n; ++i) {
    if (i != 0)
      out << ", ";
    const unsigned char* e = p + i * a->ElementSize();
    if (a->ElementSize() == 1) {
      out << static_cast<int>(static_cast<signed char>(*e));
    } else if (a->ElementSize() == 4) {
      int32_t v;
      std::memcpy(&v, e, 4);
      out << v;
    } else if (fieldType == 0x11B || fieldType == 7 || fieldType == 8 || fieldType == 18) {
      int64_t v;
      std::memcpy(&v, e, 8);
      out << v;
    } else {
      double v;
      std::memcpy(&v, e, 8);
      out << v;
    }
  }
  out << ']';
  return out.str();
}

void DumpInto(std::ostringstream& out, CZylDataField* node, int depth) {
  out << std::string(2 * depth, ' ');
  switch (node->Type()) {
    case ZDFT_VOLUME:
      out << "V " << Name(node) << '\n';
      for (CZylDataField* child : static_cast<CZylDataFieldForVolume*>(node)->Children())
        DumpInto(out, child, depth + 1);
      return;
    case ZDFT_SIMPLE_TYPES: {
      auto* simple = static_cast<CZylDataFieldForSimpleTypes*>(node);
      CDataWithType& v = *simple->DataWithType();
      out << Name(node) << " = " << (v.type == DWT_BASEARRAY ? Array(v.value.array, simple->FieldType()) : Scalar(v))
          << '\n';
      return;
    }
    case ZDFT_BLOB: {
      auto* blob = static_cast<CZylDataFieldForBlob*>(node);
      // Both kinds of blob report ZDFT_BLOB; only the dynamic type tells them apart.
      out << (dynamic_cast<CZylDataFieldForBlobWithZylTags*>(node) ? "M " : "B ") << Name(node)
          << " id=" << blob->BlobId() << " v=" << blob->BlobVersion() << " size=" << blob->DataSizeInBytes() << '\n';
      return;
    }
    case ZDFT_TIFF_IFD: out << "T " << Name(node) << '\n'; return;
  }
}
}  // namespace

std::string Dump(CZylDataField* node) {
  std::ostringstream out;
  if (node != nullptr)
    DumpInto(out, node, 0);
  return out.str();
}

CZylDataField* Child(CZylDataField* volume, uint32_t tag) {
  if (volume == nullptr || volume->Type() != ZDFT_VOLUME)
    return nullptr;
  // The second tag is not compared, so among children sharing a tag the first one wins.
  for (CZylDataField* child : static_cast<CZylDataFieldForVolume*>(volume)->Children())
    if (child->Tag() == tag)
      return child;
  return nullptr;
}

CZylDataField* At(CZylDataField* node, std::initializer_list<uint32_t> tags) {
  // A missing step makes node null, which Child passes on through the remaining tags. An empty
  // list returns the node itself.
  for (uint32_t tag : tags)
    node = Child(node, tag);
  return node;
}

uint64_t HeadersEnd(zylw::Document doc) {
  // The bytes of a volume header that the reader takes in.
  constexpr uint64_t kVolumeHeaderRead = 20;
  if (doc.root.children.empty())
    return 8 + kVolumeHeaderRead;
  zylw::Field* last = &doc.root.children.back();
  // Stops at a field without a nested volume or at one whose volume is empty.
  while (!last->nested.empty() && !last->nested[0].children.empty())
    last = &last->nested[0].children.back();
  // doc is a by-value copy, so the label never reaches the caller's document.
  last->Labelled("last");
  const uint64_t at = doc.Lay().fields.at("last");
  const bool isInline = (last->typeWord & zylw::kInlineBit) != 0;
  // A second tag adds four bytes only when the field is not inline. Such a field at 100 holding a
  // volume ends at 100 + 20 + 20 = 140.
  uint64_t end = at + (isInline ? 16 : 16 + (last->secondTag ? 4 : 0));
  if (!last->nested.empty())
    end += kVolumeHeaderRead;
  else if (last->tag == zylw::kBlobTag && (last->typeWord & zylw::kExtendedBit) == 0)
    end += 12;
  return end;
}

}  // namespace zyltest
