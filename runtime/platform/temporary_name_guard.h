// A temporary file name that must not outlive the process: while it is guarded, the signals
// that end a process by default (SIGTERM, SIGHUP, SIGINT, ...) and the process's own ends
// through exit_process remove it first. SIGKILL cannot be caught: a file that must leave
// nothing even then has no name until it is complete (file_write.h).
//
// THREADING: one guard at a time, made and dropped on the thread that writes the file (the
// program thread). The signal handlers and remove_guarded_name() may run on any thread;
// they read the name only once it is published by the guarded flag.
#pragma once

#include <string>

namespace tq::platform {

class TemporaryNameGuard {
  public:
    // Takes over the signals. A signal whose action is not the default one (ignored, or
    // handled by someone else) is left so.
    TemporaryNameGuard();
    // Guards `name` in the folder `folder_fd`, which must stay open while the guard lives;
    // in place of the name guarded before, if any. Called just before the name is made, so
    // that no moment is left in which it exists unguarded: a name of this pattern that is
    // there already (which the making then finds taken) can only be a leftover, or another
    // writer's of the same random name, whose rename would then fail whole.
    void guard(int folder_fd, const std::string& name);
    // Guards nothing any longer, and puts the signals' actions back.
    ~TemporaryNameGuard();
    TemporaryNameGuard(const TemporaryNameGuard&) = delete;
    TemporaryNameGuard& operator=(const TemporaryNameGuard&) = delete;
};

// Removes the guarded name, if any, once. Async-signal-safe.
void remove_guarded_name();

}  // namespace tq::platform
