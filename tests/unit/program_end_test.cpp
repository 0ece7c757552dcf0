#include "runtime/app/program_end.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/freeglut_keys.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

using testing::FreeglutKeys;

using namespace std::chrono_literals;

constexpr std::uint8_t JUNK = 14;
constexpr int CELL_HEIGHT = 14;
// How long a case waits before it gives the prompt the other way out, so that a prompt that
// misses its way out fails instead of hanging.
constexpr auto GIVE_UP = 5s;

enum class AtThePrompt { key, stop };

struct ProgramEndFixture : testing::CoreFixture {
    ScreenPage& page = set_mode9();

    // Rows are counted from 1, as the program counts them.
    void fill_row(int row, std::uint8_t colour) {
        for (int y = (row - 1) * CELL_HEIGHT; y < row * CELL_HEIGHT; ++y)
            for (int x = 0; x < page.width; ++x) set_pixel(page, x, y, colour);
    }
    int pixels_in_row(int row, std::uint8_t colour) const {
        int count = 0;
        for (int y = (row - 1) * CELL_HEIGHT; y < row * CELL_HEIGHT; ++y)
            for (int x = 0; x < page.width; ++x)
                count += page.pixels[static_cast<std::size_t>(y) * page.width + x] == colour;
        return count;
    }

    // Runs the prompt on this thread while another gives it `way_out` once the prompt is up
    // (the display switched back on), and the other way out only if it has not ended by then.
    void run_prompt(AtThePrompt way_out, const std::function<void()>& first = nullptr) {
        std::atomic<bool> ended{false};
        const auto give = [&](AtThePrompt how) {
            if (how == AtThePrompt::key) {
                keyboard.key_down('a');
            } else {
                state.stop_request.store(1);  // as the shutdown does
            }
        };
        std::thread helper([&] {
            const auto deadline = std::chrono::steady_clock::now() + GIVE_UP;
            while (state.auto_display.load() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            if (first) first();
            // Past a few of the prompt's looks at the keys.
            std::this_thread::sleep_for(3 * std::chrono::milliseconds(END_PROMPT_POLL_MS));
            give(way_out);
            for (int i = 0; i < 500 && !ended.load(); ++i) std::this_thread::sleep_for(10ms);
            if (!ended.load())
                give(way_out == AtThePrompt::key ? AtThePrompt::stop : AtThePrompt::key);
        });
        try {
            program_end.end_program();
        } catch (const testing::ProgramThreadEnded&) {
        }
        ended.store(true);
        helper.join();
    }
};

struct PromptCase {
    const char* name;
    bool key_typed_before;
    AtThePrompt way_out;
    int end_request;  // 1 when a key ended the prompt, 0 when the stop did
};

TEST(ProgramEnd, PromptOnABlankedBottomRowEndsOnAFreshKeyOrAStop) {
    // Guards against a prompt printed over what row 25 held, a key typed before the prompt
    // answering it, and a prompt that misses a stop (close, Alt+F4, Ctrl+Break) and hangs.
    const PromptCase cases[] = {
        {"a key at the prompt ends the program", false, AtThePrompt::key, 1},
        {"a stop ends the prompt without a key", false, AtThePrompt::stop, 0},
        {"a key typed before the prompt does not answer it", true, AtThePrompt::stop, 0},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramEndFixture f;
        f.state.auto_display.store(0);
        f.fill_row(24, JUNK);
        f.fill_row(25, JUNK);
        if (c.key_typed_before) f.keyboard.key_down('x');

        f.run_prompt(c.way_out);
        EXPECT_EQ(int{f.state.end_request.load()}, c.end_request)
            << "1: a key ended it, 0: the stop";
        EXPECT_EQ(f.pixels_in_row(25, JUNK), 0) << "row 25 was not blanked";
        EXPECT_GT(f.pixels_in_row(25, static_cast<std::uint8_t>(f.page.foreground)), 0)
            << "no prompt";
        EXPECT_EQ(f.pixels_in_row(24, JUNK), f.page.width * CELL_HEIGHT) << "row 24 changed";
    }
}

struct QuietKeyCase {
    const char* name;
    std::function<void(ProgramEndFixture&)> press;
};

TEST(ProgramEnd, NoLockOrModifierKeyAnswersThePrompt) {
    // Guards against a key that makes no queue entry ending the prompt: each modifier key,
    // each lock switched on or off, and Pause. Only the stop ends these prompts.
    const auto special = [](int key) {
        return
            [key](ProgramEndFixture& f) { FreeglutKeys{f.keyboard}.special_key_event(key, true); };
    };
    const auto lock = [](std::atomic<bool> testing::FakeKeyStates::*state, bool on) {
        return [state, on](ProgramEndFixture& f) {
            (f.key_states.*state).store(on);
            f.keyboard.lock_key_sync();
        };
    };
    const QuietKeyCase cases[] = {
        {"left Shift", special(112)},
        {"right Shift", special(113)},
        {"left Ctrl", special(114)},
        {"right Ctrl", special(115)},
        {"left Alt", special(116)},
        {"right Alt", special(117)},
        {"Caps Lock on", lock(&testing::FakeKeyStates::caps_lock, true)},
        {"Caps Lock off", lock(&testing::FakeKeyStates::caps_lock, false)},
        {"Num Lock on", lock(&testing::FakeKeyStates::num_lock, true)},
        {"Num Lock off", lock(&testing::FakeKeyStates::num_lock, false)},
        {"Scroll Lock on", lock(&testing::FakeKeyStates::scroll_lock, true)},
        {"Scroll Lock off", lock(&testing::FakeKeyStates::scroll_lock, false)},
        {"Pause",
         [](ProgramEndFixture& f) { FreeglutKeys{f.keyboard}.pause_key_event(false, true); }},
    };
    // The prompts run side by side: each waits whole polls for nothing to happen.
    std::vector<int> end_requests(std::size(cases), -1);
    std::vector<std::thread> prompts;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        prompts.emplace_back([&c = cases[i], &end_request = end_requests[i]] {
            ProgramEndFixture f;
            // The locks start in the opposite state, so that each row changes its lock.
            for (auto state :
                 {&testing::FakeKeyStates::caps_lock, &testing::FakeKeyStates::num_lock,
                  &testing::FakeKeyStates::scroll_lock}) {
                (f.key_states.*state).store(std::string_view(c.name).ends_with("off"));
            }
            f.keyboard.lock_key_sync();
            f.run_prompt(AtThePrompt::stop, [&] { c.press(f); });
            end_request = f.state.end_request.load();
        });
    }
    for (std::thread& prompt : prompts) prompt.join();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(end_requests[i], 0) << cases[i].name << " ended the prompt";
    }
}

}  // namespace
}  // namespace tq
