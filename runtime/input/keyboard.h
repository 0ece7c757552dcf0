// The keyboard: key presses and releases turned into key codes, the set of held keys, the
// queue of typed keys in the PC's (character, scan code) form, the key flag that ends a
// sleep, and the system keys (Ctrl+Break and Alt+F4 end, Pause halts, Alt+Enter cycles full
// screen).
//
// THREADING: key_down and key_up run on the main thread (the window backend's key events,
// Pause and Break among them) and on the display-loop thread (lock_key_sync). One recursive lock
// serialises them with every other use of the held keys; lock_key_sync and seed_held_keys
// hold it across the handlers they call. The two reads of the queue (key_queue_read,
// key_queue_read_entry) run on the program thread and take no lock: the queue has one writer
// at a time (under the lock) and one reader, so tail is stored only by the writer and head
// only by the reader, each published with release and loaded with acquire after the entry it
// guards is written or read. sleep_break and the FrameState flags are atomics of their own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "runtime/core/frame_state.h"
#include "runtime/input/system_keys.h"
#include "runtime/platform/keyboard_state.h"
#include "runtime/window_model/window_settings.h"

namespace tq {

// Key codes beyond the characters 1 to 255 and the extended keys NN00.
inline constexpr std::int32_t KEY_PAUSE = 100019;
inline constexpr std::int32_t KEY_NUM_LOCK = 100300;
inline constexpr std::int32_t KEY_CAPS_LOCK = 100301;
inline constexpr std::int32_t KEY_SCROLL_LOCK = 100302;
inline constexpr std::int32_t KEY_RIGHT_SHIFT = 100303;
inline constexpr std::int32_t KEY_LEFT_SHIFT = 100304;
inline constexpr std::int32_t KEY_RIGHT_CTRL = 100305;
inline constexpr std::int32_t KEY_LEFT_CTRL = 100306;
inline constexpr std::int32_t KEY_RIGHT_ALT = 100307;
inline constexpr std::int32_t KEY_LEFT_ALT = 100308;
inline constexpr std::int32_t KEY_BREAK = 100318;
inline constexpr std::int32_t SCROLL_LOCK_ON = 200011;
inline constexpr std::int32_t KEY_NUL = 200013;

// Character keys whose code the keyboard table gives a column of its own.
inline constexpr std::int32_t KEY_BACKSPACE = 8;
inline constexpr std::int32_t KEY_TAB = 9;
inline constexpr std::int32_t KEY_ENTER = 13;
inline constexpr std::int32_t KEY_ESCAPE = 27;

// Extended keys: the PC scan code x 256.
inline constexpr std::int32_t KEY_F1 = 0x3B00;
inline constexpr std::int32_t KEY_F2 = 0x3C00;
inline constexpr std::int32_t KEY_F3 = 0x3D00;
inline constexpr std::int32_t KEY_F4 = 0x3E00;
inline constexpr std::int32_t KEY_F5 = 0x3F00;
inline constexpr std::int32_t KEY_F6 = 0x4000;
inline constexpr std::int32_t KEY_F7 = 0x4100;
inline constexpr std::int32_t KEY_F8 = 0x4200;
inline constexpr std::int32_t KEY_F9 = 0x4300;
inline constexpr std::int32_t KEY_F10 = 0x4400;
inline constexpr std::int32_t KEY_F11 = 0x8500;
inline constexpr std::int32_t KEY_F12 = 0x8600;
inline constexpr std::int32_t KEY_HOME = 0x4700;
inline constexpr std::int32_t KEY_UP = 0x4800;
inline constexpr std::int32_t KEY_PAGE_UP = 0x4900;
inline constexpr std::int32_t KEY_LEFT = 0x4B00;
inline constexpr std::int32_t KEY_RIGHT = 0x4D00;
inline constexpr std::int32_t KEY_END = 0x4F00;
inline constexpr std::int32_t KEY_DOWN = 0x5000;
inline constexpr std::int32_t KEY_PAGE_DOWN = 0x5100;
inline constexpr std::int32_t KEY_INSERT = 0x5200;
inline constexpr std::int32_t KEY_DELETE = 0x5300;

// Which value of a KEYBOARD_TABLE row applies: the strongest modifier held.
enum class KeyColumn { none, shift, ctrl, alt };

// A key's PC scan code and its value per column. A value of 0 makes no entry; a value with
// bits in 0xFF00 is (0, value >> 8); any other is (value, scan_code).
struct KeyboardRow {
    std::uint8_t scan_code = 0;
    std::uint16_t none = 0;
    std::uint16_t shift = 0;
    std::uint16_t ctrl = 0;
    std::uint16_t alt = 0;
};

// Rows 0 to 255 are the character codes, row 256 + NN the extended key NN00.
inline constexpr int KEYBOARD_EXTENDED_ROWS = 256;
inline constexpr int KEYBOARD_TABLE_ROWS = 512;
extern const std::array<KeyboardRow, KEYBOARD_TABLE_ROWS> KEYBOARD_TABLE;

struct KeyEntry {
    std::uint8_t character = 0;
    std::uint8_t scan_code = 0;
    bool operator==(const KeyEntry&) const = default;
};

// The queue entry a key-down of `code` makes with `column` held, or none.
std::optional<KeyEntry> translate_key(std::int32_t code, KeyColumn column);

// Byte offsets of the queue's entries, as in the PC's keyboard buffer: 30, 32, ..., 60.
inline constexpr std::uint8_t KEY_QUEUE_FIRST_OFFSET = 30;
inline constexpr std::uint8_t KEY_QUEUE_END_OFFSET = 62;

// Ring of 16 two-byte entries holding at most 15 keys. One writer and one reader.
class KeyQueue {
  public:
    // Writer. False when the queue is full and the entry was dropped.
    [[nodiscard]] bool push(KeyEntry entry);
    // Reader.
    std::optional<KeyEntry> pop();
    // Only while neither writer nor reader runs.
    void clear();

  private:
    static std::uint8_t next(std::uint8_t offset) {
        return offset + 2 == KEY_QUEUE_END_OFFSET ? KEY_QUEUE_FIRST_OFFSET
                                                  : static_cast<std::uint8_t>(offset + 2);
    }

    std::array<std::uint8_t, KEY_QUEUE_END_OFFSET - KEY_QUEUE_FIRST_OFFSET> slots_{};
    std::atomic<std::uint8_t> head_{KEY_QUEUE_FIRST_OFFSET};
    std::atomic<std::uint8_t> tail_{KEY_QUEUE_FIRST_OFFSET};
};

class Keyboard {
  public:
    Keyboard(FrameState& state, std::atomic<std::uint32_t>& sleep_break, WindowSettings& window,
             platform::KeyboardStateSource& key_states);

    // A key by its code: a character, an extended key's scan code x 256, or one of the
    // KEY_ codes above. The window backend turns its toolkit's keys into these.
    void key_down(std::int32_t code);
    void key_up(std::int32_t code);
    bool is_held(std::int32_t code);

    // Program thread: "" when no key is queued, else one character, or 0 and the scan code
    // for a key without a character.
    std::string key_queue_read();
    // Program thread: the same read, the whole entry, as a program that reads the PC's key
    // buffer sees it.
    std::optional<KeyEntry> key_queue_read_entry();

    // Display-loop thread: follows the lock keys, which no key callback reports.
    void lock_key_sync();
    // Main thread, when the window loses the keyboard focus: releases that happen elsewhere
    // never arrive, so every held key is let go now, without events or queue entries. The
    // lock states stay: they are the locks' own, not keys.
    void release_held_keys();
    // Main thread, when the focus comes back: the modifiers down at that moment are held
    // again, without events, so that an Alt held over the switch still counts and coming
    // back ends no wait.
    void hold_keys_down(const platform::HeldKeyStates& down);
    // Start-up, before the program and display-loop threads start.
    void seed_held_keys();

  private:
    void key_event(std::int32_t code, bool pressed);
    void handle_key_down(std::int32_t code);
    bool held(std::int32_t code) const { return held_keys_.count(code) != 0; }
    HeldModifiers held_modifiers() const;
    static KeyColumn column_of(HeldModifiers modifiers);

    FrameState& state_;
    std::atomic<std::uint32_t>& sleep_break_;
    WindowSettings& window_;
    platform::KeyboardStateSource& key_states_;

    std::recursive_mutex lock_;
    std::set<std::int32_t> held_keys_;
    KeyQueue queue_;
};

}  // namespace tq
