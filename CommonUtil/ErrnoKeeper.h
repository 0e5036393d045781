#pragma once
// Gives errno back, on every way out of a scope (a raised internal error
// included), as it was when the scope began: for calls whose own errno
// settings are not their caller's failure kind.
#include <cerrno>

class CErrnoKeeper {
public:
  enum StartMode { KeepCurrent, StartClean };

  // StartClean also clears errno, so that what the scope sets can be told
  // from what was there before.
  explicit CErrnoKeeper(StartMode mode = KeepCurrent) : saved_(errno) {
    if (mode == StartClean)
      errno = 0;
  }
  ~CErrnoKeeper() { errno = saved_; }
  CErrnoKeeper(const CErrnoKeeper&) = delete;
  CErrnoKeeper& operator=(const CErrnoKeeper&) = delete;

private:
  int saved_;
};
