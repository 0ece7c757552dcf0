#include "runtime/core/error_trap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "runtime/core/error_messages.h"
#include "runtime/core/fpe_signal.h"
#include "runtime/core/shutdown.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

using testing::ProcessEnded;
using testing::ProgramThreadEnded;
using testing::RecordingDialogs;

struct TrapFixture : ::testing::Test {
    FrameState state;
    RecordingDialogs dialogs;
    testing::FakeProcessExit exit;
    platform::SystemClock clock;
    testing::SetRaiseCount raises;
    ProgramClock program_clock{clock, raises};
    ErrorTrap trap{state, dialogs, exit, program_clock};

    // Runs statement_check and says how it ended: "returned", "process N" or "thread".
    std::string check(std::uint32_t line) {
        try {
            trap.statement_check(line);
            return "returned";
        } catch (const ProcessEnded& ended) {
            return "process " + std::to_string(ended.status);
        } catch (const ProgramThreadEnded&) {
            return "thread";
        }
    }
};

struct ReportCase {
    std::int32_t raised;
    const char* title;
    const char* text;
    DialogButtons buttons;
    DialogLevel level;
    const char* outcome;
};

// Guards the box texts, titles, buttons and the critical range's bounds.
TEST_F(TrapFixture, ReportsEachCodeWithItsBox) {
    const ReportCase cases[] = {
        {5, "Unhandled Error #5", "Line: 36 (in main module)\nIllegal function call\nContinue?",
         DialogButtons::yes_no, DialogLevel::above_all, "returned"},
        {77, "Unhandled Error #77", "Line: 36 (in main module)\nUnprintable error\nContinue?",
         DialogButtons::yes_no, DialogLevel::above_all, "returned"},
        {258, "Unhandled Error #258", "Line: 36 (in main module)\nInvalid handle\nContinue?",
         DialogButtons::yes_no, DialogLevel::above_all, "returned"},
        {299, "Unhandled Error #299", "Line: 36 (in main module)\nUnprintable error\nContinue?",
         DialogButtons::yes_no, DialogLevel::above_all, "returned"},
        {300, "Critical Error #300", "Line: 36 (in main module)\nMemory region out of range",
         DialogButtons::ok, DialogLevel::normal, "process 0"},
        {313, "Critical Error #313",
         "Line: 36 (in main module)\nSource and destination memory have been freed",
         DialogButtons::ok, DialogLevel::normal, "process 0"},
        {314, "Unhandled Error #314", "Line: 36 (in main module)\nUnprintable error\nContinue?",
         DialogButtons::yes_no, DialogLevel::above_all, "returned"},
        {0, "Unhandled Error #5", "Line: 36 (in main module)\nIllegal function call\nContinue?",
         DialogButtons::yes_no, DialogLevel::above_all, "returned"},
        {-7, "Unhandled Error #5", "Line: 36 (in main module)\nIllegal function call\nContinue?",
         DialogButtons::yes_no, DialogLevel::above_all, "returned"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.raised);
        dialogs.shown.clear();
        state.pending_error.store(0);
        trap.raise_error(c.raised);
        EXPECT_EQ(check(36), c.outcome);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].title, c.title);
        EXPECT_EQ(dialogs.shown[0].text, c.text);
        EXPECT_EQ(dialogs.shown[0].buttons, c.buttons);
        EXPECT_EQ(dialogs.shown[0].level, c.level);
    }
}

struct FatalCase {
    std::int32_t code;
    const char* title;
    const char* text;
};

// Guards the fatal table: the box comes from raise_error itself, and the process ends there.
TEST_F(TrapFixture, FatalCodesEndTheProcessAtOnce) {
    const FatalCase cases[] = {
        {257, "Critical Error #1", "Out of memory"},
        {502, "Critical Error #2", "Out of memory"},
        {518, "Critical Error #18", "Out of memory"},
        {11, "Critical Error", "Division by zero"},
        {256, "Critical Error", "Out of stack space"},
        {259, "Critical Error", "Cannot find dynamic library file"},
        {260, "Critical Error", "Sub/Function does not exist in dynamic library"},
        {261, "Critical Error", "Sub/Function does not exist in dynamic library"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.code);
        dialogs.shown.clear();
        state.pending_error.store(6);  // a pending error does not hold a fatal one back
        try {
            trap.raise_error(c.code);
            ADD_FAILURE() << "raise_error returned";
        } catch (const ProcessEnded& ended) {
            EXPECT_EQ(ended.status, 0);
        }
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].title, c.title);
        EXPECT_EQ(dialogs.shown[0].text, c.text);
        EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons::ok);
        EXPECT_EQ(dialogs.shown[0].level, DialogLevel::above_all);
    }
    for (const std::int32_t code : {262, 263, 270, 271})
        EXPECT_TRUE(fatal_error(static_cast<ErrorCode>(code)));
    for (const std::int32_t code : {10, 255, 258, 264, 272, 501, 519}) {
        EXPECT_FALSE(fatal_error(static_cast<ErrorCode>(code))) << code;
    }
}

// Guards the message table against a dropped or added entry and against typos in odd texts.
TEST(ErrorMessages, SixtyEightCodesHaveATextAndTheRestAreUnprintable) {
    int with_text = 0;
    for (ErrorCode code = 0; code < 1000; ++code)
        with_text += error_message(code) != "Unprintable error";
    EXPECT_EQ(with_text, 68);
    EXPECT_EQ(error_message(69), "Communication-buffer overflow");
    EXPECT_EQ(error_message(75), "Path/File access error");
    EXPECT_EQ(error_message(37), "Argument-count mismatch");
    EXPECT_EQ(error_message(72), "Disk-media error");
    EXPECT_EQ(error_message(304), "Source and destination memory regions out of range");
    EXPECT_EQ(error_message(11), "Unprintable error");  // fatal, never reported by statement_check
}

// Guards the texts of the codes the runtime's own operations raise, which the benchmark's
// boxes show: a wrong entry would name another error.
TEST(ErrorMessages, TheCodesTheRuntimeRaisesHaveTheirTexts) {
    const std::pair<ErrorCode, std::string_view> cases[] = {
        {2, "Syntax error"},           {4, "Out of DATA"},           {6, "Overflow"},
        {9, "Subscript out of range"}, {10, "Duplicate definition"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(error_message(code), text) << code;
}

// Guards the first-error-wins rule: a later error in the same statement is dropped.
TEST_F(TrapFixture, FirstErrorOfAStatementWins) {
    trap.raise_error(6);
    trap.raise_error(9);
    EXPECT_EQ(state.pending_error.load(), 6u);
    EXPECT_EQ(check(12), "returned");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Unhandled Error #6");
}

// Guards the pending-error rule's life cycle: set by the error, cleared by an answer other than No.
TEST_F(TrapFixture, PendingErrorLastsUntilTheReportIsAnswered) {
    EXPECT_FALSE(state.error_pending());
    trap.raise_error(13);
    EXPECT_TRUE(state.error_pending());
    EXPECT_EQ(state.event_pending.load(), 1);
    for (const DialogAnswer answer : {DialogAnswer::yes, DialogAnswer::closed}) {
        dialogs.answer = answer;
        trap.raise_error(13);
        EXPECT_EQ(check(3), "returned");
        EXPECT_FALSE(state.error_pending());
        EXPECT_EQ(state.event_pending.load(), 0);
        EXPECT_EQ(state.end_request.load(), 0);
        EXPECT_EQ(state.error_line.load(), 3u);
    }
}

// Guards the No answer: the program ends through end_request, not by going on.
TEST_F(TrapFixture, NoEndsTheProgramThread) {
    dialogs.answer = DialogAnswer::no;
    trap.raise_error(5);
    EXPECT_EQ(check(36), "thread");
    EXPECT_EQ(state.end_request.load(), 1);
}

struct AnswerCase {
    const char* box;
    std::int32_t raised;
    DialogAnswer answer;
    const char* outcome;
    int end_request;
    bool still_pending;
};

// Guards every answer of every box: the fatal and critical OK boxes end the process whatever
// the answer, and of the Yes/No box only No ends the program; OK and closing the box go on
// like Yes, so closing is never taken as No or as a silent end.
TEST_F(TrapFixture, EveryAnswerOfEveryBoxHasItsEffect) {
    constexpr DialogAnswer OK = DialogAnswer::ok, YES = DialogAnswer::yes, NO = DialogAnswer::no,
                           CLOSED = DialogAnswer::closed;
    const AnswerCase cases[] = {
        {"fatal", 257, OK, "process 0", 0, true},
        {"fatal", 257, YES, "process 0", 0, true},
        {"fatal", 257, NO, "process 0", 0, true},
        {"fatal", 257, CLOSED, "process 0", 0, true},
        {"critical", 300, OK, "process 0", 0, true},
        {"critical", 300, YES, "process 0", 0, true},
        {"critical", 300, NO, "process 0", 0, true},
        {"critical", 300, CLOSED, "process 0", 0, true},
        {"Yes/No", 5, OK, "returned", 0, false},
        {"Yes/No", 5, YES, "returned", 0, false},
        {"Yes/No", 5, NO, "thread", 1, true},
        {"Yes/No", 5, CLOSED, "returned", 0, false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " box, answer " +
                     std::to_string(static_cast<int>(c.answer)));
        state.pending_error.store(0);
        state.end_request.store(0);
        dialogs.shown.clear();
        dialogs.answer = c.answer;
        std::string outcome;
        try {
            trap.raise_error(c.raised);
            outcome = check(36);
        } catch (const ProcessEnded& ended) {
            outcome = "process " + std::to_string(ended.status);
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(dialogs.shown.size(), 1u) << "one box, answered once";
        EXPECT_EQ(int{state.end_request.load()}, c.end_request);
        if (c.outcome != std::string("process 0")) {
            EXPECT_EQ(state.error_pending(), c.still_pending);
        }
    }
}

// Guards statement_check from a wait: with nothing pending it shows no box.
TEST_F(TrapFixture, CheckWithoutErrorOnlyClearsTheEvent) {
    state.event_pending.store(1);
    EXPECT_EQ(check(0), "returned");
    EXPECT_EQ(state.event_pending.load(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Guards the stop request: it parks the thread before any pending error is reported.
TEST_F(TrapFixture, StopRequestParksBeforeReporting) {
    trap.raise_error(5);
    state.stop_request.store(1);
    EXPECT_EQ(check(36), "thread");
    EXPECT_TRUE(dialogs.shown.empty());
}

// Guards the pause: the program waits in statement_check until the pause ends, and a stop
// during the pause still ends the thread.
TEST_F(TrapFixture, PauseHoldsTheProgramUntilClearedOrStopped) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "resumed");
        state.stop_request.store(0);
        state.paused.store(1);
        std::atomic<bool> done{false};
        std::string outcome;
        std::thread program([&] {
            outcome = check(0);
            done.store(true);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_FALSE(done.load());
        if (stop) {
            state.stop_request.store(1);
        } else {
            state.paused.store(0);
        }
        program.join();
        EXPECT_EQ(outcome, stop ? "thread" : "returned");
    }
}

// Prints each box as the death tests expect to find it, and answers as told.
class ScriptedDialogs : public Dialogs {
  public:
    DialogAnswer show(const DialogRequest& request) override {
        std::fprintf(stderr, "[%.*s]\n%.*s\n", static_cast<int>(request.title.size()),
                     request.title.data(), static_cast<int>(request.text.size()),
                     request.text.data());
        return DialogAnswer::yes;
    }
};

struct RealExit {
    FrameState state;
    ScriptedDialogs dialogs;
    Shutdown shutdown{state};
    platform::SystemClock clock;
    testing::SetRaiseCount raises;
    ProgramClock program_clock{clock, raises};
    ErrorTrap trap{state, dialogs, shutdown, program_clock};
};

// Guards the real process end: a fatal code exits with status 0 right after its box.
TEST(ErrorTrapDeathTest, FatalCodeExitsWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RealExit run;
            run.trap.raise_error(257);
            std::fputs("went on\n", stderr);
        },
        ::testing::ExitedWithCode(0), "\\[Critical Error #1\\]\nOut of memory\n$");
}

// Guards the critical path: the OK box, then status 0 at the end of the statement.
TEST(ErrorTrapDeathTest, CriticalCodeExitsWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RealExit run;
            run.trap.raise_error(305);
            run.trap.statement_check(12);
            std::fputs("went on\n", stderr);
        },
        ::testing::ExitedWithCode(0),
        "\\[Critical Error #305\\]\nLine: 12 \\(in main module\\)\nSource memory has been "
        "freed\n$");
}

// The fault itself is under test, so the sanitizer's own check must not report it first.
[[gnu::no_sanitize("integer-divide-by-zero")]] int divide(int a, int b) {
    volatile int dividend = a;
    volatile int divisor = b;
    return dividend / divisor;
}

// Guards the arithmetic fault: a real integer division by zero on another thread ends the
// process with the fatal box instead of a crash.
TEST(ErrorTrapDeathTest, DivisionByZeroEndsWithItsBox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RealExit run;
            install_fpe_signal(run.trap);
            int result = 0;
            std::thread([&result] { result = divide(7, 0); }).join();
            std::fprintf(stderr, "went on with %d\n", result);
        },
        ::testing::ExitedWithCode(0), "\\[Critical Error\\]\nDivision by zero\n$");
}

}  // namespace
}  // namespace tq
