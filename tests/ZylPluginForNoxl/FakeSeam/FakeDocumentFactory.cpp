// The document factory of the plug-in's test build: documents of the fake
// format, described by a small text file (FakeSeam.h).
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "CommonUtil/TextHelpers.h"
#include "FakeFormat.h"
#include "FakeSeam.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "ZylPluginForNoxl/DocumentFactory.h"

namespace {
// Supplies the plug-in's test build with documents described by text files instead of real slides.
// NewImgDoc reads the file, Parse turns it into image plans and named texts, and a SeamDocument
// answers the plug-in's calls from them, with failures and exceptions on request. Errors travel in
// errno, which the hooks set before they return false. The atomics are shared by all documents in
// the process: they record the latest strict mode and how many thumbnail calls overlap, and the
// exported seam functions let the tests read and reset them.
std::atomic<int> g_lastStrictMode{-1};
std::atomic<int> g_inside{0};
std::atomic<int> g_maxInside{0};

// What one file says: the images go into the plan, the two errno values are kept apart, and every
// other line ends up in texts under its first word.
struct DocDescription {
  fake::DocumentPlan plan;
  std::map<std::string, std::string> texts;
  int openErrno = 0;
  int imagesErrno = 0;
};

// Throws when the text does not begin with a number, so a bad description stops the open instead
// of yielding a zero.
unsigned int Number(const std::string& text) { return static_cast<unsigned int>(std::stoul(text)); }

// "4x3,-,1x1" gives three levels: 4 columns by 3 rows, an absent one, and a single tile. The
// absent level keeps its place, so the levels after it hold their index.
std::vector<fake::LevelPlan> Levels(const std::string& text) {
  std::vector<fake::LevelPlan> levels;
  for (const std::string& piece : Split(text, ",")) {
    fake::LevelPlan level;
    if (piece == "-") {
      level.present = false;
    } else {
      const std::vector<std::string> grid = Split(piece, "x");
      level.cols = Number(grid.at(0));
      level.rows = Number(grid.at(1));
    }
    levels.push_back(level);
  }
  return levels;
}

// Tile keys are parted by "/" and their seven numbers by ".". A key with fewer than seven throws
// from at(), and repeated keys fall together in the set.
std::set<fake::TileKey> Omitted(const std::string& text) {
  std::set<fake::TileKey> keys;
  for (const std::string& piece : Split(text, "/")) {
    const std::vector<std::string> v = Split(piece, ".");
    keys.insert(fake::TileKey{Number(v.at(0)), Number(v.at(1)), Number(v.at(2)), Number(v.at(3)), Number(v.at(4)),
                              Number(v.at(5)), Number(v.at(6))});
  }
  return keys;
}

// An unknown key throws, so a misspelt word in a test cannot silently leave a default in place.
// The on/off keys are true only for the value "1". For "fail" the value is a name and a number, so
// "fail=x:5" stores 5 under x.
void SetImageKey(fake::ImagePlan& image, const std::string& key, const std::string& value) {
  using C = PixelFrameCompressionType::E;
  if (key == "id")
    image.id = Number(value);
  else if (key == "width")
    image.width = Number(value);
  else if (key == "height")
    image.height = Number(value);
  else if (key == "pixelSize")
    image.pixelSize = std::stod(value);
  else if (key == "originX")
    image.originX = std::stod(value);
  else if (key == "originY")
    image.originY = std::stod(value);
  else if (key == "z")
    image.z = Number(value);
  else if (key == "t")
    image.t = Number(value);
  else if (key == "l")
    image.l = Number(value);
  else if (key == "channels")
    image.channels = Number(value);
  else if (key == "compression")
    image.compression = static_cast<C>(Number(value));
  else if (key == "bpp")
    image.bytesPerPixel = Number(value);
  else if (key == "tileWidth")
    image.tileWidth = Number(value);
  else if (key == "tileHeight")
    image.tileHeight = Number(value);
  else if (key == "levels")
    image.levels = Levels(value);
  else if (key == "missingTiles")
    image.missingTiles = value == "1";
  else if (key == "omit")
    image.omitted = Omitted(value);
  else if (key == "onlyX")
    image.onlyX = value == "1";
  else if (key == "fail")
    image.failing[Split(value, ":").at(0)] = static_cast<int>(Number(Split(value, ":").at(1)));
  else
    throw std::runtime_error("unknown image key " + key);
}

DocDescription Parse(const std::string& text) {
  DocDescription d;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first blank parts key and rest, so a text such as "3 build 12" stays whole.
    const std::string::size_type blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key.empty() || key[0] == '#')
      continue;
    if (key == "image") {
      fake::ImagePlan image;
      std::istringstream pairs(rest);
      std::string pair;
      while (pairs >> pair) {
        const std::string::size_type eq = pair.find('=');
        SetImageKey(image, pair.substr(0, eq), pair.substr(eq + 1));
      }
      d.plan.images.push_back(image);
    } else if (key == "errno") {
      d.openErrno = static_cast<int>(Number(rest));
    } else if (key == "imagesErrno") {
      d.imagesErrno = static_cast<int>(Number(rest));
    } else {
      // A repeated key replaces the earlier text, while each image line adds another image.
      d.texts[key] = rest;
    }
  }
  return d;
}

// Most answers are looked up in texts_ when asked. The four texts that are handed out as bare
// pointers live in wide_ for as long as the document does.
class SeamDocument : public fake::Document {
public:
  explicit SeamDocument(DocDescription d) : fake::Document(d.plan), texts_(std::move(d.texts)) {
    imagesErrno = d.imagesErrno;
    // Converted once, up front, because the getters return c_str(): a pointer into a temporary
    // string would dangle as soon as the getter returned.
    for (const char* key : {"comment", "author", "hardware", "hardwareVersion"})
      wide_[key] = ToWide(Text(key));
  }

  std::wstring FileFormatVersion() override { return texts_.count("version") ? ToWide(Text("version")) : L"1.0"; }
  const wchar_t* Description() override { return wide_["comment"].c_str(); }
  const wchar_t* Author() override { return wide_["author"].c_str(); }
  const wchar_t* CreatorHardwareName() override { return wide_["hardware"].c_str(); }
  const wchar_t* CreatorHardwareVersion() override { return wide_["hardwareVersion"].c_str(); }
  std::wstring CreatorSoftwareBuildNumber() override { return ToWide(Text("build")); }
  bool NoxCustomProperties_init(std::map<std::wstring, const wchar_t*>& keys) override {
    keys[L"SlideImage"] = L"The slide's overview image";
    keys[L"CroppedLevelImageSize"] = L"The image's rectangle at a level";
    return true;
  }
  bool NoxCustomProperty(const wchar_t* key, CArrayStartAndSize<tagAC_PARAM_ELEMENT>& params,
                         CArrayStartAndSize<unsigned char>& out) override {
    if (!Equals(key, L"SlideImage") || params.size != 0) {
      errno = EINVAL;
      return false;
    }
    return Deliver("slide-image-bytes", out);
  }
  bool Thumbnail(CArrayStartAndSize<unsigned char>& out) override;

private:
  // A key the file does not mention reads as empty text, just like a key with nothing after it.
  // Only the version tells the two apart, through its own count check.
  std::string Text(const char* key) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? "" : it->second;
  }
  // The size is the capacity on the way in and the needed length on the way out. With 12 bytes to
  // deliver and room for 11 it becomes 12, nothing is copied and the call still succeeds.
  static bool Deliver(const std::string& bytes, CArrayStartAndSize<unsigned char>& out) {
    const uint32_t capacity = out.size;
    out.size = static_cast<uint32_t>(bytes.size());
    if (out.start != nullptr && capacity >= bytes.size())
      std::memcpy(out.start, bytes.data(), bytes.size());
    return true;
  }
  void Inside(const std::function<void()>& wait) {
    const int now = ++g_inside;
    // Raises the maximum without a lock. A failed exchange reloads seen, so if another thread has
    // stored 3 while this one holds 2, the test fails and the loop ends with 3 kept.
    for (int seen = g_maxInside.load(); now > seen && !g_maxInside.compare_exchange_weak(seen, now);) {
    }
    wait();
    --g_inside;
  }

  std::map<std::string, std::string> texts_;
  std::map<std::string, std::wstring> wide_;
};

// The word after "thumbnail" picks the behaviour. The waiting modes, an unknown word and no word
// at all go on to deliver empty data with success. Only "bytes" delivers content.
bool SeamDocument::Thumbnail(CArrayStartAndSize<unsigned char>& out) {
  const std::string mode = Text("thumbnail");
  if (mode == "sleep") {
    Inside([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  } else if (mode == "rendezvous") {
    Inside([] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      // Waits for a second caller to arrive. It reads the maximum, which does not fall when a
      // thread leaves, so the first one out cannot strand the other. The five-second limit ends
      // the wait when calls are not allowed to overlap.
      while (g_maxInside.load() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  } else if (mode == "failNoKind") {
    // Clears whatever an earlier call left, so that the failure really carries no kind.
    errno = 0;
    return false;
  } else if (mode == "raise") {
    BreakOrThrow("The thumbnail hook raised");
  } else if (mode == "raiseAfterENOEXEC") {
    errno = ENOEXEC;
    BreakOrThrow("The thumbnail hook raised after a failure");
  } else if (mode == "throwOther") {
    // An int is no std::exception, so only a handler that catches everything stops it.
    throw 42;
  } else if (mode == "throwOtherAfterENODATA") {
    errno = ENODATA;
    throw std::runtime_error("not an internal error");
  }
  return Deliver(mode == "bytes" ? std::string("BM0123456789") : std::string(), out);
}

bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}
}  // namespace

// The plug-in's factory, over the fake format.
CImgDoc* NewImgDoc(const wchar_t* path, bool strictMode) {
  // Recorded before the path is looked at, so a failed open updates it too. The starting value -1
  // means that no open has happened yet.
  g_lastStrictMode = strictMode ? 1 : 0;
  std::string text;
  int failure = 0;
  // The name is judged first: a file with another ending gives EINVAL whether it exists or not,
  // and ENOENT is left for a file that cannot be opened for reading.
  if (!EndsWith(path, L".fake"))
    failure = EINVAL;
  else if (!ReadWhole(A(path), text))
    failure = ENOENT;
  DocDescription description = failure == 0 ? Parse(text) : DocDescription{};
  if (failure == 0)
    failure = description.openErrno;
  // A document is created even after a failure, so a non-null pointer is no sign of success. The
  // caller has to look at errno.
  CImgDoc* document = new SeamDocument(std::move(description));
  // Set last, because reading the file and building the document may change errno on the way. It
  // is 0 after success, which also clears a stale value.
  errno = failure;
  return document;
}

extern "C" {
// C linkage keeps the plain name for the lookup, and the visibility attribute exports the function
// even when the build hides symbols by default.
__attribute__((visibility("default"))) void ZylTestSeam_SetLogObserver(ZylTestSeam_LogObserver observer,
                                                                       void* context) {
  PAL_SetLogObserver(observer, context);
}
__attribute__((visibility("default"))) int32_t ZylTestSeam_LastStrictMode() { return g_lastStrictMode; }
__attribute__((visibility("default"))) int32_t ZylTestSeam_MaxConcurrentThumbnailCalls() { return g_maxInside; }
// Call this only while no thumbnail call is waiting inside: a thread still in there would
// afterwards count down from 0 to -1 and spoil the next measurement.
__attribute__((visibility("default"))) void ZylTestSeam_ResetConcurrency() {
  g_inside = 0;
  g_maxInside = 0;
}
}
