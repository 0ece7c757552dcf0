// A program that prints the keys it reads: once its window exists it prints "ready", then
// every entry of the key queue as it comes, "key CC SS" (the character and the scan code in
// hex). It stays in its start-up window, so that the first Alt+Enter, to full screen, shows
// in the window's size.
#include <cstdio>

#include "runtime/app/runtime.h"
#include "runtime/platform/process.h"

namespace tq {

namespace {

constexpr int POLL_MS = 10;

void end_statement(const ProgramServices& rt) {
    if (rt.state.event_pending.load() != 0) rt.errors.statement_check(0);
}

void run_key_echo(const ProgramServices& rt) {
    while (rt.state.window_exists.load() == 0) {
        platform::sleep_ms(POLL_MS);
        end_statement(rt);
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        while (const std::optional<KeyEntry> entry = rt.keyboard.key_queue_read_entry()) {
            std::printf("key %02X %02X\n", entry->character, entry->scan_code);
            std::fflush(stdout);
        }
        platform::sleep_ms(POLL_MS);
        end_statement(rt);
    }
}

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    runtime->start(argc, argv, tq::run_key_echo);
}
