#pragma once
// Gives errno back as it was when the scope began: for calls whose own errno
// settings are not their caller's failure kind. By default on every way out
// (a raised internal error included); a keeper made OnReturnOnly leaves
// errno alone while an exception raised in its scope unwinds, so that the
// kind a call recorded before it raised reaches the export that maps it.
#include <cerrno>
#include <exception>

class CErrnoKeeper {
public:
  enum StartMode { KeepCurrent, StartClean };
  enum RestoreMode { OnEveryExit, OnReturnOnly };

  // StartClean also clears errno, so that what the scope sets can be told
  // from what was there before.
  explicit CErrnoKeeper(StartMode mode = KeepCurrent, RestoreMode restore = OnEveryExit)
      : saved_(errno), restore_(restore), exceptions_(std::uncaught_exceptions()) {
    if (mode == StartClean)
      errno = 0;
  }
  ~CErrnoKeeper() {
    if (restore_ == OnEveryExit || std::uncaught_exceptions() == exceptions_)
      errno = saved_;
  }
  CErrnoKeeper(const CErrnoKeeper&) = delete;
  CErrnoKeeper& operator=(const CErrnoKeeper&) = delete;

private:
  int saved_;
  RestoreMode restore_;
  // Exceptions already unwinding when the scope began: a keeper in a
  // destructor that runs during unwinding still returns normally.
  int exceptions_;
};
