#pragma once
// Failures the environment caused rather than the file's bytes: a system
// call that failed (no descriptor, no memory, an interrupted or failed
// read), or a file that no longer holds the bytes it had when it was
// opened. They are counted per thread, so that a build that met one can
// tell its failure from one the file decided, and leave it to be tried
// again rather than keep it.
inline unsigned long& EnvironmentFailureCount() {
  thread_local unsigned long count __attribute__((tls_model("initial-exec"))) = 0;
  return count;
}
inline void NoteEnvironmentFailure() { ++EnvironmentFailureCount(); }
