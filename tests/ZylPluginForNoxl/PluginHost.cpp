/*
 * Drives the plug-in the way a host does and hands the tests plain handles, strings and vectors. A
 * document opens on first use and its group, area and tile handles are asked for through it, so a
 * test can start from a tile. Lists and tile bytes take two calls, one for the size and one to
 * fill a buffer of that size. A failed call is reported as a test failure and the helper still
 * returns, so callers may receive null or an empty result.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "CommonUtil/TextHelpers.h"
#include "ResultCodes.h"

Plugin& ShippedPlugin() {
  static Plugin* plugin = new Plugin(ZYL_SHIPPED_PLUGIN);
  return *plugin;
}

Plugin& FakePlugin() {
  static Plugin* plugin = new Plugin(ZYL_FAKE_PLUGIN);
  return *plugin;
}

HostLog::HostLog() {
  FakePlugin().Resolve<decltype(&ZylTestSeam_SetLogObserver)>("ZylTestSeam_SetLogObserver")(&HostLog::Record, this);
}

// The call does not say which log is ending, so keep one HostLog alive at a time. Without it the
// plug-in would keep a pointer to a dead object.
HostLog::~HostLog() {
  FakePlugin().Resolve<decltype(&ZylTestSeam_SetLogObserver)>("ZylTestSeam_SetLogObserver")(nullptr, nullptr);
}

// Static, so that it fits a plain function pointer; the object comes back through context. A null
// message is kept as an empty line and still counts in Size().
void HostLog::Record(void* context, bool, int, const wchar_t* message, const wchar_t*, int) {
  auto* self = static_cast<HostLog*>(context);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->lines_.push_back(message != nullptr ? message : L"");
}

bool HostLog::Contains(const std::wstring& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::wstring& line : lines_)
    if (line.find(text) != std::wstring::npos)
      return true;
  return false;
}

size_t HostLog::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_.size();
}

void HostLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

// path_ is built from dir_, so dir_ must stay declared before it in the class.
FakeDoc::FakeDoc(const std::string& description, const std::string& name) : path_(dir_.File(name)) {
  testsupport::WriteFile(path_, description);
}

// The document is closed here, before the members go and dir_ with them.
FakeDoc::~FakeDoc() {
  if (doc_ != nullptr)
    FakePlugin().Close(doc_);
}

std::wstring FakeDoc::Path() const { return ToWide(path_); }

void* FakeDoc::Open(int32_t mode) {
  // Only the call that opens the document uses mode; later calls return the same handle whatever
  // mode they pass.
  if (doc_ == nullptr) {
    const std::wstring path = Path();
    EXPECT_EQ(FakePlugin().Open(path.c_str(), mode, &doc_), AcResult::Success);
  }
  return doc_;
}

void* FakeDoc::Group(int32_t index) {
  void* group = nullptr;
  EXPECT_EQ(FakePlugin().GetGroup(Open(), index, &group), AcResult::Success);
  return group;
}

void* FakeDoc::Area(int32_t group, int32_t level, uint64_t index) {
  void* area = nullptr;
  EXPECT_EQ(FakePlugin().GetArea(Group(group), level, index, &area), AcResult::Success);
  return area;
}

void* FakeDoc::Tile(void* area, const wchar_t* channel, std::vector<tagAC_AXIS_INFO> axes) {
  void* tile = nullptr;
  EXPECT_EQ(FakePlugin().GetImage(area, channel, axes.empty() ? nullptr : axes.data(),
                                  static_cast<int32_t>(axes.size()), &tile),
            AcResult::Success);
  return tile;
}

std::vector<tagAC_VALUE> Values(void* propset, const wchar_t* field, Plugin& p) {
  int32_t count = -1;
  EXPECT_EQ(p.GetPropertyValue(propset, field, nullptr, 0, &count), AcResult::Success) << field;
  // A failed count call can leave -1, which becomes an empty vector and no second call.
  std::vector<tagAC_VALUE> values(static_cast<size_t>(count > 0 ? count : 0));
  if (count > 0) {
    EXPECT_EQ(p.GetPropertyValue(propset, field, values.data(), count, &count), AcResult::Success) << field;
  }
  return values;
}

std::vector<std::wstring> Keys(void* propset) {
  int32_t count = -1;
  EXPECT_EQ(FakePlugin().GetPropertyKeyList(propset, nullptr, 0, &count), AcResult::Success);
  std::vector<const wchar_t*> keys(static_cast<size_t>(count > 0 ? count : 0));
  if (count > 0) {
    EXPECT_EQ(FakePlugin().GetPropertyKeyList(propset, keys.data(), count, &count), AcResult::Success);
  }
  return std::vector<std::wstring>(keys.begin(), keys.end());
}

std::string WholeTileBytes(Plugin& p, void* tile) {
  tagAC_RECT whole = {0, 0, 0, 0};
  uint64_t needed = 0;
  EXPECT_EQ(p.GetImageBody(tile, &whole, nullptr, 0, &needed), AcResult::Success);
  std::string bytes(needed, '\0');
  uint64_t filled = 0;
  EXPECT_EQ(p.GetImageBody(tile, &whole, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size(), &filled),
            AcResult::Success);
  EXPECT_EQ(filled, needed);
  return bytes;
}

void* Level0Tile(Plugin& p, void* group, uint64_t areaId) {
  void* area = nullptr;
  EXPECT_EQ(p.GetArea(group, 0, areaId, &area), AcResult::Success);
  void* tile = nullptr;
  if (area != nullptr) {
    EXPECT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
  }
  return tile;
}

tagAC_AXIS_INFO Axis(tagAC_AxisType type, int64_t index) {
  tagAC_AXIS_INFO axis{};
  axis.type = type;
  axis.number = index;
  return axis;
}

// When popen fails, status is left untouched, so the caller should give it a starting value.
std::string RunStandIn(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, n);
  status = pclose(pipe);
  return output;
}
