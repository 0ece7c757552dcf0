#include "runtime/core/program_life.h"

#include <gtest/gtest.h>

namespace tq {
namespace {

using Step = AtStatementCheck;

// Guards the statement check's part of the life: a stop must end the program thread even
// while it is paused (else a paused program never ends), and a pause must hold it.
TEST(ProgramLife, StatementCheck) {
    const struct {
        const char* rule;
        bool paused, stop;
        Step step;
    } rows[] = {
        {"nothing asked: goes on", false, false, Step::go_on},
        {"a pause holds", true, false, Step::hold},
        {"a stop ends the thread", false, true, Step::end_thread},
        {"a stop ends the thread during a pause too", true, true, Step::end_thread},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(at_statement_check(row.paused, row.stop), row.step) << row.rule;
    }
}

// Guards the display loop's way out: a close is seen at the start of a pass and an end after
// the raise; nothing else makes it leave, so the loop never ends the program unasked.
TEST(ProgramLife, DisplayLoopLeaves) {
    constexpr PassPoint START = PassPoint::pass_start;
    constexpr PassPoint RAISED = PassPoint::after_raise;
    const struct {
        const char* rule;
        PassPoint at;
        bool close, end;
        bool leaves;
    } rows[] = {
        {"nothing asked: stays", START, false, false, false},
        {"an end waits for the raise", START, false, true, false},
        {"a close leaves before the sleep", START, true, false, true},
        {"a close leaves before the sleep, with an end too", START, true, true, true},
        {"nothing asked: stays", RAISED, false, false, false},
        {"an end leaves after the raise", RAISED, false, true, true},
        {"a close waits for the next pass", RAISED, true, false, false},
        {"an end leaves after the raise, with a close too", RAISED, true, true, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(display_loop_leaves(row.at, row.close, row.end), row.leaves) << row.rule;
    }
}

// Guards the process end: it waits for both the program and the timer-event threads, so that
// neither is cut off mid-statement.
TEST(ProgramLife, ShutdownExitsOnceBothThreadsFinished) {
    const struct {
        std::int32_t finished;
        bool exits;
    } rows[] = {
        {0, false},
        {PROGRAM_THREAD_FINISHED, false},
        {TIMER_THREAD_FINISHED, false},
        {PROGRAM_THREAD_FINISHED | TIMER_THREAD_FINISHED, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(shutdown_may_exit(row.finished), row.exits) << row.finished;
    }
}

}  // namespace
}  // namespace tq
