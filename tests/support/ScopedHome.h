#pragma once
// For tests: points HOME at a fresh folder for the object's lifetime, where
// the halt marker can be put as a file or a folder.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <optional>
#include <string>

#include "TestSupport.h"

class ScopedHome {
public:
  ScopedHome() {
    if (const char* old = std::getenv("HOME"))
      old_ = std::string(old);
    setenv("HOME", dir_.Path().c_str(), 1);
  }
  ~ScopedHome() {
    RemoveMarker();
    if (old_)
      setenv("HOME", old_->c_str(), 1);
    else
      unsetenv("HOME");
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  std::string Marker() const { return dir_.File("HaltOnInternalErrors"); }
  void MarkerAsFile() { testsupport::WriteFile(Marker(), ""); }
  void MarkerAsFolder() { mkdir(Marker().c_str(), 0700); }
  void RemoveMarker() {
    unlink(Marker().c_str());
    rmdir(Marker().c_str());
  }
  void Unset() { unsetenv("HOME"); }

private:
  testsupport::TempDir dir_;
  std::optional<std::string> old_;
};
