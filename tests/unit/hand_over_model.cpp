#include "tests/unit/hand_over_model.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/screen/line_drawing.h"
#include "runtime/screen/page_memory.h"
#include "runtime/window/presentation.h"
#include "tests/support/test_support.h"
#include "tests/unit/hand_over_pictures.h"
#include "tests/unit/window_mirror.h"

namespace tq::model {

namespace {

// The redisplay timer's period.
constexpr std::int64_t REDISPLAY_INTERVAL_US = static_cast<std::int64_t>(1e6 / REDISPLAY_RATE);

// ---------------------------------------------------------------------------------------
// The program side: the program's drawing and the display step.

class ProgramSide {
  public:
    // `newest`: where it says which picture it built last; `window_picture`: where the window
    // side says which picture the window shows.
    ProgramSide(testing::CoreFixture& core, PictureBook& book, Failures& failures,
                SharedCounts& counts, unsigned seed, std::atomic<std::int64_t>& newest,
                const std::atomic<std::int64_t>& window_picture)
        : core_(core),
          book_(book),
          failures_(failures),
          counts_(counts),
          random_(seed),
          newest_(newest),
          window_picture_(window_picture) {}

    // Whether the next step is a display step.
    bool display_step_due() { return random_() % 1000 < 40; }
    // One step: the display step, as the display loop runs it, or one of the program's.
    void act(bool display);

  private:
    bool one_in(unsigned n) { return random_() % n == 0; }
    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    ScreenPage& page() { return *core_.screen.visible_page(); }
    void program_step();
    void display_step();
    void stroke();
    void poke_an_edge();
    void keep_the_page();
    void change_mode(std::int32_t mode);
    void record(int index, std::int64_t buffer_held);
    // Whether the frame's buffer is the picture within `rect`.
    static bool buffer_shows(const DisplayFrame& frame, const Texels& picture,
                             const PixelRect& rect);

    testing::CoreFixture& core_;
    PictureBook& book_;
    Failures& failures_;
    SharedCounts& counts_;
    std::mt19937 random_;
    std::atomic<std::int64_t>& newest_;
    const std::atomic<std::int64_t>& window_picture_;
    // The page as the port's second report kept it, until a display step takes it.
    std::vector<std::uint8_t> kept_;
    bool page_kept_ = false;
    // Where the strokes are drawn.
    int stroke_x_ = 320;
    int stroke_y_ = 175;
};

void ProgramSide::act(bool display) {
    ++counts_.steps;
    if (display) {
        display_step();
    } else {
        program_step();
    }
}

void ProgramSide::program_step() {
    const unsigned roll = random_() % 10000;
    if (roll < 5) {
        const std::int32_t methods[] = {0, FULLSCREEN_METHOD_WINDOWED, FULLSCREEN_METHOD_STRETCH,
                                        FULLSCREEN_METHOD_SQUARE};
        core_.window.set_fullscreen(methods[below(4)],
                                    one_in(3) ? FullscreenGiven::smooth : FullscreenGiven::none);
        return;
    }
    if (page().mode == MODE_TEXT) {
        // Short stretches of text.
        if (roll < 220) return change_mode(MODE_EGA_640X350);
        std::string line(static_cast<std::size_t>(1 + below(40)), ' ');
        for (char& c : line) c = static_cast<char>('A' + below(26));
        core_.text.print_text(line, one_in(4));
        return;
    }
    if (roll < 22) return change_mode(MODE_TEXT);
    if (roll < 27) {  // the whole page cleared, mostly to the background
        page_memory::fill(page().pixels, static_cast<std::uint8_t>(one_in(3) ? below(16) : 0),
                          static_cast<std::size_t>(page().width) * page().height);
        return;
    }
    if (roll < 32) {
        page_memory::store_u32(&page().palette->entries[static_cast<std::size_t>(below(16))],
                               0xFF000000u | (random_() & 0xFFFFFFu));
        return;
    }
    if (roll < 132) return keep_the_page();
    if (roll < 182) return poke_an_edge();
    stroke();
}

// A line near where the last one was, as an animation draws: the place wanders over the
// page, and now and then jumps.
void ProgramSide::stroke() {
    ScreenPage& p = page();
    if (one_in(500)) stroke_x_ = below(p.width), stroke_y_ = below(p.height);
    stroke_x_ = std::clamp(stroke_x_ + below(17) - 8, 0, p.width - 1);
    stroke_y_ = std::clamp(stroke_y_ + below(17) - 8, 0, p.height - 1);
    const int x = stroke_x_ + below(41) - 20, y = stroke_y_ + below(41) - 20;
    const int colour = one_in(3) ? 0 : 1 + below(15);
    stroke_line(p, x, y, x + below(61) - 30, y + below(61) - 30,
                static_cast<std::uint32_t>(colour));
}

// The first and last bytes of the page and of its rows, where a scan's ends are.
void ProgramSide::poke_an_edge() {
    ScreenPage& p = page();
    const int row = below(p.height);
    const std::size_t places[] = {0, static_cast<std::size_t>(p.width) * p.height - 1,
                                  static_cast<std::size_t>(row) * p.width,
                                  static_cast<std::size_t>(row) * p.width + p.width - 1};
    page_memory::store_byte(p.pixels + places[below(4)], static_cast<std::uint8_t>(below(16)));
}

void ProgramSide::keep_the_page() {
    core_.raised_part_page.second_report_given();
    kept_.resize(static_cast<std::size_t>(page().width) * page().height);
    page_memory::copy_out(kept_.data(), page().pixels, kept_.size());
    page_kept_ = true;
}

void ProgramSide::change_mode(std::int32_t mode) {
    core_.screen.set_screen_mode(mode, 0, 0, ModeGiven::mode);
    // What the display step does when it grants a mode change: a page kept in the old mode
    // is not shown.
    core_.raised_part_page.forget();
    page_kept_ = false;
}

void ProgramSide::display_step() {
    ++counts_.display_steps;
    std::array<std::int64_t, FRAME_COUNT> held{};
    for (int i = 0; i < FRAME_COUNT; ++i)
        held[static_cast<std::size_t>(i)] = core_.frames.frame(i).picture;
    const bool built = core_.step.display_step();
    for (int pass = 0; pass < DISPLAY_PASSES_PER_STEP; ++pass) core_.step.count_display_pass();
    const std::int64_t made = core_.frames.next_frame_order.load() - 1;
    if (built) {
        for (int i = 0; i < FRAME_COUNT; ++i) {
            if (core_.frames.frame(i).order.load() == made)
                record(i, held[static_cast<std::size_t>(i)]);
        }
    }
    if (page().mode != MODE_TEXT) page_kept_ = false;
}

bool ProgramSide::buffer_shows(const DisplayFrame& frame, const Texels& picture,
                               const PixelRect& rect) {
    for (int y = rect.y0; y <= rect.y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * frame.width;
        for (int x = rect.x0; x <= rect.x1; ++x) {
            if (frame.buffer[row + x] != picture.at(row + x)) return false;
        }
    }
    return true;
}

void ProgramSide::record(int index, std::int64_t buffer_held) {
    const DisplayFrame& frame = core_.frames.frame(index);
    const std::string name = "picture " + std::to_string(frame.picture);
    if (frame.picture != newest_.load() + 1) {
        failures_.fail(name + " built after picture " + std::to_string(newest_.load()));
        return;
    }
    const std::shared_ptr<Picture> picture = book_.blank();
    picture->number = frame.picture;
    picture->width = frame.width;
    picture->height = frame.height;
    const std::size_t n = static_cast<std::size_t>(frame.width) * frame.height;
    const PixelRect whole = PixelRect::whole(frame.width, frame.height);
    const ScreenPage& p = page();
    picture->text = p.mode == MODE_TEXT;
    if (picture->text) {
        picture->pixels.assign(frame.buffer.get(), frame.buffer.get() + n);
    } else {
        picture->bytes.resize(n);
        page_memory::copy_out(picture->bytes.data(), p.pixels, n);
        for (std::size_t i = 0; i < picture->palette.size(); ++i)
            picture->palette[i] = page_memory::load_u32(p.palette->entries.data() + i);
        if (page_kept_) {
            // The step made it of the kept page or of the page as it is.
            const Texels kept{nullptr, kept_.data(), picture->palette.data(), frame.width};
            const PixelRect between =
                byte_difference(picture->bytes.data(), kept_.data(), frame.width, frame.height);
            if (!buffer_shows(frame, texels_of(*picture), between)) {
                if (!buffer_shows(frame, kept, between)) {
                    failures_.fail(name + " is neither the page nor the page kept");
                    return;
                }
                picture->bytes.swap(kept_);
            }
        }
    }
    // The producer's side of the hand-over: the changed region covers every pixel where the
    // picture differs from the base, and the buffer is the picture.
    const std::int64_t base = frame.base_picture;
    PixelRect needed = whole;
    if (base > 0) {
        // A base no frame holds any more may be forgotten (threads): then it is not known.
        const auto base_picture = book_.find(base);
        needed = base_picture ? differing(*base_picture, *picture) : PixelRect{};
    }
    if (!contains(frame.changed, needed)) {
        failures_.fail(name + "'s changed region " + text_of(frame.changed) + " misses where it " +
                       "differs from its base picture " + std::to_string(base) + ", " +
                       text_of(needed));
        return;
    }
    PixelRect check = whole;
    if (const auto held = buffer_held > 0 && !one_in(64) ? book_.find(buffer_held) : nullptr)
        check = differing(*held, *picture).united(frame.changed);
    if (!buffer_shows(frame, texels_of(*picture), check)) {
        failures_.fail(name + "'s buffer differs from the page within " + text_of(check));
        return;
    }
    std::vector<std::int64_t> pinned{window_picture_.load()};
    for (const DisplayFrame& f : core_.frames.all_frames()) pinned.push_back(f.picture);
    book_.add(std::move(picture), pinned);
    newest_.store(frame.picture);
    ++counts_.pictures;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Both sides, and the checks around on_display.

struct HandOver::Model {
    Model(unsigned seed, Sharing sharing)
        : sharing(sharing),
          failures(counts),
          window(book, failures, counts, seed ^ 0xA5A5A5A5u, newest_picture),
          program(core, book, failures, counts, seed, newest_picture, window.shown_picture_word()),
          random(seed ^ 0x3C3C3C3Cu) {
        if (sharing == Sharing::lockstep) {
            // The program side may run any time the main thread reads a frame, and another
            // window may uncover part of ours.
            window.while_reading_a_frame = [this] {
                for (int i = static_cast<int>(random() % 4); i > 0; --i)
                    program.act(program.display_step_due());
                if (random() % 64 == 0) {
                    window.uncover_part();
                    ++exposes_untold;
                }
            };
        }
        clock.set_us(0);
        core.set_mode9();
        presentation.window_opened(window.screen().width, window.screen().height);
        // The window opens at the size asked, and the toolkit reports it.
        window.open(STARTUP_WINDOW_WIDTH, STARTUP_WINDOW_HEIGHT);
        presentation.on_reshape(STARTUP_WINDOW_WIDTH, STARTUP_WINDOW_HEIGHT);
        window.change_told();
    }

    void window_step();
    void display();
    void program_step();

    const Sharing sharing;
    SharedCounts counts;
    Failures failures;
    // The picture the program side built last.
    std::atomic<std::int64_t> newest_picture{0};
    testing::CoreFixture core;
    PictureBook book;
    MirroredWindow window;
    ProgramSide program;
    // The main thread's clock, moved on by the redisplay timer's ticks.
    testing::SettableClock clock;
    Presentation presentation{core.state, core.frames, core.window,         core.dialogs,
                              window,     window,      core.shown_pictures, clock};
    std::mt19937 random;

    // Uncovered parts the window system has not told the presentation of yet.
    int exposes_untold = 0;
    // The latency over display steps (lockstep): ticks of the redisplay timer since the last
    // display step, whether anything excused the window from keeping up meanwhile, the
    // newest picture at that step, and the display steps since the window last caught up.
    int ticks_since_step = 0;
    bool latency_excused = false;
    std::int64_t newest_at_step = 0;
    int steps_behind = 0;
};

void HandOver::Model::display() {
    ++counts.displays;
    const std::int64_t newest_before = newest_picture.load();
    window.display_begins();
    presentation.on_display();
    const bool paused = (core.state.paused.load() & 1) != 0;
    bool nothing_finished = true;
    for (const DisplayFrame& f : core.frames.all_frames())
        nothing_finished = nothing_finished && f.state.load() != FrameStatus::shown;
    if (window.drawing_excused() || nothing_finished) {
        latency_excused = true;
        return;
    }
    // Pause holds back new pictures, not a changed window's.
    if (window.awaiting_redraw_after_change()) {
        failures.fail("on_display after a window change left part of the window undrawn");
        return;
    }
    if (paused) {
        latency_excused = true;
        return;
    }
    if (!window.shows_at_least(newest_before)) {
        failures.fail("on_display left picture " + std::to_string(window.shown_picture()) +
                      " on screen though picture " + std::to_string(newest_before) +
                      " was finished before it");
    }
}

void HandOver::Model::window_step() {
    ++counts.steps;
    const unsigned roll = random() % 1000;
    if (roll < 300) {
        ++ticks_since_step;
        clock.advance_us(REDISPLAY_INTERVAL_US);
        presentation.redisplay_timer();
    } else if (roll < 560) {
        if (window.take_redraw_request()) display();
    } else if (roll < 570) {
        display();  // the toolkit's own repaint
    } else if (roll < 680) {
        if (const auto answer = window.take_answer()) {
            presentation.on_reshape(answer->width, answer->height);
            window.change_told();
            window.request_redraw();
        }
    } else if (roll < 681) {
        window.uncover_part();
        ++exposes_untold;
    } else if (roll < 760) {
        if (exposes_untold > 0) {
            exposes_untold = 0;
            presentation.window_exposed();
            window.change_told();
            window.request_redraw();
        }
    } else if (roll < 761) {
        if (random() % 2 == 0) core.window.cycle_fullscreen();
    } else if (roll < 800) {
        // Pause now and then, for a short while.
        const bool paused = (core.state.paused.load() & 1) != 0;
        if (paused ? random() % 20 == 0 : random() % 1000 == 0) core.state.paused.fetch_xor(1);
    } else if (roll < 801) {
        if (random() % 4 == 0 && window.change_screen()) presentation.screen_resized();
    } else if (roll < 802) {
        window.change_manager();
    } else if (roll < 803) {
        // Now and then the GL cannot show a region, for a while.
        if (window.regions_presentable() ? random() % 20 == 0 : random() % 2 == 0)
            window.toggle_region_presents();
    }
    if ((core.state.paused.load() & 1) != 0 || exposes_untold > 0 || window.answers_pending())
        latency_excused = true;
}

void HandOver::Model::program_step() {
    const bool display = program.display_step_due();
    if (!display || sharing == Sharing::threads) return program.act(display);
    // Lockstep: before a display step, whether the window kept up since the last one.
    const bool counted = ticks_since_step > 0 && !latency_excused && !window.redraw_requested();
    if (counted) {
        ++counts.latency_checks;
        steps_behind = window.shows_at_least(newest_at_step) ? 0 : steps_behind + 1;
        if (steps_behind >= 3) {
            failures.fail("picture " + std::to_string(newest_at_step) +
                          " not on screen three display steps after it was finished, though "
                          "the redisplay timer ran in each; the window shows picture " +
                          std::to_string(window.shown_picture()));
        }
    }
    ticks_since_step = 0;
    latency_excused = false;
    program.act(true);
    newest_at_step = newest_picture.load();
}

HandOver::HandOver(unsigned seed, Sharing sharing)
    : model_(std::make_unique<Model>(seed, sharing)) {}
HandOver::~HandOver() = default;

void HandOver::program_step() { model_->program_step(); }
void HandOver::window_step() { model_->window_step(); }
bool HandOver::failed() const { return model_->failures.failed(); }
std::string HandOver::first_failure() const {
    std::string first = model_->failures.first();
    for (const auto& shown : model_->core.dialogs.shown) {
        if (!first.empty()) break;
        if (shown.text != "gluBuild2DMipmaps failed" && shown.text != "1285")
            first = "a message box: " + shown.text;
    }
    return first;
}
Counts HandOver::counts() const { return model_->counts.snapshot(); }

}  // namespace tq::model
