/*
 * Builds the sample documents for tests in memory, as trees of tagged fields with optional TIFF
 * directories beside them. Trees grow from the inside out: a function fills the innermost Volume
 * first, wraps it with Vol under its tag, and ends by adding the outermost one to the root of a
 * Document. A field made by TiffIfd names its directory by position, so the order of the
 * directories must match the numbers in the tree. No state is shared between calls, and All hands
 * out a selection under short names.
 */
#include "ZylFixtures.h"

namespace zylw {
namespace fixtures {

namespace {
Volume Units(double value, const std::wstring& unit) {
  Volume v;
  v.Add(Double(0x10000002, value)).Add(Text(0x10000000, unit));
  return v;
}

// The index goes into the name and the first number of each pair, or the second, so that objects
// can be told apart: index 1 gives "ROI 1", {2.0, 2.0} and {30.0, 41.0}.
Volume Shape(unsigned index) {
  Volume name;
  name.Add(Text(512, L"ROI " + std::to_wstring(index)));
  Volume object;
  object.Add(Vol(4096, name)).Add(Doubles(20993, {1.0 + index, 2.0}, 11)).Add(Doubles(20994, {30.0, 40.0 + index}, 11));
  Volume shape;
  shape.Add(Text(1, L"qz.twopoint.rectangle")).Add(Vol(0, object));
  Volume root;
  root.Add(Vol(0x40000001, shape));
  return root;
}
}  // namespace

// Object i carries the same number in its XML and in its volume, so a mismatched pairing shows.
// With 0 objects the body is made from an empty list, which Rich uses too.
std::string MeasurementBody(unsigned objects) {
  std::vector<MeasObject> list;
  for (unsigned i = 0; i < objects; ++i) {
    MeasObject object;
    object.xml = "<m i=\"" + std::to_string(i) + "\"/>";
    object.volume = Shape(i);
    list.push_back(object);
  }
  return MeasurementBodyV3(list);
}

Document Small() {
  Volume props;
  props.Add(Text(13, L"A note"))
      .Add(Int64(14, 1700000000))
      .Add(Text(15, L"Author"))
      .Add(Int32(18, 3))
      .Add(Inline(19, 5, 1));
  Volume collProps;
  collProps.Add(Vol(2109, props));
  Volume frame;
  frame.Add(Vol(2006, Volume().Add(Vol(2014, Units(1.5, L"10^-6m^1")))));
  Volume stack;
  stack.Add(Vol(2002, frame)).Add(UInt32s(2003, {1, 1, 1, 1}));
  Volume coll;
  coll.Add(UInt32s(2035, {4, 123})).Add(Vol(2004, collProps)).Add(Vol(2001, stack).WithSecondTag(1));
  Document doc;
  doc.root.Add(Vol(2000, coll));
  return doc;
}

// Meant for breadth: in the first volume a type number passed explicitly is repeated as the tag,
// so a field found by its tag tells its type.
Document Rich() {
  Volume values;
  // The values are picked to expose a wrong width or sign: -300 does not fit 8 bits, -70000 does
  // not fit 16, and 0x8001 is 32769 unsigned but -32767 signed. The cast to int64_t must come
  // before the shift by 40, which an int cannot hold.
  values.Add(Int8(1, -5))
      .Add(Simple(2, 2, std::string(1, '\x7f')))
      .Add(Int16(3, -300))
      .Add(Simple(4, 4, U16(0x8001)))
      .Add(Int32(5, -70000))
      .Add(Simple(6, 6, U32(6)))
      .Add(Int64(7, -(int64_t(1) << 40)))
      .Add(Simple(8, 8, U64(8)))
      .Add(Float(9, 2.5f))
      .Add(Double(10, -0.125))
      .Add(Doubles(11, {1.0, 2.0}, 11))
      .Add(Simple(12, 12, std::string(1, 'c')))
      .Add(Text(13, L"Text \u00e9"))
      .Add(UInt32(14, 0xFFFFFFF0u))
      .Add(Simple(18, 18, U64(18)))
      .Add(Simple(19, 19, F64(19.0)))
      .Add(Int32s(0x10F, {271}, 0x10F))
      .Add(Int32s(0x110, {272}, 0x110))
      .Add(Int32s(0x111, {273}, 0x111))
      .Add(Int32s(0x100, {1, 2}, 0x100))
      .Add(Int32s(0x101, {1, 2, 3}, 0x101))
      .Add(Int32s(0x102, {1, 2, 3, 4, 5, 6, 7, 8}, 0x102))
      .Add(Int32s(0x103, {0, 0, 64, 32}, 0x103))
      .Add(Doubles(0x104, {1, 2, 3, 4}, 0x104))
      .Add(Doubles(0x105, {1, 2, 3}, 0x105))
      .Add(Doubles(0x106, {1, 2, 3, 4}, 0x106))
      .Add(Doubles(0x107, {1, 2, 3, 4}, 0x107))
      .Add(Doubles(0x108, {1, 2, 3, 4}, 0x108))
      .Add(Doubles(0x109, std::vector<double>(9, 1.0), 0x109))
      .Add(Doubles(0x10A, std::vector<double>(16, 2.0), 0x10A))
      .Add(Int32s(0x10B, {1, 2}, 0x10B))
      .Add(Doubles(0x10C, {1, 2}, 0x10C))
      .Add(Bytes(0x10D, "abcdef", 0x10D))
      .Add(Bytes(0x10E, "abc", 0x10E))
      .Add(Int32s(0x112, {1, 2}, 0x112))
      .Add(Int32s(0x113, {1, 2, 3}, 0x113))
      .Add(Int32s(0x114, {1, 2, 3, 4}, 0x114))
      .Add(Int32s(0x115, {1, 2, 3, 4, 5}, 0x115))
      .Add(Doubles(0x117, {1, 2}, 0x117))
      .Add(Doubles(0x118, {1, 2, 3}, 0x118))
      .Add(Simple(0x11B, 0x11B, U64(1) + U64(2)))
      .Add(Bytes(0x1008, "xyz", 0x1008))
      .Add(Text(0x2000, L"text 2000", 0x2000))
      .Add(Bytes(0x2001, "\x01\xff", 0x2001))
      .Add(Text(0x2002, L"", 0x2002))
      .Add(Int32s(0x2003, {9}, 0x2003))
      .Add(Int32s(0x2007, {}, 0x2007))
      .Add(Int32s(0x2008, {1, 2}, 0x2008))
      .Add(Int32s(0x2116, {1, 2, 3}, 0x2116));
  Volume inlines;
  // These values are given as raw 32-bit patterns rather than numbers of the field's type:
  // 0x3F800000 is the float 1.0, and 0xFFFFFFFF is -1 as a signed integer.
  inlines.Add(Inline(1, 1, 0x000000FE))
      .Add(Inline(3, 3, 0x00007FFF))
      .Add(Inline(5, 5, 0xFFFFFFFF))
      .Add(Inline(9, 9, 0x3F800000))
      .Add(Inline(14, 14, 7))
      .Add(Inline(13, 13, 0x0041))
      .Add(Inline(0x10D, 0x10D, 0x00030201));
  Volume secondTags;
  secondTags.Add(Int32(1, 10).WithSecondTag(0))
      .Add(Text(2, L"second").WithSecondTag(99))
      .Add(Vol(3, Volume().Add(Int32(4, 4))).WithSecondTag(5));

  Volume blobs;
  blobs.Add(BlobField({6, 1, "slide image bytes", {}}))
      .Add(BlobField({4, 3, MeasurementBody(2), {}}))
      .Add(BlobField({3,
                      4,
                      MeasurementBodyV4(L"<mqXML><VersionInfo/><Holder><PropertySet><Property "
                                        L"Key=\"measure:ObjectList\"/></PropertySet></Holder></mqXML>"),
                      {}}))
      .Add(BlobField({5, 3, MeasurementBody(0), {}}).WithSecondTag(1));

  Volume frame;
  // The rectangle's 4 by 2 repeats the size of directory 0 below; change both together.
  frame.Add(TiffIfd(2016, 0)).Add(Vol(2037, Volume().Add(Int32s(2053, {0, 0, 4, 2}, 0x103))));
  Volume tiffStack;
  // Two siblings share the tag 2002, one per directory.
  tiffStack.Add(Vol(2002, frame)).Add(Vol(2002, Volume().Add(TiffIfd(2016, 1))));

  Volume coll;
  coll.Add(UInt32s(2035, {4, 5}))
      .Add(Vol(2001, tiffStack).WithSecondTag(3))
      .Add(Vol(2024 + 1, values, 0))
      .Add(Vol(2026, inlines, 2))
      .Add(Vol(2027, secondTags))
      .Add(Vol(2028, blobs))
      .Add(Extended(2017, kExtVectorGraphics, "vector"))
      .Add(Vol(2029, Volume()));
  Document doc;
  doc.root.Add(Vol(2000, coll));
  // Block lengths follow from the sizes: 4 x 2 pixels take the 8 bytes of one block; 2 x 2 pixels
  // of 3 samples, at one row per strip, take two blocks of 6 bytes.
  TiffDirectory first;
  first.width = 4;
  first.height = 2;
  first.blocks = {"abcdefgh"};
  TiffDirectory second;
  second.width = 2;
  second.height = 2;
  second.samplesPerPixel = 3;
  second.photometric = 2;
  second.rowsPerStrip = 1;
  second.blocks = {"rgbRGB", "xyzXYZ"};
  doc.directories = {first, second};
  return doc;
}

Volume StackProperties(const std::wstring& title, double pixelSize) {
  Volume props;
  props.Add(Text(2030, title))
      .Add(Doubles(2018, {0.0, 0.0}, 11))
      .Add(Doubles(2019, {pixelSize, pixelSize}, 11))
      .Add(Text(2020, L"10^-6m^1"));
  return props;
}

// Directory 0 is a small filler, so a reader that ignores the index 1 in the frame gets the wrong
// pixels. The blocks are stored as given, with no check that their number or length suits the tile
// size and dimensions.
Document HeldInDirectory1(const std::vector<std::string>& blocks, uint32_t tileSize, uint32_t width, uint32_t height) {
  const Volume props = StackProperties(L"In the document", 1.0);
  Volume frame;
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  frame.Add(TiffIfd(2016, 1)).Add(Vol(2037, Volume().Add(Int32s(2053, {0, 0, w, h}, 0x103))));
  Volume stack;
  stack.Add(Vol(2005, props)).Add(Vol(2002, frame));
  Volume coll;
  coll.Add(UInt32s(2035, {4, 123})).Add(Vol(2001, stack).WithSecondTag(5));
  Document doc;
  doc.root.Add(Vol(2000, coll));
  doc.directories.resize(2);
  doc.directories[0].width = 4;
  doc.directories[0].height = 2;
  doc.directories[0].blocks = {"abcdefgh"};
  doc.directories[1].width = width;
  doc.directories[1].height = height;
  doc.directories[1].rowsPerStrip = 8;
  doc.directories[1].tileWidth = doc.directories[1].tileLength = tileSize;
  doc.directories[1].blocks = blocks;
  return doc;
}

// Each block is only a JPEG start marker, one byte that differs, and an end marker, so blocks can
// be told apart but hold no picture. The tables go into TIFF tag 347 (JPEGTables), with their byte
// length as the count.
Document JpegTablesApart(const std::string& tables) {
  Document doc = HeldInDirectory1({"\xFF\xD8\x01\xFF\xD9", "\xFF\xD8\x02\xFF\xD9", "\xFF\xD8\x03\xFF\xD9"});
  doc.directories[1].compression = 7;
  doc.directories[1].extraEntries.push_back({347, 7, static_cast<uint32_t>(tables.size()), tables});
  return doc;
}

// Every field claims a value reaching to the common end, though it supplies no bytes, so the
// claims overlap. Field i claims 16 * (fields - 1 - i) bytes: for 3 fields, end is 80 and the
// sizes are 32, 16 and 0. The claims together grow with the square of the number of fields.
Document OverlappingValues(unsigned fields) {
  const uint32_t end = 8 + 24 + 16 * fields;
  Document doc;
  for (unsigned i = 0; i < fields; ++i)
    doc.root.Add(Simple(i + 1, 13, "").WithSize(end - (8 + 24 + 16 * (i + 1))));
  return doc;
}

std::vector<std::pair<std::string, Document>> All() {
  Document empty;
  Document blobOnly;
  blobOnly.root.Add(BlobField({4, 3, MeasurementBody(3), {}}));
  // Thirteen tables bytes without a zero among them: a text reader of the
  // tables finds no terminator of its own.
  const Document jpeg = JpegTablesApart("\xFF\xD8\xFF\xDB\x01\x02\x03\x04\x05\x06\x07\xFF\xD9");
  // The names identify the samples to callers. OverlappingValues is left out and has to be asked
  // for directly.
  return {{"empty", empty}, {"small", Small()}, {"rich", Rich()}, {"measurements", blobOnly}, {"jpeg-tables", jpeg}};
}

}  // namespace fixtures
}  // namespace zylw
