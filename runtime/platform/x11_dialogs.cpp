/*
 * Shows each request on a fresh display connection, opened and closed within the call, so
 * concurrent calls share only the glyphs, the display name and the atomic window id. Failures fall
 * back to printing the request.
 */
#include "runtime/platform/x11_dialogs.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "runtime/platform/x11_dialog_box.h"

namespace tq::platform {

namespace {

// The header spells the array size out without including Xlib; this keeps it equal to the box's
// strip type.
static_assert(std::tuple_size_v<GlyphStrip> == 256 * 16);

void print_instead(const DialogRequest& request) {
    std::fprintf(stderr, "%.*s\n%.*s\n", static_cast<int>(request.title.size()),
                 request.title.data(), static_cast<int>(request.text.size()), request.text.data());
}

}  // namespace

X11Dialogs::X11Dialogs() : glyphs_(make_glyph_strip()) {}

DialogAnswer X11Dialogs::show(const DialogRequest& request) {
    Display* display = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
    if (display == nullptr) {
        print_instead(request);
        return DialogAnswer::closed;
    }
    // Stays the answer if the box throws.
    DialogAnswer answer = DialogAnswer::closed;
    try {
        // The id is 0, the same as None, until a window is set.
        const Window owner =
            request.owner == DialogOwner::program_window ? program_window_.load() : None;
        answer = run_dialog_box(display, glyphs_, request, owner);
    } catch (...) {
        // Out of memory while laying the box out: the text still reaches someone.
        print_instead(request);
    }
    XCloseDisplay(display);
    return answer;
}

}  // namespace tq::platform
