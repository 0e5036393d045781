#pragma once
// A seam at the process's reads by position: the pread and pread64 of a
// test that links this stand in for the C library's (which they call, for
// the plug-in the test loads as well as for the test itself), count the
// bytes read, and let a test hold one read where it is until the test
// releases it. Threads are so ordered by where they are, never by time.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace readgate {

// Bytes that reads by position have delivered since the process started.
uint64_t BytesRead();

// What a watch looks for: a read of `size` bytes at `offset`.
using Rule = std::function<bool(size_t size, uint64_t offset)>;

// While it lives, every read its rule picks is reported to onPicked (on the
// reading thread, before the bytes are read), and the first of them is held
// until Release(). One watch at a time; the destructor releases.
class CWatch {
public:
  explicit CWatch(Rule rule, std::function<void()> onPicked = {});
  ~CWatch();
  CWatch(const CWatch&) = delete;
  CWatch& operator=(const CWatch&) = delete;

  // Waits until a read is held: true, or false after a minute (the test
  // then fails rather than hangs).
  bool AwaitHeld();
  // Lets the held read go on, and every later one; any thread may call it,
  // more than once.
  void Release();
  // The thread whose read is held, or was.
  std::thread::id Holder() const;
  // Whether the held read has been let go and has returned.
  bool HeldReadDone() const;
};

// A flag that one thread raises and others wait for.
class CSignal {
public:
  void Raise();
  // True once raised, or false after a minute.
  bool Await();

private:
  std::mutex mutex_;
  std::condition_variable raised_;
  bool up_ = false;
};

}  // namespace readgate
