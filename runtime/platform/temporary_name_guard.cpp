#include "runtime/platform/temporary_name_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace tq::platform {

namespace {

// The signals whose default action ends the process; SIGPIPE is ignored by the program.
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr std::size_t SIGNAL_COUNT = std::size(ENDING_SIGNALS);

// The name: written by the guard's thread while `guarded` is false, then published by it.
std::atomic<bool> guarded{false};
int guarded_folder = -1;
char guarded_name[NAME_MAX + 1];
// The actions the guard replaced, to be put back; written and read by the guard's thread.
struct sigaction replaced_actions[SIGNAL_COUNT];
bool replaced[SIGNAL_COUNT];

void on_ending_signal(int signal_number) {
    remove_guarded_name();
    // SA_RESETHAND has put the default action back: raised again, the signal ends the
    // process as soon as this handler returns.
    raise(signal_number);
}

}  // namespace

TemporaryNameGuard::TemporaryNameGuard() {
    // exit() too: the window toolkit's fatal errors end the process through it.
    static const bool at_exit = std::atexit(remove_guarded_name) == 0;
    static_cast<void>(at_exit);
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : ENDING_SIGNALS) sigaddset(&action.sa_mask, signal_number);
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        replaced[i] = sigaction(ENDING_SIGNALS[i], nullptr, &replaced_actions[i]) == 0 &&
                      replaced_actions[i].sa_handler == SIG_DFL &&
                      (replaced_actions[i].sa_flags & SA_SIGINFO) == 0 &&
                      sigaction(ENDING_SIGNALS[i], &action, nullptr) == 0;
    }
}

void TemporaryNameGuard::guard(int folder_fd, const std::string& name) {
    guarded.store(false);
    guarded_folder = folder_fd;
    const std::size_t length = std::min(name.size(), sizeof guarded_name - 1);
    std::memcpy(guarded_name, name.data(), length);
    guarded_name[length] = '\0';
    guarded.store(true);
}

TemporaryNameGuard::~TemporaryNameGuard() {
    guarded.store(false);
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        if (replaced[i]) sigaction(ENDING_SIGNALS[i], &replaced_actions[i], nullptr);
    }
}

void remove_guarded_name() {
    if (guarded.exchange(false)) unlinkat(guarded_folder, guarded_name, 0);
}

}  // namespace tq::platform
