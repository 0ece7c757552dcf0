// The window through freeglut on X11, with GLX: the toolkit's window, its event loop and its
// key numbers; what freeglut does not report (the close button kept from it, Pause and Break,
// the focus, exposures, the screen's size) comes from the window hook on its X connection
// (toolkit_window_hook.h); the window's properties for desktops, and a region shown with
// GLX_MESA_copy_sub_buffer where the GL offers it, are what every X11 backend shares
// (runtime/window/x11/).
//
// THREADING: main thread only, as window_backend.h says. freeglut keeps its state in globals:
// one backend per process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/window/freeglut/drawing_size_hold.h"
#include "runtime/window/window_backend.h"
#include "runtime/window/x11/region_present.h"

namespace tq::freeglut {

class FreeglutBackend : public WindowBackend {
  public:
    FreeglutBackend() = default;
    FreeglutBackend(const FreeglutBackend&) = delete;
    FreeglutBackend& operator=(const FreeglutBackend&) = delete;

    [[noreturn]] void open_window_and_run(int& argc, char** argv, const WindowOpening& opening,
                                          WindowEvents& events) override;

    void set_title(const std::string& title) override;
    void identify(const WindowDesktopIdentity& identity) override;
    std::uint64_t native_window() override { return window_id_; }

    void request_redraw() override;
    void reshape(int width, int height) override;
    void enter_fullscreen() override;
    bool fit_fullscreen_to_screen() override;
    DrawingSize hold_drawing_size(bool fullscreen, bool regions_only) override;
    void release_drawing_size() override;

    void present_whole() override;
    bool can_present_region() override;
    void present_region(int x, int y, int width, int height) override;

  private:
    // The toolkit's timer: hands the event on and arms the next.
    void redisplay_timer();

    WindowEvents* events_ = nullptr;
    std::uint64_t window_id_ = 0;
    // Looked up at the first drawing, when the window's context is current.
    std::optional<x11::RegionPresenter> region_presenter_;
    DrawingSizeHold drawing_size_;
};

}  // namespace tq::freeglut
