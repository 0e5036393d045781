#include "tiffio_ZozDebug.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CommonUtil/BinaryFileReader.h"
#include "CommonUtil/ErrnoKeeper.h"
#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

namespace {

const char kSource[] = "tiffio_ZozDebug";

// libtiff calls these from its C code, so they must neither throw nor let a
// text conversion fail: bytes outside ASCII are shown as '?'.
std::string PrintableAscii(const char* text) {
  std::string out = text == nullptr ? "" : text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      c = '?';
  return out;
}

int LogLibtiffMessage(const char* kind, const char* module, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  pw_flf(false, kSource, "TIFFOpenW", L"libtiff %s in %s: %s", 20, kind, PrintableAscii(module).c_str(),
         PrintableAscii(text).c_str());
  return 1;  // handled: libtiff's process-wide handlers stay silent
}

int OnLibtiffError(TIFF*, void*, const char* module, const char* format, va_list args) {
  return LogLibtiffMessage("error", module, format, args);
}

int OnLibtiffWarning(TIFF*, void*, const char* module, const char* format, va_list args) {
  return LogLibtiffMessage("warning", module, format, args);
}

struct OpenOptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// What libtiff's file procedures work on: the reader and the handle's own
// position in the file. A handle opened by path owns its reader.
struct CTiffClient {
  const CommonUtil::CBinaryFileReader* reader = nullptr;
  std::unique_ptr<CommonUtil::CBinaryFileReader> owned;
  int64_t position = 0;
  // The directory last read in full (the open reads the first); -1 while a
  // selection is under way or failed, which leaves libtiff counting the
  // directory it could not read as current.
  int64_t wholeDirectory = 0;
};

CTiffClient& ClientOf(thandle_t handle) { return *static_cast<CTiffClient*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  CTiffClient& client = ClientOf(handle);
  if (size < 0)
    return -1;
  const size_t got = client.reader->ReadUpTo(static_cast<unsigned char*>(buffer), static_cast<size_t>(size),
                                             static_cast<uint64_t>(client.position));
  client.position += static_cast<int64_t>(got);
  return static_cast<tmsize_t>(got);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

// libtiff hands a backward step as the two's complement of its length.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  CTiffClient& client = ClientOf(handle);
  int64_t base = 0;
  if (whence == SEEK_CUR)
    base = client.position;
  else if (whence == SEEK_END)
    base = static_cast<int64_t>(client.reader->FileSize());
  else if (whence != SEEK_SET)
    return static_cast<toff_t>(-1);
  int64_t next = 0;
  if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &next) || next < 0)
    return static_cast<toff_t>(-1);
  client.position = next;
  return static_cast<toff_t>(next);
}

int CloseProc(thandle_t handle) {
  delete &ClientOf(handle);
  return 0;
}

toff_t SizeProc(thandle_t handle) { return ClientOf(handle).reader->FileSize(); }

// Never mapped: a mapped file that shrinks or fails turns a read into a
// fault that ends the process.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// The most libtiff may allocate at once for a handle on a file of that
// size. What it allocates in one go while reading a directory (the decoded
// entries, a tag's values, the offset and byte-count tables) grows with what
// the file stores, by at most a small factor: a stored 2-byte count becomes
// 8 bytes, a 12-byte entry a 24-byte one. The floor keeps the small
// fixed-size buffers of a tiny file. A directory whose counts claim more
// than that is refused instead of allocated.
tmsize_t SingleAllocationBound(uint64_t fileSize) {
  constexpr uint64_t kFloor = uint64_t{1} << 20;
  constexpr uint64_t kFactor = 4;
  constexpr uint64_t kMost = static_cast<uint64_t>(INT64_MAX);
  const uint64_t bound = fileSize > kMost / kFactor ? kMost : fileSize * kFactor;
  return static_cast<tmsize_t>(bound < kFloor ? kFloor : bound);
}

TIFF* OpenClient(std::unique_ptr<CTiffClient> client, const char* mode) {
  if (mode == nullptr || mode[0] != 'r' || std::strchr(mode, '+') != nullptr)
    return nullptr;
  std::unique_ptr<TIFFOpenOptions, OpenOptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options)
    return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnLibtiffError, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnLibtiffWarning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), SingleAllocationBound(client->reader->FileSize()));
  // "m": no mapping even if a map procedure answered; "c": strips as stored.
  const std::string modes = std::string(mode) + "mc";
  const std::string name = Utf16ToUtf8(client->reader->FileName());
  TIFF* tif = ::TIFFClientOpenExt(name.c_str(), modes.c_str(), client.get(), ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options.get());
  // An open handle closes its client; a failed open leaves it to us.
  if (tif != nullptr)
    client.release();
  return tif;
}

// The client of a handle opened here; null for any other handle.
CTiffClient* OwnClient(TIFF* tif) {
  return TIFFGetReadProc(tif) == ReadProc ? &ClientOf(TIFFClientdata(tif)) : nullptr;
}

}  // namespace

namespace ZOZ {

TIFF* TIFFClientOpen(const CommonUtil::CBinaryFileReader& reader, const char* mode) {
  std::unique_ptr<CTiffClient> client(new CTiffClient);
  client->reader = &reader;
  return OpenClient(std::move(client), mode);
}

TIFF* TIFFOpenW(const std::wstring& path, const char* mode) {
  std::unique_ptr<CTiffClient> client(new CTiffClient);
  client->owned.reset(new CommonUtil::CBinaryFileReader(path, false));
  if (errno != 0)
    return nullptr;
  client->reader = client->owned.get();
  return OpenClient(std::move(client), mode);
}

void TIFFClose(TIFF* tif) { ::TIFFClose(tif); }

uint16_t TIFFNumberOfDirectories(TIFF* tif) {
  CErrnoKeeper keeper;
  const tdir_t count = ::TIFFNumberOfDirectories(tif);
  // Directories are addressed by 16-bit indices; a larger count cannot be
  // reached and would wrap.
  ZYL_ASSERT(count != 0 && count <= 0xFFFF, kSource, 198);
  return static_cast<uint16_t>(count);
}

int TIFFSetDirectory(TIFF* tif, uint16_t dirIdx) {
  // Reading a directory again costs a pass over its tables and changes
  // nothing: the handle only reads.
  CTiffClient* client = OwnClient(tif);
  if (client != nullptr && client->wholeDirectory == dirIdx && ::TIFFCurrentDirectory(tif) == dirIdx)
    return 1;
  CErrnoKeeper keeper;
  if (client != nullptr)
    client->wholeDirectory = -1;
  const int result = ::TIFFSetDirectory(tif, dirIdx);
  ZYL_ASSERT(result == 1, kSource, 183);
  if (client != nullptr)
    client->wholeDirectory = dirIdx;
  return result;
}

int TIFFGetField(TIFF* tif, uint32_t tag, ...) {
  CErrnoKeeper keeper;
  va_list args;
  va_start(args, tag);
  const int result = ::TIFFVGetField(tif, tag, args);
  va_end(args);
  ZYL_ASSERT(result == 1, kSource, 52);
  return result;
}

int TIFFGetField_mayFail(TIFF* tif, uint32_t tag, ...) {
  CErrnoKeeper keeper;
  va_list args;
  va_start(args, tag);
  const int result = ::TIFFVGetField(tif, tag, args);
  va_end(args);
  ZYL_ASSERT(result == 0 || result == 1, kSource, 68);
  return result;
}

int TIFFIsTiled(TIFF* tif) { return ::TIFFIsTiled(tif); }

uint32_t TIFFNumberOfStrips(TIFF* tif) { return ::TIFFNumberOfStrips(tif); }

int TIFFReadRGBAImageOriented(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation,
                              int stopOnError) {
  const int result = ::TIFFReadRGBAImageOriented(tif, width, height, raster, orientation, stopOnError);
  ZYL_ASSERT(result == 1, kSource, 249);
  return result;
}

}  // namespace ZOZ
