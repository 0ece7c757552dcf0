/*
 * Reads a cube's edges from comma-separated text, projects them in perspective, and draws and
 * erases them with arithmetic work and retrace waits in between. The edge table must be created
 * first, then filled by reload_edges, before animation_frame has a cube to draw. Errors are not
 * thrown: they are raised in a shared ErrorTrap and stay pending in FrameState, where later steps
 * see them and skip their work. The end_statement call after each statement is where a pending
 * error gets reported.
 */
#include "benchmark/cube_scene.h"

#include <xmmintrin.h>

#include <array>
#include <charconv>
#include <cmath>
#include <new>

#include "runtime/core/error_messages.h"

namespace tq {

namespace {

// Also sizes the text buffer in parse_decimal_item, whose 32 spare bytes hold the 'e' and the
// scale.
constexpr std::size_t MAX_SIGNIFICANT_DIGITS = 256;
// Eighteen nines still fit a signed 64-bit integer, so the exponent cannot overflow while it is
// gathered.
constexpr std::size_t MAX_EXPONENT_DIGITS = 18;
// Any larger scale turns 256 digits into an infinity or a zero all the same.
constexpr std::int64_t SCALE_LIMIT = 100000;
// Tells draw_line which of its optional arguments count: the first point and the colour.
constexpr FlagSet<LineGiven> LINE_GIVEN_BENCHMARK = LineGiven::first_point | LineGiven::colour;

// Stops the build when an edit to the embedded block changes its length.
static_assert(CUBE_DATA.size() == 252);

// Keeps the low 16 bits instead of clamping: 40000 becomes -25536, and 65535 becomes -1.
std::int16_t low_16_bits(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

// The start value 99 lies above either base, so a character that is no digit fails the last test,
// as '9' does in base 8. Both give -1.
int digit_value(char c, int base) {
    int v = 99;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// &H and &O items: the full 16 bits, the top bit making the value negative.
DataItem parse_based_item(std::string_view item, std::uint32_t next_offset) {
    // A lone '&' has no letter; the '\0' leads to base 0 and so to a syntax error.
    const char letter = item.size() > 1 ? item[1] : '\0';
    const int base = (letter == 'H' || letter == 'h')   ? 16
                     : (letter == 'O' || letter == 'o') ? 8
                                                        : 0;
    if (base == 0) return {SYNTAX_ERROR};
    // Digits start after the '&' and the letter. With none there, as in "&H", the loops do not run
    // and the value is 0.
    std::size_t i = 2;
    while (i < item.size() && item[i] == '0') ++i;
    std::uint32_t value = 0;
    bool overflow = false;
    for (; i < item.size(); ++i) {
        const int d = digit_value(item[i], base);
        if (d < 0) return {SYNTAX_ERROR};
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        // Holding the value at 0xFFFF keeps the next step within 32 bits (65535 * 16 + 15 =
        // 1048575). The loop goes on after an overflow, so a bad digit further on still makes it a
        // syntax error.
        if (value > 0xFFFF) overflow = true, value = 0xFFFF;
    }
    if (overflow) return {OVERFLOW_ERROR};
    // &H7FFF gives 32767, &H8000 gives -32768 and &HFFFF gives -1.
    return {0, low_16_bits(static_cast<std::int32_t>(value)), next_offset};
}

// Gathers the digits without the point and counts its place in the scale: "12.50" becomes 1250
// with scale -2, that is 12.5, which rounds to the even 12.
DataItem parse_decimal_item(std::string_view item, std::uint32_t next_offset) {
    std::size_t i = 0;
    bool negative = false;
    if (i < item.size() && (item[i] == '-' || item[i] == '+')) negative = item[i++] == '-';
    // Significant digits D and a scale: the value is D x 10^scale.
    std::array<char, MAX_SIGNIFICANT_DIGITS + 32> text{};
    std::size_t digits = 0;
    std::size_t significant = 0;
    std::int64_t scale = 0;
    bool after_point = false;
    for (; i < item.size(); ++i) {
        const char c = item[i];
        if (c == '.' && !after_point) {
            after_point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        // Leading zeros are not significant, but those after the point still shift the scale:
        // "0.05" is 5 with scale -2.
        if (c == '0' && significant == 0) {
            if (after_point) --scale;
            continue;
        }
        ++significant;
        // Digits past the limit are counted but not stored; the count turns the item into an
        // overflow further down.
        if (digits < MAX_SIGNIFICANT_DIGITS) text[digits++] = c;
        if (after_point) --scale;
    }
    std::int64_t exponent = 0;
    std::size_t exponent_digits = 0;
    if (i < item.size() && (item[i] == 'E' || item[i] == 'e' || item[i] == 'D' || item[i] == 'd')) {
        ++i;
        bool exponent_negative = false;
        if (i < item.size() && (item[i] == '-' || item[i] == '+'))
            exponent_negative = item[i++] == '-';
        for (; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i) {
            // Leading zeros do not use up the exponent's digit limit, so E0005 is the same as E5.
            if (item[i] == '0' && exponent_digits == 0) continue;
            if (++exponent_digits <= MAX_EXPONENT_DIGITS)
                exponent = exponent * 10 + (item[i] - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    // Whatever stopped the scan early, such as a space, a letter or a second point, is a syntax
    // error. It is tested before the digit limits, so it wins over an overflow.
    if (i != item.size()) return {SYNTAX_ERROR};
    if (significant > MAX_SIGNIFICANT_DIGITS || exponent_digits > MAX_EXPONENT_DIGITS)
        return {OVERFLOW_ERROR};
    // An empty item, a lone sign and any spelling of zero all end here with the value 0.
    if (digits == 0) return {0, 0, next_offset};

    scale += exponent;
    if (scale > SCALE_LIMIT) scale = SCALE_LIMIT;
    if (scale < -SCALE_LIMIT) scale = -SCALE_LIMIT;
    // Writes the digits, 'e' and the scale as one number for from_chars, such as 1250e-2, so a
    // single conversion rounds the value.
    std::size_t length = digits;
    text[length++] = 'e';
    length = static_cast<std::size_t>(
        std::to_chars(text.data() + length, text.data() + text.size(), scale).ptr - text.data());
    double magnitude = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + length, magnitude);
    // With at most 256 digits, only a positive scale can exceed a double's range; otherwise the
    // value was too small and counts as 0.
    if (parsed.ec == std::errc::result_out_of_range) {
        if (scale > 0) return {OVERFLOW_ERROR};
        magnitude = 0;
    }
    // Rounds before the range test, ties to even: 32767.4 is accepted as 32767, 32767.5 overflows,
    // and -32768.5 is accepted as -32768.
    const double rounded = std::nearbyint(negative ? -magnitude : magnitude);
    if (rounded < -32768.0 || rounded > 32767.0) return {OVERFLOW_ERROR};
    return {0, static_cast<std::int16_t>(rounded), next_offset};
}

// Nearest integer, ties to even, in one instruction: the processor's default rounding, which
// nothing here changes. Projected sums and busy-work products stay far inside 32 bits.
std::int32_t nearest_even(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

}  // namespace

DataItem parse_data_item(std::string_view block, std::uint32_t offset) {
    // An offset at the end means that nothing is left. The comma that closes CUBE_DATA therefore
    // does not start an empty 73rd item.
    if (offset >= block.size()) return {OUT_OF_DATA};
    const std::size_t comma = block.find(',', offset);
    const std::size_t end = comma == std::string_view::npos ? block.size() : comma;
    const auto next_offset =
        static_cast<std::uint32_t>(comma == std::string_view::npos ? block.size() : comma + 1);
    const std::string_view item = block.substr(offset, end - offset);
    if (!item.empty() && item[0] == '&') return parse_based_item(item, next_offset);
    return parse_decimal_item(item, next_offset);
}

DataReader::DataReader(std::string_view block, const FrameState& state, ErrorTrap& errors)
    : block_(block), state_(state), errors_(errors) {}

// While an error is pending nothing is read and the position stays. A failing item does not move
// it either, so the next read meets the same item again.
std::int16_t DataReader::read_data_value() {
    if (state_.error_pending()) return 0;
    const DataItem item = parse_data_item(block_, data_offset_);
    if (item.error != 0) {
        errors_.raise_error(static_cast<std::int32_t>(item.error));
        return 0;
    }
    data_offset_ = item.next_offset;
    return item.value;
}

// Lays the table out as pairs, end 0 then end 1 of each edge: last_edge 11 gives 12 rows and 24
// points.
void EdgeTable::create(std::int16_t last_edge) {
    if (state_.error_pending()) return;
    if (points_) {
        errors_.raise_error(DUPLICATE_DEFINITION);
        return;
    }
    if (last_edge < 0) {
        errors_.raise_error(SUBSCRIPT_OUT_OF_RANGE);
        return;
    }
    const std::int32_t rows = last_edge + 1;
    // The nothrow form returns null where plain new would throw, so lack of memory becomes an
    // ordinary raised error. The trailing () zeroes the points.
    points_.reset(new (std::nothrow) Point3[static_cast<std::size_t>(rows) * 2]());
    if (!points_) {
        errors_.raise_error(OUT_OF_MEMORY);
        return;
    }
    // Set only after the allocation succeeded. Until then rows_ is 0 and at() refuses every index,
    // so it does not touch a null table.
    rows_ = rows;
}

Point3* EdgeTable::at(std::int32_t edge, std::int32_t end) {
    if (edge < 0 || edge >= rows_ || end < 0 || end > 1) {
        errors_.raise_error(SUBSCRIPT_OUT_OF_RANGE);
        return nullptr;
    }
    // Edge 3, end 1 is element 7.
    return &points_[static_cast<std::size_t>(edge) * 2 + static_cast<std::size_t>(end)];
}

// The data reader and the edge table are built before the reference members, which are declared
// after them, so they take the parameters and not those members.
CubeScene::CubeScene(FrameState& state, ErrorTrap& errors, LineDrawing& lines,
                     RandomNumbers& random, StatusPort& port)
    : data(CUBE_DATA, state, errors),
      edge_table(state, errors),
      state_(state),
      errors_(errors),
      lines_(lines),
      random_(random),
      port_(port) {}

void CubeScene::read_point(std::int32_t edge, std::int32_t end) {
    // One READ statement of three values: the pending-error rule holds between them too.
    for (std::int16_t Point3::*field : {&Point3::x, &Point3::y, &Point3::z}) {
        // The value is taken before the index is checked, so a bad index still uses up one data
        // item.
        const std::int16_t value = data.read_data_value();
        if (state_.error_pending()) return;
        Point3* point = edge_table.at(edge, end);
        if (point == nullptr) return;
        point->*field = value;
    }
}

// Starts again at the first item, so it can be repeated. With last_edge 11 it takes all 72 values,
// six per edge; a larger last_edge runs out of data.
void CubeScene::reload_edges() {
    data.restore_data();
    end_statement(RELOAD_RESTORE_LINE);
    end_statement(RELOAD_LOOP_LINE);
    for (std::int32_t edge = 0; edge <= last_edge; ++edge) {
        read_point(edge, 0);
        end_statement(RELOAD_FIRST_END_LINE);
        read_point(edge, 1);
        end_statement(RELOAD_SECOND_END_LINE);
        end_statement(RELOAD_NEXT_LINE);
    }
}

namespace {

// numerator / divisor + offset narrowed to single precision, as the extended-precision
// division gives it. Double precision gives the same single-precision value whenever the
// sum is at least 128 in magnitude: its error is then far smaller than the distance of any
// quotient of these 17-bit divisors from a rounding boundary of single precision. Only
// smaller sums take the slower extended division.
float projected(std::int32_t numerator, std::int32_t divisor, std::int32_t offset) {
    const double sum = static_cast<double>(numerator) / divisor + offset;
    if (sum >= 128.0 || sum <= -128.0) return static_cast<float>(sum);
    return static_cast<float>(
        static_cast<long double>(numerator) / static_cast<long double>(divisor) + offset);
}

}  // namespace

// Computes v * 256 / (z - distance) + centre + 200, rounded to an integer. For v = -10, z = -10,
// distance 800 and centre 160 that is -2560 / -810 + 360 = 363.16, so 363; at distance 40 it is
// 411. A pending error skips the arithmetic and gives 0, but the statement check still runs.
std::int16_t CubeScene::project(std::int16_t v, std::int16_t z, std::int16_t distance,
                                std::int16_t centre, std::uint32_t line) {
    std::int16_t result = 0;
    if (!state_.error_pending()) {
        const std::int32_t numerator = v * 256;
        const std::int32_t divisor = z - distance;
        if (divisor == 0) {
            // The extended division would give an infinity or a NaN, which has no integer.
            errors_.raise_error(OVERFLOW_ERROR);
        } else {
            result = low_16_bits(nearest_even(projected(numerator, divisor, centre + 200)));
        }
    }
    end_statement(line);
    return result;
}

std::int16_t CubeScene::project_x(std::int16_t x, std::int16_t z, std::int16_t distance,
                                  std::int16_t centre) {
    return project(x, z, distance, centre, PROJECT_X_LINE);
}

std::int16_t CubeScene::project_y(std::int16_t y, std::int16_t z, std::int16_t distance,
                                  std::int16_t centre) {
    return project(y, z, distance, centre, PROJECT_Y_LINE);
}

// Projects both ends of each edge afresh, without sharing corners between edges, and checks after
// each statement under the line number the caller supplies.
void CubeScene::draw_cube(std::int16_t distance, std::int16_t colour,
                          const CubeStatementLines& lines) {
    end_statement(lines.loop);
    for (std::int32_t edge = 0; edge <= last_edge; ++edge) {
        // Zeroed for each edge, so a failed lookup leaves 0 and not the previous edge's
        // coordinate.
        std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (const Point3* p = edge_table.at(edge, 0)) {
            x1 = low_16_bits(project_x(p->x, p->z, distance, PROJECT_X_CENTRE) + x_offset);
        }
        end_statement(lines.x1);
        if (const Point3* p = edge_table.at(edge, 0)) {
            y1 = low_16_bits(project_y(p->y, p->z, distance, PROJECT_Y_CENTRE) + y_offset);
        }
        end_statement(lines.y1);
        if (const Point3* p = edge_table.at(edge, 1)) {
            x2 = low_16_bits(project_x(p->x, p->z, distance, PROJECT_X_CENTRE) + x_offset);
        }
        end_statement(lines.x2);
        if (const Point3* p = edge_table.at(edge, 1)) {
            y2 = low_16_bits(project_y(p->y, p->z, distance, PROJECT_Y_CENTRE) + y_offset);
        }
        end_statement(lines.y2);
        lines_.draw_line(x1, y1, x2, y2, static_cast<std::uint32_t>(colour), LINE_NO_BOX, NOT_GIVEN,
                         LINE_GIVEN_BENCHMARK);
        end_statement(lines.line);
    }
}

// Draws one random number per call, even when a negative distance is then refused.
void CubeScene::busy_work(std::int16_t distance) {
    if (state_.error_pending()) return;
    const float r = random_.random_next();
    const float q = std::floor(r * 1000000.0f);
    if (distance < 0) {
        errors_.raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    // Divides in extended precision and narrows to double, then the product narrows to float. Each
    // narrowing rounds, so merging the steps could change the stored integer.
    const auto quotient = static_cast<double>(static_cast<long double>(q) /
                                              std::sqrt(static_cast<long double>(distance)));
    const auto product = static_cast<float>(quotient * std::sin(static_cast<double>(distance)));
    // Distance 0 divides by zero; the NaN or infinity has no integer to store.
    if (!std::isfinite(product)) {
        errors_.raise_error(OVERFLOW_ERROR);
        return;
    }
    // With r = 0.5 and distance 40 the product is about 58906.4; 58906 does not fit 16 bits and is
    // stored as -6630.
    busy_work_result = low_16_bits(nearest_even(product));
}

// The erasing pass must see the same distance, offsets and edge table as the drawing pass, because
// it removes the lines by drawing them again at the same coordinates in colour 0.
void CubeScene::animation_frame(std::int16_t distance, std::int16_t colour) {
    busy_work(distance);
    end_statement(FRAME_BUSY_WORK_LINE);
    draw_cube(distance, colour, DRAW_CUBE_LINES);
    busy_work(distance);
    end_statement(FRAME_SECOND_BUSY_WORK_LINE);
    port_.wait_port(STATUS_PORT, RETRACE_BIT, NOT_GIVEN, WaitGiven::none);
    end_statement(FRAME_DRAWN_WAIT_LINE);
    draw_cube(distance, 0, ERASE_CUBE_LINES);
    port_.wait_port(STATUS_PORT, RETRACE_BIT, NOT_GIVEN, WaitGiven::none);
    end_statement(FRAME_ERASED_WAIT_LINE);
}

}  // namespace tq
