#pragma once
// Critical sections, threads, waits, ticks and heap blocks under their
// Windows names, on POSIX threads and the monotonic clock.
#include <pthread.h>

#include <cstddef>
#include <cstdint>

// Lock / unlock a mutex; 0 on success. A refusal of the system is logged and
// raised as an internal error.
int EnterCriticalSection(pthread_mutex_t* mutex);
int LeaveCriticalSection(pthread_mutex_t* mutex);

struct _SECURITY_ATTRIBUTES;
typedef void* (*PAL_ThreadStart)(void* argument);

// Starts a joinable thread; the extras must be null / 0 (else an assertion).
void* CreateThread(_SECURITY_ATTRIBUTES* security, unsigned long stackSize, PAL_ThreadStart start, void* argument,
                   unsigned long creationFlags, unsigned long* threadId);
constexpr unsigned PAL_INFINITE = 0xFFFFFFFFu;
// Joins the thread (only PAL_INFINITE is accepted as time-out): 0 when it
// ended and was joined, 3 (ESRCH) for a handle that is not (or no longer) a
// live thread of CreateThread, or the join's own error (EDEADLK for a thread
// that waits for itself).
unsigned WaitForSingleObject(void* thread, unsigned timeoutMs);
// Joins every thread in array order; the result of the last join.
unsigned WaitForMultipleObjects(unsigned count, void* const* threads, int waitAll, unsigned timeoutMs);

// Whole seconds only: other durations log "Internal error" and return.
void Sleep(unsigned milliseconds);

// Milliseconds of the monotonic clock, wrapping at 2^32.
uint32_t GetTickCount();

union _LARGE_INTEGER {
  struct {
    uint32_t LowPart;
    int32_t HighPart;
  } u;
  int64_t QuadPart;
};
// 1, or 0 for a null argument. The counter counts nanoseconds.
int QueryPerformanceFrequency(_LARGE_INTEGER* frequency);
int QueryPerformanceCounter(_LARGE_INTEGER* counter);

uint32_t GetCurrentThreadId();

constexpr unsigned long PAL_HEAP_ZERO_MEMORY = 8;
void* HeapCreate(unsigned long options, size_t initialSize, size_t maximumSize);
// flags must be PAL_HEAP_ZERO_MEMORY; the block is zeroed. Null heap: null.
void* HeapAlloc(void* heap, unsigned long flags, size_t size);
int HeapFree(void* heap, unsigned long flags, void* block);
int HeapDestroy(void* heap);
