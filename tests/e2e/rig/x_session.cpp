/*
 * Acts as one more client of a display under test: it finds a program's window, reads its
 * properties and the screen's pixels, sends it keys, focus and close requests, and changes the
 * screen through RandR. Requests on windows that may vanish run inside an ErrorScope, which syncs
 * the connection and looks at the process-wide error code kept by record_x_error. Events come in
 * on the same connection; read_events drains them into separate stores for destroyed windows,
 * sizes and drawn areas, which the query methods consult or empty. A window has to be given to a
 * watch method first, or the server sends no such events for it.
 */
#include "tests/e2e/rig/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/e2e/rig/wait.h"

namespace tq::e2e {

namespace {

constexpr milliseconds WINDOW_POLL{10};

// Xlib reports protocol errors through a process-wide handler without context; the rig
// only needs to know that one happened since the last check.
int last_x_error = 0;

// Installing this also keeps the test process alive, since Xlib's default handler prints the error
// and exits. A later error overwrites an earlier one, and Xlib ignores the value returned.
int record_x_error(Display*, XErrorEvent* event) {
    last_x_error = event->error_code;
    return 0;
}

// Brackets requests that may fail because the program's window has gone.
class ErrorScope {
  public:
    // Errors come back asynchronously, so the sync first brings in those of earlier requests;
    // clearing the code without it would let them count against this scope. Scopes share the one
    // code: opening an inner scope wipes what an outer one has gathered.
    explicit ErrorScope(Display* display) : display_(display) {
        XSync(display_, False);
        last_x_error = 0;
    }
    // The sync waits until the server has handled everything sent so far. Without it an error
    // could still be on its way, and a failed request would pass as a success.
    bool failed() {
        XSync(display_, False);
        return last_x_error != 0;
    }

  private:
    Display* display_;
};

// The length of 4096 counts 32-bit units, so up to 16384 bytes come back and a longer text is cut.
// A missing property has type None and gives nullopt, while one that is there but empty gives an
// empty string. The text is built from the item count, so zero bytes inside it survive.
std::optional<std::string> text_property(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type,
                           &format, &items, &bytes_after, &data);
    std::optional<std::string> text;
    if (status == Success && type != None && format == 8 && data != nullptr) {
        text = std::string(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) XFree(data);
    return text;
}

// Reads a property of exactly one 32-bit CARDINAL; one of another type, or with no item, gives
// nullopt. Xlib delivers format 32 data as C longs, even where a long has 64 bits, hence the cast
// to long.
std::optional<long> cardinal_property(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL,
                                          &type, &format, &items, &bytes_after, &data);
    std::optional<long> value;
    if (status == Success && type == XA_CARDINAL && format == 32 && items == 1) {
        value = *reinterpret_cast<const long*>(data);
    }
    if (data != nullptr) XFree(data);
    return value;
}

// One channel of an image pixel, scaled to 8 bits whatever the visual's channel width.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    // With an empty mask the loop below would find no set bit to stop at.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long max = mask >> shift;
    // With a green mask of 0x07E0 the shift is 5 and max is 63: a pixel of 0x07E0 gives 63 * 255 /
    // 63 = 255, and one of 0x0400 gives 32 * 255 / 63 = 129.
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

XSession::XSession(const std::string& display_name) {
    display_ = XOpenDisplay(display_name.c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot open display " + display_name);
    XSetErrorHandler(record_x_error);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
        // The destructor does not run when a constructor throws, so the connection is closed by
        // hand here.
        XCloseDisplay(display_);
        throw std::runtime_error("display " + display_name + " has no XTest extension");
    }
}

XSession::~XSession() {
    // A connection to a server that is gone would end this process on its last request.
    if (!abandoned_) XCloseDisplay(display_);
}

// Sets a flag that the destructor reads, so the connection is left open until the process ends.
// The other methods do not look at it and would still talk to the server.
void XSession::abandon() { abandoned_ = true; }

ScreenRect XSession::screen_rect() const {
    // Asked of the server: Xlib's figures for the screen stay those it had when the
    // connection was opened.
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &width, &height, &border,
                 &depth);
    return {0, 0, static_cast<int>(width), static_cast<int>(height)};
}

namespace {

// The output's mode of that size; one is made and offered on the output when it has none, as
// `xrandr --newmode` and `--addmode` would.
RRMode mode_of_size(Display* display, XRRScreenResources* resources, RROutput output, int width,
                    int height) {
    for (int i = 0; i < resources->nmode; ++i) {
        const XRRModeInfo& mode = resources->modes[i];
        if (static_cast<int>(mode.width) == width && static_cast<int>(mode.height) == height) {
            // The resource list belongs to the whole screen, so a mode found there need not be one
            // this output offers yet.
            XRRAddOutputMode(display, output, mode.id);
            return mode.id;
        }
    }
    std::string name = std::to_string(width) + "x" + std::to_string(height);
    XRRModeInfo info{};
    info.width = static_cast<unsigned int>(width);
    info.height = static_cast<unsigned int>(height);
    info.hTotal = info.width;
    info.vTotal = info.height;
    // The totals above leave no blanking, so the clock divided by them gives a refresh of 60 Hz:
    // 1920x1080 needs 1920 * 1080 * 60 = 124416000.
    info.dotClock = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * 60;
    // The mode info borrows the string's buffer, so name must live until XRRCreateMode has sent
    // it.
    info.name = name.data();
    info.nameLength = static_cast<unsigned int>(name.size());
    const RRMode mode = XRRCreateMode(display, DefaultRootWindow(display), &info);
    XRRAddOutputMode(display, output, mode);
    return mode;
}

}  // namespace

// Resizes the first output and CRTC in three steps: monitor off, new screen size, monitor on with
// a mode of that size. A refusal throws with the status of each CRTC step; the steps already taken
// are not rolled back.
void XSession::set_screen_size(int width, int height) {
    const Window root = DefaultRootWindow(display_);
    XRRScreenResources* resources = XRRGetScreenResources(display_, root);
    if (resources == nullptr || resources->noutput < 1 || resources->ncrtc < 1) {
        if (resources != nullptr) XRRFreeScreenResources(resources);
        throw std::runtime_error("the server offers no RandR output to resize");
    }
    RROutput output = resources->outputs[0];
    const RRCrtc crtc = resources->crtcs[0];
    ErrorScope errors(display_);
    // No other client's requests are handled until the ungrab, so none can act on the layout while
    // the monitor is off.
    XGrabServer(display_);
    const RRMode mode = mode_of_size(display_, resources, output, width, height);
    // The monitor off first: a screen smaller than the monitor's picture is refused.
    const Status off = XRRSetCrtcConfig(display_, resources, crtc, CurrentTime, 0, 0, None,
                                        RR_Rotate_0, nullptr, 0);
    // Millimetres at 96 dots per inch, cut to whole ones: 1000 pixels make 264.
    constexpr double MM_PER_PIXEL = 25.4 / 96;
    XRRSetScreenSize(display_, root, width, height, static_cast<int>(width * MM_PER_PIXEL),
                     static_cast<int>(height * MM_PER_PIXEL));
    const Status on = XRRSetCrtcConfig(display_, resources, crtc, CurrentTime, 0, 0, mode,
                                       RR_Rotate_0, &output, 1);
    XUngrabServer(display_);
    XRRFreeScreenResources(resources);
    // Asked of the server again, so that the check below compares the size it really has with the
    // one requested.
    const ScreenRect screen = screen_rect();
    const bool failed = errors.failed();
    // The steps fail in different ways: the CRTC calls return a status, while XRRSetScreenSize has
    // no reply and shows a refusal just as an X error or an unchanged size.
    if (failed || off != RRSetConfigSuccess || on != RRSetConfigSuccess || screen.width != width ||
        screen.height != height) {
        throw std::runtime_error("the server refused the screen size " + std::to_string(width) +
                                 "x" + std::to_string(height) +
                                 " (monitor off: " + std::to_string(off) +
                                 ", on: " + std::to_string(on) + (failed ? ", an X error" : "") +
                                 "; the screen is now " + std::to_string(screen.width) + "x" +
                                 std::to_string(screen.height) + ")");
    }
}

void XSession::set_monitors(const std::vector<ScreenRect>& monitors) {
    const Window root = DefaultRootWindow(display_);
    int major = 0, minor = 0;
    // Version 1.4 gives 104 and is refused; 1.5 gives 105 and 2.0 gives 200, which pass.
    if (!XRRQueryVersion(display_, &major, &minor) || major * 100 + minor < 105) {
        throw std::runtime_error("the server has no RandR 1.5 monitors");
    }
    XRRScreenResources* resources = XRRGetScreenResources(display_, root);
    if (resources == nullptr || resources->noutput < 1) {
        if (resources != nullptr) XRRFreeScreenResources(resources);
        throw std::runtime_error("the server offers no RandR output for a monitor");
    }
    const RROutput output = resources->outputs[0];
    XRRFreeScreenResources(resources);
    ErrorScope errors(display_);
    constexpr double MM_PER_PIXEL = 25.4 / 96;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const ScreenRect& rect = monitors[i];
        // The second argument is the number of output slots, so the first monitor alone has an
        // outputs[0] to fill below. The others are plain areas of the screen without an output.
        // Tying the output to the first one replaces the monitor the server lists for it by
        // itself.
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display_, i == 0 ? 1 : 0);
        const std::string name = "monitor-" + std::to_string(i);
        monitor->name = XInternAtom(display_, name.c_str(), False);
        monitor->primary = i == 0 ? True : False;
        monitor->x = rect.x;
        monitor->y = rect.y;
        monitor->width = rect.width;
        monitor->height = rect.height;
        monitor->mwidth = static_cast<int>(rect.width * MM_PER_PIXEL);
        monitor->mheight = static_cast<int>(rect.height * MM_PER_PIXEL);
        if (i == 0) monitor->outputs[0] = output;
        XRRSetMonitor(display_, root, monitor);
        XRRFreeMonitors(monitor);
    }
    // XRRSetMonitor has no reply, so a refusal of one of the monitors comes to light at this sync.
    if (errors.failed()) throw std::runtime_error("the server refused the monitors");
}

namespace {

// The children come in stacking order, bottom first. A window that has gone gives the same empty
// list as one without children, so callers need an ErrorScope around this to absorb the error.
std::vector<Window> children_of(Display* display, Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        windows.assign(children, children + count);
    }
    if (children != nullptr) XFree(children);
    return windows;
}

// The top-level windows a client may own: under a window manager the clients it lists (its
// frames are the root's children), else the root's children and theirs (a manager that lists
// no clients, Weston's, puts each in a frame of its own).
std::vector<Window> top_level_windows(Display* display) {
    const Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, bytes_after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(display, DefaultRootWindow(display), client_list, 0, 1024, False,
                           XA_WINDOW, &type, &format, &items, &bytes_after, &data) == Success &&
        type == XA_WINDOW && format == 32) {
        const auto* listed = reinterpret_cast<const Window*>(data);
        windows.assign(listed, listed + items);
    }
    if (data != nullptr) XFree(data);
    // A client list that exists but is empty falls through to the tree walk as well, just like a
    // missing one.
    if (!windows.empty()) return windows;
    for (const Window top : children_of(display, DefaultRootWindow(display))) {
        // Both the root's child and its children are listed, since the walk cannot tell a frame
        // from a bare client window.
        windows.push_back(top);
        const std::vector<Window> framed = children_of(display, top);
        windows.insert(windows.end(), framed.begin(), framed.end());
    }
    return windows;
}

}  // namespace

// Each poll lists the windows afresh. A viewable window whose _NET_WM_PID equals `pid` wins at
// once; failing that, the same poll settles for the first viewable window with a WM_NAME that is
// not override-redirect. That fallback does not look at the pid, so it suits a display where the
// program owns the one such window. Gives nullopt when the bound passes with neither.
std::optional<WindowId> XSession::wait_for_program_window(pid_t pid,
                                                          std::chrono::milliseconds bound) {
    const Atom net_wm_pid = XInternAtom(display_, "_NET_WM_PID", False);
    std::optional<WindowId> found;
    wait_until(
        [&] {
            ErrorScope errors(display_);
            std::optional<WindowId> named;
            for (const Window window : top_level_windows(display_)) {
                XWindowAttributes attributes;
                // A window may go between the listing and this query; the call then returns 0 and
                // the search moves on.
                if (!XGetWindowAttributes(display_, window, &attributes) ||
                    attributes.map_state != IsViewable) {
                    continue;
                }
                // A window without the property gives nullopt, which equals no pid, and so is left
                // to the fallback.
                if (cardinal_property(display_, window, net_wm_pid) == pid) {
                    found = window;
                    break;
                }
                // A manager's own helper windows (xfwm4 keeps a small named one off the
                // screen) are override-redirect; a program's window is not.
                if (!named && !attributes.override_redirect &&
                    text_property(display_, window, XA_WM_NAME))
                    named = window;
            }
            if (!found) found = named;
            return found.has_value();
        },
        bound, WINDOW_POLL);
    return found;
}

// Compares WM_NAME byte for byte and does not look at _NET_WM_NAME, unlike window_title. Where no
// client list exists, a frame that carries its client's name is found along with the client.
std::vector<WindowId> XSession::viewable_windows_titled(const std::string& title) {
    ErrorScope errors(display_);
    std::vector<WindowId> found;
    for (const Window window : top_level_windows(display_)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) &&
            attributes.map_state == IsViewable &&
            text_property(display_, window, XA_WM_NAME) == title) {
            found.push_back(window);
        }
    }
    return found;
}

std::optional<WindowInfo> XSession::window_info(WindowId window) {
    ErrorScope errors(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
    int root_x = 0, root_y = 0;
    Window child = 0;
    // The attributes' x and y are relative to the parent, which under a manager may be a frame.
    // Translating the window's own corner gives root coordinates: a borderless client at +4+24 in
    // a borderless frame at +100+50 comes out at 104, 74.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &root_x, &root_y,
                          &child);
    // Has to come before window_title, whose own ErrorScope clears the shared error code.
    if (errors.failed()) return std::nullopt;
    WindowInfo info;
    info.rect = {root_x, root_y, attributes.width, attributes.height};
    info.viewable = attributes.map_state == IsViewable;
    info.title = window_title(window);
    return info;
}

std::string XSession::window_title(WindowId window) {
    ErrorScope errors(display_);
    const Atom net_wm_name = XInternAtom(display_, "_NET_WM_NAME", False);
    std::optional<std::string> title = text_property(display_, window, net_wm_name);
    // WM_NAME is the fallback for a missing _NET_WM_NAME; one that is there but empty counts as
    // the title. A window that has gone and one without a title both give an empty string.
    if (!title) title = text_property(display_, window, XA_WM_NAME);
    if (errors.failed() || !title) return {};
    return *title;
}

// Has no fallback to WM_NAME, so nullopt tells the caller that _NET_WM_NAME is missing or the
// window gone.
std::optional<std::string> XSession::utf8_window_name(WindowId window) {
    ErrorScope errors(display_);
    const std::optional<std::string> name =
        text_property(display_, window, XInternAtom(display_, "_NET_WM_NAME", False));
    if (errors.failed()) return std::nullopt;
    return name;
}

// WM_CLASS holds two strings, instance and class, each ended by a zero byte, and the result keeps
// those bytes: a comparison with a plain C string literal would stop at the first.
std::optional<std::string> XSession::window_class(WindowId window) {
    ErrorScope errors(display_);
    const std::optional<std::string> name = text_property(display_, window, XA_WM_CLASS);
    if (errors.failed()) return std::nullopt;
    return name;
}

std::optional<std::vector<unsigned long>> XSession::cardinals(WindowId window,
                                                              const std::string& property) {
    // Far more than any icon a desktop would want.
    constexpr long MOST_ITEMS = 1L << 20;
    ErrorScope errors(display_);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(
        display_, window, XInternAtom(display_, property.c_str(), False), 0, MOST_ITEMS, False,
        XA_CARDINAL, &type, &format, &items, &bytes_after, &data);
    std::optional<std::vector<unsigned long>> values;
    // Xlib hands 32-bit items over as longs, sign-extended: an opaque pixel's alpha of
    // 0xFF would fill the upper half.
    if (status == Success && type == XA_CARDINAL && format == 32 && data != nullptr) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        // Made before the loop, so a property with no items gives an empty vector and a missing
        // one nullopt.
        values.emplace();
        // Where a long has 64 bits, 0xFF102030 arrives as 0xFFFFFFFFFF102030, and the mask brings
        // 0xFF102030 back.
        for (unsigned long i = 0; i < items; ++i) values->push_back(longs[i] & 0xFFFFFFFFul);
    }
    if (data != nullptr) XFree(data);
    if (errors.failed()) return std::nullopt;
    return values;
}

// Clips the request to the screen first, because XGetImage fails for an area that reaches outside
// it. On a 1920x1080 screen, 100x100 at x -20, y 10 becomes 80x100 at 0, 10. The image's rect
// tells what was read, not what was asked; a request wholly off the screen gives an empty image.
ScreenImage XSession::read_screen(const ScreenRect& rect) {
    const ScreenRect screen = screen_rect();
    const int x0 = std::max(rect.x, screen.x);
    const int y0 = std::max(rect.y, screen.y);
    const int x1 = std::min(rect.x + rect.width, screen.x + screen.width);
    const int y1 = std::min(rect.y + rect.height, screen.y + screen.height);
    ScreenImage image;
    if (x1 <= x0 || y1 <= y0) return image;
    XImage* ximage =
        XGetImage(display_, DefaultRootWindow(display_), x0, y0, static_cast<unsigned>(x1 - x0),
                  static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (ximage == nullptr) throw std::runtime_error("XGetImage failed");
    image.rect = {x0, y0, x1 - x0, y1 - y0};
    image.pixels.reserve(static_cast<std::size_t>(image.rect.width) *
                         static_cast<std::size_t>(image.rect.height));
    // The usual 24-bit visual is read straight from the image's rows: XGetPixel's call per
    // pixel takes a third of a second for a 3840x2160 screen.
    const bool plain_32_bits = std::endian::native == std::endian::little &&
                               ximage->bits_per_pixel == 32 && ximage->byte_order == LSBFirst &&
                               ximage->red_mask == 0xFF0000 && ximage->green_mask == 0xFF00 &&
                               ximage->blue_mask == 0xFF;
    for (int y = 0; plain_32_bits && y < image.rect.height; ++y) {
        // Rows are stepped by bytes_per_line, not by width, since a row may end in padding.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            ximage->data + static_cast<std::ptrdiff_t>(y) * ximage->bytes_per_line);
        // The top byte carries no colour in this layout, so it is masked off to keep values
        // comparable with 0xRRGGBB.
        for (int x = 0; x < image.rect.width; ++x) image.pixels.push_back(row[x] & 0xFFFFFF);
    }
    for (int y = 0; !plain_32_bits && y < image.rect.height; ++y) {
        for (int x = 0; x < image.rect.width; ++x) {
            // XGetPixel takes care of byte order and pixel size, so this slower loop serves the
            // other layouts.
            const unsigned long pixel = XGetPixel(ximage, x, y);
            image.pixels.push_back(channel(pixel, ximage->red_mask) << 16 |
                                   channel(pixel, ximage->green_mask) << 8 |
                                   channel(pixel, ximage->blue_mask));
        }
    }
    XDestroyImage(ximage);
    return image;
}

void XSession::send_close_request(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    ErrorScope errors(display_);
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display_, window, False, NoEventMask, &event);
    // Called for its sync: the request goes out now, and the error of a window already gone is
    // taken in here.
    errors.failed();
}

// Destroys the window from outside while the program's own connection stays open, unlike the end
// of the program.
void XSession::destroy_window(WindowId window) {
    ErrorScope errors(display_);
    XDestroyWindow(display_, window);
    XSync(display_, False);
    errors.failed();
}

// Under a window manager the request is redirected to it, and it may grant another size or none.
// The sync shows that the server took the request, not that the window has changed.
void XSession::move_resize_window(WindowId window, const ScreenRect& rect) {
    ErrorScope errors(display_);
    XMoveResizeWindow(display_, window, rect.x, rect.y, static_cast<unsigned>(rect.width),
                      static_cast<unsigned>(rect.height));
    XSync(display_, False);
    errors.failed();
}

// Gets neither a name nor a _NET_WM_PID, so wait_for_program_window passes it over. It lasts until
// it is destroyed or this session's connection closes.
WindowId XSession::create_plain_window() {
    const int screen = DefaultScreen(display_);
    const Window window =
        XCreateSimpleWindow(display_, RootWindow(display_, screen), 10, 10, 200, 100, 0,
                            BlackPixel(display_, screen), WhitePixel(display_, screen));
    XMapRaised(display_, window);
    XSync(display_, False);
    return window;
}

WindowId XSession::cover(const ScreenRect& rect) {
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    // Keeps a window manager from framing, moving or resizing it, so it lands exactly on `rect`.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display_, screen);
    const Window window = XCreateWindow(
        display_, RootWindow(display_, screen), rect.x, rect.y, static_cast<unsigned>(rect.width),
        static_cast<unsigned>(rect.height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window);
    XSync(display_, False);
    return window;
}

void XSession::wipe(WindowId window, const ScreenRect& rect) {
    ErrorScope errors(display_);
    XSetWindowBackground(display_, window, WhitePixel(display_, DefaultScreen(display_)));
    // `rect` is in the window's own coordinates, and a width or height of 0 reaches to its far
    // edge. The final True asks for Expose events, which tell the program to draw the area again;
    // the background has to be set before, or nothing would be painted.
    XClearArea(display_, window, rect.x, rect.y, static_cast<unsigned>(rect.width),
               static_cast<unsigned>(rect.height), True);
    // Back to none, as the toolkit made it, so that the server paints nothing of its own.
    XSetWindowBackgroundPixmap(display_, window, None);
    XSync(display_, False);
    errors.failed();
}

void XSession::hold_server(std::chrono::milliseconds span) {
    XGrabServer(display_);
    // Without this sync the grab could sit in Xlib's output buffer during the sleep, and other
    // clients would carry on unhindered.
    XSync(display_, False);
    std::this_thread::sleep_for(span);
    XUngrabServer(display_);
    XSync(display_, False);
}

void XSession::give_focus(WindowId window) {
    ErrorScope errors(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return;
    // The target is given relative to the window, so this is its middle. With the pointer there, a
    // manager whose focus follows the pointer agrees with the focus set next.
    XWarpPointer(display_, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    errors.failed();
}

void XSession::move_pointer(int x, int y) {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

// A key code names a key, not a character: for a symbol on a key's shifted level the caller has to
// hold Shift itself. A symbol missing from the server's keyboard map has code 0 and throws.
void XSession::fake_key(KeySymbol key, bool down) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (code == 0) throw std::runtime_error("no key code for key symbol " + std::to_string(key));
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the event happens at
    // once.
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XSync(display_, False);
}

void XSession::key_down(KeySymbol key) { fake_key(key, true); }

void XSession::key_up(KeySymbol key) { fake_key(key, false); }

// Modifiers are released in reverse order: with Control and Shift held, Q gives Control down,
// Shift down, Q down, Q up, Shift up, Control up.
void XSession::press_key(KeySymbol key, std::initializer_list<KeySymbol> held) {
    for (const KeySymbol modifier : held) key_down(modifier);
    key_down(key);
    key_up(key);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) key_up(*it);
}

void XSession::watch_destruction(WindowId window) {
    // The server hands a new client the ids of one that left, so an earlier window may have
    // had this id and been destroyed already.
    window_destroyed(window);
    // Comes after the read above: an old DestroyNotify still in the queue would otherwise mark the
    // window again after the erase.
    destroyed_.erase(window);
    ErrorScope errors(display_);
    // Uses the same mask as watch_size, because a second XSelectInput from one client replaces the
    // first; so one window can be watched for both.
    XSelectInput(display_, window, StructureNotifyMask);
    // A window that has already gone sends no event, so the failed request is what records its
    // end.
    if (errors.failed()) destroyed_.insert(window);
}

// Looks at events that have arrived, without a round trip, so a destruction may show up a poll
// later. The mark stays until watch_destruction is called for that id again.
bool XSession::window_destroyed(WindowId window) {
    read_events();
    return destroyed_.count(window) != 0;
}

void XSession::watch_drawing(WindowId window) {
    int error_base = 0;
    if (!XDamageQueryExtension(display_, &damage_event_base_, &error_base)) {
        throw std::runtime_error("the X server has no DAMAGE extension");
    }
    ErrorScope errors(display_);
    // Raw rectangles report each drawing as it happens instead of gathering a region, so nothing
    // has to be subtracted to get further reports.
    XDamageCreate(display_, window, XDamageReportRawRectangles);
    XSync(display_, False);
    if (errors.failed()) throw std::runtime_error("cannot watch the drawing of the window");
}

// The sync brings in the reports of all drawing the server has handled so far. Taking the list
// empties it, so each call returns what came since the last one, for all watched windows together.
std::vector<ScreenRect> XSession::rects_drawn() {
    XSync(display_, False);
    read_events();
    return std::exchange(drawn_, {});
}

void XSession::watch_size(WindowId window) {
    ErrorScope errors(display_);
    XSelectInput(display_, window, StructureNotifyMask);
    XSync(display_, False);
    if (errors.failed()) throw std::runtime_error("cannot watch the size of the window");
    // Windows watched just for their destruction send ConfigureNotify too; this set decides whose
    // sizes are kept.
    sized_.insert(window);
}

// Hands the reports over and empties the store. Their times are taken when an event is read, so a
// caller that measures delays has to ask often.
std::vector<SizeReport> XSession::size_reports() {
    read_events();
    return std::exchange(size_reports_, {});
}

// XNextEvent is called just when an event is waiting, so this does not block. All kinds are sorted
// in one pass, since an event taken off the queue for one query would be lost to the others.
void XSession::read_events() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == DestroyNotify) destroyed_.insert(event.xdestroywindow.window);
        if (event.type == ConfigureNotify && sized_.count(event.xconfigure.window) != 0) {
            size_reports_.push_back({std::chrono::steady_clock::now(), event.xconfigure.width,
                                     event.xconfigure.height});
        }
        // The server assigns extension event numbers at run time, so the type is the base found by
        // watch_drawing plus XDamageNotify; a negative base skips the test.
        if (damage_event_base_ >= 0 && event.type == damage_event_base_ + XDamageNotify) {
            const XRectangle& area = reinterpret_cast<const XDamageNotifyEvent&>(event).area;
            drawn_.push_back({area.x, area.y, area.width, area.height});
        }
    }
}

}  // namespace tq::e2e
