/*
 * Gives tests temporary folders, whole-file reading and writing, a socket file and a check for
 * mapped files. Failures to set something up throw, so a test stops there instead of going on with
 * a missing fixture.
 */
#include "TestSupport.h"
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {
TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zyltest-XXXXXX").string();
  if (!mkdtemp(tmpl.data()))
    throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}
TempDir::~TempDir() {
  // The error_code form reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}
void MakeSocketFile(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // Equal length is refused too, because the copy below includes the terminating zero.
  if (path.size() >= sizeof address.sun_path)
    throw std::runtime_error("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0)
    throw std::runtime_error("cannot make a socket");
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Closing the descriptor leaves the socket's name in the file system; it stays until it is
  // unlinked.
  close(fd);
  if (bound != 0)
    throw std::runtime_error("cannot bind a socket to " + path);
}
bool IsMappedInThisProcess(const std::string& path) {
  // The kernel names a mapping's file by its canonical path, as the last
  // field of its line.
  const std::string wanted = std::filesystem::canonical(path).string();
  std::ifstream maps("/proc/self/maps");
  if (!maps)
    throw std::runtime_error("cannot read /proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t at = line.find('/');
    if (at != std::string::npos && line.compare(at, std::string::npos, wanted) == 0)
      return true;
  }
  return false;
}
// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace testsupport
