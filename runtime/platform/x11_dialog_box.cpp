/*
 * Shows one message box and blocks the calling thread until it is answered. run_dialog_box
 * installs the error handler, marks the connection as this thread's box and builds a DialogBox,
 * whose constructor lays out, draws and maps the window. Its event loop then turns keys, clicks
 * and window-manager messages into changes of focus and pressed state, or into the answer that
 * ends the loop. Painting goes to an off-screen canvas first, so an expose needs only a copy. The
 * text comes from a one-bit glyph strip that make_glyph_strip builds beforehand and the caller
 * passes in.
 */
#include "runtime/platform/x11_dialog_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "runtime/glyphs/fonts.h"
#include "runtime/platform/x11_dialog_layout.h"

namespace tq::platform {

namespace {

// Colours as 0xRRGGBB: a white text area over a light grey button strip.
constexpr unsigned long TEXT_AREA_RGB = 0xFFFFFF;
constexpr unsigned long STRIP_RGB = 0xF0F0F0;
constexpr unsigned long TEXT_RGB = 0x000000;
constexpr unsigned long BUTTON_FACE_RGB = 0xE1E1E1;
constexpr unsigned long BUTTON_PRESSED_RGB = 0xCCE4F7;
constexpr unsigned long BUTTON_BORDER_RGB = 0xADADAD;
constexpr unsigned long FOCUS_BORDER_RGB = 0x0078D7;

// Xlib's error handler is one for the whole process and has no context. A box's own
// requests may fail harmlessly (the focus handed back to a window that has gone meanwhile),
// while the default handler would end the process; so errors on the connection of the box
// this thread runs are dropped and every other connection's go to the previous handler.
thread_local Display* box_display = nullptr;
// Atomic because boxes on several threads may install the handler while another thread's error is
// reading it.
std::atomic<XErrorHandler> previous_error_handler{nullptr};

// Xlib calls this on the thread that is working with the failing connection, so the thread-local
// comparison recognises exactly the box this thread runs.
int on_x_error(Display* display, XErrorEvent* error) {
    if (display == box_display) return 0;
    const XErrorHandler previous = previous_error_handler.load();
    return previous != nullptr ? previous(display, error) : 0;
}

void install_error_handler() {
    const XErrorHandler previous = XSetErrorHandler(on_x_error);
    // From the second box on, the handler replaced is usually on_x_error itself. Storing that
    // would make it call itself without end, so the earlier handler is kept.
    if (previous != on_x_error) previous_error_handler.store(previous);
}

// One button's label and the answer it gives. The labels are views of string literals, so they
// stay valid without being owned.
struct ButtonSpec {
    std::string_view label;
    DialogAnswer answer;
};

// The order here is the order on screen: entry i belongs to layout_.buttons[i]. The first entry
// has the focus at the start, so Enter alone answers Yes or OK.
std::vector<ButtonSpec> button_specs(DialogButtons buttons) {
    if (buttons == DialogButtons::yes_no)
        return {{"Yes", DialogAnswer::yes}, {"No", DialogAnswer::no}};
    return {{"OK", DialogAnswer::ok}};
}

// Owns the window and its drawing resources on a connection it only borrows. Once constructed the
// box is already drawn and mapped; run() must follow to handle its events, and the destructor
// hands back the focus and frees the resources.
class DialogBox {
  public:
    DialogBox(Display* display, const GlyphStrip& glyphs, const DialogRequest& request,
              Window owner);
    ~DialogBox();
    DialogBox(const DialogBox&) = delete;
    DialogBox& operator=(const DialogBox&) = delete;

    DialogAnswer run();

  private:
    unsigned long pixel(unsigned long rgb);
    // Only records the answer; run() leaves its loop after the current event has been handled to
    // its end.
    void answer(DialogAnswer answer) {
        answer_ = answer;
        answered_ = true;
    }
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }
    void set_properties(const DialogRequest& request, Window owner);
    void paint();
    void draw_text(int x, int y, std::string_view text, unsigned long background);
    void draw_button(std::size_t index);
    void take_focus();
    void give_focus_back();
    void on_key(XKeyEvent& event);
    void move_focus(int step);

    Display* display_;
    // The declaration order matters from here on: layout_ is computed from screen_ and specs_, and
    // the pixel values need display_ and screen_, so these must be initialised first.
    int screen_;
    DialogButtons kind_;
    std::vector<ButtonSpec> specs_;
    DialogLayout layout_;
    Window window_ = None;
    Pixmap canvas_ = None;
    Pixmap glyph_bitmap_ = None;
    GC gc_ = nullptr;
    // Pixel values, allocated once: every allocation is a round trip to the server.
    unsigned long text_area_ = 0;
    unsigned long strip_ = 0;
    unsigned long text_ = 0;
    unsigned long button_face_ = 0;
    unsigned long button_pressed_ = 0;
    unsigned long button_border_ = 0;
    unsigned long focus_border_ = 0;
    // Kept from set_properties, so that run() can recognise a close request without asking the
    // server again.
    Atom wm_protocols_ = None;
    Atom wm_delete_window_ = None;

    // Index into both specs_ and layout_.buttons.
    std::size_t focused_ = 0;
    int pressed_ = -1;  // button held down with the mouse, -1 for none
    // Whether the pointer is over the held button; the button is drawn sunken only while it is.
    bool pressed_inside_ = false;
    bool focus_taken_ = false;
    Window previous_focus_ = None;
    int previous_revert_ = RevertToPointerRoot;
    DialogAnswer answer_ = DialogAnswer::closed;
    bool answered_ = false;
};

DialogBox::DialogBox(Display* display, const GlyphStrip& glyphs, const DialogRequest& request,
                     Window owner)
    : display_(display),
      screen_(DefaultScreen(display)),
      kind_(request.buttons),
      specs_(button_specs(request.buttons)),
      layout_(layout_dialog(request.text, static_cast<int>(specs_.size()),
                            DisplayWidth(display, screen_), DisplayHeight(display, screen_))),
      text_area_(pixel(TEXT_AREA_RGB)),
      strip_(pixel(STRIP_RGB)),
      text_(pixel(TEXT_RGB)),
      button_face_(pixel(BUTTON_FACE_RGB)),
      button_pressed_(pixel(BUTTON_PRESSED_RGB)),
      button_border_(pixel(BUTTON_BORDER_RGB)),
      focus_border_(pixel(FOCUS_BORDER_RGB)) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = strip_;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            ButtonMotionMask | StructureNotifyMask;
    const DialogRect& box = layout_.box;
    // Depth and visual come from the root window, so the canvas below can use the screen's default
    // depth. XCopyArea requires both to have the same depth.
    window_ = XCreateWindow(display_, RootWindow(display_, screen_), box.x, box.y,
                            static_cast<unsigned>(box.width), static_cast<unsigned>(box.height), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                            &attributes);
    canvas_ = XCreatePixmap(display_, window_, static_cast<unsigned>(box.width),
                            static_cast<unsigned>(box.height),
                            static_cast<unsigned>(DefaultDepth(display_, screen_)));
    // The bitmap is copied to the server, one bit deep, so the box does not need `glyphs` after
    // the constructor.
    glyph_bitmap_ =
        XCreateBitmapFromData(display_, window_, reinterpret_cast<const char*>(glyphs.data()),
                              GLYPH_STRIP_WIDTH, GLYPH_STRIP_HEIGHT);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    // Must come before the window is mapped: window managers read the type, the size limits and
    // the initial _NET_WM_STATE at mapping, and later state changes would have to be requested by
    // a message to the root window.
    set_properties(request, owner);
    paint();
    XMapRaised(display_, window_);
}

DialogBox::~DialogBox() {
    // Must come before the window is destroyed, while the server can still tell whether the box
    // holds the focus.
    give_focus_back();
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    if (glyph_bitmap_ != None) XFreePixmap(display_, glyph_bitmap_);
    if (canvas_ != None) XFreePixmap(display_, canvas_);
    // None when another client has already destroyed the window, as run() notes; destroying it
    // again would only raise an error.
    if (window_ != None) XDestroyWindow(display_, window_);
    // Waits until the server has handled everything above, so that any error arrives while this
    // connection is still marked as the box's and is dropped.
    XSync(display_, False);
}

unsigned long DialogBox::pixel(unsigned long rgb) {
    XColor colour{};
    // X colour channels have 16 bits. Multiplying by 0x101 repeats the byte, so 0xE1 becomes
    // 0xE1E1 and 0xFF the full 0xFFFF.
    colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
    colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
    colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(display_, DefaultColormap(display_, screen_), &colour) != 0)
        return colour.pixel;
    // A full colour map: black text on white still reads.
    return rgb == TEXT_RGB || rgb == FOCUS_BORDER_RGB ? BlackPixel(display_, screen_)
                                                      : WhitePixel(display_, screen_);
}

void DialogBox::set_properties(const DialogRequest& request, Window owner) {
    const std::string title(request.title);
    XStoreName(display_, window_, title.c_str());
    // XStoreName sets the older WM_NAME, while this property carries the same bytes marked as
    // UTF-8. The length is a byte count without a terminator.
    XChangeProperty(display_, window_, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));

    XClassHint class_hint{};
    std::string res_name = "tessaloquine-message";
    std::string res_class = "Tessaloquine";
    class_hint.res_name = res_name.data();
    class_hint.res_class = res_class.data();
    XSetClassHint(display_, window_, &class_hint);

    // Sized to its text and not resizable; placed centred on the screen.
    XSizeHints size_hints{};
    size_hints.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
    size_hints.x = layout_.box.x;
    size_hints.y = layout_.box.y;
    size_hints.width = size_hints.min_width = size_hints.max_width = layout_.box.width;
    size_hints.height = size_hints.min_height = size_hints.max_height = layout_.box.height;
    XSetWMNormalHints(display_, window_, &size_hints);

    XWMHints wm_hints{};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    XSetWMHints(display_, window_, &wm_hints);

    wm_protocols_ = atom("WM_PROTOCOLS");
    wm_delete_window_ = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(display_, window_, &wm_delete_window_, 1);

    const Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    // Data of format 32 is handed to Xlib as an array of C longs, even where a long has 64 bits.
    // Atom is such a type, so its address can be passed directly.
    XChangeProperty(display_, window_, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    std::vector<Atom> states;
    if (request.level == DialogLevel::above_all) states.push_back(atom("_NET_WM_STATE_ABOVE"));
    if (owner != None) {
        XSetTransientForHint(display_, window_, owner);
        states.push_back(atom("_NET_WM_STATE_MODAL"));
    }
    if (!states.empty()) {
        XChangeProperty(display_, window_, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()),
                        static_cast<int>(states.size()));
    }
}

// Draws opaque cells: set bits take the text colour and clear bits `background`, so the caller
// passes the colour that lies beneath. There is no clipping or wrapping here; the layout has
// already cut the lines.
void DialogBox::draw_text(int x, int y, std::string_view text, unsigned long background) {
    XSetForeground(display_, gc_, text_);
    XSetBackground(display_, gc_, background);
    for (const char c : text) {
        // Through unsigned char, since a plain char may be negative for codes above 127 and would
        // point left of the strip. Code 65 is found at x = 520.
        const int code = static_cast<unsigned char>(c);
        XCopyPlane(display_, glyph_bitmap_, canvas_, gc_, code * DIALOG_CELL_WIDTH, 0,
                   DIALOG_CELL_WIDTH, DIALOG_CELL_HEIGHT, x, y, 1);
        x += DIALOG_CELL_WIDTH;
    }
}

void DialogBox::draw_button(std::size_t index) {
    const DialogRect& r = layout_.buttons[index];
    const bool sunken = pressed_ == static_cast<int>(index) && pressed_inside_;
    const unsigned long face = sunken ? button_pressed_ : button_face_;
    XSetForeground(display_, gc_, face);
    XFillRectangle(display_, canvas_, gc_, r.x, r.y, static_cast<unsigned>(r.width),
                   static_cast<unsigned>(r.height));
    const bool focused = index == focused_;
    XSetForeground(display_, gc_, focused ? focus_border_ : button_border_);
    const int borders = focused ? 2 : 1;
    for (int i = 0; i < borders; ++i) {
        // XDrawRectangle covers one pixel more than the width and height it is given, hence the
        // -1. On a button 88 wide the outer border gets 87 and covers 88 pixels; the inner one
        // starts a pixel further in, gets 85 and covers 86.
        XDrawRectangle(display_, canvas_, gc_, r.x + i, r.y + i,
                       static_cast<unsigned>(r.width - 1 - 2 * i),
                       static_cast<unsigned>(r.height - 1 - 2 * i));
    }
    const std::string_view label = specs_[index].label;
    const int label_width = static_cast<int>(label.size()) * DIALOG_CELL_WIDTH;
    // Centres the label: "Yes" is 24 pixels wide, so on an 88 by 26 button it starts 32 pixels
    // from the left and 5 from the top.
    draw_text(r.x + (r.width - label_width) / 2, r.y + (r.height - DIALOG_CELL_HEIGHT) / 2, label,
              face);
}

// Redraws the whole canvas from the current state and copies it to the window, so callers change
// focused_, pressed_ or pressed_inside_ first. The copy made before the window is mapped shows
// nothing; the first Expose repeats it.
void DialogBox::paint() {
    const DialogRect& box = layout_.box;
    XSetForeground(display_, gc_, text_area_);
    XFillRectangle(display_, canvas_, gc_, 0, 0, static_cast<unsigned>(box.width),
                   static_cast<unsigned>(layout_.strip.y));
    XSetForeground(display_, gc_, strip_);
    XFillRectangle(display_, canvas_, gc_, layout_.strip.x, layout_.strip.y,
                   static_cast<unsigned>(layout_.strip.width),
                   static_cast<unsigned>(layout_.strip.height));
    int y = layout_.text_y;
    for (const std::string& line : layout_.lines) {
        draw_text(layout_.text_x, y, line, text_area_);
        y += DIALOG_CELL_HEIGHT;
    }
    for (std::size_t i = 0; i < layout_.buttons.size(); ++i) draw_button(i);
    XCopyArea(display_, canvas_, window_, gc_, 0, 0, static_cast<unsigned>(box.width),
              static_cast<unsigned>(box.height), 0, 0);
}

// Without a window manager the keyboard focus follows the pointer, which need not be over
// the box; so the box takes the focus once it can be seen, and hands it back when it goes.
void DialogBox::take_focus() {
    // Once only: a later Expose must not pull the keyboard back from a window the user has since
    // turned to.
    if (focus_taken_) return;
    focus_taken_ = true;
    XGetInputFocus(display_, &previous_focus_, &previous_revert_);
    // The server refuses the focus to a window that is not viewable, which is why this waits for
    // an Expose instead of following the mapping directly.
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
}

void DialogBox::give_focus_back() {
    // Nothing to hand back if the box never took the focus, or if it already had it when it asked,
    // for example from a window manager.
    if (!focus_taken_ || previous_focus_ == window_) return;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // Only while the box still holds the focus; if it has moved elsewhere meanwhile, it stays
    // there.
    if (focus == window_) XSetInputFocus(display_, previous_focus_, previous_revert_, CurrentTime);
}

void DialogBox::move_focus(int step) {
    const auto count = static_cast<int>(layout_.buttons.size());
    // Adding count keeps the sum from going negative, so the focus wraps both ways: with two
    // buttons, a step of -1 from 0 gives (0 - 1 + 2) % 2 = 1. With a single button it stays at 0.
    focused_ = static_cast<std::size_t>((static_cast<int>(focused_) + step + count) % count);
    paint();
}

void DialogBox::on_key(XKeyEvent& event) {
    // Index 0 is the key's unshifted symbol, so Y and N work whatever the state of Shift or Caps
    // Lock.
    const KeySym key = XLookupKeysym(&event, 0);
    const bool shift = (event.state & ShiftMask) != 0;
    const bool yes_no = kind_ == DialogButtons::yes_no;
    switch (key) {
        case XK_Tab:
            move_focus(shift ? -1 : 1);
            break;
        case XK_ISO_Left_Tab:
        case XK_Left:
        case XK_Up:
            move_focus(-1);
            break;
        case XK_Right:
        case XK_Down:
            move_focus(1);
            break;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
            answer(specs_[focused_].answer);
            break;
        case XK_y:
        case XK_Y:
            if (yes_no) answer(DialogAnswer::yes);
            break;
        case XK_n:
        case XK_N:
            if (yes_no) answer(DialogAnswer::no);
            break;
        case XK_Escape:
            // A box with only OK may be dismissed; a question needs its answer.
            if (!yes_no) answer(DialogAnswer::ok);
            break;
        default:
            break;
    }
}

DialogAnswer DialogBox::run() {
    XEvent event;
    while (!answered_) {
        XNextEvent(display_, &event);
        switch (event.type) {
            case Expose:
                // The server announces a group of exposed areas with a falling count; one full
                // copy at the last of them serves for all.
                if (event.xexpose.count == 0) {
                    XCopyArea(display_, canvas_, window_, gc_, 0, 0,
                              static_cast<unsigned>(layout_.box.width),
                              static_cast<unsigned>(layout_.box.height), 0, 0);
                    take_focus();
                }
                break;
            case KeyPress:
                on_key(event.xkey);
                break;
            case ButtonPress:
                // Other mouse buttons, the wheel among them, do nothing.
                if (event.xbutton.button != Button1) break;
                for (std::size_t i = 0; i < layout_.buttons.size(); ++i) {
                    if (layout_.buttons[i].contains(event.xbutton.x, event.xbutton.y)) {
                        // Pressing only arms the button and gives it the focus; the answer waits
                        // for the release.
                        pressed_ = static_cast<int>(i);
                        pressed_inside_ = true;
                        focused_ = i;
                        paint();
                    }
                }
                break;
            case MotionNotify:
                // The server keeps sending motion to this window while the button is held, even
                // from outside it. Repainting only when the pointer crosses the button's edge
                // avoids a redraw for each movement.
                if (pressed_ >= 0) {
                    const bool inside =
                        layout_.buttons[static_cast<std::size_t>(pressed_)].contains(
                            event.xmotion.x, event.xmotion.y);
                    if (inside != pressed_inside_) {
                        pressed_inside_ = inside;
                        paint();
                    }
                }
                break;
            case ButtonRelease:
                if (event.xbutton.button != Button1 || pressed_ < 0) break;
                // Releasing outside the pressed button cancels the click, though the button keeps
                // the focus.
                if (layout_.buttons[static_cast<std::size_t>(pressed_)].contains(event.xbutton.x,
                                                                                 event.xbutton.y)) {
                    answer(specs_[static_cast<std::size_t>(pressed_)].answer);
                }
                pressed_ = -1;
                pressed_inside_ = false;
                paint();
                break;
            case ClientMessage:
                // The first data word names the protocol. A closed question answers closed, not
                // No, so the caller can tell the two apart.
                if (event.xclient.message_type == wm_protocols_ &&
                    static_cast<Atom>(event.xclient.data.l[0]) == wm_delete_window_) {
                    answer(DialogAnswer::closed);
                }
                break;
            case DestroyNotify:
                // Another client destroyed the box (a script tidying windows): no answer can
                // come any more, so it answers as a closed box.
                if (event.xdestroywindow.window == window_) {
                    // Keeps the destructor from destroying the window a second time; the pixmaps
                    // and the GC outlive the window and are still freed there.
                    window_ = None;
                    answer(DialogAnswer::closed);
                }
                break;
            case MappingNotify:
                // XLookupKeysym reads Xlib's cached keyboard table, which would be out of date
                // after a change of layout.
                XRefreshKeyboardMapping(&event.xmapping);
                break;
            // Among others the NoExpose events that the server sends for copies made with a
            // default GC, whatever the window's event mask.
            default:
                break;
        }
    }
    return answer_;
}

}  // namespace

// Packs glyph tables of one byte per pixel into one bit per pixel, with the same pixel row of all
// 256 glyphs stored side by side.
GlyphStrip make_glyph_strip() {
    // 48 KB: more than a small stack (ulimit -s) holds.
    const auto glyph_tables = std::make_unique<const GlyphTables>();
    const GlyphTables& tables = *glyph_tables;
    GlyphStrip strip{};
    constexpr int row_bytes = GLYPH_STRIP_WIDTH / 8;
    for (int code = 0; code < 256; ++code) {
        const std::uint8_t* rows = tables.rows(FONT_8X16, static_cast<std::uint8_t>(code));
        for (int row = 0; row < GLYPH_STRIP_HEIGHT; ++row) {
            unsigned char bits = 0;
            // X bitmaps put the leftmost pixel in the lowest bit.
            for (int bit = 0; bit < 8; ++bit) {
                // A row with only its first and third pixels set gives 1 | 4 = 5.
                if (rows[row * 8 + bit] != 0) bits = static_cast<unsigned char>(bits | (1u << bit));
            }
            // Each glyph is one byte wide, so its code is also its byte offset in the row: row 2
            // of code 65 goes to 2 * 256 + 65 = 577.
            strip[static_cast<std::size_t>(row * row_bytes + code)] = bits;
        }
    }
    return strip;
}

DialogAnswer run_dialog_box(Display* display, const GlyphStrip& glyphs,
                            const DialogRequest& request, Window owner) {
    install_error_handler();
    // Marks the connection for this scope and clears the mark on each way out, an exception
    // included.
    struct BoxDisplay {
        explicit BoxDisplay(Display* display) { box_display = display; }
        ~BoxDisplay() { box_display = nullptr; }
    } marked(display);
    // Declared after `marked`, so it is destroyed first: errors from the box's own clean-up still
    // find the connection marked.
    DialogBox box(display, glyphs, request, owner);
    return box.run();
}

}  // namespace tq::platform
