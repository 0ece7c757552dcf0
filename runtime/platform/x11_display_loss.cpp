#include "runtime/platform/x11_display_loss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "runtime/platform/process.h"

namespace tq::platform {

namespace {

constexpr int PARK_MS = 1000;

// Xlib calls the handler without any context of ours, so what it needs lives here.
std::atomic<bool> display_lost{false};

int on_display_lost(Display* display) {
    // What failed, as Xlib leaves it for this handler: ENOMEM when it or the connection
    // library could not allocate for a request or a reply while the server is well.
    const int error_number = errno;
    if (!display_lost.exchange(true)) {
        const char* name = display != nullptr ? DisplayString(display) : nullptr;
        if (name == nullptr || name[0] == '\0') name = "(unnamed)";
        if (error_number == ENOMEM) {
            char what[256];
            std::snprintf(what, sizeof what, "the connection to the X display %s failed", name);
            end_out_of_memory(what);
        }
        std::fprintf(stderr, "tessaloquine: lost the connection to the X display %s\n", name);
        exit_process(EXIT_DISPLAY_LOST);
    }
    // Returning would let Xlib call exit() beside the exit under way.
    for (;;) sleep_ms(PARK_MS);
}

}  // namespace

void end_process_when_a_display_is_lost() { XSetIOErrorHandler(on_display_lost); }

}  // namespace tq::platform
