#include "runtime/app/runtime.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/app/window_identity.h"
#include "runtime/platform/process.h"
#include "runtime/platform/startup.h"
#include "runtime/platform/x11_display_check.h"
#include "runtime/platform/x11_display_loss.h"

namespace tq {

namespace {

inline constexpr int EXIT_THREAD_NOT_STARTED = 1;

// The runtime cannot go on without any of its threads: a thread that cannot be had ends the
// process with one line naming why (an uncaught exception would abort it without a word).
template <typename Body>
void start_thread(const char* name, Body&& body) {
    try {
        std::thread(std::forward<Body>(body)).detach();
    } catch (const std::system_error& error) {
        char what[96];
        std::snprintf(what, sizeof what, "cannot start the %s thread", name);
        if (platform::short_of_memory() || !platform::thread_stack_fits())
            platform::end_out_of_memory(what);
        std::fprintf(stderr, "tessaloquine: %s: %s\n", what, error.what());
        platform::exit_process(EXIT_THREAD_NOT_STARTED);
    }
}

}  // namespace

Runtime::Runtime() = default;

void Runtime::run_timer_events() {
    // This system defines no timed event handlers, so the thread has nothing to poll for:
    // it sleeps until the shutdown wakes it.
    while (core_.state.stop_request.load() == 0)
        core_.shutdown.wait_for_stop(TIMER_EVENT_STOP_POLL_MS);
    core_.state.threads_finished.fetch_or(TIMER_THREAD_FINISHED);
}

void Runtime::start(int argc, char** argv, ProgramEntry program) {
    platform::share_one_heap_under_address_limit();
    platform::turn_off_gl_shader_cache();
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1U, RUN_NEED_MOST_CORES);
    const std::size_t need = RUN_NEED_BASE_BYTES + RUN_NEED_PER_CORE_BYTES * cores;
    if (!platform::memory_available(need)) {
        char what[96];
        std::snprintf(what, sizeof what, "a run needs %zu MB of address space, more than is left",
                      need >> 20);
        platform::end_out_of_memory(what);
    }
    if (const std::optional<std::size_t> stack = platform::stack_limit();
        stack && *stack < RUN_NEED_STACK_BYTES) {
        char what[112];
        std::snprintf(what, sizeof what,
                      "a run needs a stack of %zu KB, more than the limit of %zu KB (ulimit -s)",
                      RUN_NEED_STACK_BYTES >> 10, *stack >> 10);
        platform::end_out_of_memory(what);
    }
    platform::end_process_when_a_display_is_lost();
    // Once, before anything else connects: each refused connection would be said again.
    display_check_.emplace(display_name_);
    if (const auto& refusal = display_check_->refusal()) {
        platform::end_without_display(platform::refusal_line(*refusal));
    }
    // Without its folder the start-up goes on: the folder only serves relative file names of
    // the program's own, and it has none. The names a user gives are taken from the folder
    // the program was started from (platform::start_folder).
    static_cast<void>(platform::change_to_executable_folder());
    core_.keyboard.seed_held_keys();
    core_.timer.capture_timer_origin();

    // Before the program thread: its first mode change must already wait for the display
    // step, which may run as soon as the display loop starts.
    core_.state.display_loop_started.store(1);
    start_thread("program", [this, program = std::move(program)] {
        program(core_.program_services());
        core_.shutdown.end_program_thread();
    });
    start_thread("timer-event", [this] { run_timer_events(); });
    start_thread("display loop", [this] { core_.display_loop.run(); });

    presentation_.open_window_and_run(argc, argv, *this);
}

void Runtime::window_opened(int screen_width, int screen_height) {
    presentation_.window_opened(screen_width, screen_height);
    // The toolkit's connection holds the server from now on.
    display_check_.reset();
    const std::vector<std::uint32_t> icon = window_icon_images();
    window_->identify({.instance = WINDOW_INSTANCE, .class_name = WINDOW_CLASS, .icon = icon});
    dialogs_.set_program_window(window_->native_window());
}

}  // namespace tq
