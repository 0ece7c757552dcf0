// Message boxes on X11, drawn by the runtime itself with its code-page-437 glyphs.
//
// THREADING: show() may be called from any thread, several at once; each box opens a
// display connection of its own and blocks only the calling thread, so the program's window
// keeps being redrawn meanwhile. set_program_window is called by the main thread once the
// window exists, with its X id from the window backend; later boxes owned by the program
// window are then kept above it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "runtime/platform/dialogs.h"

namespace tq::platform {

class X11Dialogs : public Dialogs {
  public:
    X11Dialogs();

    // Never throws. Where no box can be shown (no X display), the title and text go to
    // stderr and the answer is DialogAnswer::closed, which is not No.
    DialogAnswer show(const DialogRequest& request) override;

    void set_program_window(std::uint64_t window_id) { program_window_.store(window_id); }
    // The display to show boxes on instead of DISPLAY's; before any other thread starts.
    void set_display_name(std::string name) { display_name_ = std::move(name); }

  private:
    std::atomic<std::uint64_t> program_window_{0};
    std::string display_name_;
    // The glyph strip of x11_dialog_box.h, built once; read-only afterwards.
    std::array<unsigned char, 256 * 16> glyphs_;
};

}  // namespace tq::platform
