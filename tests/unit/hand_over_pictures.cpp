/*
 * Finds the box in which two pictures differ, and keeps numbered copies of pictures for lookup
 * from another thread. A copy goes round in a loop: blank() hands one out, the caller fills it and
 * gives it to add(), which drops old ones, and the last reference to go puts it back among the
 * spares. Lookups return shared pointers, so a picture being read outlives its removal from the
 * map.
 */
#include "tests/unit/hand_over_pictures.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>
#include <utility>

namespace tq::model {

namespace {

// How long the window side waits for the program side's copy of a picture it was given.
constexpr auto COPY_AWAITED = std::chrono::seconds(20);

// The first and one past the last element where two rows differ; first == width when none.
template <typename Element>
std::pair<int, int> row_difference(const Element* a, const Element* b, int width) {
    // Eight bytes at a time: the model compares whole pages after every picture.
    constexpr int PER_WORD = static_cast<int>(8 / sizeof(Element));
    // Copied out because the backward scan counts from the row's end, so a word may start at an
    // unaligned address.
    const auto word_differs = [&](int at) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, a + at, 8);
        std::memcpy(&wb, b + at, 8);
        return wa != wb;
    };
    int first = 0;
    while (first + PER_WORD <= width && !word_differs(first)) first += PER_WORD;
    while (first < width && a[first] == b[first]) ++first;
    // Equal rows must leave here: the last loop below has no bound of its own and stops only at a
    // differing element.
    if (first == width) return {width, width};
    // With 20 bytes differing at 9 and 10, first steps to 8, then 9; end drops to 12, then 11,
    // giving {9, 11}.
    int end = width;
    while (end - PER_WORD >= first && !word_differs(end - PER_WORD)) end -= PER_WORD;
    while (a[end - 1] == b[end - 1]) --end;
    return {first, end};
}

// The bounding box of where two pictures of width x height elements differ.
template <typename Element>
PixelRect bounding_difference(const Element* a, const Element* b, int width, int height) {
    PixelRect found;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        const auto [first, end] = row_difference(a + row, b + row, width);
        // The rectangle's edges are inclusive, hence end - 1.
        if (first < width) found = found.united({first, y, end - 1, y});
    }
    return found;
}

}  // namespace

Texels texels_of(const Picture& p) {
    if (p.text) return {p.pixels.data(), nullptr, nullptr, p.width};
    return {nullptr, p.bytes.data(), p.palette.data(), p.width};
}

bool contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.empty() || (!outer.empty() && outer.x0 <= inner.x0 && outer.y0 <= inner.y0 &&
                             outer.x1 >= inner.x1 && outer.y1 >= inner.y1);
}

std::string text_of(const PixelRect& r) {
    if (r.empty()) return "nothing";
    std::ostringstream out;
    out << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
    return out.str();
}

PixelRect byte_difference(const std::uint8_t* a, const std::uint8_t* b, int width, int height) {
    return bounding_difference(a, b, width, height);
}

PixelRect differing(const Picture& a, const Picture& b) {
    // Sizes are compared first, since the scan below reads both buffers by b's size.
    if (a.width != b.width || a.height != b.height || a.text != b.text ||
        (!a.text && a.palette != b.palette)) {
        return PixelRect::whole(b.width, b.height);
    }
    return a.text ? bounding_difference(a.pixels.data(), b.pixels.data(), b.width, b.height)
                  : bounding_difference(a.bytes.data(), b.bytes.data(), b.width, b.height);
}

// A reused picture still holds its old number, size and contents, so the caller must set every
// field it relies on.
std::shared_ptr<Picture> PictureBook::blank() {
    std::unique_ptr<Picture> reused;
    {
        std::lock_guard lock(spare_lock_);
        if (!spare_.empty()) {
            reused = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    Picture* picture = reused ? reused.release() : new Picture;
    // The deleter uses the book, which must therefore outlive every picture it handed out.
    return {picture, [this](Picture* forgotten) {
                std::lock_guard lock(spare_lock_);
                spare_.emplace_back(forgotten);
            }};
}

void PictureBook::add(std::shared_ptr<const Picture> picture,
                      const std::vector<std::int64_t>& pinned) {
    std::lock_guard lock(lock_);
    // Read before the move below empties the pointer.
    const std::int64_t number = picture->number;
    pictures_[number] = std::move(picture);
    // The map is in number order, so the scan ends at the first recent picture: adding 30 drops 6
    // and below, keeping 7 to 30.
    for (auto it = pictures_.begin();
         it != pictures_.end() && it->first <= number - PICTURES_KEPT;) {
        if (std::find(pinned.begin(), pinned.end(), it->first) != pinned.end()) {
            ++it;
        } else {
            // May run the deleter, which takes spare_lock_ while lock_ is held; taking them in the
            // other order elsewhere could deadlock.
            it = pictures_.erase(it);
        }
    }
}

std::shared_ptr<const Picture> PictureBook::find(std::int64_t number) const {
    std::lock_guard lock(lock_);
    const auto it = pictures_.find(number);
    return it == pictures_.end() ? nullptr : it->second;
}

std::shared_ptr<const Picture> PictureBook::await(std::int64_t number, std::int64_t newest_added,
                                                  const Failures& failures) const {
    if (auto picture = find(number)) return picture;
    // Already added yet not found means forgotten, so waiting would be useless.
    if (number <= newest_added) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + COPY_AWAITED;
    while (std::chrono::steady_clock::now() < deadline && !failures.failed()) {
        if (auto picture = find(number)) return picture;
        std::this_thread::yield();
    }
    // Also reached on a timeout or once either side has failed.
    return nullptr;
}

}  // namespace tq::model
