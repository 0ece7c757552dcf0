/*
 * Copies the visible one-byte-per-pixel page into a single buffer and lends it out without a lock.
 * Whoever moves the slot to writing or reading owns the buffer until it stores the next state.
 * Each non-null take_for therefore needs a release, or later reports return early and keep
 * nothing.
 */
#include "runtime/display/raised_part_page.h"

#include <new>

#include "runtime/screen/page_memory.h"

namespace tq {

void RaisedPartPage::second_report_given() {
    const ScreenPage* page = screen_.visible_page();
    if (page == nullptr || page->is_text != 0 || page->pixel_bytes != 1) return;
    // A newer page replaces one the display step has not taken; one it reads stays.
    Slot slot = slot_.load();
    // A failed exchange reloads slot, so the ownership test runs again on the current state.
    do {
        if (slot == Slot::reading || slot == Slot::writing) return;
    } while (!slot_.compare_exchange_weak(slot, Slot::writing));
    const std::size_t n = static_cast<std::size_t>(page->width) * page->height;
    if (n > capacity_) {
        pixels_.reset(new (std::nothrow) std::uint8_t[n]);
        // Zero after a failed allocation makes the next non-empty page try again.
        capacity_ = pixels_ ? n : 0;
        if (!pixels_) {
            slot_.store(Slot::empty);
            return;
        }
    }
    page_memory::copy_out(pixels_.get(), page->pixels, n);
    size_ = n;
    kept_ = {pixels_.get(), static_cast<std::uint8_t>(page->background)};
    slot_.store(Slot::full);
}

const KeptPage* RaisedPartPage::take_for(const ScreenPage& page) {
    Slot full = Slot::full;
    if (!slot_.compare_exchange_strong(full, Slot::reading)) return nullptr;
    // A page of another size is dropped, not put back: 64000 bytes kept never serve a page of
    // 128000.
    if (size_ != static_cast<std::size_t>(page.width) * page.height) {
        slot_.store(Slot::empty);
        return nullptr;
    }
    return &kept_;
}

void RaisedPartPage::release() { slot_.store(Slot::empty); }

void RaisedPartPage::forget() {
    Slot full = Slot::full;
    slot_.compare_exchange_strong(full, Slot::empty);
}

}  // namespace tq
