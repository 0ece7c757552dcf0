#include "runtime/input/keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/freeglut_keys.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

using testing::FreeglutKeys;

using namespace std::chrono_literals;

struct KeyboardFixture : ::testing::Test, testing::CoreFixture {
    // The freeglut backend's keys, as it hands them on.
    FreeglutKeys toolkit{keyboard};

    std::vector<std::string> read_all() {
        std::vector<std::string> keys;
        for (std::string key = keyboard.key_queue_read(); !key.empty();
             key = keyboard.key_queue_read()) {
            keys.push_back(key);
        }
        return keys;
    }
};

std::string two(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

struct TranslateCase {
    const char* name;
    std::int32_t code;
    KeyColumn column;
    std::optional<KeyEntry> entry;
};

// Guards the table rows and the value decoding: a wrong row or column types the wrong key.
TEST(TranslateKey, Table) {
    const TranslateCase cases[] = {
        {"a", 'a', KeyColumn::none, KeyEntry{0x61, 0x1E}},
        {"Shift+A", 'A', KeyColumn::shift, KeyEntry{0x41, 0x1E}},
        {"Ctrl+a", 'a', KeyColumn::ctrl, KeyEntry{0x01, 0x1E}},
        {"Ctrl+Z", 'Z', KeyColumn::ctrl, KeyEntry{0x1A, 0x2C}},
        {"Alt+x", 'x', KeyColumn::alt, KeyEntry{0x00, 0x2D}},
        {"Backspace", 8, KeyColumn::none, KeyEntry{0x08, 0x0E}},
        {"Ctrl+Backspace", 8, KeyColumn::ctrl, KeyEntry{0x7F, 0x0E}},
        {"Alt+Backspace", 8, KeyColumn::alt, KeyEntry{0x00, 0x0E}},
        {"Shift+Tab", 9, KeyColumn::shift, KeyEntry{0x00, 0x0F}},
        {"Ctrl+Tab", 9, KeyColumn::ctrl, KeyEntry{0x00, 0x94}},
        {"Alt+Tab", 9, KeyColumn::alt, std::nullopt},
        {"Enter", 13, KeyColumn::none, KeyEntry{0x0D, 0x1C}},
        {"Ctrl+Enter", 13, KeyColumn::ctrl, KeyEntry{0x0A, 0x1C}},
        {"Esc", 27, KeyColumn::ctrl, KeyEntry{0x1B, 0x01}},
        {"Alt+space", ' ', KeyColumn::alt, std::nullopt},
        {"Ctrl+1", '1', KeyColumn::ctrl, std::nullopt},
        {"Ctrl+2", '2', KeyColumn::ctrl, KeyEntry{0x00, 0x03}},
        {"Ctrl+@", '@', KeyColumn::ctrl, KeyEntry{0x00, 0x03}},
        {"Ctrl+^", '^', KeyColumn::ctrl, KeyEntry{0x1E, 0x07}},
        {"Alt+1", '1', KeyColumn::alt, KeyEntry{0x00, 0x78}},
        {"Alt+0", '0', KeyColumn::alt, KeyEntry{0x00, 0x81}},
        {"Alt+)", ')', KeyColumn::alt, KeyEntry{0x00, 0x81}},
        {"Shift+(", '(', KeyColumn::shift, KeyEntry{0x28, 0x0A}},
        {"Ctrl+-", '-', KeyColumn::ctrl, KeyEntry{0x1F, 0x0C}},
        {"Alt+=", '=', KeyColumn::alt, KeyEntry{0x00, 0x83}},
        {"Ctrl+|", '|', KeyColumn::ctrl, KeyEntry{0x1C, 0x2B}},
        {"Ctrl+;", ';', KeyColumn::ctrl, std::nullopt},
        {"?", '?', KeyColumn::shift, KeyEntry{0x3F, 0x35}},
        {"character without a row", 127, KeyColumn::alt, KeyEntry{0x7F, 0x00}},
        {"high character without a row", 200, KeyColumn::ctrl, KeyEntry{0xC8, 0x00}},
        {"KEY_NUL", KEY_NUL, KeyColumn::alt, KeyEntry{0x00, 0x00}},
        {"F1", 0x3B00, KeyColumn::none, KeyEntry{0x00, 0x3B}},
        {"Shift+F1", 0x3B00, KeyColumn::shift, KeyEntry{0x00, 0x54}},
        {"Ctrl+F10", 0x4400, KeyColumn::ctrl, KeyEntry{0x00, 0x67}},
        {"Alt+F10", 0x4400, KeyColumn::alt, KeyEntry{0x00, 0x71}},
        {"Shift+F11", 0x8500, KeyColumn::shift, KeyEntry{0x00, 0x85}},
        {"Alt+F12", 0x8600, KeyColumn::alt, KeyEntry{0x00, 0x8C}},
        {"Ctrl+Left", 0x4B00, KeyColumn::ctrl, KeyEntry{0x00, 0x73}},
        {"Ctrl+Up", 0x4800, KeyColumn::ctrl, KeyEntry{0x00, 0x8D}},
        {"Alt+Page Down", 0x5100, KeyColumn::alt, KeyEntry{0x00, 0xA1}},
        {"Delete", 0x5300, KeyColumn::none, KeyEntry{0x00, 0x53}},
        {"Alt+Delete", 0x5300, KeyColumn::alt, KeyEntry{0x00, 0xA3}},
        {"extended key without a row", 0x4C00, KeyColumn::ctrl, KeyEntry{0x00, 0x4C}},
        {"modifier", KEY_LEFT_SHIFT, KeyColumn::none, std::nullopt},
        {"lock", KEY_CAPS_LOCK, KeyColumn::none, std::nullopt},
        {"Pause", KEY_PAUSE, KeyColumn::none, std::nullopt},
    };
    for (const TranslateCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(translate_key(c.code, c.column), c.entry);
    }
}

// Guards the letter scan codes against the physical rows of the PC keyboard.
TEST(TranslateKey, LettersFollowTheKeyboardRows) {
    const std::pair<const char*, int> rows[] = {
        {"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
    for (const auto& [letters, first_scan_code] : rows) {
        for (int i = 0; letters[i] != 0; ++i) {
            const int scan_code = first_scan_code + i;
            for (const char letter : {letters[i], static_cast<char>(letters[i] - 'a' + 'A')}) {
                SCOPED_TRACE(letter);
                EXPECT_EQ(translate_key(letter, KeyColumn::none),
                          (KeyEntry{static_cast<std::uint8_t>(letter),
                                    static_cast<std::uint8_t>(scan_code)}));
                EXPECT_EQ(translate_key(letter, KeyColumn::ctrl),
                          (KeyEntry{static_cast<std::uint8_t>(letters[i] - 'a' + 1),
                                    static_cast<std::uint8_t>(scan_code)}));
                EXPECT_EQ(translate_key(letter, KeyColumn::alt),
                          (KeyEntry{0, static_cast<std::uint8_t>(scan_code)}));
            }
        }
    }
}

// Guards the scan codes of the digits and punctuation (a key given its neighbour's, as ';'
// the apostrophe's) against the physical rows of the PC keyboard, plain and with Shift.
TEST(TranslateKey, PunctuationFollowsTheKeyboardRows) {
    const struct {
        const char* plain;
        const char* shifted;
        int first_scan_code;
    } rows[] = {
        {"1234567890-=", "!@#$%^&*()_+", 0x02},
        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    };
    for (const auto& row : rows) {
        for (int i = 0; row.plain[i] != 0; ++i) {
            const auto scan_code = static_cast<std::uint8_t>(row.first_scan_code + i);
            for (const auto& [key, column] :
                 {std::pair{row.plain[i], KeyColumn::none}, {row.shifted[i], KeyColumn::shift}}) {
                SCOPED_TRACE(key);
                EXPECT_EQ(translate_key(static_cast<unsigned char>(key), column),
                          (KeyEntry{static_cast<std::uint8_t>(key), scan_code}));
            }
        }
    }
}

// Guards the path from the toolkit callbacks to what the program reads, modifiers included.
TEST_F(KeyboardFixture, KeysTypedThroughTheCallbacksAreReadInOrder) {
    toolkit.char_key_event('a', true, {});
    toolkit.char_key_event('a', false, {});
    toolkit.special_key_event(112, true);  // Shift_L
    toolkit.char_key_event('A', true, {.shift = true});
    toolkit.special_key_event(1, true);  // F1
    toolkit.special_key_event(112, false);
    toolkit.special_key_event(114, true);  // Ctrl_L
    toolkit.char_key_event(1, true, {.ctrl = true});
    toolkit.special_key_event(100, true);  // Left
    toolkit.special_key_event(114, false);
    toolkit.special_key_event(116, true);  // Alt_L
    toolkit.char_key_event('x', true, {.alt = true});
    toolkit.special_key_event(116, false);
    toolkit.char_key_event(127, true, {});
    toolkit.char_key_event(0, true, {});

    EXPECT_EQ(read_all(), (std::vector<std::string>{"a", "A", two(0x54), "\x01", two(0x73),
                                                    two(0x2D), two(0x53), std::string(1, '\0')}));
    EXPECT_EQ(sleep_break.load(), 1);
}

// Guards the keys that type nothing: they must still end a sleep.
TEST_F(KeyboardFixture, KeysWithoutEntryStillSetSleepBreak) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {KEY_LEFT_CTRL, '1'}, {KEY_RIGHT_ALT, ' '},
        {0, KEY_LEFT_SHIFT},  {0, KEY_RIGHT_ALT},
        {0, KEY_CAPS_LOCK},   {0, KEY_SCROLL_LOCK},
        {0, KEY_NUM_LOCK},    {KEY_LEFT_SHIFT, KEY_RIGHT_CTRL},
    };
    for (const auto& [modifier, code] : cases) {
        SCOPED_TRACE(code);
        if (modifier != 0) keyboard.key_down(modifier);
        sleep_break.store(0);
        keyboard.key_down(code);
        EXPECT_EQ(sleep_break.load(), 1);
        EXPECT_EQ(keyboard.key_queue_read(), "");
        keyboard.key_up(code);
        if (modifier != 0) keyboard.key_up(modifier);
    }
}

// Guards the ring's full test and its wrap from offset 62 back to 30.
TEST_F(KeyboardFixture, QueueHoldsFifteenAndWrapsInOrder) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (char c = 'a'; c <= 'p'; ++c) keyboard.key_down(c);
        std::vector<std::string> expected;
        for (char c = 'a'; c <= 'o'; ++c) expected.emplace_back(1, c);
        EXPECT_EQ(read_all(), expected);
        // Move the ring's start so the next round wraps at another place.
        keyboard.key_down('z');
        keyboard.key_down('z');
        keyboard.key_down('z');
        EXPECT_EQ(read_all().size(), 3u);
    }
    sleep_break.store(0);
    for (int i = 0; i < 20; ++i) keyboard.key_down('q');
    EXPECT_EQ(sleep_break.load(), 1);  // a dropped key still breaks a sleep
    EXPECT_EQ(read_all().size(), 15u);
}

// Guards the pending-error rule: a read then must neither return nor lose a key.
TEST_F(KeyboardFixture, ReadWhileAnErrorIsPendingLeavesTheQueue) {
    keyboard.key_down('k');
    state.pending_error.store(5);
    EXPECT_EQ(keyboard.key_queue_read(), "");
    state.pending_error.store(0);
    EXPECT_EQ(keyboard.key_queue_read(), "k");
}

// Guards the held set: releases of keys not held, and the code 0 stored as KEY_NUL.
TEST_F(KeyboardFixture, HeldKeysFollowDownAndUp) {
    keyboard.key_down(KEY_LEFT_CTRL);
    sleep_break.store(0);
    keyboard.key_up(KEY_RIGHT_CTRL);
    keyboard.key_up('a');
    EXPECT_TRUE(keyboard.is_held(KEY_LEFT_CTRL));
    EXPECT_EQ(sleep_break.load(), 0);
    keyboard.key_down(KEY_LEFT_CTRL);  // auto-repeat: held once, released once
    keyboard.key_up(KEY_LEFT_CTRL);
    EXPECT_FALSE(keyboard.is_held(KEY_LEFT_CTRL));
    keyboard.key_down(0);
    EXPECT_TRUE(keyboard.is_held(KEY_NUL));
    keyboard.key_up(0);
    EXPECT_FALSE(keyboard.is_held(KEY_NUL));
}

// Guards the pause: Pause and Ctrl+Num Lock pause, the next key-down resumes and types nothing.
TEST_F(KeyboardFixture, PauseKeysPauseUntilTheNextKeyDown) {
    const struct {
        const char* name;
        std::int32_t modifier;
        std::int32_t code;
    } cases[] = {{"Pause", 0, KEY_PAUSE}, {"Ctrl+Num Lock", KEY_RIGHT_CTRL, KEY_NUM_LOCK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.modifier != 0) keyboard.key_down(c.modifier);
        state.event_pending.store(0);
        keyboard.key_down(c.code);
        EXPECT_EQ(state.paused.load() & 1, 1);
        EXPECT_EQ(state.event_pending.load(), 1);
        keyboard.key_up(c.code);
        EXPECT_EQ(state.paused.load() & 1, 1);  // a release does not resume
        sleep_break.store(0);
        keyboard.key_down('r');
        EXPECT_EQ(state.paused.load() & 1, 0);
        EXPECT_EQ(sleep_break.load(), 1);
        if (c.modifier != 0) keyboard.key_up(c.modifier);
        keyboard.key_down('s');
        EXPECT_EQ(read_all(), std::vector<std::string>{"s"});
    }
    keyboard.key_down(KEY_NUM_LOCK);
    EXPECT_EQ(state.paused.load(), 0);
}

// Guards the pause end to end: the statement check holds the program until a key arrives.
TEST_F(KeyboardFixture, PausedStatementCheckResumesOnAKey) {
    toolkit.pause_key_event(false, true);
    std::atomic<bool> resumed{false};
    std::thread program([&] {
        errors.statement_check(10);
        resumed.store(true);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(resumed.load());
    toolkit.char_key_event(' ', true, {});
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!resumed.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(resumed.load());
    if (!resumed.load()) state.stop_request.store(1);  // lets the thread end before the join
    program.join();
    EXPECT_EQ(keyboard.key_queue_read(), "");
}

// Guards the end keys: Break, Ctrl+Pause from the window hook, and F4 only with Alt.
TEST_F(KeyboardFixture, EndKeysSetEndRequest) {
    toolkit.special_key_event(4, true);  // F4 alone is just a key
    EXPECT_EQ(state.end_request.load(), 0);
    EXPECT_EQ(keyboard.key_queue_read(), two(0x3E));

    const struct {
        const char* name;
        std::function<void()> press;
    } cases[] = {
        {"Break", [&] { keyboard.key_down(KEY_BREAK); }},
        {"Ctrl+Pause", [&] { toolkit.pause_key_event(true, true); }},
        {"Alt+F4",
         [&] {
             toolkit.special_key_event(117, true);
             toolkit.special_key_event(4, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.end_request.store(0);
        sleep_break.store(0);
        c.press();
        EXPECT_EQ(state.end_request.load(), 1);
        EXPECT_EQ(sleep_break.load(), 1);
        EXPECT_EQ(keyboard.key_queue_read(), "");
    }
}

// Guards Alt+Enter: it steps the presentation mode and types nothing.
TEST_F(KeyboardFixture, AltEnterCyclesFullScreen) {
    toolkit.char_key_event(13, true, {});
    EXPECT_EQ(window.fullscreen_request.load(), FullscreenRequest::none);
    EXPECT_EQ(keyboard.key_queue_read(), "\r");

    toolkit.special_key_event(116, true);
    toolkit.char_key_event(13, true, {.alt = true});
    EXPECT_EQ(window.fullscreen_request.load(), FullscreenRequest::stretch);
    EXPECT_EQ(keyboard.key_queue_read(), "");
    toolkit.char_key_event(13, true, {.alt = true});
    EXPECT_EQ(window.fullscreen_smooth.load(), 1);
}

// The six modifier keys, as the toolkit reports them (its special key values 112 to 117).
constexpr std::pair<const char*, int> MODIFIER_KEYS[] = {
    {"LShift", 112}, {"RShift", 113}, {"LCtrl", 114}, {"RCtrl", 115}, {"LAlt", 116}, {"RAlt", 117},
};

// What one key press did: its queue entries and the system flags it raised.
struct KeyEffect {
    std::vector<std::string> typed;
    bool end = false;
    bool paused = false;
    bool fullscreen = false;
    bool operator==(const KeyEffect&) const = default;
};

void PrintTo(const KeyEffect& e, std::ostream* os) {
    *os << "{typed " << ::testing::PrintToString(e.typed) << (e.end ? ", end" : "")
        << (e.paused ? ", paused" : "") << (e.fullscreen ? ", full screen" : "") << "}";
}

struct ModifiedKey {
    const char* name;
    std::function<void(testing::CoreFixture&)> press;
    // By the strongest modifier held: none, Shift, Ctrl, Alt.
    KeyEffect by_column[4];
    // Ctrl held under a stronger Alt, where that differs from the Alt column.
    std::optional<KeyEffect> ctrl_and_alt = std::nullopt;
};

// Guards the order Alt before Ctrl before Shift, left and right alike, for a plain key and for
// every system key: each of the 64 combinations of held modifiers, pressed through the
// toolkit's callbacks where they report the key. Ctrl+Alt+Num Lock pauses (Ctrl is held) though Alt
// wins the column.
TEST(KeyboardModifiers, EveryCombinationOfHeldModifiersWithEachKey) {
    const KeyEffect paused{.typed = {}, .end = false, .paused = true, .fullscreen = false};
    const KeyEffect ended{.typed = {}, .end = true, .paused = false, .fullscreen = false};
    const KeyEffect full_screen{.typed = {}, .end = false, .paused = false, .fullscreen = true};
    const ModifiedKey keys[] = {
        {"F1",
         [](testing::CoreFixture& f) { FreeglutKeys{f.keyboard}.special_key_event(1, true); },
         {{{two(0x3B)}}, {{two(0x54)}}, {{two(0x5E)}}, {{two(0x68)}}}},
        // By its code: what the toolkit reports for Enter with Ctrl held is another matter.
        {"Enter",
         [](testing::CoreFixture& f) { f.keyboard.key_down(KEY_ENTER); },
         {{{"\r"}}, {{"\r"}}, {{"\n"}}, full_screen}},
        {"F4",
         [](testing::CoreFixture& f) { FreeglutKeys{f.keyboard}.special_key_event(4, true); },
         {{{two(0x3E)}}, {{two(0x57)}}, {{two(0x61)}}, ended}},
        {"Break",
         [](testing::CoreFixture& f) { FreeglutKeys{f.keyboard}.pause_key_event(true, true); },
         {ended, ended, ended, ended}},
        {"Pause",
         [](testing::CoreFixture& f) { FreeglutKeys{f.keyboard}.pause_key_event(false, true); },
         {paused, paused, paused, paused}},
        {"Num Lock",
         [](testing::CoreFixture& f) {
             f.key_states.num_lock.store(true);
             f.keyboard.lock_key_sync();
         },
         {{}, {}, paused, {}},
         paused},
    };
    for (const ModifiedKey& key : keys) {
        for (unsigned held = 0; held < 64; ++held) {
            std::string combination;
            testing::CoreFixture f;
            for (unsigned i = 0; i < 6; ++i) {
                if ((held & (1u << i)) == 0) continue;
                combination += std::string(MODIFIER_KEYS[i].first) + "+";
                FreeglutKeys{f.keyboard}.special_key_event(MODIFIER_KEYS[i].second, true);
            }
            SCOPED_TRACE(combination + key.name);
            const bool shift = (held & 0b000011) != 0, ctrl = (held & 0b001100) != 0,
                       alt = (held & 0b110000) != 0;
            const int column = alt ? 3 : ctrl ? 2 : shift ? 1 : 0;
            const KeyEffect& expected =
                alt && ctrl && key.ctrl_and_alt ? *key.ctrl_and_alt : key.by_column[column];

            key.press(f);
            KeyEffect effect{
                .typed = {},
                .end = f.state.end_request.load() != 0,
                .paused = (f.state.paused.load() & 1) != 0,
                .fullscreen = f.window.fullscreen_request.load() != FullscreenRequest::none};
            for (std::string k = f.keyboard.key_queue_read(); !k.empty();
                 k = f.keyboard.key_queue_read())
                effect.typed.push_back(k);
            EXPECT_EQ(effect, expected);
        }
    }
}

struct LockCase {
    const char* name;
    std::atomic<bool> testing::FakeKeyStates::*lock;
    std::int32_t held_code;
};

const LockCase LOCKS[] = {
    {"Caps Lock", &testing::FakeKeyStates::caps_lock, KEY_CAPS_LOCK},
    {"Num Lock", &testing::FakeKeyStates::num_lock, KEY_NUM_LOCK},
    {"Scroll Lock", &testing::FakeKeyStates::scroll_lock, SCROLL_LOCK_ON},
};

// Guards each lock's state across losing and getting back the focus: it is kept, so the
// first sync after coming back sees no change and counts no key press (no end of a wait, and
// with Ctrl held over the switch, no pause from Num Lock). A lock switched off while away is
// a release, which ends no wait either.
TEST(KeyboardFocus, EachLockStateSurvivesTheFocusChange) {
    for (const LockCase& c : LOCKS) {
        SCOPED_TRACE(c.name);
        testing::CoreFixture f;
        (f.key_states.*c.lock).store(true);
        f.keyboard.lock_key_sync();
        ASSERT_TRUE(f.keyboard.is_held(c.held_code));

        f.keyboard.release_held_keys();
        EXPECT_TRUE(f.keyboard.is_held(c.held_code)) << "lost with the focus";
        f.sleep_break.store(0);
        f.state.event_pending.store(0);
        f.keyboard.hold_keys_down({.left_ctrl = true});
        f.keyboard.lock_key_sync();
        EXPECT_TRUE(f.keyboard.is_held(c.held_code));
        EXPECT_EQ(f.sleep_break.load(), 0u) << "coming back counted as a key press";
        EXPECT_EQ(f.state.paused.load(), 0);
        EXPECT_EQ(f.keyboard.key_queue_read(), "");

        f.keyboard.release_held_keys();
        (f.key_states.*c.lock).store(false);
        f.keyboard.hold_keys_down({});
        f.keyboard.lock_key_sync();
        EXPECT_FALSE(f.keyboard.is_held(c.held_code));
        EXPECT_EQ(f.sleep_break.load(), 0u) << "a lock switched off is no key press";
    }
}

// Guards the mapping from the platform's held keys to key codes, at start-up and on the
// focus's return: each key down alone holds its own code and no other, with nothing typed.
TEST(KeyboardFocus, EachHeldKeyMapsToItsOwnCode) {
    const std::pair<bool platform::HeldKeyStates::*, std::int32_t> keys[] = {
        {&platform::HeldKeyStates::scroll_lock, KEY_SCROLL_LOCK},
        {&platform::HeldKeyStates::left_shift, KEY_LEFT_SHIFT},
        {&platform::HeldKeyStates::right_shift, KEY_RIGHT_SHIFT},
        {&platform::HeldKeyStates::left_ctrl, KEY_LEFT_CTRL},
        {&platform::HeldKeyStates::right_ctrl, KEY_RIGHT_CTRL},
        {&platform::HeldKeyStates::left_alt, KEY_LEFT_ALT},
        {&platform::HeldKeyStates::right_alt, KEY_RIGHT_ALT},
    };
    for (const bool at_start_up : {true, false}) {
        for (const auto& [field, code] : keys) {
            SCOPED_TRACE(std::string(at_start_up ? "start-up, " : "focus back, ") +
                         std::to_string(code));
            testing::CoreFixture f;
            platform::HeldKeyStates down;
            down.*field = true;
            if (at_start_up) {
                f.key_states.held = down;
                f.keyboard.seed_held_keys();
            } else {
                f.keyboard.hold_keys_down(down);
            }
            for (const auto& [other_field, other_code] : keys) {
                static_cast<void>(other_field);
                EXPECT_EQ(f.keyboard.is_held(other_code), other_code == code) << other_code;
            }
            EXPECT_EQ(f.keyboard.key_queue_read(), "");
        }
    }
}

// Guards the lock keys, which only the state query reports: on is a key-down, off a key-up.
TEST_F(KeyboardFixture, LockKeySyncFollowsThePlatformState) {
    keyboard.lock_key_sync();
    EXPECT_EQ(sleep_break.load(), 0);

    key_states.caps_lock.store(true);
    keyboard.lock_key_sync();
    EXPECT_TRUE(keyboard.is_held(KEY_CAPS_LOCK));
    EXPECT_EQ(sleep_break.load(), 1);

    sleep_break.store(0);
    keyboard.lock_key_sync();  // unchanged: no event
    EXPECT_EQ(sleep_break.load(), 0);

    key_states.caps_lock.store(false);
    keyboard.lock_key_sync();
    EXPECT_FALSE(keyboard.is_held(KEY_CAPS_LOCK));
    EXPECT_EQ(sleep_break.load(), 0);

    key_states.scroll_lock.store(true);
    keyboard.lock_key_sync();
    EXPECT_TRUE(keyboard.is_held(SCROLL_LOCK_ON));
    EXPECT_EQ(sleep_break.load(), 0);
    key_states.scroll_lock.store(false);
    keyboard.lock_key_sync();
    EXPECT_FALSE(keyboard.is_held(SCROLL_LOCK_ON));

    keyboard.key_down(KEY_LEFT_CTRL);
    key_states.num_lock.store(true);
    keyboard.lock_key_sync();
    EXPECT_TRUE(keyboard.is_held(KEY_NUM_LOCK));
    EXPECT_EQ(state.paused.load() & 1, 1);
    EXPECT_EQ(keyboard.key_queue_read(), "");
}

// Guards start-up: keys held then are held, the locks are seeded, and nothing is typed.
TEST_F(KeyboardFixture, SeedRecordsHeldKeysWithoutQueueing) {
    key_states.held = {.scroll_lock = true, .left_shift = true, .right_alt = true};
    key_states.scroll_lock.store(true);
    key_states.caps_lock.store(true);
    keyboard.seed_held_keys();
    for (const std::int32_t code :
         {KEY_SCROLL_LOCK, KEY_LEFT_SHIFT, KEY_RIGHT_ALT, SCROLL_LOCK_ON, KEY_CAPS_LOCK}) {
        EXPECT_TRUE(keyboard.is_held(code)) << code;
    }
    for (const std::int32_t code : {KEY_RIGHT_SHIFT, KEY_LEFT_CTRL, KEY_LEFT_ALT, KEY_NUM_LOCK}) {
        EXPECT_FALSE(keyboard.is_held(code)) << code;
    }
    EXPECT_EQ(keyboard.key_queue_read(), "");
    EXPECT_EQ(state.paused.load(), 0);
    // The seeded lock state is the baseline: the first sync sends nothing.
    sleep_break.store(0);
    keyboard.lock_key_sync();
    EXPECT_EQ(sleep_break.load(), 0);
}

// Guards against a key released while the window had no focus staying held: a stuck Alt
// turns the prompt's space into Alt+space (no entry) and a plain F4 into Alt+F4. Coming back
// holds what is really down, and neither direction is a key event.
TEST_F(KeyboardFixture, FocusLossLetsKeysGoAndItsReturnHoldsWhatIsDown) {
    key_states.caps_lock.store(true);
    keyboard.lock_key_sync();
    keyboard.key_down(KEY_LEFT_ALT);
    keyboard.key_down(KEY_LEFT_SHIFT);
    sleep_break.store(0);

    keyboard.release_held_keys();
    EXPECT_FALSE(keyboard.is_held(KEY_LEFT_ALT));
    EXPECT_FALSE(keyboard.is_held(KEY_LEFT_SHIFT));
    EXPECT_TRUE(keyboard.is_held(KEY_CAPS_LOCK)) << "a lock state is not a key";
    keyboard.key_down(' ');
    EXPECT_EQ(read_all(), (std::vector<std::string>{" "}));
    keyboard.key_down(KEY_F4);
    EXPECT_EQ(state.end_request.load(), 0);
    EXPECT_EQ(read_all(), (std::vector<std::string>{two(0x3E)}));

    sleep_break.store(0);
    keyboard.hold_keys_down({.right_ctrl = true});
    EXPECT_TRUE(keyboard.is_held(KEY_RIGHT_CTRL));
    EXPECT_FALSE(keyboard.is_held(KEY_LEFT_ALT));
    EXPECT_EQ(sleep_break.load(), 0) << "coming back must end no wait";
    keyboard.lock_key_sync();
    EXPECT_EQ(sleep_break.load(), 0) << "the lock states were kept, so no lock changed";
    keyboard.key_down('a');
    EXPECT_EQ(read_all(), (std::vector<std::string>{"\x01"})) << "Ctrl+A";
}

// Guards the queue's publication between the key thread and the program thread (run under
// ThreadSanitizer too), with a second writer of held keys from the display loop's lock sync.
TEST_F(KeyboardFixture, WriterAndReaderThreadsKeepEveryKeyInOrder) {
    constexpr int KEYS = 2000;
    std::atomic<int> keys_read{0};
    std::atomic<bool> done{false};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const auto in_time = [&] { return std::chrono::steady_clock::now() < deadline; };

    std::thread writer([&] {
        for (int i = 0; i < KEYS && in_time(); ++i) {
            // Stay below fifteen unread keys, so that nothing is dropped.
            while (i - keys_read.load() >= 14 && in_time()) std::this_thread::yield();
            toolkit.char_key_event(static_cast<unsigned char>('a' + i % 26), true, {});
            toolkit.char_key_event(static_cast<unsigned char>('a' + i % 26), false, {});
        }
    });
    std::thread lock_sync([&] {
        for (bool on = true; !done.load(); on = !on) {
            key_states.caps_lock.store(on);
            keyboard.lock_key_sync();
        }
    });

    std::string typed;
    while (static_cast<int>(typed.size()) < KEYS && in_time()) {
        const std::string key = keyboard.key_queue_read();
        typed += key;
        keys_read.store(static_cast<int>(typed.size()));
    }
    done.store(true);
    writer.join();
    lock_sync.join();

    ASSERT_EQ(typed.size(), static_cast<std::size_t>(KEYS));
    for (int i = 0; i < KEYS; ++i) ASSERT_EQ(typed[i], 'a' + i % 26) << "key " << i;
}

}  // namespace
}  // namespace tq
