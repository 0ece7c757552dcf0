/*
 * Turns key-down and key-up codes into a set of held keys and a queue of typed keys. A key-down
 * joins the held set first, then goes through the system-key rules, and only a key those leave
 * alone is looked up in a table built at compile time and pushed as a (character, scan code) pair.
 * The program side pops pairs without the lock, while whatever touches the held set takes it. The
 * lock-key and focus methods mend the held set when key events alone cannot keep it right.
 */
#include "runtime/input/keyboard.h"

#include "runtime/input/system_keys.h"
#include "runtime/platform/process.h"
#include "runtime/platform/word_wait.h"

namespace tq {

namespace {

// Puts a scan code in the high byte, the form that decode turns into an entry without a character:
// 0x1E becomes 0x1E00, read back as (0, 0x1E).
constexpr std::uint16_t extended(int scan_code) {
    return static_cast<std::uint16_t>(scan_code << 8);
}

constexpr std::array<KeyboardRow, KEYBOARD_TABLE_ROWS> make_keyboard_table() {
    std::array<KeyboardRow, KEYBOARD_TABLE_ROWS> table{};
    // A key that types itself with and without Shift.
    const auto typed = [&table](char c, int scan_code, int ctrl, int alt) {
        // The code already has Shift applied ('a' and 'A' are separate rows), so the none and
        // shift columns both hold the code itself. Going through unsigned char keeps the index
        // from being negative.
        const auto code = static_cast<unsigned char>(c);
        table[code] = {static_cast<std::uint8_t>(scan_code), code, code,
                       static_cast<std::uint16_t>(ctrl), static_cast<std::uint16_t>(alt)};
    };

    // Columns run scan code, none, shift, ctrl, alt. Shift+Tab is 0x0F00 and so queues (0, 0x0F),
    // while Ctrl+Enter is 0x0A and queues (10, 0x1C). A 0, as for Alt+Tab, queues nothing.
    table[KEY_BACKSPACE] = {0x0E, KEY_BACKSPACE, KEY_BACKSPACE, 0x7F, 0x0E00};
    table[KEY_TAB] = {0x0F, KEY_TAB, 0x0F00, 0x9400, 0};
    table[KEY_ENTER] = {0x1C, KEY_ENTER, KEY_ENTER, 0x0A, 0};
    table[KEY_ESCAPE] = {0x01, KEY_ESCAPE, KEY_ESCAPE, KEY_ESCAPE, 0};
    table[32] = {0x39, 32, 32, 32, 0};

    // In alphabetical order, since the loop indexes it by distance from 'a'; the keys' places on
    // the keyboard give the codes no such order.
    constexpr std::uint8_t letter_scan_codes[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) {
        const int scan_code = letter_scan_codes[i];
        // Ctrl gives 1 to 26 and Alt the bare scan code. For 'c', i is 2 and the scan code 0x2E:
        // Ctrl+C queues (3, 0x2E) and Alt+C queues (0, 0x2E).
        typed(static_cast<char>('a' + i), scan_code, i + 1, extended(scan_code));
        typed(static_cast<char>('A' + i), scan_code, i + 1, extended(scan_code));
    }

    // The digit row, left to right, and what Shift puts on each key.
    constexpr char digits[] = "1234567890";
    constexpr char shifted_digits[] = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i) {
        // '1' has scan code 0x02 and Alt value 0x7800; '0' comes last with i = 9, giving 0x0B and
        // 0x8100. Both strings must keep this order, because one index serves the two.
        const int scan_code = 0x02 + i;
        const int alt = 0x7800 + 0x100 * i;
        // Only 2 and 6 type something with Ctrl: 0x0300 becomes (0, 3), and 0x1E is the character
        // 30. The other digits hold 0, so Ctrl with them queues nothing.
        const int ctrl = digits[i] == '2' ? 0x0300 : digits[i] == '6' ? 0x1E : 0;
        typed(digits[i], scan_code, ctrl, alt);
        typed(shifted_digits[i], scan_code, ctrl, alt);
    }

    struct PunctuationKey {
        char plain, shifted;
        int scan_code, ctrl, alt;
    };
    constexpr PunctuationKey punctuation[] = {
        {'-', '_', 0x0C, 0x1F, 0x8200},  {'=', '+', 0x0D, 0, 0x8300},
        {'[', '{', 0x1A, 0x1B, 0x1A00},  {']', '}', 0x1B, 0x1D, 0x1B00},
        {'\\', '|', 0x2B, 0x1C, 0x2B00}, {';', ':', 0x27, 0, 0x2700},
        {'\'', '"', 0x28, 0, 0x2800},    {'`', '~', 0x29, 0, 0x2900},
        {',', '<', 0x33, 0, 0x3300},     {'.', '>', 0x34, 0, 0x3400},
        {'/', '?', 0x35, 0, 0x3500},
    };
    for (const PunctuationKey& key : punctuation) {
        typed(key.plain, key.scan_code, key.ctrl, key.alt);
        typed(key.shifted, key.scan_code, key.ctrl, key.alt);
    }

    // An extended key's row: its code, then the scan codes of its Shift, Ctrl and Alt values.
    const auto extended_key = [&table](std::int32_t code, int shift, int ctrl, int alt) {
        // For KEY_HOME, 0x4700 >> 8 is 0x47, so its row is 256 + 71 = 327. Every value is shifted
        // into the high byte, so no extended key yields a character.
        const int scan_code = code >> 8;
        table[KEYBOARD_EXTENDED_ROWS + scan_code] = {static_cast<std::uint8_t>(scan_code),
                                                     extended(scan_code), extended(shift),
                                                     extended(ctrl), extended(alt)};
    };
    // F1 to F10 have consecutive scan codes in every column.
    for (int i = 0; i < 10; ++i) extended_key(KEY_F1 + 0x100 * i, 0x54 + i, 0x5E + i, 0x68 + i);
    // F11 and F12 stand apart because their codes do not continue the run that ends at F10 (0x44,
    // with 0x5D, 0x67 and 0x71 for Shift, Ctrl and Alt).
    extended_key(KEY_F11, 0x85, 0x89, 0x8B);
    extended_key(KEY_F12, 0x86, 0x8A, 0x8C);
    // From here the Shift value equals the key's own scan code, so Shift leaves what these keys
    // queue unchanged.
    extended_key(KEY_HOME, 0x47, 0x77, 0x97);
    extended_key(KEY_UP, 0x48, 0x8D, 0x98);
    extended_key(KEY_PAGE_UP, 0x49, 0x84, 0x99);
    extended_key(KEY_LEFT, 0x4B, 0x73, 0x9B);
    extended_key(KEY_RIGHT, 0x4D, 0x74, 0x9D);
    extended_key(KEY_END, 0x4F, 0x75, 0x9F);
    extended_key(KEY_DOWN, 0x50, 0x91, 0xA0);
    extended_key(KEY_PAGE_DOWN, 0x51, 0x76, 0xA1);
    extended_key(KEY_INSERT, 0x52, 0x92, 0xA2);
    extended_key(KEY_DELETE, 0x53, 0x93, 0xA3);
    return table;
}

std::uint16_t column_value(const KeyboardRow& row, KeyColumn column) {
    switch (column) {
        case KeyColumn::alt:
            return row.alt;
        case KeyColumn::ctrl:
            return row.ctrl;
        case KeyColumn::shift:
            return row.shift;
        case KeyColumn::none:
            break;
    }
    return row.none;
}

// When the high byte is set it replaces the key's own scan code: Ctrl+Tab's 0x9400 gives (0,
// 0x94), not 0x0F. The order of the tests matters, since 0 has to be caught before it could pass
// for a character.
std::optional<KeyEntry> decode(std::uint16_t value, std::uint8_t scan_code) {
    if (value == 0) return std::nullopt;
    if ((value & 0xFF00) != 0) return KeyEntry{0, static_cast<std::uint8_t>(value >> 8)};
    return KeyEntry{static_cast<std::uint8_t>(value), scan_code};
}

// The keys the platform reports down, with their codes, in the order start-up presses them.
std::array<std::pair<bool, std::int32_t>, 7> modifier_keys(const platform::HeldKeyStates& keys) {
    return {{
        {keys.scroll_lock, KEY_SCROLL_LOCK},
        {keys.left_shift, KEY_LEFT_SHIFT},
        {keys.right_shift, KEY_RIGHT_SHIFT},
        {keys.left_ctrl, KEY_LEFT_CTRL},
        {keys.right_ctrl, KEY_RIGHT_CTRL},
        {keys.left_alt, KEY_LEFT_ALT},
        {keys.right_alt, KEY_RIGHT_ALT},
    }};
}

}  // namespace

// The header's extern declaration gives this constant external linkage; without it a constexpr at
// namespace scope would be local to its file.
constexpr std::array<KeyboardRow, KEYBOARD_TABLE_ROWS> KEYBOARD_TABLE = make_keyboard_table();

// KEY_NUL is the one code that makes the entry (0, 0). Zero, negative codes and codes above 0xFFFF
// fall through to no entry.
std::optional<KeyEntry> translate_key(std::int32_t code, KeyColumn column) {
    if (code == KEY_NUL) return KeyEntry{0, 0};
    if (code >= 1 && code <= 0xFF) {
        const KeyboardRow& row = KEYBOARD_TABLE[static_cast<std::size_t>(code)];
        // A character without a row, such as 233, is queued as (233, 0) whichever modifier is
        // held.
        if (row.scan_code == 0) return KeyEntry{static_cast<std::uint8_t>(code), 0};
        return decode(column_value(row, column), row.scan_code);
    }
    if (code >= 0x100 && code <= 0xFFFF) {
        // The low byte is dropped, and the high byte is at most 255, so the index stays within
        // 511. Shift+F1 goes from 0x3B00 to row 315, value 0x5400 and entry (0, 0x54).
        const auto scan_code = static_cast<std::uint8_t>(code >> 8);
        const KeyboardRow& row =
            KEYBOARD_TABLE[static_cast<std::size_t>(KEYBOARD_EXTENDED_ROWS + scan_code)];
        if (row.none == 0) return KeyEntry{0, scan_code};
        return decode(column_value(row, column), scan_code);
    }
    // Modifier and lock keys type nothing.
    return std::nullopt;
}

// One entry stays unused so that head == tail can only mean empty. With tail at 60 and head at 30,
// the next tail wraps to 30 and the push is refused.
bool KeyQueue::push(KeyEntry entry) {
    const std::uint8_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint8_t new_tail = next(tail);
    // Acquire: the reader has finished with the slot it gave back.
    if (new_tail == head_.load(std::memory_order_acquire)) return false;
    slots_[tail - KEY_QUEUE_FIRST_OFFSET] = entry.character;
    slots_[tail - KEY_QUEUE_FIRST_OFFSET + 1] = entry.scan_code;
    // Stored after both bytes, so a reader that sees the new tail also sees the whole entry.
    tail_.store(new_tail, std::memory_order_release);
    return true;
}

std::optional<KeyEntry> KeyQueue::pop() {
    const std::uint8_t head = head_.load(std::memory_order_relaxed);
    // Acquire: the entry at head is written before tail moves past it.
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    const KeyEntry entry{slots_[head - KEY_QUEUE_FIRST_OFFSET],
                         slots_[head - KEY_QUEUE_FIRST_OFFSET + 1]};
    // The slot is given back only after the entry is copied out; sooner, the writer could
    // overwrite it during the read.
    head_.store(next(head), std::memory_order_release);
    return entry;
}

void KeyQueue::clear() {
    head_.store(KEY_QUEUE_FIRST_OFFSET);
    tail_.store(KEY_QUEUE_FIRST_OFFSET);
}

// Keeps references to all four arguments, so they must outlive the keyboard.
Keyboard::Keyboard(FrameState& state, std::atomic<std::uint32_t>& sleep_break,
                   WindowSettings& window, platform::KeyboardStateSource& key_states)
    : state_(state), sleep_break_(sleep_break), window_(window), key_states_(key_states) {}

void Keyboard::key_event(std::int32_t code, bool pressed) {
    if (pressed) {
        key_down(code);
    } else {
        key_up(code);
    }
}

void Keyboard::key_down(std::int32_t code) {
    {
        std::lock_guard lock(lock_);
        handle_key_down(code);
    }
    // Last, so that a sleep that ends on it finds the key already queued.
    sleep_break_.store(1);
    platform::wake_word_waiters(sleep_break_);
}

void Keyboard::handle_key_down(std::int32_t code) {
    // Code 0 is held under KEY_NUL, and key_up maps it the same way; otherwise the key would stay
    // held after its release.
    if (code == 0) code = KEY_NUL;
    held_keys_.insert(code);
    // Read after the insert, so a modifier's own key-down already counts. The rules then run
    // before translation, so during a pause even Shift, which types nothing, resumes.
    const HeldModifiers modifiers = held_modifiers();
    switch (system_key_action(code, modifiers, (state_.paused.load() & 1) != 0)) {
        case SystemKeyAction::end:
            state_.end_request.store(1);
            return;
        case SystemKeyAction::pause:
            // Only bit 0 changes, here and on resume, which leaves the other bits of paused as
            // they were. The event flag follows, so a thread that sees it finds the pause already
            // set.
            state_.paused.fetch_or(1);
            state_.event_pending.store(1);
            return;
        case SystemKeyAction::resume:
            state_.paused.fetch_and(static_cast<std::uint8_t>(~1u));
            return;
        case SystemKeyAction::step_presentation_mode:
            window_.cycle_fullscreen();
            return;
        case SystemKeyAction::queue:
            break;
    }
    if (const std::optional<KeyEntry> entry = translate_key(code, column_of(modifiers))) {
        static_cast<void>(queue_.push(*entry));  // a full queue drops the key silently
    }
}

void Keyboard::key_up(std::int32_t code) {
    std::lock_guard lock(lock_);
    held_keys_.erase(code == 0 ? KEY_NUL : code);
}

bool Keyboard::is_held(std::int32_t code) {
    std::lock_guard lock(lock_);
    return held(code);
}

HeldModifiers Keyboard::held_modifiers() const {
    return {.shift = held(KEY_LEFT_SHIFT) || held(KEY_RIGHT_SHIFT),
            .ctrl = held(KEY_LEFT_CTRL) || held(KEY_RIGHT_CTRL),
            .alt = held(KEY_LEFT_ALT) || held(KEY_RIGHT_ALT)};
}

// Alt's column wins over Ctrl's, Ctrl's over Shift's.
KeyColumn Keyboard::column_of(HeldModifiers modifiers) {
    if (modifiers.alt) return KeyColumn::alt;
    if (modifiers.ctrl) return KeyColumn::ctrl;
    if (modifiers.shift) return KeyColumn::shift;
    return KeyColumn::none;
}

std::optional<KeyEntry> Keyboard::key_queue_read_entry() {
    // With an error pending the queue is left untouched, so its keys can still be read later.
    if (state_.error_pending()) return std::nullopt;
    platform::sleep_ms(0);
    return queue_.pop();
}

std::string Keyboard::key_queue_read() {
    const std::optional<KeyEntry> entry = key_queue_read_entry();
    if (!entry) return {};
    // The entry (0, 0) must give a one-character string holding NUL. Only a zero character with a
    // nonzero scan code takes the two-character form: F1 gives NUL and 0x3B.
    if (entry->character != 0 || entry->scan_code == 0)
        return std::string(1, static_cast<char>(entry->character));
    return std::string{'\0', static_cast<char>(entry->scan_code)};
}

void Keyboard::lock_key_sync() {
    // Asked before taking the lock: a round trip to the X server must not hold up the keys.
    const platform::LockKeyStates locks = key_states_.lock_states();
    std::lock_guard lock(lock_);
    // The Scroll Lock state has a code apart from the key's own and is changed directly, so it
    // neither queues anything nor ends a sleep.
    if (locks.scroll_lock != held(SCROLL_LOCK_ON)) {
        if (locks.scroll_lock) {
            held_keys_.insert(SCROLL_LOCK_ON);
        } else {
            held_keys_.erase(SCROLL_LOCK_ON);
        }
    }
    // Switching a lock on is a key-down, switching it off a key-up.
    for (const auto& [on, code] :
         {std::pair{locks.caps_lock, KEY_CAPS_LOCK}, std::pair{locks.num_lock, KEY_NUM_LOCK}}) {
        // Only a difference makes an event, and the event brings the held set into line, so the
        // next call with the same states does nothing. key_down and key_up take the lock again,
        // which is why it is recursive.
        if (on != held(code)) key_event(code, on);
    }
}

void Keyboard::release_held_keys() {
    std::lock_guard lock(lock_);
    // If the lock states went too, the next lock_key_sync would report a lock that is still on as
    // a new key-down and end a sleep.
    std::erase_if(held_keys_, [](std::int32_t code) {
        return code != KEY_CAPS_LOCK && code != KEY_NUM_LOCK && code != SCROLL_LOCK_ON;
    });
}

void Keyboard::hold_keys_down(const platform::HeldKeyStates& down) {
    std::lock_guard lock(lock_);
    for (const auto& [is_down, code] : modifier_keys(down)) {
        // Inserted directly, not through key_down, which would apply the system-key rules and set
        // the sleep flag. Keys reported as up are not removed.
        if (is_down) held_keys_.insert(code);
    }
}

void Keyboard::seed_held_keys() {
    const platform::LockKeyStates locks = key_states_.lock_states();
    const platform::HeldKeyStates keys = key_states_.held_keys();
    std::lock_guard lock(lock_);
    if (locks.scroll_lock) held_keys_.insert(SCROLL_LOCK_ON);
    // Unlike hold_keys_down, this sends real key-downs, modifiers ahead of the locks.
    for (const auto& [down, code] : modifier_keys(keys)) {
        if (down) key_down(code);
    }
    if (locks.caps_lock) key_down(KEY_CAPS_LOCK);
    if (locks.num_lock) key_down(KEY_NUM_LOCK);
    // The program starts with an empty queue. Resetting both ends is allowed only because no
    // reader runs yet.
    queue_.clear();
}

}  // namespace tq
