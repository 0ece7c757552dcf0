// End-to-end tests of the error reports: a small program fails at one statement under its
// own Xvfb; the test finds the real message box through the X server, reads it back and
// answers it with real key events or a close request.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/glyphs/fonts.h"
#include "runtime/platform/x11_dialog_layout.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/x_session.h"
#include "tests/e2e/rig/xvfb_server.h"

// After the test framework: Xlib's macros must not reach its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
constexpr milliseconds BOX_BOUND{20000};
constexpr milliseconds EXIT_BOUND{5000};
constexpr milliseconds BOX_DRAWN_BOUND{5000};
constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr std::uint32_t BLACK = 0x000000;

// What the rig's session does not offer: top-level windows by title, and the owner and
// state properties of a box. A connection of its own, so no Xlib leaks into the rig.
class BoxProbe {
  public:
    explicit BoxProbe(const std::string& display_name)
        : display_(XOpenDisplay(display_name.c_str())) {
        if (display_ == nullptr) throw std::runtime_error("cannot open " + display_name);
    }
    ~BoxProbe() { XCloseDisplay(display_); }
    BoxProbe(const BoxProbe&) = delete;
    BoxProbe& operator=(const BoxProbe&) = delete;

    // The viewable top-level window whose WM_NAME is `title`.
    std::optional<WindowId> find(const std::string& title) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::optional<WindowId> found;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) ==
            0)
            return found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable) {
                continue;
            }
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
                if (title == name) found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    WindowId owner(WindowId box) {
        Window owner = 0;
        return XGetTransientForHint(display_, box, &owner) != 0 ? owner : 0;
    }

    // The atom names in the window's _NET_WM_STATE.
    std::vector<std::string> states(WindowId box) {
        std::vector<std::string> names;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom property = XInternAtom(display_, "_NET_WM_STATE", False);
        if (XGetWindowProperty(display_, box, property, 0, 32, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(display_, atoms[i]);
                names.emplace_back(name);
                XFree(name);
            }
            XFree(data);
        }
        return names;
    }

  private:
    Display* display_;
};

// The program on its own server, its window up, and the box it raised.
struct ErrorBoxRun {
    ErrorBoxRun(const std::string& mode, const std::string& box_title)
        : xvfb(SCREEN_WIDTH, SCREEN_HEIGHT),
          run(ERROR_BOX_PROGRAM_PATH, xvfb.display_name(), {mode}),
          x(xvfb.display_name()),
          probe(xvfb.display_name()) {
        const std::optional<WindowId> found = x.wait_for_program_window(run.pid(), BOX_BOUND);
        if (found) window = *found;
        wait_until([&] { return (box = probe.find(box_title).value_or(0)) != 0; }, BOX_BOUND);
    }

    ~ErrorBoxRun() { EXPECT_EQ(sanitizer_report(run.stderr_text()), ""); }

    XvfbServer xvfb;
    ProgramRun run;
    XSession x;
    BoxProbe probe;
    WindowId window = 0;
    WindowId box = 0;
};

// Counts the pixels of the box's text area that differ from the text drawn with the 8x16
// glyphs where the layout puts it: black on white.
int text_pixels_unlike(const ScreenImage& image, const ScreenRect& box, const std::string& text,
                       int buttons) {
    const platform::DialogLayout layout =
        platform::layout_dialog(text, buttons, SCREEN_WIDTH, SCREEN_HEIGHT);
    const GlyphTables glyphs;
    int wrong = 0;
    for (std::size_t row = 0; row < layout.lines.size(); ++row) {
        for (int column = 0; column < layout.columns; ++column) {
            const std::string& line = layout.lines[row];
            const auto code = static_cast<std::uint8_t>(
                column < static_cast<int>(line.size()) ? line[column] : ' ');
            const std::uint8_t* cell = glyphs.rows(FONT_8X16, code);
            for (int gy = 0; gy < 16; ++gy) {
                for (int gx = 0; gx < 8; ++gx) {
                    const int sx = box.x + layout.text_x + column * 8 + gx;
                    const int sy = box.y + layout.text_y + static_cast<int>(row) * 16 + gy;
                    const std::uint32_t expected = cell[gy * 8 + gx] != 0 ? BLACK : WHITE;
                    wrong += image.at(sx, sy) != expected;
                }
            }
        }
    }
    return wrong;
}

// The box is found once it is mapped, which can be before it is first drawn: waits for the
// text, and keeps the last picture when it never matches.
int text_pixels_unlike_when_drawn(ErrorBoxRun& r, const ScreenRect& box, const std::string& text,
                                  int buttons) {
    ScreenImage image;
    int wrong = -1;
    wait_until(
        [&] {
            image = r.x.read_screen(box);
            wrong = text_pixels_unlike(image, box, text, buttons);
            return wrong == 0;
        },
        BOX_DRAWN_BOUND, milliseconds{50});
    if (wrong != 0) {
        save_ppm(image,
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "-box.ppm");
    }
    return wrong;
}

std::string describe(ErrorBoxRun& r) {
    return "program " + ::testing::PrintToString(r.run.wait_exit(milliseconds{0})) + ", stdout:\n" +
           r.run.stdout_text() + "stderr:\n" + r.run.stderr_text();
}

constexpr const char* REPORT_TITLE = "Unhandled Error #5";
constexpr const char* REPORT_TEXT = "Line: 36 (in main module)\nIllegal function call\nContinue?";

// Guards the report box as the user sees it: title, owner, kept above, the text drawn in
// full with its line breaks, and the Y key answering Yes so the program goes on.
TEST(ErrorBoxTest, YesContinuesAfterTheReport) {
    ErrorBoxRun r("report", REPORT_TITLE);
    ASSERT_NE(r.box, 0u) << describe(r);
    EXPECT_EQ(r.x.window_title(r.box), REPORT_TITLE);
    EXPECT_EQ(r.probe.owner(r.box), r.window);
    const std::vector<std::string> states = r.probe.states(r.box);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());

    const std::optional<WindowInfo> info = r.x.window_info(r.box);
    ASSERT_TRUE(info.has_value());
    EXPECT_NEAR(info->rect.x + info->rect.width / 2, SCREEN_WIDTH / 2, 1);
    EXPECT_NEAR(info->rect.y + info->rect.height / 2, SCREEN_HEIGHT / 2, 1);
    EXPECT_EQ(text_pixels_unlike_when_drawn(r, info->rect, REPORT_TEXT, 2), 0)
        << "pixels of the box's text differ from the text";

    r.x.press_key(XK_y);
    const ExitStatus status = r.run.wait_exit(EXIT_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << describe(r);
    EXPECT_EQ(r.run.stdout_text(), "continued\n");
}

struct AnswerCase {
    const char* name;
    void (*answer)(ErrorBoxRun&);
    const char* stdout_text;
};

// Guards the other ways to answer: the focus moved to No and Enter pressing it ends the
// program in order without going on; the window manager's close request is not No, and
// neither is the box destroyed by another client, which used to leave the program waiting
// for an answer that could not come.
TEST(ErrorBoxTest, OtherAnswersDecideWhetherTheProgramGoesOn) {
    const AnswerCase cases[] = {
        {"Tab, Enter on No",
         [](ErrorBoxRun& r) {
             r.x.press_key(XK_Tab);
             r.x.press_key(XK_Return);
         },
         ""},
        {"close request", [](ErrorBoxRun& r) { r.x.send_close_request(r.box); }, "continued\n"},
        // As a script that tidies windows does it: the box is gone, not answered.
        {"box destroyed by another client", [](ErrorBoxRun& r) { r.x.destroy_window(r.box); },
         "continued\n"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorBoxRun r("report", REPORT_TITLE);
        ASSERT_NE(r.box, 0u) << describe(r);
        c.answer(r);
        const ExitStatus status = r.run.wait_exit(EXIT_BOUND);
        EXPECT_TRUE(status.exited_with(0)) << describe(r);
        EXPECT_EQ(r.run.stdout_text(), c.stdout_text);
    }
}

// Guards the arithmetic fault: a real division by zero shows the fatal box above all
// windows, and its OK ends the process with status 0 before the statement finishes.
TEST(ErrorBoxTest, DivisionByZeroShowsTheFatalBoxThenExits) {
    ErrorBoxRun r("divide", "Critical Error");
    ASSERT_NE(r.box, 0u) << describe(r);
    const std::vector<std::string> states = r.probe.states(r.box);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    const std::optional<WindowInfo> info = r.x.window_info(r.box);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(text_pixels_unlike_when_drawn(r, info->rect, "Division by zero", 1), 0);

    r.x.press_key(XK_Return);
    const ExitStatus status = r.run.wait_exit(EXIT_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << describe(r);
    EXPECT_EQ(r.run.stdout_text(), "");
}

// Guards the texture's fallbacks: when the upload, the padded copy (its memory refused) and
// the mip-maps all fail, the user gets the alert and the program goes on; it used to abort
// on the padded copy's allocation. Then guards against a storm: the alert and its error
// number come once, not again for every frame that fails the same way.
TEST(ErrorBoxTest, ATextureThatCannotBeMadeGivesAnAlertNotAnAbort) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's runtime must be the first library loaded";
#endif
    XvfbServer xvfb(SCREEN_WIDTH, SCREEN_HEIGHT);
    ProgramRun run(SHORT_PROGRAM_PATH, xvfb.display_name(), {}, {},
                   {std::string("LD_PRELOAD=") + FAILING_TEXTURES_SHIM_PATH});
    XSession x(xvfb.display_name());
    BoxProbe probe(xvfb.display_name());
    WindowId box = 0;
    ASSERT_TRUE(wait_until([&] { return (box = probe.find("Alert").value_or(0)) != 0; }, BOX_BOUND))
        << "no alert; the program is " << run.wait_exit(milliseconds{0}) << ", stderr:\n"
        << run.stderr_text();
    const std::optional<WindowInfo> info = x.window_info(box);
    ASSERT_TRUE(info.has_value());
    ScreenImage image;
    EXPECT_TRUE(wait_until(
        [&] {
            image = x.read_screen(info->rect);
            return text_pixels_unlike(image, info->rect, "gluBuild2DMipmaps failed", 1) == 0;
        },
        BOX_DRAWN_BOUND, milliseconds{50}));
    EXPECT_TRUE(run.wait_exit(milliseconds{500}).running()) << "the program did not go on";

    // The box titled "Alert" now showing `text`, or 0.
    const auto alert_showing = [&](const char* text) -> WindowId {
        const WindowId shown = probe.find("Alert").value_or(0);
        const std::optional<WindowInfo> at = shown ? x.window_info(shown) : std::nullopt;
        return at && text_pixels_unlike(x.read_screen(at->rect), at->rect, text, 1) == 0 ? shown
                                                                                         : 0;
    };
    // The shim's mip-maps fail with GLU_OUT_OF_MEMORY.
    for (const char* text : {"gluBuild2DMipmaps failed", "100902"}) {
        SCOPED_TRACE(text);
        WindowId shown = 0;
        ASSERT_TRUE(wait_until([&] { return (shown = alert_showing(text)) != 0; }, BOX_DRAWN_BOUND,
                               milliseconds{50}));
        x.give_focus(shown);
        x.press_key(XK_Return);
        ASSERT_TRUE(wait_until([&] { return alert_showing(text) == 0; }, BOX_DRAWN_BOUND));
    }
    // Frames keep coming every display step, each failing again.
    EXPECT_FALSE(wait_until([&] { return probe.find("Alert").has_value(); }, milliseconds{2000}))
        << "another alert came for the same failure";
    EXPECT_TRUE(run.wait_exit(milliseconds{0}).running()) << "the program did not go on";
}

}  // namespace
}  // namespace tq::e2e
