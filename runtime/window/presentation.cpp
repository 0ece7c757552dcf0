#include "runtime/window/presentation.h"

#include <algorithm>
#include <optional>

#include "runtime/core/alerts.h"
#include "runtime/core/not_reached.h"
#include "runtime/platform/clock.h"

namespace tq {

Presentation::Presentation(FrameState& state, FramePool& frames, WindowSettings& settings,
                           Dialogs& dialogs, WindowBackend& window, WindowDrawing& drawing,
                           ShownPictures& shown, const platform::Clock& clock)
    : state_(state),
      frames_(frames),
      settings_(settings),
      dialogs_(dialogs),
      window_(window),
      drawing_(drawing),
      shown_(shown),
      clock_(clock) {}

Presentation::~Presentation() = default;

void Presentation::open_window_and_run(int& argc, char** argv, WindowEvents& events) {
    window_.open_window_and_run(
        argc, argv, {settings_.title_for_new_window(), STARTUP_WINDOW_WIDTH, STARTUP_WINDOW_HEIGHT},
        events);
    not_reached();
}

void Presentation::window_opened(int screen_width, int screen_height) {
    size_wait_.asked(STARTUP_WINDOW_WIDTH, STARTUP_WINDOW_HEIGHT, clock_.elapsed_ms());
    settings_.screen_width.store(screen_width);
    settings_.screen_height.store(screen_height);
    state_.window_exists.store(1);
    if (const char* failure = drawing_.load()) show_alert(dialogs_, failure);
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
    if (composited_ && reshow_.due(clock_.elapsed_us())) reshow_due_ = true;
    // A still picture costs nothing: the window is drawn only when there is something new.
    const bool paused = (state_.paused.load() & 1) != 0;
    if (paused) shown_.held(clock_.elapsed_us());
    const bool held_drawing_due = !window_is_current_ && drawing_.texture_exists() && !paused;
    if (frames_.has_ready_frame() ||
        settings_.fullscreen_request.load() != FullscreenRequest::none || redraw_needed_ ||
        reshow_due_ || held_drawing_due) {
        window_.request_redraw();
    }
}

// Makes no GL calls: clearing drawing_set_up_ has the next draw rebuild the projection and
// viewport, which depend on this size. Any size counts as the answer, also one other than was
// asked for.
void Presentation::on_reshape(int width, int height) {
    window_width_ = width;
    window_height_ = height;
    size_wait_.answered();
    redraw_needed_ = true;
    drawing_set_up_ = false;
}

void Presentation::window_exposed() { redraw_needed_ = true; }

void Presentation::screen_resized() { screen_resized_ = true; }

void Presentation::compositing_changed(bool composited) {
    composited_ = composited;
    redraw_needed_ = true;
}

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
    // A picture placed otherwise than the one the window shows (another presentation mode or
    // window size) cannot be shown a region at a time.
    const bool window_changed =
        fit_window(frame) || redraw_needed_ || place(frame) != shown_placement_;
    showing_again_ = reshow_due_ && !window_changed && !new_frame;
    DrawSituation situation;
    situation.new_frame = new_frame;
    // Shown again, the picture is drawn and shown whole, as after a change of the window.
    situation.window_changed = window_changed || reshow_due_;
    reshow_due_ = false;
    situation.texture_exists = drawing_.texture_exists();
    situation.texture_holds_base =
        drawing_.texture_takes_region_of(frame) &&
        texture_holds_base(texture_picture_, frame.base_picture, frame.picture);
    situation.changed_everywhere = frame.changed.covers(frame.width, frame.height);
    situation.window_is_current = window_is_current_;
    situation.regions_presentable = window_.can_present_region();
    situation.composited = composited_;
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
    if (new_frame && window_is_current_) shown_.picture_shown(clock_.elapsed_us());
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
    const std::int64_t now_ms = clock_.elapsed_ms();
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
    // The size request may never be answered, so the display event is asked for separately.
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
           size_wait_.holds_requests(clock_.elapsed_ms());
}

void Presentation::draw(const DisplayFrame& frame, const DrawPlan& plan) {
    const Placement placement = place(frame);
    placed_for_awaited_size_ = awaiting_window_size();
    if (!drawing_set_up_) {
        drawing_.set_up(window_width_, window_height_);
        drawing_set_up_ = true;
    }
    if (!upload(frame, plan.upload)) {
        window_is_current_ = false;
        return;
    }
    if (!drawing_.texture_exists()) {
        window_.release_drawing_size();
        show_alert(dialogs_, "Invalid software_screen_hardware_frame!!");
        window_is_current_ = false;
        return;
    }
    if (plan.show == Show::changed_region) {
        // Filtering reaches one texel beyond a changed one.
        const PixelRect r = frame.changed.grown(1, frame.width, frame.height);
        const WindowRect w = clamp_to_window(map_to_window(placement, r.x0, r.y0, r.x1, r.y1));
        // A change outside the window (a larger frame, unscaled) has nothing to show.
        const bool inside = w.x0 <= w.x1 && w.y0 <= w.y1;
        if (inside) drawing_.draw_within(frame, placement, w);
        window_.release_drawing_size();
        if (inside) {
            window_.present_region(w.x0, window_height_ - 1 - w.y1, w.x1 - w.x0 + 1,
                                   w.y1 - w.y0 + 1);
        }
        presented();
        return;
    }
    drawing_.draw_whole(frame, placement);
    window_.release_drawing_size();
    if (plan.show == Show::whole) {
        window_.present_whole();
        shown_placement_ = placement;
        presented();
    } else {
        window_is_current_ = false;
    }
}

void Presentation::presented() {
    window_is_current_ = true;
    if (!showing_again_) reshow_.shown(clock_.elapsed_us());
}

bool Presentation::upload(const DisplayFrame& frame, Upload upload) {
    if (upload == Upload::nothing) return true;
    if (upload == Upload::changed_region) {
        if (drawing_.upload_changed_region(frame)) {
            texture_picture_ = frame.picture;
            return true;
        }
        // A region the GL refused leaves the texture holding no known picture: upload it whole.
        texture_picture_ = 0;
    }
    int gl_error = 0;
    if (!drawing_.upload_whole(frame, &gl_error)) {
        texture_picture_ = 0;
        // A message box waits for its answer: the window system must not be held.
        window_.release_drawing_size();
        if (!texture_failure_told_) {
            show_alert(dialogs_, "gluBuild2DMipmaps failed");
            show_alert_number(dialogs_, gl_error);
        }
        texture_failure_told_ = true;
        return false;
    }
    texture_picture_ = frame.picture;
    return true;
}

// The picture can reach past the window, for example unscaled while a new size is awaited. Bounds
// are inclusive: in a window 640 wide, x from 600 to 700 becomes 600 to 639.
WindowRect Presentation::clamp_to_window(const WindowRect& r) const {
    return {std::max(0, r.x0), std::max(0, r.y0), std::min(window_width_ - 1, r.x1),
            std::min(window_height_ - 1, r.y1)};
}

}  // namespace tq
