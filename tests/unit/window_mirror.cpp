/*
 * Plays the texture, the back buffer and the window as arrays of colours, and checks each present
 * against the picture that was drawn. An upload fills the texels, a drawing samples them into the
 * back buffer and records picture and placement, and a present moves pixels into the window and
 * compares them with the picture sampled the same way. Drawing and check share sample_row, so a
 * difference comes from the pixels and not from two roundings. The calls must come in that order,
 * with set_up for the current window size before a drawing. Failures are recorded and the run goes
 * on.
 */
#include "tests/unit/window_mirror.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tq::model {

namespace {

// What a buffer holds that nothing defined: no picture has it, since every colour of a
// picture has alpha 0xFF.
constexpr Colour UNDEFINED = 0x00BADBADu;
// What a clear leaves (the clear colour is never set), and the bars' colour.
constexpr Colour CLEARED = 0x00000000u;

// For window pixels first to last, the texels read along one axis of a quad covering t0 to t1
// inclusive. With 4 texels over pixels 0 to 7, pixel 1 has u = 0.01 + 1.5 / 8 * 3.98 = 0.756:
// nearest reads texel 0, linear reads texels 0 and 1.
void sample_axis(int texels, int t0, int t1, int first, int last, bool linear,
                 std::vector<int>& low, std::vector<int>& high) {
    low.clear();
    high.clear();
    // An empty target makes this 0, but then first is beyond last and the loop below does not
    // divide by it.
    const double span = t1 + 1 - t0;
    for (int w = first; w <= last; ++w) {
        // The texture coordinates run from 0.01 to (texels - 1) + 0.99 over the quad.
        const double u = 0.01 + (w + 0.5 - t0) / span * (texels - 0.02);
        // floor and not a plain cast, which rounds towards zero: in the example above pixel 0 has
        // u - 0.5 = -0.24, which must become -1, so that both neighbours are clamped to texel 0 at
        // the edge.
        const int a = static_cast<int>(std::floor(linear ? u - 0.5 : u));
        low.push_back(std::clamp(a, 0, texels - 1));
        high.push_back(std::clamp(linear ? a + 1 : a, 0, texels - 1));
    }
}

// The target is where the whole frame lands and may reach beyond the window; the first and last
// columns and rows are its part inside. The texel lists start at first_column and first_row, so
// they are indexed by window position minus those. A target wholly outside leaves last below first
// and that axis's lists empty.
Sampling make_sampling(const Placement& placement, int frame_width, int frame_height,
                       int window_width, int window_height, bool linear) {
    Sampling s;
    s.window_width = window_width;
    s.window_height = window_height;
    s.frame_width = frame_width;
    s.frame_height = frame_height;
    s.target = map_to_window(placement, 0, 0, frame_width - 1, frame_height - 1);
    s.linear = linear;
    s.first_column = std::max(0, s.target.x0);
    s.last_column = std::min(window_width - 1, s.target.x1);
    s.first_row = std::max(0, s.target.y0);
    s.last_row = std::min(window_height - 1, s.target.y1);
    sample_axis(frame_width, s.target.x0, s.target.x1, s.first_column, s.last_column, linear,
                s.column_low, s.column_high);
    sample_axis(frame_height, s.target.y0, s.target.y1, s.first_row, s.last_row, linear, s.row_low,
                s.row_high);
    return s;
}

// A linear sample of four different texels: any function of all four does, as long as the
// drawing and the check use the same.
Colour blend(Colour a, Colour b, Colour c, Colour d) {
    // Unequal weights make the result depend on which texel is where, and the alpha put in keeps
    // it apart from UNDEFINED and CLEARED.
    return (a * 3u + b * 5u + c * 7u + d * 11u) | 0xFF000000u;
}

// What `s` makes of the texels in row y of the window, columns x0 to x1, into `out`.
void sample_row(const Sampling& s, int y, int x0, int x1, const Texels& t, Colour* out) {
    // Moves `out` itself along, so the calls must run from left to right; a range with `to` below
    // `from` writes nothing.
    const auto clear = [&out](int from, int to) {
        for (int x = from; x <= to; ++x) *out++ = CLEARED;
    };
    if (y < s.first_row || y > s.last_row) return clear(x0, x1);
    // The row is written in three pieces that add up to x1 - x0 + 1 pixels. For columns 0 to 9 and
    // a target in columns 2 to 7, that is 2 cleared, 6 sampled and 2 cleared. The min keeps the
    // first piece within the row when the target starts beyond x1.
    clear(x0, std::min(x1, s.first_column - 1));
    const int from = std::max(x0, s.first_column), to = std::min(x1, s.last_column);
    const std::size_t cy = static_cast<std::size_t>(y - s.first_row);
    const std::size_t r0 = static_cast<std::size_t>(s.row_low[cy]) * t.width;
    const std::size_t r1 = static_cast<std::size_t>(s.row_high[cy]) * t.width;
    // Without the test for an empty range, the first column entry would be read though there may
    // be none.
    if (!s.linear && from <= to) {
        // The common case, in loops of their own: a check of a whole window costs this.
        const int* column = s.column_low.data() + (from - s.first_column);
        const int* const end = column + (to - from + 1);
        // At equal widths column i of the target has u between i + 0.49 and i + 0.51, so it reads
        // texel i. The texels are then consecutive and the first one's position is enough for the
        // whole run.
        if (s.target.x1 - s.target.x0 + 1 == s.frame_width) {
            // Pixel for pixel.
            const std::size_t start = r0 + static_cast<std::size_t>(*column);
            if (t.colours != nullptr) {
                out = std::copy(t.colours + start, t.colours + start + (end - column), out);
            } else {
                for (const std::uint8_t* b = t.bytes + start; column != end; ++column)
                    *out++ = t.palette[*b++];
            }
        } else if (t.colours != nullptr) {
            const Colour* row = t.colours + r0;
            while (column != end) *out++ = row[*column++];
        } else {
            const std::uint8_t* row = t.bytes + r0;
            while (column != end) *out++ = t.palette[row[*column++]];
        }
        return clear(std::max(x0, s.last_column + 1), x1);
    }
    // Linear sampling; a nearest one comes here just with an empty range, and the loop does
    // nothing.
    for (int x = from; x <= to; ++x) {
        const std::size_t cx = static_cast<std::size_t>(x - s.first_column);
        const std::size_t c0 = static_cast<std::size_t>(s.column_low[cx]);
        const Colour a = t.at(r0 + c0);
        if (!s.linear) {
            *out++ = a;
            continue;
        }
        const std::size_t c1 = static_cast<std::size_t>(s.column_high[cx]);
        // Four equal texels keep their exact colour, so blend matters only where neighbouring
        // texels differ.
        const Colour b = t.at(r0 + c1), c = t.at(r1 + c0), d = t.at(r1 + c1);
        *out++ = a == b && a == c && a == d ? a : blend(a, b, c, d);
    }
    clear(std::max(x0, s.last_column + 1), x1);
}

// The window pixels whose colour depends on the frame pixels of `r`.
PixelRect window_pixels_reading(const Sampling& s, const PixelRect& r) {
    // Goes through the sampling backwards: collects the columns, then the rows, that read a texel
    // inside `r`, and returns the rectangle around them.
    if (r.empty()) return {};
    PixelRect w;
    for (int x = s.first_column; x <= s.last_column; ++x) {
        const std::size_t cx = static_cast<std::size_t>(x - s.first_column);
        // high is at most low + 1, so the two ends are all the texels read. For texels 10 to 20, a
        // column reading 9 and 10 counts, one reading 21 and 22 does not.
        if (s.column_high[cx] < r.x0 || s.column_low[cx] > r.x1) continue;
        // x1 below x0 means no column found yet: the first hit sets both ends, later ones move
        // just x1.
        w.x0 = w.x1 < w.x0 ? x : w.x0;
        w.x1 = x;
    }
    for (int y = s.first_row; y <= s.last_row; ++y) {
        const std::size_t cy = static_cast<std::size_t>(y - s.first_row);
        if (s.row_high[cy] < r.y0 || s.row_low[cy] > r.y1) continue;
        w.y0 = w.y1 < w.y0 ? y : w.y0;
        w.y1 = y;
    }
    return w;
}

}  // namespace

// The texel lists are left out because make_sampling derives them from the values compared here.
bool Sampling::same_as(const Sampling& o) const {
    return window_width == o.window_width && window_height == o.window_height &&
           frame_width == o.frame_width && frame_height == o.frame_height &&
           target.x0 == o.target.x0 && target.y0 == o.target.y0 && target.x1 == o.target.x1 &&
           target.y1 == o.target.y1 && linear == o.linear;
}

// For failure messages, with inclusive corners, as in "640x350 into 800x450 at (80,50)-(719,399)
// nearest".
std::string Sampling::describe() const {
    std::ostringstream out;
    out << frame_width << "x" << frame_height << " into " << window_width << "x" << window_height
        << " at (" << target.x0 << "," << target.y0 << ")-(" << target.x1 << "," << target.y1 << ")"
        << (linear ? " linear" : " nearest");
    return out.str();
}

// Uses up one answer per call. An empty result can also mean an answer of the present size, so
// answers_pending, not this, tells whether more are waiting.
std::optional<ScreenSize> MirroredWindow::take_answer() {
    if (answers_.empty()) return std::nullopt;
    const ScreenSize answer = answers_.front();
    answers_.pop_front();
    // The same size again changes nothing, and nothing is reported.
    if (answer.width == width_ && answer.height == height_) return std::nullopt;
    resize(answer.width, answer.height);
    return answer;
}

// The set-up size stays as it was, so a drawing before set_up is called for the new size is
// reported by draw.
void MirroredWindow::resize(int width, int height) {
    width_ = width;
    height_ = height;
    window_.assign(static_cast<std::size_t>(width) * height, UNDEFINED);
    back_.assign(window_.size(), UNDEFINED);
    damaged_ = true;
    ++counts_.window_changes;
}

// Needs an open window, since the distributions require a width and height of at least 1. The
// rectangle is cut at the window's edge: in a width of 800, a start of 700 and a second draw of
// 300 give columns 700 to 799. The back buffer is untouched.
void MirroredWindow::uncover_part() {
    std::uniform_int_distribution<int> x(0, width_ - 1), y(0, height_ - 1);
    const int x0 = x(random_), y0 = y(random_);
    const int x1 = std::min(width_ - 1, x0 + x(random_) / 2);
    const int y1 = std::min(height_ - 1, y0 + y(random_) / 2);
    for (int row = y0; row <= y1; ++row) {
        std::fill_n(window_.begin() + static_cast<std::ptrdiff_t>(row) * width_ + x0, x1 - x0 + 1,
                    UNDEFINED);
    }
    damaged_ = true;
    ++counts_.window_changes;
}

// Under a manager the new size is queued as an answer at once. Without one nothing is queued here;
// fit_fullscreen_to_screen queues it when the presentation asks.
bool MirroredWindow::change_screen() {
    screen_ = SCREENS[random_() % std::size(SCREENS)];
    ++counts_.window_changes;
    if (!fullscreen_) return false;
    if (manager_ != Manager::none) {
        answers_.push_back(screen_);
        return false;
    }
    return true;
}

// May return null, which is recorded as a failure here, so callers just stop.
std::shared_ptr<const Picture> MirroredWindow::picture(std::int64_t number, const char* for_what) {
    auto found = book_.await(number, newest_picture_.load(), failures_);
    if (!found) {
        failures_.fail(std::string(for_what) + ": picture " + std::to_string(number) +
                       ", which the display step did not build or no frame holds");
    }
    return found;
}

// Frame and texture share one row layout, so the texture must have the frame's size. For rows 100
// to 109 the callback runs once, before row 105: if it lets the buffer be overwritten, the lower
// rows come from another picture and a later present can find it.
void MirroredWindow::copy_into_texture(const DisplayFrame& frame, const PixelRect& rect) {
    const int middle = rect.y0 + rect.height() / 2;
    for (int y = rect.y0; y <= rect.y1; ++y) {
        if (y == middle && while_reading_a_frame) while_reading_a_frame();
        const std::size_t at = static_cast<std::size_t>(y) * frame.width + rect.x0;
        std::copy_n(frame.buffer.get() + at, rect.width(), texels_.begin() + at);
    }
}

bool MirroredWindow::upload_whole(const DisplayFrame& frame, int* gl_error) {
    // The same size again replaces the contents; else, or when that is refused, a new
    // texture: plain, padded to powers of two, or mip-mapped, or none at all.
    const bool replaced = texture_takes_region_of(frame) && !one_in(500);
    if (!replaced) {
        // Of 1000 outcomes, 0 and 1 leave no texture, 2 to 9 a padded one, 10 to 13 a mip-mapped
        // one, and the rest a plain one. Padded and mip-mapped textures can be drawn but take no
        // region, so each later upload must be whole.
        const unsigned outcome = random_() % 1000;
        texture_exists_ = outcome >= 2;
        texture_padded_ = outcome >= 2 && outcome < 10;
        texture_mipmapped_ = outcome >= 10 && outcome < 14;
        texture_width_ = frame.width;
        texture_height_ = frame.height;
        texels_.assign(static_cast<std::size_t>(frame.width) * frame.height, UNDEFINED);
        if (!texture_exists_) {
            ++counts_.refused_uploads;
            // Excuses the missing drawing until display_begins resets it.
            upload_failed_ = true;
            *gl_error = 1285;  // GL_OUT_OF_MEMORY
            return false;
        }
    }
    copy_into_texture(frame, PixelRect::whole(frame.width, frame.height));
    return true;
}

// False has two meanings: a call that should not have been made, which is recorded as a failure,
// and a simulated refusal, which is not. After a refusal the texels are partly undefined, and
// drawing them would show up as a mismatch.
bool MirroredWindow::upload_changed_region(const DisplayFrame& frame) {
    if (!texture_takes_region_of(frame)) {
        failures_.fail("a region of picture " + std::to_string(frame.picture) +
                       " uploaded into a texture that cannot take it");
        return false;
    }
    const PixelRect& r = frame.changed;
    if (r.empty() || !contains(PixelRect::whole(frame.width, frame.height), r)) {
        failures_.fail("picture " + std::to_string(frame.picture) + "'s changed region " +
                       text_of(r) + " uploaded: nothing, or beyond the picture");
        return false;
    }
    if (one_in(150)) {
        // Refused, as when the GL runs out of memory: what it holds there is undefined.
        ++counts_.refused_uploads;
        // The upper half of the region is spoilt, at least one row: for rows 10 to 19, rows 10 to
        // 14.
        for (int y = r.y0; y <= r.y0 + (r.y1 - r.y0) / 2; ++y) {
            std::fill_n(texels_.begin() + static_cast<std::ptrdiff_t>(y) * frame.width + r.x0,
                        r.width(), UNDEFINED);
        }
        return false;
    }
    copy_into_texture(frame, r);
    return true;
}

void MirroredWindow::draw_whole(const DisplayFrame& frame, const Placement& placement) {
    // The clear and the frame's quad: every pixel is drawn, cleared where the quad is not.
    draw(frame, placement, {0, 0, width_ - 1, height_ - 1});
}

void MirroredWindow::draw_within(const DisplayFrame& frame, const Placement& placement,
                                 const WindowRect& within) {
    // The back buffer outside `within` keeps what it had, which after a swap is UNDEFINED, so
    // showing the whole window after this would be reported.
    draw(frame, placement, within);
}

void MirroredWindow::draw(const DisplayFrame& frame, const Placement& placement,
                          const WindowRect& within) {
    // Forgotten first, so that a drawing given up below makes the next present report that there
    // was none.
    drawn_.reset();
    if (set_up_width_ != width_ || set_up_height_ != height_) {
        failures_.fail("drawn with a projection for " + std::to_string(set_up_width_) + "x" +
                       std::to_string(set_up_height_) + " into a window of " +
                       std::to_string(width_) + "x" + std::to_string(height_));
        return;
    }
    if (!texture_exists_ || texture_width_ != frame.width || texture_height_ != frame.height) {
        failures_.fail("picture " + std::to_string(frame.picture) +
                       " drawn from no texture or one of another size");
        return;
    }
    Drawn drawn;
    drawn.picture = frame.picture;
    // A mip-mapped texture is sampled linearly even where the placement does not ask for
    // smoothing.
    drawn.sampling = make_sampling(placement, frame.width, frame.height, width_, height_,
                                   placement.smooth || texture_mipmapped_);
    const Texels texel{texels_.data(), nullptr, nullptr, texture_width_};
    const int x0 = std::max(0, within.x0), x1 = std::min(width_ - 1, within.x1);
    for (int y = std::max(0, within.y0); y <= std::min(height_ - 1, within.y1); ++y) {
        if (x0 <= x1)
            sample_row(drawn.sampling, y, x0, x1, texel,
                       back_.data() + static_cast<std::size_t>(y) * width_ + x0);
    }
    drawn_ = std::move(drawn);
}

// Describes the first wrong pixel, row by row from the top, or returns nothing when all match.
// `rect` must lie within the window, as its rows are read without a check.
std::optional<std::string> MirroredWindow::mismatch(const Picture& picture,
                                                    const Sampling& sampling,
                                                    const WindowRect& rect) const {
    const Texels texel = texels_of(picture);
    // One buffer kept between calls to save allocations, which is why this const method must not
    // run on two threads at once.
    std::vector<Colour>& expected = expected_row_;
    expected.resize(static_cast<std::size_t>(rect.x1 - rect.x0 + 1));
    for (int y = rect.y0; y <= rect.y1; ++y) {
        sample_row(sampling, y, rect.x0, rect.x1, texel, expected.data());
        const Colour* shown = window_.data() + static_cast<std::size_t>(y) * width_ + rect.x0;
        if (std::equal(expected.begin(), expected.end(), shown)) continue;
        const auto at = std::mismatch(expected.begin(), expected.end(), shown);
        std::ostringstream out;
        out << "window pixel (" << rect.x0 + (at.first - expected.begin()) << "," << y << ") is "
            << std::hex << *at.second << ", not " << *at.first << std::dec << " of picture "
            << picture.number << " placed " << sampling.describe();
        if (*at.second == UNDEFINED) out << ": nothing drawn there";
        return out.str();
    }
    return std::nullopt;
}

// Can move shown_picture_ on without a present: when the newer picture differs just in frame
// pixels that no window pixel reads, the window already shows it.
bool MirroredWindow::shows_at_least(std::int64_t number) {
    const std::int64_t shown = shown_picture_.load();
    if (shown >= number) return true;
    if (shown == 0) return false;
    const auto now = picture(shown, "the window's picture");
    const auto newer = picture(number, "a newer picture");
    if (!now || !newer) return false;
    if (!window_pixels_reading(shown_sampling_, differing(*now, *newer)).empty()) return false;
    shown_picture_.store(number);
    return true;
}

void MirroredWindow::present_whole() {
    ++counts_.whole_presents;
    // A swap shows the back buffer and leaves the back buffer undefined.
    window_.swap(back_);
    // The mirrors change before any check, so the window holds what was really presented even when
    // a failure is reported.
    std::fill(back_.begin(), back_.end(), UNDEFINED);
    if (!drawn_) {
        failures_.fail("the whole window shown without a drawing");
        return;
    }
    const auto shown = picture(drawn_->picture, "the whole window shown");
    if (!shown) return;
    if (auto wrong = mismatch(*shown, drawn_->sampling, {0, 0, width_ - 1, height_ - 1})) {
        failures_.fail("the whole window shown: " + *wrong);
        return;
    }
    // Recorded after the match, so later region presents are compared with a picture known to be
    // on screen. This is also the one place that ends the damage.
    shown_sampling_ = drawn_->sampling;
    shown_picture_.store(drawn_->picture);
    damaged_ = change_told_ = false;
}

// Copies from the back buffer without a swap, then checks the region itself and that the rest of
// the window is still right. In a window 450 high, gl_y 100 and height 50 mean rows 300 to 349
// from the top.
void MirroredWindow::present_region(int x, int gl_y, int width, int height) {
    ++counts_.region_presents;
    // GL window coordinates count rows from the bottom.
    const WindowRect q{x, height_ - gl_y - height, x + width - 1, height_ - gl_y - 1};
    if (q.x0 < 0 || q.y0 < 0 || q.x1 >= width_ || q.y1 >= height_ || width <= 0 || height <= 0) {
        failures_.fail("a region of " + std::to_string(width) + "x" + std::to_string(height) +
                       " at (" + std::to_string(x) + "," + std::to_string(gl_y) +
                       ") from the bottom-left shown: beyond the window of " +
                       std::to_string(width_) + "x" + std::to_string(height_));
        return;
    }
    for (int y = q.y0; y <= q.y1; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width_ + q.x0;
        std::copy_n(back_.begin() + static_cast<std::ptrdiff_t>(at), width,
                    window_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (!drawn_) {
        failures_.fail("a region shown without a drawing");
        return;
    }
    // Damage the presentation has not been told of is let through, since it cannot know of it yet.
    if (damaged_ && change_told_) {
        failures_.fail("only a region of picture " + std::to_string(drawn_->picture) +
                       " shown after the window changed, before it was shown whole");
        return;
    }
    const std::int64_t before = shown_picture_.load();
    // Pixels outside the region stay as placed before, so a region fits only onto a picture placed
    // the same way.
    if (before == 0 || !drawn_->sampling.same_as(shown_sampling_)) {
        failures_.fail("a region of picture " + std::to_string(drawn_->picture) + " placed " +
                       drawn_->sampling.describe() + " shown onto a window showing picture " +
                       std::to_string(before) + " placed " + shown_sampling_.describe());
        return;
    }
    const auto now = picture(drawn_->picture, "a region shown");
    const auto old = picture(before, "the window's picture");
    if (!now || !old) return;
    if (auto wrong = mismatch(*now, drawn_->sampling, q)) {
        failures_.fail("a region shown: " + *wrong);
        return;
    }
    // Outside the region the window still shows the old picture: the new one must not differ
    // from it there.
    const PixelRect differs = differing(*old, *now);
    // Taken from frame to window pixels, since a changed texel can be read by several window
    // pixels, or by none.
    const PixelRect reading = window_pixels_reading(drawn_->sampling, differs);
    const PixelRect shown{q.x0, q.y0, q.x1, q.y1};
    if (!contains(shown, reading)) {
        failures_.fail("parts of two pictures on screen: picture " +
                       std::to_string(drawn_->picture) + " shown in " + text_of(shown) +
                       " of the window, but it differs from picture " + std::to_string(before) +
                       " in " + text_of(differs) + " of the frame, which the window shows in " +
                       text_of(reading));
        return;
    }
    // The sampling is the same, as checked above, and damaged_ stays, because undefined pixels may
    // remain outside the region.
    shown_picture_.store(drawn_->picture);
}

}  // namespace tq::model
