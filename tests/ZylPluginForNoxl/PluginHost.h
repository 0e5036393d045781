#pragma once
// The tests' stand-in for the host: loads a build of the plug-in by path,
// resolves the 32 functions by name and opens fake documents written from a
// description (FakeSeam/FakeSeam.h).
#include <mutex>
#include <string>
#include <vector>

#include "FakeSeam/FakeSeam.h"
#include "PluginLibrary.h"
#include "TestSupport.h"

// Loaded once for the process and never unloaded.
Plugin& ShippedPlugin();
Plugin& FakePlugin();

// Log messages of the test build, while an object of this class lives.
class HostLog {
public:
  HostLog();
  ~HostLog();
  HostLog(const HostLog&) = delete;
  HostLog& operator=(const HostLog&) = delete;
  bool Contains(const std::wstring& text) const;
  size_t Size() const;
  void Clear();

private:
  static void Record(void* context, bool, int, const wchar_t* message, const wchar_t*, int);
  mutable std::mutex mutex_;
  std::vector<std::wstring> lines_;
};

// A fake document file in a folder of its own; Open() opens it with the test
// build.
class FakeDoc {
public:
  explicit FakeDoc(const std::string& description, const std::string& name = "slide.fake");
  ~FakeDoc();
  FakeDoc(const FakeDoc&) = delete;
  FakeDoc& operator=(const FakeDoc&) = delete;
  std::wstring Path() const;
  // The opened document (asserts the open succeeds).
  void* Open(int32_t mode = 0);
  void* Group(int32_t index);
  void* Area(int32_t group, int32_t level, uint64_t index);
  // The tile of the area for a channel and optional axis records.
  void* Tile(void* area, const wchar_t* channel, std::vector<tagAC_AXIS_INFO> axes = {});

private:
  testsupport::TempDir dir_;
  std::string path_;
  void* doc_ = nullptr;
};

// A parameter list of one element with a text value.
struct OneParam {
  OneParam(const wchar_t* key, const wchar_t* value) : element{key, const_cast<wchar_t*>(value)}, list{1, &element} {}
  tagAC_PARAM_ELEMENT element;
  tagAC_PARAM list;
};

// The values of one field of a property set, read as a host does (count,
// then buffer), through the plug-in that made the set.
std::vector<tagAC_VALUE> Values(void* propset, const wchar_t* field, Plugin& p = FakePlugin());
std::vector<std::wstring> Keys(void* propset);
// The whole stored bytes of a tile, read as a host does: asked once for the
// size, once for the bytes.
std::string WholeTileBytes(Plugin& p, void* tile);
// The tile of channel 0 at an area of a group's level 0, asked as a host
// does; null when the area or its tile cannot be had (a test failure).
void* Level0Tile(Plugin& p, void* group, uint64_t areaId);
tagAC_AXIS_INFO Axis(tagAC_AxisType type, int64_t index);
// Runs a shell command (a host process of its own, such as the command-line
// stand-in) and gives what it printed on standard output; status receives
// its exit status as pclose reports it.
std::string RunStandIn(const std::string& command, int& status);
