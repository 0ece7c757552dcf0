/*
 * Floods an X server with random key presses and releases over a connection of its own. The
 * constructor collects the key codes that may be struck, blow() draws from them, and down_ carries
 * the keys still held from one call to the next. Destruction releases those keys before the
 * connection closes, so that none stays stuck.
 */
#include "tests/e2e/rig/key_storm.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>

namespace tq::e2e {

namespace {

constexpr int SYNC_EVERY = 100;

// Pause, Break, F4 and Enter end the program or change the window; the toolkit reports J and
// Linefeed as Ctrl+Enter; one key could end the server itself.
std::vector<unsigned char> storm_key_codes(Display* display) {
    int min_code = 0;
    int max_code = 0;
    XDisplayKeycodes(display, &min_code, &max_code);
    int per_code = 0;
    // The map is flat, per_code symbols for each key code in turn: with min_code 8 and per_code 7,
    // those of code 10 start at (10 - 8) * 7 = 14.
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code),
                                      max_code - min_code + 1, &per_code);
    const std::set<KeySym> excluded = {XK_Pause, XK_Break, XK_F4, XK_Return,   XK_KP_Enter,
                                       XK_KP_F4, XK_j,     XK_J,  XK_Linefeed, XK_Terminate_Server};
    std::vector<unsigned char> codes;
    for (int code = min_code; code <= max_code; ++code) {
        bool allowed = true;
        for (int i = 0; i < per_code; ++i) {
            // One excluded symbol in any column rules the whole key out; a key without symbols
            // passes.
            if (excluded.count(map[(code - min_code) * per_code + i]) != 0) allowed = false;
        }
        if (allowed) codes.push_back(static_cast<unsigned char>(code));
    }
    XFree(map);
    return codes;
}

}  // namespace

KeyStorm::KeyStorm(const std::string& display_name, unsigned seed)
    : display_(XOpenDisplay(display_name.c_str())), random_(seed) {
    if (display_ == nullptr) throw std::runtime_error("cannot open display " + display_name);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        throw std::runtime_error("no XTest on display " + display_name);
    }
    codes_ = storm_key_codes(display_);
}

KeyStorm::~KeyStorm() {
    release_all();
    XCloseDisplay(display_);
}

void KeyStorm::blow(int count) {
    if (codes_.empty()) return;
    std::uniform_int_distribution<std::size_t> pick(0, codes_.size() - 1);
    for (int event = 0; event < count; ++event) {
        const unsigned char code = codes_[pick(random_)];
        // A key that is down is released about three times in four. The second draw is made for a
        // held key alone.
        const bool press = down_.count(code) == 0 || random_() % 4 == 0;
        XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
        if (press) {
            down_.insert(code);
        } else {
            down_.erase(code);
        }
        // With 250 events this waits after events 0, 100 and 200, so requests do not pile up.
        if (event % SYNC_EVERY == 0) XSync(display_, False);
    }
    XSync(display_, False);
}

void KeyStorm::release_all() {
    for (const unsigned char code : down_) XTestFakeKeyEvent(display_, code, False, CurrentTime);
    down_.clear();
    XSync(display_, False);
}

}  // namespace tq::e2e
