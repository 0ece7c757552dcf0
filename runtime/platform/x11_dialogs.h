// Message boxes on X11.
//
// THREADING: show() may be called from any thread; each box uses a display connection of
// its own and blocks only the calling thread. The program window's id is published by the
// main thread once the window exists, so later boxes can be owned by it.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/platform/dialogs.h"

namespace tq::platform {

class X11Dialogs : public Dialogs {
public:
    DialogAnswer show(const DialogRequest& request) override;

    // Main thread, once the program's window exists.
    void set_program_window(std::uint64_t window_id) { program_window_.store(window_id); }

private:
    std::atomic<std::uint64_t> program_window_{0};
};

}  // namespace tq::platform
