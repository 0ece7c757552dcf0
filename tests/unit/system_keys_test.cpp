#include "runtime/input/system_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/input/keyboard.h"

namespace tq {

// Beside the enum, where the test's printing finds it.
void PrintTo(SystemKeyAction action, std::ostream* os);
void PrintTo(SystemKeyAction action, std::ostream* os) {
    constexpr const char* names[] = {"end", "pause", "resume", "step full screen", "queue"};
    *os << names[static_cast<int>(action)];
}

namespace {

using Action = SystemKeyAction;

struct KeyDown {
    std::int32_t code;
    HeldModifiers held;
    bool paused;
};

std::string describe(const KeyDown& k) {
    return std::string(k.paused ? "paused " : "") + (k.held.shift ? "Shift+" : "") +
           (k.held.ctrl ? "Ctrl+" : "") + (k.held.alt ? "Alt+" : "") + std::to_string(k.code);
}

// Every system key and two ordinary ones, a character and an extended key.
constexpr std::int32_t CODES[] = {KEY_BREAK, KEY_F4, KEY_PAUSE, KEY_NUM_LOCK,
                                  KEY_ENTER, 'a',    0x3B00};

// Each code with every combination of held modifiers, paused or not.
std::vector<KeyDown> every_key_down() {
    std::vector<KeyDown> all;
    for (const std::int32_t code : CODES) {
        for (unsigned bits = 0; bits < 16; ++bits) {
            all.push_back(
                {code, {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}, (bits & 8) != 0});
        }
    }
    return all;
}

// Guards the system keys by their rules: an end that a pause could hold up, a pause key that
// resumed instead, or a key that typed or switched the screen during a pause would each let
// the program run on when the user stopped it, or stop it when they did not.
TEST(SystemKeys, Rules) {
    using K = const KeyDown&;
    const struct {
        const char* name;
        std::function<bool(K)> applies;
        Action action;
    } rules[] = {
        {"Break ends, whatever is held, paused or not", [](K k) { return k.code == KEY_BREAK; },
         Action::end},
        {"Alt+F4 ends, paused or not", [](K k) { return k.code == KEY_F4 && k.held.alt; },
         Action::end},
        {"Pause pauses, paused or not", [](K k) { return k.code == KEY_PAUSE; }, Action::pause},
        {"Ctrl+Num Lock pauses, with Alt too",
         [](K k) { return k.code == KEY_NUM_LOCK && k.held.ctrl; }, Action::pause},
        {"during a pause every other key only resumes, Alt+Enter too",
         [](K k) {
             return k.paused && k.code != KEY_BREAK && k.code != KEY_PAUSE &&
                    !(k.code == KEY_F4 && k.held.alt) && !(k.code == KEY_NUM_LOCK && k.held.ctrl);
         },
         Action::resume},
        {"Alt+Enter steps the presentation mode, whatever else is held",
         [](K k) { return !k.paused && k.code == KEY_ENTER && k.held.alt; },
         Action::step_presentation_mode},
        {"F4, Num Lock and Enter without their modifier are typed",
         [](K k) {
             return !k.paused && ((k.code == KEY_F4 && !k.held.alt) ||
                                  (k.code == KEY_NUM_LOCK && !k.held.ctrl) ||
                                  (k.code == KEY_ENTER && !k.held.alt));
         },
         Action::queue},
        {"an ordinary key is typed, whatever is held",
         [](K k) { return !k.paused && (k.code == 'a' || k.code == 0x3B00); }, Action::queue},
    };
    for (const KeyDown& k : every_key_down()) {
        for (const auto& rule : rules) {
            if (rule.applies(k)) {
                EXPECT_EQ(system_key_action(k.code, k.held, k.paused), rule.action)
                    << rule.name << ": " << describe(k);
            }
        }
    }
}

// The system keys as the keyboard has always taken them: five tests in this order.
Action as_always(const KeyDown& k) {
    if (k.code == KEY_BREAK || (k.code == KEY_F4 && k.held.alt)) return Action::end;
    if (k.code == KEY_PAUSE || (k.code == KEY_NUM_LOCK && k.held.ctrl)) return Action::pause;
    if (k.paused) return Action::resume;
    if (k.held.alt && k.code == KEY_ENTER) return Action::step_presentation_mode;
    return Action::queue;
}

// Guards the same decision over every key, held modifiers and pause: no row may change.
TEST(SystemKeys, FullMatrix) {
    for (const KeyDown& k : every_key_down()) {
        EXPECT_EQ(system_key_action(k.code, k.held, k.paused), as_always(k)) << describe(k);
    }
}

}  // namespace
}  // namespace tq
