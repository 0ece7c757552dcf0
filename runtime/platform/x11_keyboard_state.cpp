#include "runtime/platform/x11_keyboard_state.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tq::platform {

namespace {

// A key whose keysym has no keycode in the server's map reads as not held.
bool keycode_down(const char (&keymap)[32], KeyCode keycode) {
    return keycode != 0 && (keymap[keycode / 8] & (1 << (keycode % 8))) != 0;
}

}  // namespace

struct X11KeyboardState::Connection {
    Display* display = nullptr;
    bool has_xkb = false;
    Atom caps_indicator = None;
    Atom num_indicator = None;
    Atom scroll_indicator = None;
    // Locked modifiers standing for each lock, for keymaps without the named indicators.
    unsigned caps_mask = 0;
    unsigned num_mask = 0;
    unsigned scroll_mask = 0;
    KeyCode scroll_lock = 0;
    KeyCode left_shift = 0;
    KeyCode right_shift = 0;
    KeyCode left_ctrl = 0;
    KeyCode right_ctrl = 0;
    KeyCode left_alt = 0;
    KeyCode right_alt = 0;

    ~Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }

    bool lock_on(Atom indicator, unsigned locked_mods, unsigned mask) const {
        Bool lit = False;
        if (XkbGetNamedIndicator(display, indicator, nullptr, &lit, nullptr, nullptr))
            return lit != False;
        return mask != 0 && (locked_mods & mask) != 0;
    }
};

X11KeyboardState::X11KeyboardState() = default;
X11KeyboardState::~X11KeyboardState() = default;

X11KeyboardState::Connection* X11KeyboardState::connection() {
    if (connect_tried_) return connection_.get();
    connect_tried_ = true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    auto c = std::make_unique<Connection>();
    c->display = display;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    c->has_xkb = XkbQueryExtension(display, nullptr, nullptr, nullptr, &major, &minor) != False;
    if (c->has_xkb) {
        c->caps_indicator = XInternAtom(display, "Caps Lock", False);
        c->num_indicator = XInternAtom(display, "Num Lock", False);
        c->scroll_indicator = XInternAtom(display, "Scroll Lock", False);
        c->caps_mask = XkbKeysymToModifiers(display, XK_Caps_Lock);
        c->num_mask = XkbKeysymToModifiers(display, XK_Num_Lock);
        c->scroll_mask = XkbKeysymToModifiers(display, XK_Scroll_Lock);
    }
    c->scroll_lock = XKeysymToKeycode(display, XK_Scroll_Lock);
    c->left_shift = XKeysymToKeycode(display, XK_Shift_L);
    c->right_shift = XKeysymToKeycode(display, XK_Shift_R);
    c->left_ctrl = XKeysymToKeycode(display, XK_Control_L);
    c->right_ctrl = XKeysymToKeycode(display, XK_Control_R);
    c->left_alt = XKeysymToKeycode(display, XK_Alt_L);
    c->right_alt = XKeysymToKeycode(display, XK_Alt_R);
    connection_ = std::move(c);
    return connection_.get();
}

LockKeyStates X11KeyboardState::lock_states() {
    Connection* c = connection();
    if (c == nullptr || !c->has_xkb) return {};
    XkbStateRec state{};
    const unsigned locked =
        XkbGetState(c->display, XkbUseCoreKbd, &state) == Success ? state.locked_mods : 0;
    return {
        .scroll_lock = c->lock_on(c->scroll_indicator, locked, c->scroll_mask),
        .caps_lock = c->lock_on(c->caps_indicator, locked, c->caps_mask),
        .num_lock = c->lock_on(c->num_indicator, locked, c->num_mask),
    };
}

HeldKeyStates X11KeyboardState::held_keys() {
    Connection* c = connection();
    if (c == nullptr) return {};
    char keymap[32] = {};
    XQueryKeymap(c->display, keymap);
    return {
        .scroll_lock = keycode_down(keymap, c->scroll_lock),
        .left_shift = keycode_down(keymap, c->left_shift),
        .right_shift = keycode_down(keymap, c->right_shift),
        .left_ctrl = keycode_down(keymap, c->left_ctrl),
        .right_ctrl = keycode_down(keymap, c->right_ctrl),
        .left_alt = keycode_down(keymap, c->left_alt),
        .right_alt = keycode_down(keymap, c->right_alt),
    };
}

}  // namespace tq::platform
