// The page the program finished within a retrace's raised part, kept for the display step.
//
// A frame that draws, waits, erases and waits shows its drawing for the whole interval when
// the raise ends its first wait. A frame made late turns that over, and it stays so: the
// raise then ends the second wait, the first ends at once on the raised part, and the drawing
// lives only from just after the raise to the erase, inside the raised part, where no display
// step ever finds it. The port's second report marks such a page: it is kept here, and the
// display step shows whichever of it and the page as it is has more pixels drawn off the
// background, so that a frame's drawing is on the pictures in either half of the interval.
//
// THREADING: second_report_given() runs on the program thread (from the status port's read);
// take_for(), release() and forget() on the display-loop thread. One slot, handed over by its
// atomic state: its bytes are written only while the program thread holds it and read only
// while the display step does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/devices/status_port.h"
#include "runtime/screen/screen.h"

namespace tq {

struct KeptPage {
    const std::uint8_t* pixels = nullptr;
    std::uint8_t background = 0;  // the colour a clear of the page fills with, when kept
};

class RaisedPartPage final : public SecondReportListener {
  public:
    explicit RaisedPartPage(Screen& screen) : screen_(screen) {}

    // Program thread: keeps a copy of the visible pixel page, unless the display step is
    // reading the last one.
    void second_report_given() override;

    // Display loop: the page kept since the last take, if it has `page`'s size; it stays
    // the display step's until release().
    const KeptPage* take_for(const ScreenPage& page);
    void release();
    // Display loop, granting a mode change: a page kept in the old mode is not shown.
    void forget();

  private:
    enum class Slot : std::uint8_t { empty, writing, full, reading };

    Screen& screen_;
    std::atomic<Slot> slot_{Slot::empty};
    std::unique_ptr<std::uint8_t[]> pixels_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    KeptPage kept_;
};

// Display loop: the kept page's bytes stay the display step's while this lives.
class KeptPageHold {
  public:
    KeptPageHold(RaisedPartPage* keeper, const ScreenPage& page)
        : keeper_(keeper), kept_(keeper != nullptr ? keeper->take_for(page) : nullptr) {}
    ~KeptPageHold() {
        if (kept_ != nullptr) keeper_->release();
    }
    KeptPageHold(const KeptPageHold&) = delete;
    KeptPageHold& operator=(const KeptPageHold&) = delete;

    const KeptPage* kept() const { return kept_; }

  private:
    RaisedPartPage* keeper_;
    const KeptPage* kept_;
};

}  // namespace tq
