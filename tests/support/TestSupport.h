#pragma once
#include <string>

namespace testsupport {
// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
private:
  std::string path_;
};

// Writes bytes to a file, replacing it.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Binds a Unix socket to the path, leaving a socket file there; the
// descriptor is closed, the file stays.
void MakeSocketFile(const std::string& path);
// Whether some mapping of this process is backed by the file at the path.
bool IsMappedInThisProcess(const std::string& path);
}  // namespace testsupport
