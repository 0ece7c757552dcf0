#include "runtime/platform/x11_keyboard_state.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "runtime/platform/x11_modifier_keys.h"

namespace tq::platform {

// How one lock's state is read: from its named indicator, or for keymaps without one from
// the locked modifier that stands for it.
struct LockSource {
    int indicator = -1;  // index of the named indicator, -1 without one
    unsigned mask = 0;   // the locked modifier

    bool on(unsigned lit_indicators, unsigned locked_mods) const {
        if (indicator >= 0) return (lit_indicators & (1u << indicator)) != 0;
        return mask != 0 && (locked_mods & mask) != 0;
    }
};

struct X11KeyboardState::Connection {
    Display* display = nullptr;
    bool has_xkb = false;
    int xkb_event_type = 0;
    LockSource caps;
    LockSource num;
    LockSource scroll;
    // The server's state as its last notice told it.
    unsigned lit_indicators = 0;
    unsigned locked_mods = 0;
    ModifierKeyCodes modifier_keys;

    ~Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }

    LockSource lock_source(const char* indicator_name, KeySym lock_key) const {
        LockSource source;
        int index = -1;
        const Atom name = XInternAtom(display, indicator_name, False);
        if (XkbGetNamedIndicator(display, name, &index, nullptr, nullptr, nullptr) && index >= 0 &&
            index < XkbNumIndicators) {
            source.indicator = index;
        }
        source.mask = XkbKeysymToModifiers(display, lock_key);
        return source;
    }

    // Takes the notices the server has sent since the last call, without asking it anything:
    // the display loop must not wait for the server.
    void take_notices() {
        while (XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != xkb_event_type) continue;
            const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
            if (xkb.any.xkb_type == XkbIndicatorStateNotify) lit_indicators = xkb.indicators.state;
            if (xkb.any.xkb_type == XkbStateNotify) locked_mods = xkb.state.locked_mods;
        }
    }
};

X11KeyboardState::X11KeyboardState() = default;
X11KeyboardState::~X11KeyboardState() = default;

X11KeyboardState::Connection* X11KeyboardState::connection() {
    if (connect_tried_) return connection_.get();
    connect_tried_ = true;
    Display* display = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
    if (display == nullptr) return nullptr;
    auto c = std::make_unique<Connection>();
    c->display = display;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int opcode = 0, error_base = 0;
    c->has_xkb = XkbQueryExtension(display, &opcode, &c->xkb_event_type, &error_base, &major,
                                   &minor) != False;
    if (c->has_xkb) {
        c->caps = c->lock_source("Caps Lock", XK_Caps_Lock);
        c->num = c->lock_source("Num Lock", XK_Num_Lock);
        c->scroll = c->lock_source("Scroll Lock", XK_Scroll_Lock);
        // Asked once here; from now on the server sends each change.
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbIndicatorStateNotify, XkbAllIndicatorsMask,
                              XkbAllIndicatorsMask);
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask,
                              XkbModifierLockMask);
        XkbGetIndicatorState(display, XkbUseCoreKbd, &c->lit_indicators);
        XkbStateRec state{};
        if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
            c->locked_mods = state.locked_mods;
    }
    c->modifier_keys = find_modifier_keys(display);
    connection_ = std::move(c);
    return connection_.get();
}

LockKeyStates X11KeyboardState::lock_states() {
    Connection* c = connection();
    if (c == nullptr || !c->has_xkb) return {};
    c->take_notices();
    return {
        .scroll_lock = c->scroll.on(c->lit_indicators, c->locked_mods),
        .caps_lock = c->caps.on(c->lit_indicators, c->locked_mods),
        .num_lock = c->num.on(c->lit_indicators, c->locked_mods),
    };
}

HeldKeyStates X11KeyboardState::held_keys() {
    Connection* c = connection();
    if (c == nullptr) return {};
    char keymap[32] = {};
    XQueryKeymap(c->display, keymap);
    return held_in_keymap(keymap, c->modifier_keys);
}

}  // namespace tq::platform
