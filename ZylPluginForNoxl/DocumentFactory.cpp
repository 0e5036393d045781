#include "DocumentFactory.h"

#include <cerrno>

// Stands in while the library is linked without the format's reader: every
// open then reports that opening is not implemented. The reader's own
// definition replaces this one at link time.
__attribute__((weak)) CImgDoc* NewImgDoc(const wchar_t*, bool) {
  errno = ENOSYS;
  return nullptr;
}
