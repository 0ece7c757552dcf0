#include "runtime/window/presentation.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "runtime/core/alerts.h"
#include "runtime/platform/clock.h"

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
    const GLint filter = (smooth || mipmapped) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const auto x0 = static_cast<float>(r.x0), y0 = static_cast<float>(r.y0);
    const auto x1 = static_cast<float>(r.x1 + 1), y1 = static_cast<float>(r.y1 + 1);
    const float vertices[12] = {x0, y0, x1, y0, x0, y1, x0, y1, x1, y0, x1, y1};
    const float coordinates[12] = {tx0, ty0, tx1, ty0, tx0, ty1, tx0, ty1, tx1, ty0, tx1, ty1};
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace

Presentation::Presentation(FrameState& state, FramePool& frames, WindowSettings& settings,
                           Dialogs& dialogs, WindowBackend& window, ShownPictures& shown)
    : state_(state),
      frames_(frames),
      settings_(settings),
      dialogs_(dialogs),
      window_(window),
      shown_(shown) {}

Presentation::~Presentation() = default;

void Presentation::open_window_and_run(int& argc, char** argv, WindowEvents& events) {
    window_.open_window_and_run(
        argc, argv, {settings_.title_for_new_window(), STARTUP_WINDOW_WIDTH, STARTUP_WINDOW_HEIGHT},
        events);
    // Never reached: the backend's loop does not return, which a virtual call does not tell
    // the compiler.
    std::abort();
}

void Presentation::window_opened(int screen_width, int screen_height) {
    size_wait_.asked(STARTUP_WINDOW_WIDTH, STARTUP_WINDOW_HEIGHT, platform::clock_ms());
    settings_.screen_width.store(screen_width);
    settings_.screen_height.store(screen_height);
    state_.window_exists.store(1);

    const GLenum glew_status = glewInit();
    if (glew_status != GLEW_OK) {
        show_alert(dialogs_, reinterpret_cast<const char*>(glewGetErrorString(glew_status)));
    }
}

void Presentation::redisplay_timer() {
    if (auto title = settings_.take_changed_title()) window_.set_title(*title);
    // Each drawing fits the window again too, but a still picture is not drawn, nor is a
    // window moved off the screen.
    if (fit_fullscreen_to_screen()) redraw_needed_ = true;
    // A manager that never answers the size asked (a tiling one) leaves the picture in the
    // corner of the window it gave: once the wait is over, it is placed for that window.
    if (placed_for_awaited_size_ && !awaiting_window_size()) {
        placed_for_awaited_size_ = false;
        redraw_needed_ = true;
    }
    // A still picture costs nothing: the window is drawn only when there is something new.
    const bool paused = (state_.paused.load() & 1) != 0;
    if (paused) shown_.held(platform::clock_us());
    const bool held_drawing_due = !window_is_current_ && frame_texture_.exists() && !paused;
    if (frames_.has_ready_frame() ||
        settings_.fullscreen_request.load() != FullscreenRequest::none || redraw_needed_ ||
        held_drawing_due) {
        window_.request_redraw();
    }
}

void Presentation::on_reshape(int width, int height) {
    window_width_ = width;
    window_height_ = height;
    size_wait_.answered();
    redraw_needed_ = true;
    drawing_set_up_ = false;
}

void Presentation::window_exposed() { redraw_needed_ = true; }

void Presentation::screen_resized() { screen_resized_ = true; }

void Presentation::on_display() {
    if (drawing_busy_) return;
    drawing_busy_ = true;
    const FrameChoice choice = frames_.take_newest_for_showing();
    if (choice.index == NO_FRAME) {
        drawing_busy_ = false;
        return;
    }
    const DisplayFrame& frame = frames_.frame(choice.index);
    // A frame taken but not drawn is still new to the window.
    const bool new_frame = choice.newly_shown || frame_undrawn_;
    DrawSituation situation;
    situation.new_frame = new_frame;
    situation.window_changed = fit_window(frame) || redraw_needed_;
    situation.texture_exists = frame_texture_.exists();
    situation.texture_holds_base = frame_texture_.holds_base_of(frame);
    situation.changed_everywhere = frame.changed.covers(frame.width, frame.height);
    situation.window_is_current = window_is_current_;
    situation.regions_presentable = window_.can_present_region();
    situation.paused = (state_.paused.load() & 1) != 0;
    DrawPlan plan = plan_drawing(situation);
    if (!plan.draw) {
        drawing_busy_ = false;
        return;
    }
    const DrawingSize size = window_.hold_drawing_size(
        settings_.fullscreen_mode.load() != FullscreenMode::off, plan.show == Show::changed_region);
    if (!size.may_draw) {
        // Another client's size is never drawn (20000x20000 takes seconds and hundreds of
        // MB): the window was fitted to the screen again, and the next drawing goes by that.
        frame_undrawn_ = new_frame;
        redraw_needed_ = true;
        drawing_busy_ = false;
        return;
    }
    frame_undrawn_ = false;
    redraw_needed_ = false;
    if (size.width > 0 && (size.width != window_width_ || size.height != window_height_)) {
        // The toolkit reports the new size later (or, for another client's change, maybe
        // never); the GL draws at it now, so the picture is placed for it now.
        window_width_ = size.width;
        window_height_ = size.height;
        drawing_set_up_ = false;
        situation.window_changed = true;
        plan = plan_drawing(situation);
    }
    draw(frame, plan);
    window_.release_drawing_size();
    if (new_frame && window_is_current_) shown_.picture_shown(platform::clock_us());
    drawing_busy_ = false;
}

bool Presentation::fit_fullscreen_to_screen() {
    // A window manager fits a full-screen window to a screen that changed size and keeps it in
    // place; without one, nobody does.
    if (!screen_resized_) return false;
    screen_resized_ = false;
    return settings_.fullscreen_mode.load() != FullscreenMode::off &&
           window_.fit_fullscreen_to_screen();
}

bool Presentation::fit_window(const DisplayFrame& frame) {
    bool changed = false;
    const std::int64_t now_ms = platform::clock_ms();
    // Windowed, the window is asked for the frame's size; what the manager grants stays.
    if (settings_.fullscreen_mode.load() == FullscreenMode::off &&
        settings_.fullscreen_request.load() == FullscreenRequest::none &&
        size_wait_.should_ask(frame.width, frame.height, window_width_, window_height_)) {
        ask_for_frame_size(frame, now_ms);
        changed = true;
    }
    if (size_wait_.holds_requests(now_ms)) return changed;
    const std::optional<WindowChange> change = settings_.carry_out_request();
    if (!change) return changed;
    if (*change == WindowChange::leave_fullscreen) {
        ask_for_frame_size(frame, now_ms);
    } else if (*change == WindowChange::enter_fullscreen) {
        size_wait_.forget();
        window_.enter_fullscreen();
    }
    return true;
}

void Presentation::ask_for_frame_size(const DisplayFrame& frame, std::int64_t now_ms) {
    window_.reshape(frame.width, frame.height);
    window_.request_redraw();
    size_wait_.asked(frame.width, frame.height, now_ms);
}

Placement Presentation::place(const DisplayFrame& frame) const {
    FullscreenMode mode = settings_.fullscreen_mode.load();
    bool smooth = settings_.fullscreen_smooth.load() != 0;
    // A windowed window that the manager sized otherwise than asked shows the whole picture,
    // its shape kept; while the answer is awaited, the picture stays unscaled in the corner.
    if (mode == FullscreenMode::off && !awaiting_window_size()) {
        mode = FullscreenMode::square;
        smooth = false;
    }
    return compute_placement(frame.width, frame.height, window_width_, window_height_, mode,
                             smooth);
}

bool Presentation::awaiting_window_size() const {
    return settings_.fullscreen_mode.load() == FullscreenMode::off &&
           size_wait_.holds_requests(platform::clock_ms());
}

void Presentation::draw(const DisplayFrame& frame, const DrawPlan& plan) {
    const Placement placement = place(frame);
    placed_for_awaited_size_ = awaiting_window_size();
    if (!drawing_set_up_) set_up_drawing();
    // A region the GL refused leaves the texture holding no known picture: upload it whole.
    const bool region_uploaded =
        plan.upload == Upload::changed_region && frame_texture_.upload_changed_region(frame);
    if (plan.upload == Upload::whole ||
        (plan.upload == Upload::changed_region && !region_uploaded)) {
        int gl_error = 0;
        if (!frame_texture_.upload_whole(frame, &gl_error)) {
            // A message box waits for its answer: the window system must not be held.
            window_.release_drawing_size();
            if (!texture_failure_told_) {
                show_alert(dialogs_, "gluBuild2DMipmaps failed");
                show_alert_number(dialogs_, gl_error);
            }
            texture_failure_told_ = true;
            window_is_current_ = false;
            return;
        }
    }
    if (!frame_texture_.exists()) {
        window_.release_drawing_size();
        show_alert(dialogs_, "Invalid software_screen_hardware_frame!!");
        window_is_current_ = false;
        return;
    }
    if (plan.show == Show::changed_region) {
        // Filtering reaches one texel beyond a changed one.
        const PixelRect r = frame.changed.grown(1, frame.width, frame.height);
        const WindowRect w = clamp_to_window(map_to_window(placement, r.x0, r.y0, r.x1, r.y1));
        const int gl_y = window_height_ - 1 - w.y1;
        glEnable(GL_SCISSOR_TEST);
        glScissor(w.x0, gl_y, w.x1 - w.x0 + 1, w.y1 - w.y0 + 1);
        draw_frame(frame, placement);
        glDisable(GL_SCISSOR_TEST);
        window_.release_drawing_size();
        window_.present_region(w.x0, gl_y, w.x1 - w.x0 + 1, w.y1 - w.y0 + 1);
        window_is_current_ = true;
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_frame(frame, placement);
    if (placement.bars != Bars::none) paint_bars(placement);
    window_.release_drawing_size();
    if (plan.show == Show::whole) window_.present_whole();
    window_is_current_ = plan.show == Show::whole;
}

WindowRect Presentation::clamp_to_window(const WindowRect& r) const {
    return {std::max(0, r.x0), std::max(0, r.y0), std::min(window_width_ - 1, r.x1),
            std::min(window_height_ - 1, r.y1)};
}

void Presentation::draw_frame(const DisplayFrame& frame, const Placement& placement) {
    const auto tw = static_cast<float>(frame_texture_.width());
    const auto th = static_cast<float>(frame_texture_.height());
    const std::int32_t sx1 = frame.width - 1;
    const std::int32_t sy1 = frame.height - 1;
    draw_quad(frame_texture_.name(), frame_texture_.mipmapped(), placement.smooth, 0.01f / tw,
              0.01f / th, (static_cast<float>(sx1) + 0.99f) / tw,
              (static_cast<float>(sy1) + 0.99f) / th, map_to_window(placement, 0, 0, sx1, sy1));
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
    glTranslatef(0.0f, static_cast<float>(-window_height_), 0.0f);
    glViewport(0, 0, window_width_, window_height_);
    drawing_set_up_ = true;
}

void Presentation::paint_bars(const Placement& placement) {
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
        if (bar.x1 >= bar.x0 && bar.y1 >= bar.y0)
            draw_quad(black_texture_, false, false, 0.01f, 0.01f, 0.99f, 0.99f, bar);
    }
}

}  // namespace tq
