/*
 * Intercepts positional reads, counts what they deliver and can park one of them until a test lets
 * it go. Each read passes through Read, which asks Pass whether the current watch picks it, then
 * calls the next definition of the function. CWatch has no data of its own: it installs its rule
 * in one process-wide state, whose mutex guards the rule, the flags and the holder. CSignal is
 * independent of that state.
 */
#include "ReadGate.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace readgate {
namespace {

// Long enough for any step of a test on a loaded machine; a wait that runs
// out is a test that fails instead of hanging.
constexpr std::chrono::seconds kGuard{60};

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

PreadFunction Next(const char* name) {
  auto next = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, name));
  if (next == nullptr)
    throw std::runtime_error(std::string("no ") + name + " after the test's");
  return next;
}

std::atomic<uint64_t> g_bytes{0};

struct CState {
  std::mutex mutex;
  std::condition_variable changed;
  const Rule* rule = nullptr;
  const std::function<void()>* onPicked = nullptr;
  bool holding = false;
  bool released = false;
  bool heldReadDone = false;
  std::thread::id holder;
};

// Never deleted, so a thread still reading while the process exits finds a live mutex.
CState& State() {
  static CState* state = new CState;
  return *state;
}

// True when the read was the one held.
bool Pass(size_t size, uint64_t offset) {
  CState& s = State();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.rule == nullptr || !(*s.rule)(size, offset))
    return false;
  if (*s.onPicked) {
    // Reported without the state's lock: the report may release.
    const std::function<void()>* onPicked = s.onPicked;
    lock.unlock();
    (*onPicked)();
    lock.lock();
    if (s.rule == nullptr)
      return false;
  }
  // Only the first picked read is held. Others pass while it waits, and after a release none is
  // held, even if no read had arrived before it.
  if (s.holding || s.released)
    return false;
  s.holding = true;
  s.holder = std::this_thread::get_id();
  s.changed.notify_all();
  // When the guard runs out the read goes on anyway and still counts as the held one.
  s.changed.wait_for(lock, kGuard, [&s] { return s.released; });
  return true;
}

void HeldReadDone() {
  CState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.heldReadDone = true;
}

ssize_t Read(PreadFunction next, int fd, void* buffer, size_t size, off_t offset) {
  // The hooks may change errno, so it is put back before the real read and again after the
  // bookkeeping; the caller sees only what the read did.
  const int before = errno;
  const bool held = Pass(size, static_cast<uint64_t>(offset));
  errno = before;
  const ssize_t got = next(fd, buffer, size, offset);
  // Counts bytes delivered, not asked for; end of file and errors add nothing.
  if (got > 0)
    g_bytes += static_cast<uint64_t>(got);
  if (held) {
    const int after = errno;
    HeldReadDone();
    errno = after;
  }
  return got;
}

}  // namespace

uint64_t BytesRead() { return g_bytes; }

CWatch::CWatch(Rule rule, std::function<void()> onPicked) {
  CState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.rule != nullptr)
    throw std::logic_error("one watch at a time");
  s.rule = new Rule(std::move(rule));
  s.onPicked = new std::function<void()>(std::move(onPicked));
  s.holding = s.released = s.heldReadDone = false;
  s.holder = std::thread::id();
}

CWatch::~CWatch() {
  CState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.released = true;
  s.changed.notify_all();
  delete s.rule;
  delete s.onPicked;
  s.rule = nullptr;
  s.onPicked = nullptr;
}

bool CWatch::AwaitHeld() {
  CState& s = State();
  std::unique_lock<std::mutex> lock(s.mutex);
  // holding stays set after the release, so a late call still answers true at once.
  return s.changed.wait_for(lock, kGuard, [&s] { return s.holding; });
}

void CWatch::Release() {
  CState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.released = true;
  s.changed.notify_all();
}

bool CWatch::HeldReadDone() const {
  CState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.heldReadDone;
}

std::thread::id CWatch::Holder() const {
  CState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.holder;
}

void CSignal::Raise() {
  std::lock_guard<std::mutex> lock(mutex_);
  up_ = true;
  raised_.notify_all();
}

bool CSignal::Await() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The flag stays up, so a Raise that comes before the wait is not lost.
  return raised_.wait_for(lock, kGuard, [this] { return up_; });
}

}  // namespace readgate

// The stand-ins, visible to the libraries the test loads. Declared here
// rather than through <unistd.h>, whose fortified forms are inline
// definitions of the same names.
#define READGATE_STAND_IN extern "C" __attribute__((visibility("default")))

READGATE_STAND_IN ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  // Looked up once, on the first call; initialization of a local static is thread-safe.
  static const readgate::PreadFunction next = readgate::Next("pread");
  return readgate::Read(next, fd, buffer, size, offset);
}

READGATE_STAND_IN ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  static const readgate::PreadFunction next = readgate::Next("pread64");
  return readgate::Read(next, fd, buffer, size, offset);
}
