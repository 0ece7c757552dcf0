// What the display step makes of a program that draws, waits, erases and waits, as the
// benchmark's frames do, whichever half of the retrace interval its drawing falls in. The
// program, the status port and the display loop's passes are scripted on one thread on a
// hand-set clock, so that a frame is made late exactly where a loaded machine would.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/retrace_timing.h"
#include "runtime/display/step_cadence.h"
#include "runtime/screen/page_memory.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

constexpr std::int64_t PASS_US = RETRACE_PERIOD_US;
constexpr std::int64_t STEP_AFTER_RAISE_US = RETRACE_RAISED_US;
constexpr std::int64_t BUSY_US = 100;
constexpr std::int64_t LINES_US = 20;
constexpr std::int64_t WAKE_US = 30;
constexpr int PASSES = 400;
constexpr int WARM_UP_PASSES = 4;
constexpr int MARK_ROW = 100;
constexpr int MARK_SIZE = 4;

enum class Action { busy, draw, busy_again, first_wait, erase, second_wait };
constexpr Action FRAME[] = {Action::busy,       Action::draw,  Action::busy_again,
                            Action::first_wait, Action::erase, Action::second_wait};

struct Hold {
    int pass;
    Action before;
    std::int64_t us;
};

struct PhaseCase {
    std::string name;
    std::vector<Hold> holds;
    // Every action this much longer, from pass `slow_from` on: every wait then misses the
    // raised part, and a frame costs two passes.
    std::int64_t slow_us = 0;
    int slow_from = 0;
};

struct Outcome {
    int pictures = 0;
    int pictures_without_drawing = 0;
    // The most passes in a row that built no picture of a drawing.
    int longest_without_drawing = 0;
};

class ScriptedRun {
  public:
    explicit ScriptedRun(const PhaseCase& c) : case_(c), page_(core_.set_mode9()) {
        core_.clock.set_us(0);
        core_.status_port.read_port(STATUS_PORT);  // a raise counts after a first read
    }

    Outcome run() {
        for (int pass = 0; pass < PASSES; ++pass) {
            const std::int64_t raise_at = pass * PASS_US;
            core_.clock.set_us(raise_at);
            core_.retrace.raise();
            stepped_ = false;
            now_ = raise_at + WAKE_US;
            run_program_until_it_sleeps(pass, raise_at);
            if (!stepped_) display_pass(pass);
        }
        return outcome_;
    }

  private:
    void run_program_until_it_sleeps(int pass, std::int64_t raise_at) {
        for (;;) {
            const Action action = FRAME[at_];
            for (const Hold& hold : case_.holds)
                now_ += hold.pass == pass && hold.before == action ? hold.us : 0;
            if (pass >= case_.slow_from) now_ += case_.slow_us;
            // The display loop's step comes after the raised part, whatever the program does.
            if (!stepped_ && now_ >= raise_at + STEP_AFTER_RAISE_US) display_pass(pass);
            core_.clock.set_us(now_);
            switch (action) {
                case Action::busy:
                case Action::busy_again:
                    now_ += BUSY_US;
                    break;
                case Action::draw:
                case Action::erase:
                    mark(action == Action::draw ? 15 : 0);
                    now_ += LINES_US;
                    frame_ += action == Action::erase ? 1 : 0;
                    break;
                case Action::first_wait:
                case Action::second_wait:
                    if ((core_.status_port.read_port(STATUS_PORT) & RETRACE_BIT) == 0) return;
                    break;
            }
            at_ = (at_ + 1) % std::size(FRAME);
        }
    }

    // Frame k draws a square at its own place, so that every drawing is a new page.
    void mark(std::uint8_t colour) {
        const int x0 = (frame_ * MARK_SIZE) % (page_.width - MARK_SIZE);
        for (int y = MARK_ROW; y < MARK_ROW + MARK_SIZE; ++y)
            for (int x = x0; x < x0 + MARK_SIZE; ++x)
                page_memory::store_byte(page_.pixels + y * page_.width + x, colour);
    }

    void display_pass(int pass) {
        stepped_ = true;
        bool drawing = false;
        if (cadence_.step_due()) {
            const bool built = core_.step.display_step();
            cadence_.step_ran(built);
            if (built) drawing = shows_a_drawing(pass);
        }
        core_.step.count_display_pass();
        without_drawing_ = drawing ? 0 : without_drawing_ + 1;
        if (pass >= WARM_UP_PASSES && without_drawing_ > outcome_.longest_without_drawing)
            outcome_.longest_without_drawing = without_drawing_;
    }

    bool shows_a_drawing(int pass) {
        const FrameChoice shown = core_.frames.take_newest_for_showing();
        const DisplayFrame& picture = core_.frames.frame(shown.index);
        const std::uint32_t* row = picture.buffer.get() + MARK_ROW * picture.width;
        bool drawing = false;
        for (int x = 0; x < picture.width; ++x) drawing = drawing || row[x] != 0xFF000000u;
        if (pass >= WARM_UP_PASSES) {
            ++outcome_.pictures;
            outcome_.pictures_without_drawing += drawing ? 0 : 1;
        }
        return drawing;
    }

    const PhaseCase& case_;
    testing::CoreFixture core_;
    ScreenPage& page_;
    StepCadence cadence_;
    std::size_t at_ = 0;
    int frame_ = 0;
    std::int64_t now_ = 0;
    bool stepped_ = false;
    int without_drawing_ = 0;
    Outcome outcome_;
};

TEST(FramePhase, EveryDrawingReachesThePicturesWhicheverHalfOfTheIntervalItFallsIn) {
    constexpr std::int64_t LATE_US = 3000;  // past the raised part
    const std::vector<PhaseCase> cases = {
        {"on time", {}},
        // The erase comes after the raised part: the second wait sleeps, and from then on
        // the raise ends it and the first wait ends at once, the drawing erased within the
        // raised part.
        {"one erase made late", {{20, Action::erase, LATE_US}}},
        {"an erase made late, then a drawing",
         {{20, Action::erase, LATE_US}, {150, Action::draw, LATE_US}}},
        {"erases and drawings made late by turns",
         {{20, Action::erase, LATE_US},
          {60, Action::draw, LATE_US},
          {100, Action::erase, LATE_US},
          {140, Action::draw, LATE_US},
          {180, Action::erase, LATE_US}}},
        // Every wait misses the raised part: a frame costs two passes, its drawing shown
        // for one and erased for the other.
        {"a slow machine", {}, 1200, 0},
        {"a slow machine and a frame a pass late",
         {{101, Action::erase, PASS_US}, {231, Action::draw, PASS_US}},
         1200,
         0},
        {"slow from the middle on", {{20, Action::erase, LATE_US}}, 1200, 200},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ScriptedRun(c).run();
        const int late = static_cast<int>(c.holds.size()) + (c.slow_from > 0 ? 1 : 0);
        // A picture for nearly every two passes, or every four on the slow machine, whose
        // frames take two passes and the step only finds a new drawing on one.
        EXPECT_GE(o.pictures, (PASSES - WARM_UP_PASSES) / (c.slow_us > 0 ? 4 : 2) - 10);
        // A frame made late may cost the one picture the step took of an erased page.
        EXPECT_LE(o.pictures_without_drawing, late + 1);
        // Never longer without a drawing than a frame of the slow machine, a late frame's
        // pass and the step's look at the pass after.
        EXPECT_LE(o.longest_without_drawing, 2 * DISPLAY_PASSES_PER_STEP + 2);
    }
}

// A still page costs no picture, and the step looks at every pass until one comes, so a
// change reaches a picture on the pass it happens.
TEST(StepCadence, AStillPageIsLookedAtEveryPassAndBuildsOnlyOnChange) {
    StepCadence cadence;
    ASSERT_TRUE(cadence.step_due());
    cadence.step_ran(true);
    EXPECT_FALSE(cadence.step_due());
    ASSERT_TRUE(cadence.step_due());
    for (int pass = 0; pass < 5; ++pass) {
        cadence.step_ran(false);
        EXPECT_TRUE(cadence.step_due()) << pass;
    }
    cadence.step_ran(true);
    EXPECT_FALSE(cadence.step_due());
    EXPECT_TRUE(cadence.step_due());
}

}  // namespace
}  // namespace tq
