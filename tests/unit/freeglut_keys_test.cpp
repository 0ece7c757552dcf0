/*
 * Runs two tables of toolkit key values through char_key_code and special_key_code and compares
 * each result with the key code expected, with no window or keyboard state involved.
 */
#include "runtime/window/freeglut/freeglut_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "runtime/input/keyboard.h"

namespace tq::freeglut {
namespace {

// Guards the Ctrl letters the toolkit reports as control characters, and Delete from 127.
TEST(ToolkitKeyCodes, CharacterKeys) {
    // Values 1 to 26 become letters only with Ctrl held: 1 gives 'a', or 'A' with Shift too. Value
    // 10 is the exception, giving 13 instead of 'j'; without Ctrl, 1 and 10 pass unchanged.
    const struct {
        unsigned char key;
        ToolkitModifiers modifiers;
        std::int32_t code;
    } cases[] = {
        {'a', {}, 'a'},
        {1, {.ctrl = true}, 'a'},
        {1, {.shift = true, .ctrl = true}, 'A'},
        {26, {.ctrl = true}, 'z'},
        {10, {.ctrl = true}, 13},
        {10, {}, 10},
        {1, {}, 1},
        {127, {}, KEY_DELETE},
        {0, {.ctrl = true}, 0},
    };
    for (const auto& c : cases) {
        // Cast so that a failure names the key by number, as many of these are control characters.
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(char_key_code(c.key, c.modifiers), c.code);
    }
}

// Guards the special-key mapping, including the modifier keys the toolkit reports.
TEST(ToolkitKeyCodes, SpecialKeys) {
    // Values 1 and 10 are ten steps of 0x100 apart inclusive (0x3B00 to 0x4400), but 11 jumps to
    // 0x8500. The nullopt rows sit beside the mapped runs, catching a range that reaches too far.
    const std::pair<int, std::optional<std::int32_t>> cases[] = {
        {1, 0x3B00},           {10, 0x4400},          {11, 0x8500},           {12, 0x8600},
        {100, 0x4B00},         {101, 0x4800},         {102, 0x4D00},          {103, 0x5000},
        {104, 0x4900},         {105, 0x5100},         {106, 0x4700},          {107, 0x4F00},
        {108, 0x5200},         {112, KEY_LEFT_SHIFT}, {113, KEY_RIGHT_SHIFT}, {114, KEY_LEFT_CTRL},
        {115, KEY_RIGHT_CTRL}, {116, KEY_LEFT_ALT},   {117, KEY_RIGHT_ALT},   {0, std::nullopt},
        {13, std::nullopt},    {109, std::nullopt},   {111, std::nullopt},    {118, std::nullopt},
    };
    for (const auto& [key, code] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(special_key_code(key), code);
    }
}

}  // namespace
}  // namespace tq::freeglut
