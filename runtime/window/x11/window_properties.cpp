/*
 * Writes a window's name and identity into properties on the X server, asks the server for signs
 * of a window manager, and gives the window the root window's size. The functions keep no state
 * between calls and can be called in any order. Property changes only join Xlib's output queue;
 * fill_screen_with_window flushes its own request.
 */
#include "runtime/window/x11/window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tq::x11 {

void name_window(XWindow window, std::string_view title) {
    Display* display = window.display;
    if (display == nullptr || window.id == None) return;
    std::string utf8;
    for (const char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // A Latin-1 byte is its own code point, so two UTF-8 bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    XChangeProperty(display, window.id, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
}

void identify_window(XWindow window, const WindowDesktopIdentity& identity) {
    Display* display = window.display;
    if (display == nullptr || window.id == None) return;
    // XClassHint takes writable, null-terminated strings; these copies need to live only until
    // XSetClassHint returns.
    std::string instance(identity.instance);
    std::string class_name(identity.class_name);
    XClassHint hint{instance.data(), class_name.data()};
    XSetClassHint(display, window.id, &hint);
    // Xlib takes 32-bit items as longs.
    const long pid = getpid();
    XChangeProperty(display, window.id, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    // Each pixel or size item is widened to a long, and the length passed counts items, not bytes.
    const std::vector<long> icon(identity.icon.begin(), identity.icon.end());
    XChangeProperty(display, window.id, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
}

bool window_unmanaged(XWindow window) {
    Display* display = window.display;
    if (display == nullptr || window.id == None) return false;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query counts as managed.
    if (!XQueryTree(display, window.id, &root, &parent, &children, &count)) return false;
    if (children != nullptr) XFree(children);
    // A window manager either reparents the window into its frame or announces itself.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (parent != root) return false;
    // The atom was looked up without creating it, so None means no client has ever named it on
    // this server and no manager can have announced itself.
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, bytes_after = 0;
    unsigned char* data = nullptr;
    // One item is enough to prove an announcement. When the property is absent or not of type
    // WINDOW, items is 0 and the window counts as unmanaged.
    XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                       &bytes_after, &data);
    if (data != nullptr) XFree(data);
    return items == 0;
}

void fill_screen_with_window(XWindow window) {
    Display* display = window.display;
    if (display == nullptr || window.id == None) return;
    Window root = None;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border,
                      &depth)) {
        return;
    }
    XMoveResizeWindow(display, window.id, 0, 0, width, height);
    // No later call here waits for a reply, so without the flush the request could stay in the
    // queue.
    XFlush(display);
}

}  // namespace tq::x11
