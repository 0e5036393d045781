#pragma once
// Telling, without giving a thread time, that it waits: a thread blocked on
// a lock sleeps in the kernel, and the kernel shows that state in
// /proc/self/task/ID/stat. A test starts the thread, lets it publish its ID
// just before it blocks, and waits until the kernel says it sleeps (or until
// it got past the lock, which the test then reports as a failure).
#include <dirent.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport {

inline pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// The state letter of a thread of this process ('R' running, 'S' asleep),
// or '?' when it is gone.
inline char ThreadState(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return '?';
  // The name in parentheses may hold blanks; the state follows the last ')'.
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Returns once the thread whose ID `thread` holds (0 until it publishes it)
// sleeps in the kernel, true then; or false as soon as `passed` holds.
inline bool WaitUntilAsleep(const std::atomic<pid_t>& thread, const std::atomic<bool>& passed) {
  for (;;) {
    if (passed.load())
      return false;
    const pid_t id = thread.load();
    if (id != 0 && ThreadState(id) == 'S')
      return true;
    std::this_thread::yield();
  }
}

// The number of threads of this process now.
inline size_t ThreadsOfThisProcess() {
  size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

}  // namespace testsupport
