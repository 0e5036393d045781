#pragma once
// What every document fuzz target does with one input: write the bytes to a
// file, then open the document in strict and in lenient mode and read
// everything a host would.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ZylExercise.h"

namespace zylfuzz {
// A folder in memory where the system offers a memory file system.
inline const char* ScratchBase() { return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

inline bool WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  return written;
}

// Writes the input to inputPath and exercises the document at documentPath.
inline void Exercise(const std::string& inputPath, const std::string& documentPath, const uint8_t* data, size_t size) {
  if (!WriteInput(inputPath, data, size))
    return;
  const std::wstring path(documentPath.begin(), documentPath.end());
  zylw::OpenAndExercise(path, true);
  zylw::OpenAndExercise(path, false);
}
}  // namespace zylfuzz
