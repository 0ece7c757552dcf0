/*
 * Records an error when an operation raises it and reports it later, at the check after the
 * statement. Raising stores the code and sets event_pending, unless the code is fatal, in which
 * case the box appears and the process ends there. The check first obeys a pause or stop, then
 * shows the pending error, and either clears it so that the program goes on or ends the program.
 */
#include "runtime/core/error_trap.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "runtime/core/error_messages.h"
#include "runtime/core/program_life.h"
#include "runtime/platform/process.h"

namespace tq {

namespace {

AtStatementCheck program_step(const FrameState& state) {
    return at_statement_check((state.paused.load() & 1) != 0, state.stop_request.load() != 0);
}

// Formats into storage of exactly the needed length; nullopt when it cannot be had.
template <typename... Args>
std::optional<std::string> format(const char* pattern, Args... args) {
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    if (length < 0) return std::nullopt;
    try {
        std::string text(static_cast<std::size_t>(length), '\0');
        // The first pass only measured; its length leaves out the NUL, so size() + 1 lets this
        // pass write the NUL onto the string's own terminator.
        std::snprintf(text.data(), text.size() + 1, pattern, args...);
        return text;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

ErrorTrap::ErrorTrap(FrameState& state, Dialogs& dialogs, ProcessExit& exit, ProgramClock& clock)
    : state_(state), dialogs_(dialogs), exit_(exit), clock_(clock) {}

void ErrorTrap::raise_error(std::int32_t code) {
    if (code > 0) {
        if (const auto fatal = fatal_error(static_cast<ErrorCode>(code))) {
            dialogs_.show({fatal->title, fatal->text, DialogButtons::ok, DialogLevel::above_all});
            exit_.end_process(0);
        }
    }
    // The first error of a statement wins; a later one is dropped, though a later fatal code has
    // already ended the process above.
    if (state_.pending_error.load() != 0) return;
    state_.pending_error.store(code <= 0 ? ILLEGAL_FUNCTION_CALL : static_cast<ErrorCode>(code));
    state_.event_pending.store(1);
}

void ErrorTrap::statement_check(std::uint32_t line) {
    // Cleared before the flags are read, so a pause or stop that arrives during the check sets it
    // again and is seen after the next statement.
    state_.event_pending.store(0);
    if (program_step(state_) != AtStatementCheck::go_on) {
        clock_.pause_began();
        for (AtStatementCheck step = program_step(state_); step != AtStatementCheck::go_on;
             step = program_step(state_)) {
            // Does not return, so a stop during a pause leaves the loop here and pause_ended is
            // not reached.
            if (step == AtStatementCheck::end_thread) exit_.end_program_thread();
            platform::sleep_ms(PAUSE_POLL_MS);
        }
        clock_.pause_ended();
    }
    if (state_.pending_error.load() != 0) {
        state_.error_line.store(line);
        report_error();
    }
}

void ErrorTrap::report_error() {
    const ErrorCode code = state_.pending_error.load();
    const bool critical = code >= CRITICAL_FIRST && code <= CRITICAL_LAST;
    // The message is a literal, so its view ends in a NUL and no copy is needed.
    const auto text = format("Line: %u (in %s)\n%s%s", state_.error_line.load(), "main module",
                             error_message(code).data(), critical ? "" : "\nContinue?");
    const auto title = format("%s%u", critical ? "Critical Error #" : "Unhandled Error #", code);
    // Without memory for the texts there is no box to show, so the process ends silently.
    if (!text || !title) exit_.end_process(0);
    if (critical) {
        dialogs_.show({*title, *text, DialogButtons::ok, DialogLevel::normal});
        exit_.end_process(0);
    }
    if (dialogs_.show({*title, *text, DialogButtons::yes_no, DialogLevel::above_all}) ==
        DialogAnswer::no) {
        // Set before the thread parks, because the next call does not return and the display loop
        // needs this request to begin the shutdown.
        state_.end_request.store(1);
        exit_.end_program_thread();
    }
    // Until this is cleared, operations guarded by error_pending keep doing nothing.
    state_.pending_error.store(0);
}

}  // namespace tq
