// The presentation's drawing with OpenGL: the frame texture (frame_texture.h) drawn as one
// textured quad, the black bars from a texture of one black pixel.
//
// THREADING: main thread, with the window's GL context current.
#pragma once

#include "runtime/window/frame_texture.h"
#include "runtime/window/window_drawing.h"

namespace tq {

class GlWindowDrawing final : public WindowDrawing {
  public:
    GlWindowDrawing() = default;
    GlWindowDrawing(const GlWindowDrawing&) = delete;
    GlWindowDrawing& operator=(const GlWindowDrawing&) = delete;

    const char* load() override;
    bool texture_exists() const override { return frame_texture_.exists(); }
    bool texture_takes_region_of(const DisplayFrame& frame) const override {
        return frame_texture_.takes_region_of(frame);
    }
    bool upload_whole(const DisplayFrame& frame, int* gl_error) override {
        return frame_texture_.upload_whole(frame, gl_error);
    }
    bool upload_changed_region(const DisplayFrame& frame) override {
        return frame_texture_.upload_changed_region(frame);
    }
    void set_up(int window_width, int window_height) override;
    void draw_whole(const DisplayFrame& frame, const Placement& placement) override;
    void draw_within(const DisplayFrame& frame, const Placement& placement,
                     const WindowRect& within) override;

  private:
    void draw_frame(const DisplayFrame& frame, const Placement& placement);
    void paint_bars(const Placement& placement);

    FrameTexture frame_texture_;
    unsigned black_texture_ = 0;
    int window_width_ = 0;
    int window_height_ = 0;
};

}  // namespace tq
