#pragma once
// Values made on first use: a value is kept only once every check on it has
// passed, and a build that failed is remembered with its kind, so that a
// request asked again gets the same answer, and a failure stays cheap. A
// make that succeeds leaves errno as it found it, whatever its steps
// recorded on the way: a later failure's kind must not depend on whether
// this request or an earlier one made the value.
#include <cerrno>
#include <cmath>
#include <exception>
#include <type_traits>
#include <utility>

#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"

// Runs undo when the scope is left by an exception: for a value a hook fills
// in place, whose checks may raise after the value was written.
template <typename Undo>
class COnRaise {
public:
  explicit COnRaise(Undo undo) : undo_(std::move(undo)), raising_(std::uncaught_exceptions()) {}
  ~COnRaise() {
    if (std::uncaught_exceptions() > raising_)
      undo_();
  }
  COnRaise(const COnRaise&) = delete;
  COnRaise& operator=(const COnRaise&) = delete;

private:
  Undo undo_;
  int raising_;
};

// The lazy accessor: a member that holds `unset` (for a real number: NaN)
// is filled in place by init(member) on first use, then check(member) runs
// with the value in place, so that a check that asks for the same value
// again finds it set. An init() that fails leaves it unset, and so does one
// that raises, or a check that raises, so that the next call asks again
// rather than serving a value that failed. A value made and accepted leaves
// errno as the call found it.
template <typename T, typename Init, typename Check>
T& Lazily(T& member, T unset, Init&& init, Check&& check) {
  const auto isUnset = [&] {
    if constexpr (std::is_floating_point_v<T>)
      return std::isnan(member);
    else
      return member == unset;
  };
  if (!isUnset())
    return member;
  COnRaise reset([&member, &unset] { member = unset; });
  const int before = errno;
  if (!init(member)) {
    member = unset;
    return member;
  }
  check(member);
  // A hook that answered without a value (true, the member still unset)
  // leaves errno as it set it.
  if (!isUnset())
    errno = before;
  return member;
}

// The same for a value without a check.
template <typename T, typename Init>
T& Lazily(T& member, T unset, Init&& init) {
  return Lazily(member, unset, std::forward<Init>(init), [](const T&) {});
}

// The same for a container that counts as made when not empty.
template <typename Container, typename Init>
Container& LazilyFilled(Container& container, Init&& init) {
  if (!container.empty())
    return container;
  COnRaise unmade([&container] { container.clear(); });
  const int before = errno;
  if (init(container))
    errno = before;
  else
    container.clear();
  return container;
}

// Runs build(), which fills a container of owned pointers: one that fails or
// raises leaves the container empty, what it made deleted, so that no part
// of a failed build is ever served.
template <typename Container, typename Build>
bool FillOwned(Container& owned, Build&& build) {
  const auto discard = [&owned] {
    CallDeleteOnAllPointersIn(owned);
    owned.clear();
  };
  COnRaise onRaise(discard);
  const int before = errno;
  if (build()) {
    errno = before;
    return true;
  }
  discard();
  return false;
}

// Whether a build that runs once has run, and how it ended. A failure the
// file decided keeps its kind, and an exception (an internal error, or one
// of a library the build called) itself, and gives them again on every
// later request without building anything. A failure the environment
// caused (one the build's file opens and reads reported) is not kept: the
// next request builds again.
class CBuildOutcome {
public:
  bool Ready() const { return state_ == State::Ready; }

  // Runs build() (false with errno set, or an exception) on the first
  // request; every later one answers what that one did.
  template <typename Build>
  bool Run(Build&& build) {
    if (state_ == State::Ready)
      return true;
    if (state_ == State::Failed)
      return Repeat();
    const int before = errno;
    const unsigned long environmentFailures = EnvironmentFailureCount();
    try {
      if (!build()) {
        if (EnvironmentFailureCount() == environmentFailures)
          Fail(errno, nullptr);
        return false;
      }
    } catch (...) {
      if (EnvironmentFailureCount() == environmentFailures)
        Fail(errno, std::current_exception());
      throw;
    }
    state_ = State::Ready;
    errno = before;
    return true;
  }

  // The kept failure, as the build gave it.
  bool Repeat() const {
    errno = kind_;
    if (raised_)
      std::rethrow_exception(raised_);
    return false;
  }

private:
  enum class State : unsigned char { NotAsked, Ready, Failed };
  void Fail(int kind, std::exception_ptr raised) {
    state_ = State::Failed;
    kind_ = kind;
    raised_ = std::move(raised);
  }

  State state_ = State::NotAsked;
  int kind_ = 0;
  std::exception_ptr raised_;
};
