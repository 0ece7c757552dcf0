#include "runtime/window/freeglut/toolkit_window_hook.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <atomic>
#include <string>

#include "runtime/platform/x11_modifier_keys.h"

namespace tq::freeglut {

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

struct Hook {
    ToolkitWindowHandlers handlers;
    Atom wm_protocols = None;
    Atom wm_delete_window = None;
    KeyCode pause_keycode = 0;
    KeyCode tab_keycode = 0;
    platform::ModifierKeyCodes modifier_keys;
    Window window = None;
    Window root = None;
    // The selection a compositing manager of the screen owns.
    Atom compositing_selection = None;
    int screen_width = 0;
    int screen_height = 0;
    // The server sends the keymap right after the focus comes in.
    bool keymap_awaited = false;
    WireToEvent previous_client_message = nullptr;
    WireToEvent previous_key_press = nullptr;
    WireToEvent previous_key_release = nullptr;
    WireToEvent previous_focus_in = nullptr;
    WireToEvent previous_focus_out = nullptr;
    WireToEvent previous_keymap = nullptr;
    WireToEvent previous_destroy = nullptr;
    WireToEvent previous_expose = nullptr;
    WireToEvent previous_configure = nullptr;
    WireToEvent previous_selection_notify = nullptr;
    XErrorHandler previous_error_handler = nullptr;
    // Set when another client destroyed the window; read by the error handler, which any
    // thread's connection may call.
    std::atomic<bool> window_destroyed{false};
};

// Xlib's converters take no context, so the one hook of the process is reached from here.
// Written once on the main thread before the converters are installed.
Hook* installed_hook = nullptr;

Bool convert_client_message(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = installed_hook->previous_client_message(display, event, wire);
    if (keep && event->xclient.message_type == installed_hook->wm_protocols &&
        static_cast<Atom>(event->xclient.data.l[0]) == installed_hook->wm_delete_window) {
        installed_hook->handlers.close_requested();
        return False;  // the toolkit never learns of it, so the window stays
    }
    return keep;
}

// Runs with the display lock held, like the converters.
Bool is_close_request(Display*, XEvent* event, XPointer) {
    return event->type == ClientMessage &&
           event->xclient.message_type == installed_hook->wm_protocols &&
           static_cast<Atom>(event->xclient.data.l[0]) == installed_hook->wm_delete_window;
}

Bool convert_key(Display* display, XEvent* event, xEvent* wire, WireToEvent previous,
                 bool pressed) {
    const Bool keep = previous(display, event, wire);
    if (!keep) return keep;
    XKeyEvent& key = event->xkey;
    if (installed_hook->pause_keycode != 0 && key.keycode == installed_hook->pause_keycode &&
        installed_hook->handlers.key) {
        // Ctrl+Pause is Break, as on a PC keyboard.
        installed_hook->handlers.key(
            (key.state & ControlMask) ? ToolkitKey::break_key : ToolkitKey::pause, pressed);
    }
    // With Ctrl the toolkit reports a control character that several keys share (Ctrl+Enter
    // and Ctrl+M are both 13, Ctrl+2 and Ctrl+space both 0), or another symbol (Ctrl+Alt+F1
    // switches consoles). The keyboard knows Ctrl from its held keys, so the toolkit is given
    // the key without it and reports the key's own symbol.
    key.state &= ~static_cast<unsigned>(ControlMask);
    // Shift+Tab's symbol has neither a character nor a special key in the toolkit: it is
    // given as Tab, and the keyboard knows Shift from its held keys.
    if (key.keycode == installed_hook->tab_keycode) key.state &= ~static_cast<unsigned>(ShiftMask);
    return keep;
}

Bool convert_key_press(Display* display, XEvent* event, xEvent* wire) {
    return convert_key(display, event, wire, installed_hook->previous_key_press, true);
}

Bool convert_key_release(Display* display, XEvent* event, xEvent* wire) {
    return convert_key(display, event, wire, installed_hook->previous_key_release, false);
}

Bool convert_focus(Display* display, XEvent* event, xEvent* wire, WireToEvent previous) {
    const Bool keep = previous(display, event, wire);
    const XFocusChangeEvent& focus = event->xfocus;
    // Focus moving to or from a window inside ours is not the window's focus changing.
    if (!keep || focus.window != installed_hook->window || focus.detail == NotifyInferior) {
        return keep;
    }
    if (focus.type == FocusOut) {
        installed_hook->keymap_awaited = false;
        if (installed_hook->handlers.focus_lost) installed_hook->handlers.focus_lost();
    } else {
        installed_hook->keymap_awaited = true;
    }
    return keep;
}

Bool convert_focus_in(Display* display, XEvent* event, xEvent* wire) {
    return convert_focus(display, event, wire, installed_hook->previous_focus_in);
}

Bool convert_focus_out(Display* display, XEvent* event, xEvent* wire) {
    return convert_focus(display, event, wire, installed_hook->previous_focus_out);
}

Bool convert_keymap(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = installed_hook->previous_keymap(display, event, wire);
    if (keep && installed_hook->keymap_awaited) {
        installed_hook->keymap_awaited = false;
        if (installed_hook->handlers.focus_regained) {
            installed_hook->handlers.focus_regained(
                platform::held_in_keymap(event->xkeymap.key_vector, installed_hook->modifier_keys));
        }
    }
    return keep;
}

// Another client destroyed the window: nothing is left to show or to close, so it counts as
// closing it.
Bool convert_destroy(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = installed_hook->previous_destroy(display, event, wire);
    if (keep && event->xdestroywindow.window == installed_hook->window) {
        installed_hook->window_destroyed.store(true);
        installed_hook->handlers.close_requested();
    }
    return keep;
}

// Once the window is gone, drawing into it fails until the process has ended: those errors
// are expected and must not end it with another status.
int on_x_error(Display* display, XErrorEvent* error) {
    if (installed_hook->window_destroyed.load()) return 0;
    return installed_hook->previous_error_handler != nullptr
               ? installed_hook->previous_error_handler(display, error)
               : 0;
}

Bool convert_expose(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = installed_hook->previous_expose(display, event, wire);
    if (keep && event->xexpose.window == installed_hook->window &&
        installed_hook->handlers.exposed) {
        installed_hook->handlers.exposed();
    }
    return keep;
}

// The root's own changes are the screen's; the toolkit knows no such window, so they are
// dropped here. The window's own go on to the toolkit, which reports the new size.
Bool convert_configure(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = installed_hook->previous_configure(display, event, wire);
    if (!keep) return keep;
    const XConfigureEvent& configure = event->xconfigure;
    Hook& hook = *installed_hook;
    if (configure.window == hook.root) {
        hook.screen_width = configure.width;
        hook.screen_height = configure.height;
        if (hook.handlers.screen_resized) hook.handlers.screen_resized();
        return False;
    }
    // Another client may move or resize a full-screen window that no manager looks after.
    const bool covers_screen = configure.x == 0 && configure.y == 0 &&
                               configure.width == hook.screen_width &&
                               configure.height == hook.screen_height;
    if (configure.window == hook.window && !covers_screen && hook.handlers.screen_uncovered) {
        hook.handlers.screen_uncovered();
    }
    return keep;
}

// A compositing manager owns the screen's _NET_WM_CM selection while it runs (EWMH).
Bool convert_selection_notify(Display* display, XEvent* event, xEvent* wire) {
    Hook& hook = *installed_hook;
    const Bool keep = hook.previous_selection_notify(display, event, wire);
    const auto& notify = *reinterpret_cast<const XFixesSelectionNotifyEvent*>(event);
    if (!keep || notify.selection != hook.compositing_selection) return keep;
    if (hook.handlers.compositing_changed) {
        hook.handlers.compositing_changed(notify.subtype == XFixesSetSelectionOwnerNotify &&
                                          notify.owner != None);
    }
    return False;  // the toolkit asked for no such event
}

// Watches the owner of the screen's compositing selection, and tells whether it has one now.
void watch_compositing(Display* display, Hook& hook) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    hook.compositing_selection = XInternAtom(display, name.c_str(), False);
    int event_base = 0, error_base = 0;
    // The query installs the extension's own event converters, which ours then wraps.
    if (XFixesQueryExtension(display, &event_base, &error_base)) {
        hook.previous_selection_notify =
            XESetWireToEvent(display, event_base + XFixesSelectionNotify, convert_selection_notify);
        XFixesSelectSelectionInput(display, hook.root, hook.compositing_selection,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    // Asked after the watch began, so that no change falls between.
    if (hook.handlers.compositing_changed) {
        hook.handlers.compositing_changed(XGetSelectionOwner(display, hook.compositing_selection) !=
                                          None);
    }
}

}  // namespace

bool install_toolkit_window_hook(ToolkitWindowHandlers handlers) {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || installed_hook != nullptr) return false;
    static Hook hook;
    hook.handlers = std::move(handlers);
    hook.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    hook.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    hook.pause_keycode = XKeysymToKeycode(display, XK_Pause);
    hook.tab_keycode = XKeysymToKeycode(display, XK_Tab);
    hook.modifier_keys = platform::find_modifier_keys(display);
    hook.window = glXGetCurrentDrawable();
    hook.root = DefaultRootWindow(display);
    installed_hook = &hook;
    // XESetWireToEvent takes the display lock itself.
    hook.previous_client_message = XESetWireToEvent(display, ClientMessage, convert_client_message);
    hook.previous_key_press = XESetWireToEvent(display, KeyPress, convert_key_press);
    hook.previous_key_release = XESetWireToEvent(display, KeyRelease, convert_key_release);
    hook.previous_focus_in = XESetWireToEvent(display, FocusIn, convert_focus_in);
    hook.previous_focus_out = XESetWireToEvent(display, FocusOut, convert_focus_out);
    hook.previous_keymap = XESetWireToEvent(display, KeymapNotify, convert_keymap);
    hook.previous_destroy = XESetWireToEvent(display, DestroyNotify, convert_destroy);
    hook.previous_expose = XESetWireToEvent(display, Expose, convert_expose);
    hook.previous_configure = XESetWireToEvent(display, ConfigureNotify, convert_configure);
    hook.previous_error_handler = XSetErrorHandler(on_x_error);
    // The toolkit asks for neither focus changes nor keymaps; add them to what it asks for.
    XWindowAttributes attributes{};
    if (hook.window != None && XGetWindowAttributes(display, hook.window, &attributes)) {
        XSelectInput(display, hook.window,
                     attributes.your_event_mask | FocusChangeMask | KeymapStateMask);
    }
    // The root window's size is the screen's.
    XWindowAttributes root_attributes{};
    if (XGetWindowAttributes(display, hook.root, &root_attributes)) {
        hook.screen_width = root_attributes.width;
        hook.screen_height = root_attributes.height;
        XSelectInput(display, hook.root, root_attributes.your_event_mask | StructureNotifyMask);
    }
    watch_compositing(display, hook);
    // A close request that came in while the window was being set up was converted without
    // the hook and waits in the queue; left there, the toolkit would destroy the window.
    XEvent queued;
    while (XCheckIfEvent(display, &queued, is_close_request, nullptr)) {
        hook.handlers.close_requested();
    }
    return true;
}

ToolkitScreenSize toolkit_screen_size() {
    if (installed_hook == nullptr) return {};
    return {installed_hook->screen_width, installed_hook->screen_height};
}

x11::XWindow toolkit_window() { return {glXGetCurrentDisplay(), glXGetCurrentDrawable()}; }

}  // namespace tq::freeglut
