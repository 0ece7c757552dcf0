// The window and its GL below the presentation, for the model of the hand-over
// (hand_over_model.h): a double of both that keeps a mirror of the texture's texels, the
// back buffer and what the window shows, and acts on it as each upload, drawing and present
// would; and a window system around it that resizes the window late or never, uncovers
// parts of it, changes the screen's size and tiles. Each present is checked against the
// picture the presentation drew: the window must show one picture the program made, whole
// and placed one way (what the window must show is kept here).
//
// THREADING: the main thread's, as what it doubles; while_reading_a_frame runs on it too.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/window/window_backend.h"
#include "runtime/window/window_drawing.h"
#include "tests/unit/hand_over_pictures.h"

namespace tq::model {

// How the window's pixels sample the frame for one placement: the GL's rasterisation of the
// frame's quad, nearest or linear, with the texture coordinates the drawing gives.
struct Sampling {
    int window_width = 0;
    int window_height = 0;
    int frame_width = 0;
    int frame_height = 0;
    WindowRect target{0, 0, -1, -1};
    bool linear = false;
    // The target within the window, and for each of its columns and rows the texels read.
    int first_column = 0, last_column = -1, first_row = 0, last_row = -1;
    std::vector<int> column_low, column_high, row_low, row_high;

    bool same_as(const Sampling& o) const;
    std::string describe() const;
};

// A stacking manager gives the size asked, a tiling one its own; without one nobody keeps a
// full-screen window on the screen.
enum class Manager { stacking, tiling, none };

struct ScreenSize {
    int width, height;
};
// Screens: one the size of the frame, larger and smaller ones, another shape.
constexpr ScreenSize SCREENS[] = {{640, 350}, {800, 450}, {480, 270}, {720, 500}};
// What a tiling manager gives a window whatever it asks for.
constexpr ScreenSize TILE = {600, 380};

// The last drawing: of which picture, placed how.
struct Drawn {
    std::int64_t picture = 0;
    Sampling sampling;
};

class MirroredWindow final : public WindowBackend, public WindowDrawing {
  public:
    MirroredWindow(PictureBook& book, Failures& failures, SharedCounts& counts, unsigned seed,
                   const std::atomic<std::int64_t>& newest_picture)
        : book_(book),
          failures_(failures),
          counts_(counts),
          random_(seed),
          newest_picture_(newest_picture) {}

    // Lockstep: what runs while a frame buffer is being read.
    std::function<void()> while_reading_a_frame;

    // --- The backend.
    [[noreturn]] void open_window_and_run(int&, char**, const WindowOpening&,
                                          WindowEvents&) override {
        std::abort();
    }
    void set_title(const std::string&) override {}
    void identify(const WindowDesktopIdentity&) override {}
    std::uint64_t native_window() override { return 0; }
    void request_redraw() override { redraw_requested_ = true; }
    void reshape(int width, int height) override {
        fullscreen_ = false;
        if (one_in(40)) return;  // a manager that never answers
        answers_.push_back(manager_ == Manager::tiling ? TILE : ScreenSize{width, height});
    }
    void enter_fullscreen() override {
        fullscreen_ = true;
        answers_.push_back(screen_);
    }
    bool fit_fullscreen_to_screen() override {
        if (manager_ != Manager::none || !fullscreen_) return false;
        answers_.push_back(screen_);
        fitted_to_screen_ = true;
        return true;
    }
    // The size as the window system has it: in this double the toolkit is told of each
    // change at once, so it is the size last reported.
    DrawingSize hold_drawing_size(bool, bool) override {
        return {.may_draw = true, .width = width_, .height = height_};
    }
    void release_drawing_size() override {}
    void present_whole() override;
    bool can_present_region() override { return regions_presentable_; }
    void present_region(int x, int y, int width, int height) override;

    // --- The GL.
    const char* load() override { return nullptr; }
    bool texture_exists() const override { return texture_exists_; }
    bool texture_takes_region_of(const DisplayFrame& frame) const override {
        return texture_exists_ && !texture_padded_ && !texture_mipmapped_ &&
               texture_width_ == frame.width && texture_height_ == frame.height;
    }
    bool upload_whole(const DisplayFrame& frame, int* gl_error) override;
    bool upload_changed_region(const DisplayFrame& frame) override;
    void set_up(int window_width, int window_height) override {
        set_up_width_ = window_width;
        set_up_height_ = window_height;
    }
    void draw_whole(const DisplayFrame& frame, const Placement& placement) override;
    void draw_within(const DisplayFrame& frame, const Placement& placement,
                     const WindowRect& within) override;

    // --- The toolkit and the window system, for the window side's events.
    bool take_redraw_request() { return std::exchange(redraw_requested_, false); }
    bool redraw_requested() const { return redraw_requested_; }
    // The manager's oldest answer to a size asked, if any: the window takes that size.
    std::optional<ScreenSize> take_answer();
    bool answers_pending() const { return !answers_.empty(); }
    // The window as it opens, nothing drawn in it yet.
    void open(int width, int height) { resize(width, height); }
    // Another window moved off part of ours: what it covered holds nothing now.
    void uncover_part();
    // The presentation was told of the change: exposed or reshaped.
    void change_told() {
        if (damaged_) change_told_ = true;
    }
    // A new screen size: true when the window system tells the presentation (no manager
    // keeps the full-screen window on the screen).
    bool change_screen();
    void change_manager() { manager_ = static_cast<Manager>(random_() % 3); }
    void toggle_region_presents() { regions_presentable_ = !regions_presentable_; }
    bool regions_presentable() const { return regions_presentable_; }

    // --- What the checks around on_display need.
    void display_begins() {
        fitted_to_screen_ = false;
        upload_failed_ = false;
    }
    // The presentation could not draw this time: the texture failed, or the window waits
    // for the screen's size.
    bool drawing_excused() const { return fitted_to_screen_ || upload_failed_; }
    bool awaiting_redraw_after_change() const { return damaged_ && change_told_; }
    std::int64_t shown_picture() const { return shown_picture_.load(); }
    // Whether the window shows picture `number` or a newer one: the one it was last shown, or
    // one that differs from that only where the window does not show the frame.
    bool shows_at_least(std::int64_t number);
    const std::atomic<std::int64_t>& shown_picture_word() const { return shown_picture_; }
    ScreenSize screen() const { return screen_; }

  private:
    bool one_in(unsigned n) { return random_() % n == 0; }
    // The window takes another size: it holds nothing yet.
    void resize(int width, int height);
    // The frame's buffer into the texture's rows of `rect`, with the program side let in
    // halfway.
    void copy_into_texture(const DisplayFrame& frame, const PixelRect& rect);
    void draw(const DisplayFrame& frame, const Placement& placement, const WindowRect& within);
    std::shared_ptr<const Picture> picture(std::int64_t number, const char* for_what);
    // Where the window differs from what `sampling` makes of `picture` within `rect`.
    std::optional<std::string> mismatch(const Picture& picture, const Sampling& sampling,
                                        const WindowRect& rect) const;

    PictureBook& book_;
    Failures& failures_;
    SharedCounts& counts_;
    std::mt19937 random_;
    const std::atomic<std::int64_t>& newest_picture_;

    // The window system.
    Manager manager_ = Manager::stacking;
    ScreenSize screen_ = SCREENS[1];
    bool fullscreen_ = false;
    std::deque<ScreenSize> answers_;
    bool redraw_requested_ = false;
    bool regions_presentable_ = true;
    bool fitted_to_screen_ = false;

    // The mirrors: the window's pixels and the back buffer's, the texture's texels.
    int width_ = 0;
    int height_ = 0;
    std::vector<Colour> window_;
    std::vector<Colour> back_;
    bool texture_exists_ = false;
    bool texture_padded_ = false;
    bool texture_mipmapped_ = false;
    int texture_width_ = 0;
    int texture_height_ = 0;
    std::vector<Colour> texels_;
    mutable std::vector<Colour> expected_row_;
    int set_up_width_ = 0;
    int set_up_height_ = 0;
    bool upload_failed_ = false;
    std::optional<Drawn> drawn_;

    // What the window must show: picture shown_picture_ as shown_sampling_ places it, except
    // where it was uncovered or resized since the last whole present (damaged_); whether the
    // presentation was told of that.
    std::atomic<std::int64_t> shown_picture_{0};
    Sampling shown_sampling_;
    bool damaged_ = true;
    bool change_told_ = false;
};

}  // namespace tq::model
