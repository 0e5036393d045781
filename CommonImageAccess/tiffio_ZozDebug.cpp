#include "tiffio_ZozDebug.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "CommonUtil/ErrnoKeeper.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

namespace {

const char kSource[] = "tiffio_ZozDebug";

// libtiff calls these from its C code, so they must neither throw nor let a
// text conversion fail: bytes outside ASCII are shown as '?'.
std::string PrintableAscii(const char* text) {
  std::string out = text == nullptr ? "" : text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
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

}  // namespace

namespace ZOZ {

TIFF* TIFFOpenW(const std::wstring& path, const char* mode) {
  const std::string name = Utf16ToUtf8(Replace(path, L"\\", L"/"));
  if (name.empty())
    return nullptr;
  std::unique_ptr<TIFFOpenOptions, OpenOptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options)
    return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnLibtiffError, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnLibtiffWarning, nullptr);
  // A file is read, never mapped: a mapped file that shrinks, or that lies
  // on a share that fails, turns a read error into a signal that ends the
  // host; a read keeps it a result code.
  std::string modes = mode;
  if (modes.find('r') != std::string::npos)
    modes += "cm";
  return ::TIFFOpenExt(name.c_str(), modes.c_str(), options.get());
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
  CErrnoKeeper keeper;
  const int result = ::TIFFSetDirectory(tif, dirIdx);
  ZYL_ASSERT(result == 1, kSource, 183);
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
