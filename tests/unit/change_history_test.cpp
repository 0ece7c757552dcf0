#include "runtime/display/change_history.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tq {
namespace {

struct HistoryCase {
    const char* name;
    std::int64_t since, picture;
    PixelRect expected;
};

// Guards the bookkeeping behind partial updates: a union that misses a picture in between
// leaves its change unconverted; a history asked beyond what it keeps must say everything.
TEST(ChangeHistory, UnionOfTheChangesSinceAPictureOrTheWhole) {
    ChangeHistory history;
    for (std::int64_t p = 1; p <= 12; ++p) {
        history.record(p, {static_cast<int>(p), 0, static_cast<int>(p), static_cast<int>(p)}, 100,
                       50);
    }
    const PixelRect whole = PixelRect::whole(100, 50);
    const HistoryCase cases[] = {
        {"the last change", 11, 12, {12, 0, 12, 12}},
        {"three changes", 9, 12, {10, 0, 12, 12}},
        {"as far back as it keeps", 4, 12, {5, 0, 12, 12}},
        {"further back than it keeps", 3, 12, whole},
        {"from no picture", 0, 12, whole},
        {"nothing changed since itself", 12, 12, {}},
        {"a newer picture than the one asked for", 12, 11, whole},
    };
    for (const HistoryCase& c : cases) {
        EXPECT_EQ(history.since(c.since, c.picture, 100, 50), c.expected) << c.name;
    }
}

// Guards against a union of changes made at another picture size (a mode change in
// between) reaching past the picture: converting or uploading it wrote past the buffer.
TEST(ChangeHistory, APictureOfAnotherSizeInBetweenChangesEverything) {
    ChangeHistory history;
    history.record(1, {0, 0, 639, 399}, 640, 400);  // a text picture
    history.record(2, {5, 5, 6, 6}, 640, 350);
    history.record(3, {7, 7, 8, 8}, 640, 350);
    const PixelRect whole = PixelRect::whole(640, 350);
    const HistoryCase cases[] = {
        {"since a picture of the other size", 1, 3, whole},
        {"both of this size", 2, 3, {7, 7, 8, 8}},
    };
    for (const HistoryCase& c : cases) {
        EXPECT_EQ(history.since(c.since, c.picture, 640, 350), c.expected) << c.name;
    }
    EXPECT_EQ(history.since(1, 3, 640, 400), PixelRect::whole(640, 400))
        << "asked at the other size";
}

}  // namespace
}  // namespace tq
