#include "benchmark/cube_scene.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cube_scene_fixture.h"
#include "tests/support/unit_data.h"

namespace tq {
namespace {

using SceneFixture = testing::CubeSceneFixture;

// The lit pixels of a page, one line per row that has any: "y: x0-x1 x2 ...".
std::string describe_page(const ScreenPage& page) {
    std::ostringstream out;
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* row = page.pixels + static_cast<std::size_t>(y) * page.width;
        std::ostringstream runs;
        for (int x = 0; x < page.width;) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end + 1 < page.width && row[end + 1] != 0) ++end;
            runs << ' ' << x;
            if (end > x) runs << '-' << end;
            x = end + 1;
        }
        if (!runs.str().empty()) out << y << ':' << runs.str() << '\n';
    }
    return out.str();
}

struct ItemCase {
    const char* block;
    ErrorCode error;
    std::int16_t value;
    std::uint32_t next_offset;
};

TEST(ParseDataItem, EveryItemForm) {
    // Guards against misreading any item form, rounding other than ties to even, a range
    // check before rounding, and a read position that moves on an error.
    const std::string many_digits(257, '1');
    const std::string max_digits = "1" + std::string(255, '0') + "e-255";
    const std::vector<ItemCase> cases = {
        {"5,", 0, 5, 2},
        {"-10,", 0, -10, 4},
        {"+7,9", 0, 7, 3},
        {"42", 0, 42, 2},
        {",", 0, 0, 1},
        {"-,", 0, 0, 2},
        {"0000012,", 0, 12, 8},
        {"1.5,", 0, 2, 4},
        {"2.5,", 0, 2, 4},
        {"-2.5,", 0, -2, 5},
        {"3.5", 0, 4, 3},
        {".5", 0, 0, 2},
        {"0.000125e4", 0, 1, 10},
        {"1E2,", 0, 100, 4},
        {"1e+2,", 0, 100, 5},
        {"25d-1,", 0, 2, 6},
        {"1D1", 0, 10, 3},
        {"1e0000000000000000000001", 0, 10, 24},
        {"1e-400", 0, 0, 6},
        {"32767", 0, 32767, 5},
        {"-32768", 0, -32768, 6},
        {"-32768.5", 0, -32768, 8},
        {"&H10,", 0, 16, 5},
        {"&hffff", 0, -1, 6},
        {"&H7FFF", 0, 32767, 6},
        {"&H0000FFFF", 0, -1, 10},
        {"&O17,", 0, 15, 5},
        {"&o177777", 0, -1, 8},
        {"&H", 0, 0, 2},
        {"32768,", 6, 0, 0},
        {"-32769", 6, 0, 0},
        {"32767.5", 6, 0, 0},
        {"1e400", 6, 0, 0},
        {"&H10000", 6, 0, 0},
        {"&O200000", 6, 0, 0},
        {"1e1234567890123456789", 6, 0, 0},
        {"&O8", 2, 0, 0},
        {"&X1", 2, 0, 0},
        {"&", 2, 0, 0},
        {"12a,", 2, 0, 0},
        {" 5,", 2, 0, 0},
        {"1..2,", 2, 0, 0},
        {"1e2e3", 2, 0, 0},
        {"+&H1", 2, 0, 0},
        {"", 4, 0, 0},
    };
    for (const auto& c : cases) {
        const DataItem item = parse_data_item(c.block, 0);
        EXPECT_EQ(item.error, c.error) << '"' << c.block << '"';
        if (c.error != 0) continue;
        EXPECT_EQ(item.value, c.value) << '"' << c.block << '"';
        EXPECT_EQ(item.next_offset, c.next_offset) << '"' << c.block << '"';
    }
    EXPECT_EQ(parse_data_item(many_digits, 0).error, 6u);
    EXPECT_EQ(parse_data_item(max_digits, 0).value, 1);
}

TEST(DataReader, ErrorsLeaveThePositionAtTheItem) {
    // Guards against an error skipping the item, so that a retry reads the next one.
    testing::CoreFixture f;
    DataReader data{"1,x,3", f.state, f.errors};
    EXPECT_EQ(data.read_data_value(), 1);
    EXPECT_EQ(data.data_offset(), 2u);
    EXPECT_EQ(data.read_data_value(), 0);
    EXPECT_EQ(f.state.pending_error.load(), 2u);
    EXPECT_EQ(data.data_offset(), 2u);
    EXPECT_EQ(data.read_data_value(), 0);  // pending: nothing happens
    EXPECT_EQ(data.data_offset(), 2u);
    f.state.pending_error.store(0);
    data.restore_data();
    EXPECT_EQ(data.data_offset(), 0u);
}

TEST(ReloadEdges, FillsTheTableAndEndsAtTheBlocksEnd) {
    // Guards against reading the values into the wrong fields or rows, and against a read
    // past the block not raising "Out of DATA".
    SceneFixture f;
    f.prepare();
    EXPECT_EQ(f.scene.data.data_offset(), 252u);
    const std::vector<std::vector<int>> expected = {
        {-10, -10, -10, 10, -10, -10}, {-10, -10, -10, -10, 10, -10}, {-10, 10, -10, 10, 10, -10},
        {10, -10, -10, 10, 10, -10},   {-10, -10, 10, 10, -10, 10},   {-10, -10, 10, -10, 10, 10},
        {-10, 10, 10, 10, 10, 10},     {10, -10, 10, 10, 10, 10},     {-10, -10, 10, -10, -10, -10},
        {-10, 10, 10, -10, 10, -10},   {10, 10, 10, 10, 10, -10},     {10, -10, 10, 10, -10, -10},
    };
    for (int edge = 0; edge < 12; ++edge) {
        const Point3& a = *f.scene.edge_table.at(edge, 0);
        const Point3& b = *f.scene.edge_table.at(edge, 1);
        EXPECT_EQ((std::vector<int>{a.x, a.y, a.z, b.x, b.y, b.z}),
                  expected[static_cast<std::size_t>(edge)])
            << edge;
    }
    EXPECT_EQ(f.state.pending_error.load(), 0u);
    f.scene.data.read_data_value();
    EXPECT_EQ(f.state.pending_error.load(), 4u);
}

TEST(EdgeTable, ChecksBoundsAndCreation) {
    // Guards against unchecked indexes and a second creation replacing the table.
    const std::vector<std::pair<int, int>> outside = {{12, 0}, {-1, 0}, {0, 2}, {0, -1}};
    for (const auto& [edge, end] : outside) {
        SceneFixture f;
        f.scene.edge_table.create(11);
        EXPECT_EQ(f.scene.edge_table.at(edge, end), nullptr);
        EXPECT_EQ(f.state.pending_error.load(), 9u) << edge << "," << end;
    }
    SceneFixture f;
    f.scene.edge_table.create(11);
    f.scene.edge_table.at(11, 1)->x = 5;
    f.scene.edge_table.create(11);
    EXPECT_EQ(f.state.pending_error.load(), 10u);
    f.state.pending_error.store(0);
    EXPECT_EQ(f.scene.edge_table.at(11, 1)->x, 5);
}

TEST(Projection, RoundsTheExtendedQuotient) {
    // Guards against integer division, truncation instead of rounding, or a lost centre.
    SceneFixture f;
    EXPECT_EQ(f.scene.project_x(-10, -10, 800, 160), 363);
    EXPECT_EQ(f.scene.project_x(10, 10, 35, 160), 258);
    EXPECT_EQ(f.scene.project_y(10, 10, 40, 100), 215);
    EXPECT_EQ(f.state.pending_error.load(), 0u);
}

TEST(Projection, ZeroDivisorIsReportedUnderTheFunctionsLine) {
    // Guards against converting an infinity to an integer when the cube reaches the eye.
    SceneFixture f;
    EXPECT_EQ(f.scene.project_x(10, 10, 10, 160), 0);
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].title, "Unhandled Error #6");
    EXPECT_NE(f.dialogs.shown[0].text.find("Line: 82"), std::string::npos);
}

TEST(BusyWork, DrawsOneRandomNumberAndRejectsNegativeDistances) {
    // Guards against busy work that skips its random draw, and against a square root of a
    // negative distance going unreported.
    SceneFixture f;
    f.random.seed_random(686);
    f.scene.busy_work(800);
    EXPECT_EQ(f.random.random_state(), 8785859u);
    // floor(0.523678 x 10^6) / sqrt(800) = 18514.81..., times sin(800) = 0.89397: 16551.68.
    EXPECT_EQ(f.scene.busy_work_result, 16552);
    f.scene.busy_work(-5);
    EXPECT_EQ(f.state.pending_error.load(), 5u);
}

TEST(DrawCube, MatchesTheGoldenPictures) {
    // Guards against any change in projection, offsets, edge order or line stepping, which
    // would move pixels of the benchmark's picture.
    for (const auto& [distance, file] : std::vector<std::pair<std::int16_t, const char*>>{
             {800, "cube_800.txt"}, {35, "cube_35.txt"}}) {
        SceneFixture f;
        f.prepare();
        f.scene.draw_cube(distance, 14);
        const std::string golden = testing::read_unit_data(file);
        ASSERT_FALSE(golden.empty()) << file;
        EXPECT_EQ(describe_page(f.page), golden) << file;
        f.scene.draw_cube(distance, 0, ERASE_CUBE_LINES);
        EXPECT_EQ(describe_page(f.page), "") << "erasing at " << distance;
    }
}

TEST(AnimationFrame, DrawsWaitsErasesAndWaits) {
    // Guards against a frame that leaves the cube on the page, skips a busy-work draw, or
    // does not wait on the status port.
    SceneFixture f;
    f.prepare();
    f.random.seed_random(686);
    f.raise_once();
    f.scene.animation_frame(400, 9);
    EXPECT_EQ(describe_page(f.page), "");
    EXPECT_EQ(f.random.random_state(), 1588090u);
    EXPECT_EQ(f.status_port.read_port(STATUS_PORT), 0)
        << "a wait was left out: a report is left over";
    EXPECT_TRUE(f.dialogs.shown.empty());
}

TEST(AnimationFrame, ChecksAfterEveryStatementWithItsLine) {
    // Guards against errors being reported under the wrong line or only at the frame's end.
    SceneFixture f;
    f.scene.last_edge = 0;  // the table was never created: every access fails
    f.raise_once();
    f.scene.animation_frame(400, 9);
    std::vector<std::string> lines;
    for (const auto& box : f.dialogs.shown)
        lines.push_back(box.text.substr(0, box.text.find(' ', 6)));
    EXPECT_EQ(lines, (std::vector<std::string>{"Line: 38", "Line: 39", "Line: 40", "Line: 41",
                                               "Line: 46", "Line: 47", "Line: 48", "Line: 49"}));
}

}  // namespace
}  // namespace tq
