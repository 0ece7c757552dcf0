/*
 * Runs a table of event timelines through ShownPictures and checks the picture count and longest
 * gap it returns. Each case replays the events before the span, begins the span, replays those
 * inside it, then asks for the totals at an end time. Times are plain microsecond numbers passed
 * in by hand, so no clock or window is involved.
 */
#include "runtime/core/shown_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq {
namespace {

// A timeline of the window's events and the span they fall in, against what the span says.
TEST(ShownPictures, CountsTheSpansPicturesAndItsLongestTimeWithoutOne) {
    enum class Event { shown, held };
    struct At {
        Event event;
        std::int64_t us;
    };
    struct Case {
        std::string name;
        std::vector<At> before_span;
        std::int64_t span_start_us;
        std::vector<At> in_span;
        std::int64_t end_us;
        std::uint64_t pictures;
        // The stretches from the span's start to the first picture and from the last picture to
        // end_us count too: with no picture from 100 to 900 it is 800.
        std::int64_t longest_gap_us;
    };
    using enum Event;
    // In the Pause case the gap runs from 30 to the first hold at 100, giving 70; the 4900 between
    // the two holds is left out.
    const std::vector<Case> cases = {
        {"steady pictures", {}, 0, {{shown, 30}, {shown, 60}, {shown, 90}}, 100, 3, 30},
        {"one long gap", {}, 0, {{shown, 30}, {shown, 500}, {shown, 530}}, 540, 3, 470},
        {"pictures before the span are not its",
         {{shown, 10}, {shown, 2000}},
         2010,
         {{shown, 2040}},
         2050,
         1,
         30},
        {"a gap running into the span counts from its start",
         {{shown, 10}},
         1000,
         {{shown, 1200}},
         1210,
         1,
         200},
        {"the window frozen to the end", {}, 0, {{shown, 30}}, 5000, 1, 4970},
        {"nothing shown at all", {}, 100, {}, 900, 0, 800},
        {"time held by Pause is no gap",
         {},
         0,
         {{shown, 30}, {held, 100}, {held, 5000}, {shown, 5030}},
         5040,
         2,
         70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no earlier timeline leaks in.
        ShownPictures shown;
        const auto play = [&shown](const std::vector<At>& events) {
            for (const At& at : events) {
                if (at.event == Event::shown) {
                    shown.picture_shown(at.us);
                } else {
                    shown.held(at.us);
                }
            }
        };
        play(c.before_span);
        shown.begin_span(c.span_start_us);
        play(c.in_span);
        const ShownSpan span = shown.span(c.end_us);
        EXPECT_EQ(span.pictures, c.pictures);
        EXPECT_EQ(span.longest_gap_us, c.longest_gap_us);
    }
}

}  // namespace
}  // namespace tq
