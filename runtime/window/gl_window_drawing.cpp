/*
 * Draws the frame and its bars as textured quads with fixed-function OpenGL, in window pixels
 * counted from the top-left corner. Loading comes first, then the set-up, whose projection, client
 * arrays and stored window size all later drawing relies on; a new window size needs the set-up
 * again. A whole drawing clears, draws the frame and adds bars, while a partial one draws the same
 * quad clipped to a rectangle.
 */
#include "runtime/window/gl_window_drawing.h"

#include <GL/glew.h>

namespace tq {

namespace {

void draw_quad(GLuint texture, bool mipmapped, bool smooth, float tx0, float ty0, float tx1,
               float ty1, const WindowRect& r) {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // An alpha test that passes everything is the same as none, and llvmpipe is much
    // faster without one.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A mipmapped texture is filtered even when smooth is false; GL_LINEAR reads its base level
    // only.
    const GLint filter = (smooth || mipmapped) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // The rectangle's corners are inclusive pixels, so the far edges lie one further: x0 = 0 and
    // x1 = 639 give a quad from 0 to 640.
    const auto x0 = static_cast<float>(r.x0), y0 = static_cast<float>(r.y0);
    const auto x1 = static_cast<float>(r.x1 + 1), y1 = static_cast<float>(r.y1 + 1);
    const float vertices[12] = {x0, y0, x1, y0, x0, y1, x0, y1, x1, y0, x1, y1};
    const float coordinates[12] = {tx0, ty0, tx1, ty0, tx0, ty1, tx0, ty1, tx1, ty0, tx1, ty1};
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace

const char* GlWindowDrawing::load() {
    const GLenum glew_status = glewInit();
    if (glew_status == GLEW_OK) return nullptr;
    return reinterpret_cast<const char*>(glewGetErrorString(glew_status));
}

void GlWindowDrawing::set_up(int window_width, int window_height) {
    window_width_ = window_width;
    window_height_ = window_height;
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // White leaves the texture's colours unchanged under the default modulation.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, window_width_, 0, window_height_, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // y grows downwards from the top-left corner, like the frame's rows.
    glScalef(1.0f, -1.0f, 1.0f);
    // Vertices are translated first, then flipped: at height 400, y = 0 becomes 400, the top edge
    // in GL.
    glTranslatef(0.0f, static_cast<float>(-window_height_), 0.0f);
    glViewport(0, 0, window_width_, window_height_);
}

void GlWindowDrawing::draw_whole(const DisplayFrame& frame, const Placement& placement) {
    glClear(GL_COLOR_BUFFER_BIT);
    draw_frame(frame, placement);
    if (placement.bars != Bars::none) paint_bars(placement);
}

void GlWindowDrawing::draw_within(const DisplayFrame& frame, const Placement& placement,
                                  const WindowRect& w) {
    glEnable(GL_SCISSOR_TEST);
    // The scissor box counts from the bottom: at height 400, rows 10 to 19 give y = 380 and height
    // 10. Pixels outside it keep their earlier contents.
    glScissor(w.x0, window_height_ - 1 - w.y1, w.x1 - w.x0 + 1, w.y1 - w.y0 + 1);
    draw_frame(frame, placement);
    glDisable(GL_SCISSOR_TEST);
}

void GlWindowDrawing::draw_frame(const DisplayFrame& frame, const Placement& placement) {
    const auto tw = static_cast<float>(frame_texture_.width());
    const auto th = static_cast<float>(frame_texture_.height());
    const std::int32_t sx1 = frame.width - 1;
    const std::int32_t sy1 = frame.height - 1;
    // The frame may fill only part of the texture: 640 columns in a 1024-wide one end at 639.99 /
    // 1024.
    draw_quad(frame_texture_.name(), frame_texture_.mipmapped(), placement.smooth, 0.01f / tw,
              0.01f / th, (static_cast<float>(sx1) + 0.99f) / tw,
              (static_cast<float>(sy1) + 0.99f) / th, map_to_window(placement, 0, 0, sx1, sy1));
}

void GlWindowDrawing::paint_bars(const Placement& placement) {
    if (black_texture_ == 0) {
        const std::uint32_t black = 0;
        glGenTextures(1, &black_texture_);
        glBindTexture(GL_TEXTURE_2D, black_texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &black);
    }
    WindowRect first{}, second{};
    if (placement.bars == Bars::left_right) {
        first = {0, 0, placement.left - 1, window_height_ - 1};
        second = {placement.right + 1, 0, window_width_ - 1, window_height_ - 1};
    } else {
        first = {0, 0, window_width_ - 1, placement.top - 1};
        second = {0, placement.bottom + 1, window_width_ - 1, window_height_ - 1};
    }
    for (const WindowRect& bar : {first, second}) {
        // A side without a bar gives an empty rectangle: left = 0 makes x1 = -1, and it is
        // skipped.
        if (bar.x1 >= bar.x0 && bar.y1 >= bar.y0)
            draw_quad(black_texture_, false, false, 0.01f, 0.01f, 0.99f, 0.99f, bar);
    }
}

}  // namespace tq
