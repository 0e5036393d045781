#pragma once
// The test build of the plug-in opens documents of the fake format instead
// of real slides. A fake document is a text file with the extension "fake",
// one line per setting:
//
//   image id=2 width=512 height=512 z=3 channels=2 compression=1 levels=2x2,1x1,-
//   version 3 build 12        (the format version text)
//   author Ada                (also: comment, hardware, hardwareVersion, build)
//   errno 13                  (the open leaves this failure kind)
//   imagesErrno 25            (the images cannot be built)
//   thumbnail <mode>          (how the thumbnail hook behaves, see below)
//
// Image keys: id width height pixelSize originX originY z t l channels
// compression bpp tileWidth tileHeight levels (cols x rows per level, "-"
// for a level without data) missingTiles omit (z.c.l.t.col.row.level, several
// joined by "/") onlyX fail (hook:errno, the hook failing with that kind).
// Thumbnail modes: bytes (12 bytes), sleep (20 ms inside the lock, counting
// how many calls are inside at once), rendezvous (waits up to 5 s until a
// second call is inside), failNoKind, raise, raiseAfterENOEXEC, throwOther,
// throwOtherAfterENODATA.
//
// These functions exist only in the test build; the host tests find them
// with dlsym.
#include <cstdint>

extern "C" {
using ZylTestSeam_LogObserver = void (*)(void* context, bool isError, int kind, const wchar_t* message,
                                         const wchar_t* sourceFile, int line);
// Every log message of the plug-in is also handed to the observer (null
// clears it).
void ZylTestSeam_SetLogObserver(ZylTestSeam_LogObserver observer, void* context);
// The strict flag the last open passed to the document factory.
int32_t ZylTestSeam_LastStrictMode();
// The most thumbnail calls that were inside the hook at one time since the
// last reset.
int32_t ZylTestSeam_MaxConcurrentThumbnailCalls();
void ZylTestSeam_ResetConcurrency();
}
