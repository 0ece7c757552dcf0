/*
 * Runs the window: open_window_and_run creates it, registers the callbacks and stays in the
 * toolkit's loop. A repeating timer asks for a redisplay; on_display then takes the newest frame,
 * returns early if nothing changed, settles the window size and full-screen requests, and draws.
 * Drawing uploads a newly shown frame to a kept texture, places it with compute_placement and
 * fills leftover borders with black. A reshape changes the size the projection is built from, so
 * it marks the drawing setup to be redone before the next draw.
 */
#include "runtime/display/presentation.h"

#include <GL/glew.h>
// glew.h must come first.
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/alerts.h"
#include "runtime/platform/process.h"
#include "runtime/platform/toolkit_window_hook.h"

namespace tq {

// The GL object behind name is not released with this struct; glDeleteTextures has to be called
// for it first.
struct Presentation::Texture {
    GLuint name = 0;
    std::int32_t width = 0;  // size for texture coordinates: the padded size when padded
    std::int32_t height = 0;
    std::int32_t frame_width = 0;
    std::int32_t frame_height = 0;
    bool padded = false;
    bool mipmapped = false;
};

namespace {

Presentation& self(void* user_data) { return *static_cast<Presentation*>(user_data); }

int next_power_of_two(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// glGetError hands back one recorded error per call, so it is repeated until none is left; a later
// check then reports only calls made after this one.
void clear_gl_errors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

ToolkitModifiers toolkit_modifiers() {
    const int m = glutGetModifiers();
    return {(m & GLUT_ACTIVE_SHIFT) != 0, (m & GLUT_ACTIVE_CTRL) != 0, (m & GLUT_ACTIVE_ALT) != 0};
}

// The toolkit ends the process after reporting a fatal error; end it without static
// clean-up, since the program and display-loop threads are already running.
void on_toolkit_error(const char* format, va_list arguments, void*) {
    std::fputs("tessaloquine: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputs("\n", stderr);
    platform::exit_process(1);
}

void on_toolkit_warning(const char* format, va_list arguments, void*) {
    std::fputs("tessaloquine: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputs("\n", stderr);
}

}  // namespace

Presentation::Presentation(FrameState& state, FramePool& frames, WindowSettings& settings, Dialogs& dialogs)
    : state_(state), frames_(frames), settings_(settings), dialogs_(dialogs) {}

Presentation::~Presentation() = default;

void Presentation::open_window_and_run(int& argc, char** argv, KeyInput* keys,
                                       const std::function<void()>& window_created) {
    // Set before glutInit so that its own failures, such as a missing display, reach these
    // handlers.
    glutInitErrorFuncUcall(on_toolkit_error, nullptr);
    glutInitWarningFuncUcall(on_toolkit_warning, nullptr);
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(STARTUP_WINDOW_WIDTH, STARTUP_WINDOW_HEIGHT);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) platform::exit_process(EXIT_DISPLAY_MODE_IMPOSSIBLE);
    const std::string title = settings_.title_for_new_window();
    glutCreateWindow(title.c_str());
    platform::name_toolkit_window(title);
    state_.window_exists.store(1);

    // glewInit looks up GL functions through the current context, which glutCreateWindow has just
    // made. A failure is reported but start-up goes on.
    const GLenum glew_status = glewInit();
    if (glew_status != GLEW_OK) {
        show_alert(dialogs_, reinterpret_cast<const char*>(glewGetErrorString(glew_status)));
    }

    glutDisplayFuncUcall([](void* p) { self(p).on_display(); }, this);
    glutTimerFuncUcall(REDISPLAY_FIRST_DELAY_MS, [](int, void* p) { self(p).redisplay_timer(); }, 0, this);
    if (keys != nullptr) {
        glutKeyboardFuncUcall([](unsigned char key, int, int, void* k) {
            static_cast<KeyInput*>(k)->char_key_event(key, true, toolkit_modifiers());
        }, keys);
        glutKeyboardUpFuncUcall([](unsigned char key, int, int, void* k) {
            static_cast<KeyInput*>(k)->char_key_event(key, false, toolkit_modifiers());
        }, keys);
        glutSpecialFuncUcall([](int key, int, int, void* k) { static_cast<KeyInput*>(k)->special_key_event(key, true); },
                             keys);
        glutSpecialUpFuncUcall([](int key, int, int, void* k) { static_cast<KeyInput*>(k)->special_key_event(key, false); },
                               keys);
    }
    glutReshapeFuncUcall([](int w, int h, void* p) { self(p).on_reshape(w, h); }, this);

    // Has to come before glutMainLoop, which does not normally return; the window and its
    // callbacks exist by now.
    if (window_created) window_created();
    glutMainLoop();

    // The loop returns only if the toolkit lost its window after all: treat it as closing,
    // and wait here for the display loop to end the process.
    state_.close_request.fetch_or(CLOSE_BUTTON);
    for (;;) platform::sleep_ms(100);
}

void Presentation::redisplay_timer() {
    glutPostRedisplay();
    // A toolkit timer fires once, so each call arms the next. The sleep counts as part of the
    // interval: a rate of 60 would give 16 ms less REDISPLAY_SLEEP_MS, with 1 ms as the floor.
    int interval_ms = static_cast<int>(1000.0 / REDISPLAY_RATE);
    platform::sleep_ms(REDISPLAY_SLEEP_MS);
    interval_ms -= REDISPLAY_SLEEP_MS;
    if (interval_ms <= 0) interval_ms = 1;
    glutTimerFuncUcall(static_cast<unsigned>(interval_ms), [](int, void* p) { self(p).redisplay_timer(); }, 0, this);
}

void Presentation::on_reshape(int width, int height) {
    window_width_ = width;
    window_height_ = height;
    // The new size answers the resize on_display asked for, which lets a held-back full-screen
    // request go ahead.
    resize_pending_ = false;
    redraw_needed_ = true;
    drawing_set_up_ = false;
}

void Presentation::on_display() {
    // A call that arrives while a drawing is under way is dropped. Each later return has to clear
    // the flag, or nothing would be drawn again.
    if (drawing_busy_) return;
    drawing_busy_ = true;
    if (auto title = settings_.take_changed_title()) {
        glutSetWindowTitle(title->c_str());
        platform::name_toolkit_window(*title);
    }

    const FrameChoice choice = frames_.take_newest_for_showing();
    if (choice.index == NO_FRAME) {
        drawing_busy_ = false;
        return;
    }
    // Read after the take: if a frame becomes ready in between, latest already counts it, but the
    // next call still draws because newly_shown will be true.
    const std::int64_t latest = frames_.latest_frame_order.load();
    if (latest == drawn_frame_order_ && !choice.newly_shown &&
        settings_.fullscreen_request.load() == FullscreenRequest::none && !redraw_needed_) {
        drawing_busy_ = false;
        return;
    }
    const DisplayFrame& frame = frames_.frames[static_cast<std::size_t>(choice.index)];
    redraw_needed_ = false;

    const FullscreenRequest request = settings_.fullscreen_request.load();
    const FullscreenMode mode = settings_.fullscreen_mode.load();
    // Outside full screen the frame's size rules: a 640x480 window is asked to become 640x400 for
    // a frame of that size. This pass still draws by the old size, which on_reshape updates.
    if (mode == FullscreenMode::off && request == FullscreenRequest::none &&
        (window_width_ != frame.width || window_height_ != frame.height)) {
        glutReshapeWindow(frame.width, frame.height);
        glutPostRedisplay();
        resize_pending_ = true;
    }
    // While a resize is unanswered the request stays stored, and since it is not none it also
    // keeps the early return above from skipping the next call.
    if (!resize_pending_ && request != FullscreenRequest::none) {
        // Leaving full screen goes back to the frame's size. A switch between two full-screen
        // modes changes only the stored mode, as the window already fills the screen.
        if (request == FullscreenRequest::off) {
            if (mode != FullscreenMode::off) {
                resize_pending_ = true;
                glutReshapeWindow(frame.width, frame.height);
                glutPostRedisplay();
            }
        } else if (mode == FullscreenMode::off) {
            glutFullScreen();
            // Applied after the full-screen switch, which would leave the window off the corner.
            if (platform::toolkit_window_unmanaged()) glutPositionWindow(0, 0);
        }
        // The mode is stored before the request is cleared, so a thread that sees the cleared
        // request also sees the new mode. The draw below reads it back for the placement.
        settings_.fullscreen_mode.store(requested_mode(request));
        settings_.fullscreen_request.store(FullscreenRequest::none);
    }

    draw(frame, choice.newly_shown);
    drawn_frame_order_ = latest;
    if ((state_.paused.load() & 1) == 0) glutSwapBuffers();
    drawing_busy_ = false;
}

void Presentation::draw(const DisplayFrame& frame, bool newly_shown) {
    const Placement placement = compute_placement(frame.width, frame.height, window_width_, window_height_,
                                                  settings_.fullscreen_mode.load(),
                                                  settings_.fullscreen_smooth.load() != 0);
    if (!drawing_set_up_) set_up_drawing();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A redraw of the same picture, after a resize for instance, reuses the texture and uploads
    // nothing. After a failed upload frame_texture_ is empty, so the next draw tries again.
    if (newly_shown || !frame_texture_) {
        if (!make_frame_texture(frame)) {
            show_alert(dialogs_, "Invalid software_screen_hardware_frame!!");
            return;
        }
    }
    draw_textured_rect(*frame_texture_, 0, 0, frame.width - 1, frame.height - 1, placement, placement.smooth);
    if (placement.bars != Bars::none) paint_bars(placement, frame.width, frame.height);
}

// One texture object is kept and its contents replaced while frames keep their size, which
// looks the same as a new texture per frame and costs far less on the main thread.
bool Presentation::make_frame_texture(const DisplayFrame& frame) {
    const std::int32_t fw = frame.width;
    const std::int32_t fh = frame.height;
    // A padded or mipmapped texture can have storage of another size than the frame, so only a
    // plain one of equal size is refilled in place. If that upload fails, the code below replaces
    // the texture.
    if (frame_texture_ && !frame_texture_->padded && !frame_texture_->mipmapped &&
        frame_texture_->frame_width == fw && frame_texture_->frame_height == fh) {
        clear_gl_errors();
        glBindTexture(GL_TEXTURE_2D, frame_texture_->name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, fw, fh, GL_BGRA, GL_UNSIGNED_BYTE, frame.buffer.get());
        if (glGetError() == GL_NO_ERROR) return true;
    }
    if (frame_texture_) {
        glDeleteTextures(1, &frame_texture_->name);
        frame_texture_.reset();
    }
    auto texture = std::make_unique<Texture>();
    texture->frame_width = texture->width = fw;
    texture->frame_height = texture->height = fh;
    glGenTextures(1, &texture->name);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    clear_gl_errors();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, fw, fh, 0, GL_BGRA, GL_UNSIGNED_BYTE, frame.buffer.get());
    if (glGetError() != GL_NO_ERROR) {
        // Older drivers want power-of-two sizes: pad, repeating the last column and row so
        // that filtering at the edge sees the picture's own colours.
        const int pw = next_power_of_two(fw);
        const int ph = next_power_of_two(fh);
        // A 640x350 frame becomes 1024x512: column 640 repeats column 639 and row 350 repeats row
        // 349; the rest stays zero.
        std::vector<std::uint32_t> padded(static_cast<std::size_t>(pw) * ph, 0);
        for (int y = 0; y < fh; ++y) {
            std::memcpy(&padded[static_cast<std::size_t>(y) * pw], frame.buffer.get() + static_cast<std::size_t>(y) * fw,
                        static_cast<std::size_t>(fw) * 4);
            if (pw > fw) padded[static_cast<std::size_t>(y) * pw + fw] = padded[static_cast<std::size_t>(y) * pw + fw - 1];
        }
        if (ph > fh) {
            const int row_pixels = fw + (pw > fw ? 1 : 0);
            std::memcpy(&padded[static_cast<std::size_t>(fh) * pw], &padded[static_cast<std::size_t>(fh - 1) * pw],
                        static_cast<std::size_t>(row_pixels) * 4);
        }
        clear_gl_errors();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pw, ph, 0, GL_BGRA, GL_UNSIGNED_BYTE, padded.data());
        if (glGetError() == GL_NO_ERROR) {
            // Texture coordinates are divided by this size, so it has to be the padded one or the
            // filler would be shown as well.
            texture->width = pw;
            texture->height = ph;
            texture->padded = true;
        } else {
            // GLU rescales the picture itself to a size the driver takes, so the frame's own size
            // stays right for the coordinates. It returns 0 on success and an error code
            // otherwise.
            const GLint status = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, fw, fh, GL_BGRA, GL_UNSIGNED_BYTE,
                                                   frame.buffer.get());
            if (status != 0) {
                show_alert(dialogs_, "gluBuild2DMipmaps failed");
                show_alert_number(dialogs_, status);
                // frame_texture_ does not hold this name yet, so it would be lost on return.
                glDeleteTextures(1, &texture->name);
                return false;
            }
            texture->mipmapped = true;
        }
    }
    frame_texture_ = std::move(texture);
    return true;
}

void Presentation::set_up_drawing() {
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, window_width_, 0, window_height_, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // y grows downwards from the top-left corner, like the frame's rows.
    glScalef(1.0f, -1.0f, 1.0f);
    // Applied to a vertex before the flip above, giving height - y: in a window 480 high, row 0
    // lands at 480, the top, and row 479 at 1.
    glTranslatef(0.0f, static_cast<float>(-window_height_), 0.0f);
    glViewport(0, 0, window_width_, window_height_);
    drawing_set_up_ = true;
}

namespace {

void draw_quad(GLuint texture, bool mipmapped, bool smooth, float tx0, float ty0, float tx1, float ty1,
               const WindowRect& r) {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // An alpha test that passes everything is the same as none, and llvmpipe is much
    // faster without one.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint filter = (smooth || mipmapped) ? GL_LINEAR : GL_NEAREST;
    // The default minifying filter expects mipmaps, and a texture with level 0 alone would count
    // as incomplete and not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const auto x0 = static_cast<float>(r.x0), y0 = static_cast<float>(r.y0);
    // Rectangles are inclusive but the quad's edges are not: pixels 0 to 639 need an edge at 640.
    const auto x1 = static_cast<float>(r.x1 + 1), y1 = static_cast<float>(r.y1 + 1);
    const float vertices[12] = {x0, y0, x1, y0, x0, y1, x0, y1, x1, y0, x1, y1};
    const float coordinates[12] = {tx0, ty0, tx1, ty0, tx0, ty1, tx0, ty1, tx1, ty0, tx1, ty1};
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace

void Presentation::draw_textured_rect(const Texture& texture, std::int32_t sx0, std::int32_t sy0, std::int32_t sx1,
                                      std::int32_t sy1, const Placement& placement, bool smooth) {
    const auto tw = static_cast<float>(texture.width);
    const auto th = static_cast<float>(texture.height);
    // The coordinates stop 0.01 texel short of the edges: 640 columns run from 0.01 / 640 to
    // 639.99 / 640, or from 0.01 / 1024 to 639.99 / 1024 when padded, which keeps nearest
    // filtering inside the picture.
    draw_quad(texture.name, texture.mipmapped, smooth, (static_cast<float>(sx0) + 0.01f) / tw,
              (static_cast<float>(sy0) + 0.01f) / th, (static_cast<float>(sx1) + 0.99f) / tw,
              (static_cast<float>(sy1) + 0.99f) / th, map_to_window(placement, sx0, sy0, sx1, sy1));
}

void Presentation::paint_bars(const Placement& placement, std::int32_t, std::int32_t) {
    if (!black_texture_) {
        black_texture_ = std::make_unique<Texture>();
        black_texture_->width = black_texture_->height = 1;
        const std::uint32_t black = 0;
        glGenTextures(1, &black_texture_->name);
        glBindTexture(GL_TEXTURE_2D, black_texture_->name);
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
        // Rounding can leave one side empty: 1919 columns in 1920 start at 1, so the right bar
        // would run from 1920 to 1919 and is skipped.
        if (bar.x1 >= bar.x0 && bar.y1 >= bar.y0) draw_quad(black_texture_->name, false, false, 0.01f, 0.01f, 0.99f, 0.99f, bar);
    }
}

}  // namespace tq
