// Drives the headless runtime core with a sequence of operations decoded from the input, as
// a program and the keyboard would, and aborts when an invariant breaks:
// - while an error is pending, no operation changes the active page's bytes or its text
//   cursor, until the statement check;
// - the text cursor stays inside the active page's text rows and columns;
// - a formatted number fits its printed width and reads back as the value it came from.
// Waits are kept bounded: a port wait that only a raise can end gets one, or the stop request
// first, and a statement check during a pause gets a key that ends the pause, or the stop.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "runtime/screen/number_format.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

using testing::CoreFixture;
using testing::ProcessEnded;
using testing::ProgramThreadEnded;

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "runtime_ops_fuzzer: %s\n", what);
    std::abort();
}

template <typename Flag>
FlagSet<Flag> flags(FuzzedDataProvider& in, int bits) {
    return static_cast<Flag>(in.ConsumeIntegralInRange<std::int32_t>(0, (1 << bits) - 1));
}

// Mostly values near the edges that matter, sometimes any 32-bit value.
std::int32_t some_int(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeIntegralInRange<std::int32_t>(-3, 100);
    return in.ConsumeIntegral<std::int32_t>();
}

float some_float(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            return static_cast<float>(in.ConsumeIntegralInRange<std::int32_t>(-1000, 1700));
        case 1:
            return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
        default:
            return static_cast<float>(in.ConsumeIntegral<std::int32_t>());
    }
}

std::int32_t some_key(FuzzedDataProvider& in) {
    static constexpr std::int32_t keys[] = {KEY_PAUSE,
                                            KEY_NUM_LOCK,
                                            KEY_CAPS_LOCK,
                                            KEY_SCROLL_LOCK,
                                            KEY_LEFT_SHIFT,
                                            KEY_RIGHT_CTRL,
                                            KEY_LEFT_CTRL,
                                            KEY_RIGHT_ALT,
                                            KEY_LEFT_ALT,
                                            KEY_BREAK,
                                            KEY_DELETE,
                                            KEY_F4,
                                            KEY_ENTER,
                                            0,
                                            'a'};
    if (in.ConsumeBool())
        return keys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(keys) - 1)];
    return some_int(in);
}

// The bell holds the thread for a quarter second unless the program is stopping.
std::string some_text(FuzzedDataProvider& in, bool stopping) {
    std::string text = in.ConsumeRandomLengthString(120);
    if (!stopping) {
        for (char& c : text) {
            if (c == 7) c = 8;
        }
    }
    return text;
}

struct PageSnapshot {
    const ScreenPage* page = nullptr;
    std::vector<std::uint8_t> bytes;
    int row = 0, column = 0, wrap = 0;

    bool operator==(const PageSnapshot&) const = default;
};

// Into a snapshot taken before, whose bytes are reused: a page's worth of allocation and
// clearing at every step of a pending error was most of the fuzzer's time.
void take_snapshot(Screen& screen, PageSnapshot& s) {
    ScreenPage* page = screen.active_page();
    s.page = page;
    s.row = s.column = s.wrap = 0;
    if (page == nullptr) {
        s.bytes.clear();
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(page->width) * page->height *
                              (page->is_text ? 2 : page->pixel_bytes);
    s.bytes.resize(bytes);
    page_memory::copy_out(s.bytes.data(), page->pixels, bytes);
    s.row = page->cursor_row;
    s.column = page->cursor_column;
    s.wrap = page->wrap_pending;
}

void check_cursor(Screen& screen) {
    const ScreenPage* page = screen.active_page();
    if (page == nullptr) return;
    const int row = page->cursor_row;
    const int column = page->cursor_column;
    if (row < 1 || row > page->text_rows() || column < 1 || column > page->text_columns()) {
        std::fprintf(stderr, "cursor at row %d column %d of %d x %d\n", row, column,
                     page->text_rows(), page->text_columns());
        violated("the text cursor left the page");
    }
}

// The printed form parsed back: within the rounding of its significant digits.
void check_number(const NumberText& text, double value, double relative_error) {
    if (text.length > 23 || text.view().find('\0') != std::string_view::npos) {
        violated("a formatted number is longer than its field");
    }
    if (!std::isfinite(value)) return;
    std::string printed(text.view());
    for (char& c : printed) {
        if (c == 'D') c = 'E';
    }
    char* end = nullptr;
    // In the wider type: the largest doubles round up past the double's range when printed.
    const long double parsed = std::strtold(printed.c_str(), &end);
    if (end != printed.c_str() + printed.size()) violated("a formatted number does not parse");
    if (std::fabs(parsed - static_cast<long double>(value)) >
        std::fabs(static_cast<long double>(value)) * relative_error) {
        std::fprintf(stderr, "%.17g printed as \"%s\"\n", value, printed.c_str());
        violated("a formatted number reads back as another value");
    }
}

void format_numbers(FuzzedDataProvider& in) {
    const auto bits = in.ConsumeIntegral<std::uint64_t>();
    const double d = std::bit_cast<double>(bits);
    // Half a unit in the last of 15 digits (16 unless the 16th is a 9); 7 for a single.
    check_number(format_double(d), d, 6e-15);
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    check_number(format_single(f), f, 6e-7);
    const auto i = static_cast<std::int64_t>(bits);
    if (std::strtoll(format_integer(i).view().data(), nullptr, 10) != i)
        violated("an integer reads back as another value");
    if (std::strtoull(format_unsigned(bits).view().data(), nullptr, 10) != bits)
        violated("an unsigned integer reads back as another value");
}

class Run {
  public:
    // Time moves only as the input advances it: on the real clock the input's path, and so
    // the inputs the fuzzer goes on to try, would depend on the machine's speed (two reads
    // within the retrace's raised part, or not).
    explicit Run(FuzzedDataProvider& in) : in_(in) { core_.clock.set_us(0); }

    void run() {
        try {
            while (in_.remaining_bytes() > 0) {
                step();
                check_cursor(core_.screen);
                check_pending_rule();
            }
        } catch (const ProgramThreadEnded&) {
        } catch (const ProcessEnded&) {
        }
    }

  private:
    bool stopping() const { return core_.state.stop_request.load() != 0; }

    void request_stop() {
        core_.state.stop_request.store(1);
        core_.state.event_pending.store(1);
        core_.wake_waits_for_stop();
    }

    // A check during a pause would hold the thread until a key or the stop.
    void end_pause() {
        if ((core_.state.paused.load() & 1) == 0) return;
        if (in_.ConsumeBool()) {
            core_.keyboard.key_down('a');
            core_.keyboard.key_up('a');
        } else {
            request_stop();
        }
    }

    void statement_check() {
        end_pause();
        core_.dialogs.answer = in_.ConsumeBool() ? DialogAnswer::yes : DialogAnswer::no;
        pending_.reset();
        core_.errors.statement_check(in_.ConsumeIntegral<std::uint32_t>());
    }

    // While an error is pending, the page as it was when the error came must stay.
    void check_pending_rule() {
        if (!core_.state.error_pending()) {
            pending_.reset();
            return;
        }
        if (!pending_) {
            take_snapshot(core_.screen, pending_.emplace());
            return;
        }
        take_snapshot(core_.screen, now_);
        if (!(*pending_ == now_)) {
            violated("an operation changed the page while an error was pending");
        }
    }

    void wait_port() {
        const std::int32_t port = in_.ConsumeBool()
                                      ? (in_.ConsumeBool() ? STATUS_PORT : STATUS_PORT - 65536)
                                      : some_int(in_);
        const std::int32_t and_mask = in_.ConsumeBool() ? RETRACE_BIT : some_int(in_);
        const std::int32_t xor_mask = some_int(in_);
        const auto given = flags<WaitGiven>(in_, 1);
        const bool with_xor = given.has(WaitGiven::xor_mask);
        const auto ends_on = [&](std::int32_t status) {
            return (((with_xor ? status ^ xor_mask : status) & and_mask & 255) != 0);
        };
        // A read of 0 comes within three reads when nothing raises, and ends a wait that
        // ends on it; a wait that only the retrace ends gets a raise, or the stop.
        if (!ends_on(0)) {
            if (ends_on(RETRACE_BIT) && in_.ConsumeBool()) {
                // A read first, so that the raise after it is one the wait's first read reports.
                core_.status_port.read_port(STATUS_PORT);
                core_.retrace.raise();
            } else {
                request_stop();
            }
        }
        core_.status_port.wait_port(port, and_mask, xor_mask, given);
    }

    void step() {
        switch (in_.ConsumeIntegralInRange<int>(0, 21)) {
            case 0: {
                const std::int32_t mode = in_.ConsumeBool()
                                              ? (in_.ConsumeBool() ? MODE_EGA_640X350 : MODE_TEXT)
                                              : some_int(in_);
                core_.screen.set_screen_mode(mode, some_int(in_), some_int(in_),
                                             flags<ModeGiven>(in_, 4));
                break;
            }
            case 1:
                core_.screen.clear_screen(some_int(in_), some_int(in_), flags<ClearGiven>(in_, 2));
                break;
            case 2:
                core_.text.set_colours(some_int(in_), some_int(in_), flags<ColourGiven>(in_, 3));
                break;
            case 3:
                core_.text.set_text_position(some_int(in_), some_int(in_), some_int(in_),
                                             some_int(in_), some_int(in_),
                                             flags<LocateGiven>(in_, 5));
                break;
            case 4:
                core_.text.print_text(some_text(in_, stopping()), in_.ConsumeBool());
                break;
            case 5: {
                const std::string text = some_text(in_, stopping());
                const double value = std::bit_cast<double>(in_.ConsumeIntegral<std::uint64_t>());
                core_.text.print_items({text, value}, in_.ConsumeBool());
                break;
            }
            case 6:
                core_.text.print_number(
                    std::bit_cast<double>(in_.ConsumeIntegral<std::uint64_t>()));
                break;
            case 7:
                switch (in_.ConsumeIntegralInRange<int>(0, 2)) {
                    case 0:
                        core_.text.fit_line(some_text(in_, stopping()));
                        break;
                    case 1:
                        core_.text.new_line();
                        break;
                    default:
                        core_.text.draw_glyph(in_.ConsumeIntegral<std::uint8_t>());
                        break;
                }
                break;
            case 8: {
                const float x1 = some_float(in_), y1 = some_float(in_);
                const float x2 = some_float(in_), y2 = some_float(in_);
                const std::int32_t box =
                    in_.ConsumeIntegralInRange<int>(0, 7) == 0 ? some_int(in_) : LINE_NO_BOX;
                core_.lines.draw_line(x1, y1, x2, y2, some_int(in_), box, some_int(in_),
                                      flags<LineGiven>(in_, 5));
                break;
            }
            case 9:
                format_numbers(in_);
                break;
            case 10: {
                if (in_.ConsumeBool()) core_.retrace.raise();
                const std::int32_t port = in_.ConsumeBool() ? STATUS_PORT : some_int(in_);
                core_.status_port.read_port(port);
                break;
            }
            case 11:
                wait_port();
                break;
            case 12:
                if (in_.ConsumeBool()) {
                    core_.keyboard.key_down(some_key(in_));
                } else {
                    core_.keyboard.key_up(some_key(in_));
                }
                break;
            case 13:
                core_.keyboard.key_queue_read();
                break;
            case 14:
                // Forward only, as the monotonic clock goes; far enough to pass the 32-bit
                // millisecond wrap.
                if (in_.ConsumeBool())
                    core_.clock.advance_us(in_.ConsumeIntegralInRange<std::int64_t>(0, 1LL << 40));
                core_.timer.timer_read();
                break;
            case 15:
                statement_check();
                break;
            case 16:
                core_.errors.raise_error(some_int(in_));
                break;
            case 17:
                if (in_.ConsumeBool()) {
                    core_.random.seed_random(
                        std::bit_cast<double>(in_.ConsumeIntegral<std::uint64_t>()));
                }
                if (!(core_.random.random_next() < 1.0f) && !core_.state.error_pending()) {
                    violated("a random number reached 1");
                }
                break;
            case 18:
                switch (in_.ConsumeIntegralInRange<int>(0, 2)) {
                    case 0:
                        core_.window.set_fullscreen(some_int(in_), flags<FullscreenGiven>(in_, 1));
                        break;
                    case 1:
                        core_.window.cycle_fullscreen();
                        break;
                    default:
                        core_.window.set_window_title(in_.ConsumeRandomLengthString(40));
                        break;
                }
                core_.window.carry_out_request();
                break;
            case 19:
                // A wait that runs out at once: the clock may stand still.
                end_pause();
                core_.timer.sleep_wait_for(in_.ConsumeIntegralInRange<int>(-5, 0));
                break;
            case 20:
                request_stop();
                break;
            default:
                core_.program_end.end_without_prompt();
        }
    }

    FuzzedDataProvider& in_;
    CoreFixture core_;
    std::optional<PageSnapshot> pending_;
    PageSnapshot now_;
};

}  // namespace
}  // namespace tq

// The name libFuzzer calls.
extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming)
    const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    tq::Run run(in);
    run.run();
    return 0;
}
