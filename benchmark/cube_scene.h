// The benchmark's scene: a cube of side 20 stored as 12 edges in an embedded data block,
// read into edge_table by a small data reader, projected in perspective and drawn with
// draw_line. One animation frame is busy work, the cube drawn, busy work, a retrace wait,
// the cube erased in colour 0 and another retrace wait.
//
// THREADING: program thread only. The drawn lines reach the display loop through the page
// bytes (line_drawing.h); the retrace waits read flags the display loop raises.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/core/error_trap.h"
#include "runtime/devices/random_numbers.h"
#include "runtime/devices/status_port.h"
#include "runtime/screen/line_drawing.h"

namespace tq {

// 72 values, six per edge: end point 0's x, y, z, then end point 1's.
inline constexpr std::string_view CUBE_DATA =
    "-10,-10,-10,10,-10,-10,-10,-10,-10,-10,10,-10,-10,10,-10,10,10,-10,10,-10,-10,10,10,-10,"
    "-10,-10,10,10,-10,10,-10,-10,10,-10,10,10,-10,10,10,10,10,10,10,-10,10,10,10,10,-10,-10,"
    "10,-10,-10,-10,-10,10,10,-10,10,-10,10,10,10,10,10,-10,10,-10,10,10,-10,-10,";

inline constexpr std::int16_t PROJECT_X_CENTRE = 160;
inline constexpr std::int16_t PROJECT_Y_CENTRE = 100;
inline constexpr std::uint32_t PROJECT_X_LINE = 82;
inline constexpr std::uint32_t PROJECT_Y_LINE = 86;

struct Point3 {
    std::int16_t x = 0, y = 0, z = 0;
};

// One data item read from `offset`: its value and the position after its comma, or the
// error it raises (the position then stays at the item's start).
struct DataItem {
    ErrorCode error = 0;
    std::int16_t value = 0;
    std::uint32_t next_offset = 0;
};

// Parses the item at `offset` for a signed 16-bit destination. Pure.
DataItem parse_data_item(std::string_view block, std::uint32_t offset);

class DataReader {
  public:
    DataReader(std::string_view block, const FrameState& state, ErrorTrap& errors);

    void restore_data() { data_offset_ = 0; }
    // The next item, rounded to an integer (ties to even) for a 16-bit field; 0 on an error.
    std::int16_t read_data_value();
    std::uint32_t data_offset() const { return data_offset_; }

  private:
    std::string_view block_;
    const FrameState& state_;
    ErrorTrap& errors_;
    std::uint32_t data_offset_ = 0;
};

// The 2-D table of edges, indexes 0 to last_edge and 0 to 1, every access checked.
class EdgeTable {
  public:
    EdgeTable(const FrameState& state, ErrorTrap& errors) : state_(state), errors_(errors) {}

    // Error 10 when it exists already, 257 when its memory cannot be had.
    void create(std::int16_t last_edge);
    // The end point, or nullptr after raising error 9 for an index outside the bounds.
    Point3* at(std::int32_t edge, std::int32_t end);

  private:
    const FrameState& state_;
    ErrorTrap& errors_;
    std::unique_ptr<Point3[]> points_;
    std::int32_t rows_ = 0;
};

// Line numbers of draw_cube's statements, for the check after each.
struct CubeStatementLines {
    std::uint32_t loop, x1, y1, x2, y2, line;
};
inline constexpr CubeStatementLines DRAW_CUBE_LINES{37, 38, 39, 40, 41, 42};
inline constexpr CubeStatementLines ERASE_CUBE_LINES{45, 46, 47, 48, 49, 50};
// Lines of reload_edges: restore, loop, the reads of end point 0, of end point 1, next.
inline constexpr std::uint32_t RELOAD_RESTORE_LINE = 30;
inline constexpr std::uint32_t RELOAD_LOOP_LINE = 31;
inline constexpr std::uint32_t RELOAD_FIRST_END_LINE = 32;
inline constexpr std::uint32_t RELOAD_SECOND_END_LINE = 33;
inline constexpr std::uint32_t RELOAD_NEXT_LINE = 34;
// Lines of the animation frame's own statements.
inline constexpr std::uint32_t FRAME_BUSY_WORK_LINE = 36;
inline constexpr std::uint32_t FRAME_SECOND_BUSY_WORK_LINE = 43;
inline constexpr std::uint32_t FRAME_DRAWN_WAIT_LINE = 44;
inline constexpr std::uint32_t FRAME_ERASED_WAIT_LINE = 52;

class CubeScene {
  public:
    CubeScene(FrameState& state, ErrorTrap& errors, LineDrawing& lines, RandomNumbers& random,
              StatusPort& port);

    // Variables of the run sequence that the scene reads; zero until it sets them.
    std::int16_t x_offset = 0;
    std::int16_t y_offset = 0;
    std::int16_t last_edge = 0;
    // Written by busy_work, read by nobody: the work exists for its cost.
    std::int16_t busy_work_result = 0;

    DataReader data;
    EdgeTable edge_table;

    void reload_edges();
    std::int16_t project_x(std::int16_t x, std::int16_t z, std::int16_t distance,
                           std::int16_t centre);
    std::int16_t project_y(std::int16_t y, std::int16_t z, std::int16_t distance,
                           std::int16_t centre);
    void draw_cube(std::int16_t distance, std::int16_t colour,
                   const CubeStatementLines& lines = DRAW_CUBE_LINES);
    void busy_work(std::int16_t distance);
    // One step of the distance loop, with the check after every statement.
    void animation_frame(std::int16_t distance, std::int16_t colour);

    // The check every statement ends with: reports a pending error, obeys pause and stop.
    void end_statement(std::uint32_t line) {
        if (state_.event_pending.load() != 0) errors_.statement_check(line);
    }

  private:
    std::int16_t project(std::int16_t v, std::int16_t z, std::int16_t distance, std::int16_t centre,
                         std::uint32_t line);
    void read_point(std::int32_t edge, std::int32_t end);

    FrameState& state_;
    ErrorTrap& errors_;
    LineDrawing& lines_;
    RandomNumbers& random_;
    StatusPort& port_;
};

}  // namespace tq
