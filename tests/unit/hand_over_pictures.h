// What the model of the hand-over (hand_over_model.h) keeps of what the program made: a
// copy of the page each picture was built from, where two pictures differ, and the counts
// and the first failure either side saw.
//
// THREADING: PictureBook, SharedCounts and Failures are shared by the model's two sides,
// under a lock or as atomics; a Picture in the book is only read.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/screen/colour_tables.h"
#include "runtime/screen/pixel_rect.h"
#include "tests/unit/hand_over_model.h"

namespace tq::model {

// Pictures the program side keeps a copy of: the last few, and those a frame or the window
// shows.
inline constexpr std::int64_t PICTURES_KEPT = 24;

// A picture the display step built, as the program made its page: a pixel page's bytes and
// colours, or a text page's picture as the step painted it (text painting is not what this
// model looks at).
struct Picture {
    std::int64_t number = 0;
    int width = 0;
    int height = 0;
    bool text = false;
    std::vector<std::uint8_t> bytes;
    std::array<Colour, 16> palette{};
    std::vector<Colour> pixels;
};

// Texels by rows: colours, or bytes through a palette.
struct Texels {
    const Colour* colours = nullptr;
    const std::uint8_t* bytes = nullptr;
    const Colour* palette = nullptr;
    int width = 0;

    Colour at(std::size_t i) const { return colours != nullptr ? colours[i] : palette[bytes[i]]; }
};

Texels texels_of(const Picture& p);

bool contains(const PixelRect& outer, const PixelRect& inner);
std::string text_of(const PixelRect& r);

// The bounding box of where two pages of width x height bytes differ.
PixelRect byte_difference(const std::uint8_t* a, const std::uint8_t* b, int width, int height);
// Where picture b differs from picture a: its bytes' bounding box, all of it when the
// colours or the size differ (as the display step counts a change).
PixelRect differing(const Picture& a, const Picture& b);

// Written by either side.
struct SharedCounts {
    std::atomic<long> steps{0}, display_steps{0}, pictures{0}, displays{0}, whole_presents{0},
        region_presents{0}, refused_uploads{0}, window_changes{0}, latency_checks{0};

    Counts snapshot() const {
        return {steps.load(),           display_steps.load(),  pictures.load(),
                displays.load(),        whole_presents.load(), region_presents.load(),
                refused_uploads.load(), window_changes.load(), latency_checks.load()};
    }
};

class Failures {
  public:
    explicit Failures(const SharedCounts& counts) : counts_(counts) {}

    void fail(const std::string& what) {
        std::lock_guard lock(lock_);
        if (first_.empty())
            first_ = "at step " + std::to_string(counts_.steps.load()) + ": " + what;
        failed_.store(true);
    }
    bool failed() const { return failed_.load(); }
    std::string first() const {
        std::lock_guard lock(lock_);
        return first_;
    }

  private:
    const SharedCounts& counts_;
    std::atomic<bool> failed_{false};
    mutable std::mutex lock_;
    std::string first_;
};

// The program side's copies of the pictures, which the window side reads. Their memory is
// used again: a fresh block of that size costs page faults, which dominated the model's time.
class PictureBook {
  public:
    // A picture to fill in, its buffers those of one forgotten.
    std::shared_ptr<Picture> blank();
    // Adds a picture and forgets old ones other than those `pinned`.
    void add(std::shared_ptr<const Picture> picture, const std::vector<std::int64_t>& pinned);
    std::shared_ptr<const Picture> find(std::int64_t number) const;
    // A picture the display step built, once the program side has added its copy: it adds it
    // as soon as the step returns, which may be after the window took the frame. Null for
    // one forgotten, or never built.
    std::shared_ptr<const Picture> await(std::int64_t number, std::int64_t newest_added,
                                         const Failures& failures) const;

  private:
    // Before the pictures: they come back here as the book is destroyed, and as it forgets
    // them under its lock.
    std::mutex spare_lock_;
    std::vector<std::unique_ptr<Picture>> spare_;
    mutable std::mutex lock_;
    std::map<std::int64_t, std::shared_ptr<const Picture>> pictures_;
};

}  // namespace tq::model
