#include "runtime/window/freeglut/freeglut_backend.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "runtime/platform/process.h"
#include "runtime/platform/x11_display_check.h"
#include "runtime/window/freeglut/freeglut_keys.h"
#include "runtime/window/freeglut/freeglut_options.h"
#include "runtime/window/freeglut/toolkit_window_hook.h"
#include "runtime/window/x11/window_properties.h"

namespace tq {

std::unique_ptr<WindowBackend> make_window_backend() {
    return std::make_unique<freeglut::FreeglutBackend>();
}

std::span<const ToolkitOption> toolkit_command_line_options() {
    return freeglut::command_line_options();
}

namespace freeglut {

namespace {

// Longer toolkit messages are cut: they are one line, and the cause comes first.
constexpr std::size_t TOOLKIT_MESSAGE_BYTES = 512;

FreeglutBackend& self(void* user_data) { return *static_cast<FreeglutBackend*>(user_data); }

ToolkitModifiers toolkit_modifiers() {
    const int m = glutGetModifiers();
    return {(m & GLUT_ACTIVE_SHIFT) != 0, (m & GLUT_ACTIVE_CTRL) != 0, (m & GLUT_ACTIVE_ALT) != 0};
}

void key_event(WindowEvents& events, std::int32_t code, bool pressed) {
    if (pressed) {
        events.key_down(code);
    } else {
        events.key_up(code);
    }
}

// The toolkit ends the process after reporting a fatal error; end it without static
// clean-up, since the program and display-loop threads are already running.
void on_toolkit_error(const char* format, va_list arguments, void*) {
    std::array<char, TOOLKIT_MESSAGE_BYTES> message{};
    std::vsnprintf(message.data(), message.size(), format, arguments);
    platform::end_without_display(message.data());
}

void on_toolkit_warning(const char* format, va_list arguments, void*) {
    std::fputs("tessaloquine: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputs("\n", stderr);
}

void register_key_callbacks(WindowEvents& events) {
    glutKeyboardFuncUcall(
        [](unsigned char key, int, int, void* e) {
            key_event(*static_cast<WindowEvents*>(e), char_key_code(key, toolkit_modifiers()),
                      true);
        },
        &events);
    glutKeyboardUpFuncUcall(
        [](unsigned char key, int, int, void* e) {
            key_event(*static_cast<WindowEvents*>(e), char_key_code(key, toolkit_modifiers()),
                      false);
        },
        &events);
    glutSpecialFuncUcall(
        [](int key, int, int, void* e) {
            if (const std::optional<std::int32_t> code = special_key_code(key))
                key_event(*static_cast<WindowEvents*>(e), *code, true);
        },
        &events);
    glutSpecialUpFuncUcall(
        [](int key, int, int, void* e) {
            if (const std::optional<std::int32_t> code = special_key_code(key))
                key_event(*static_cast<WindowEvents*>(e), *code, false);
        },
        &events);
}

}  // namespace

void FreeglutBackend::open_window_and_run(int& argc, char** argv, const WindowOpening& opening,
                                          WindowEvents& events) {
    events_ = &events;
    glutInitErrorFuncUcall(on_toolkit_error, nullptr);
    glutInitWarningFuncUcall(on_toolkit_warning, nullptr);
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    // No depth buffer: nothing is depth-tested, and a software GL zeroes one at every new
    // window size (at 3840x2160, 33 MB and a third of the first picture's time).
    glutInitDisplayMode(GLUT_DOUBLE);
    glutInitWindowSize(opening.width, opening.height);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0)
        platform::end_without_display("the display offers no double-buffered RGBA mode");
    glutCreateWindow(opening.title.c_str());
    // The toolkit sets only WM_NAME.
    x11::name_window(toolkit_window(), opening.title);
    window_id_ = glXGetCurrentDrawable();

    glutDisplayFuncUcall([](void* p) { self(p).events_->display(); }, this);
    glutTimerFuncUcall(
        REDISPLAY_FIRST_DELAY_MS, [](int, void* p) { self(p).redisplay_timer(); }, 0, this);
    register_key_callbacks(events);
    glutReshapeFuncUcall([](int w, int h, void* p) { self(p).events_->reshaped(w, h); }, this);

    events.window_opened(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    // Without the hook the window still works: the toolkit then handles the close button
    // itself, which ends its event loop and so the program, and Pause goes unseen.
    static_cast<void>(install_toolkit_window_hook({
        .close_requested = [&events] { events.close_requested(); },
        .key =
            [&events](ToolkitKey key, bool pressed) {
                key_event(events, pause_key_code(key == ToolkitKey::break_key), pressed);
            },
        .focus_lost = [&events] { events.focus_lost(); },
        .exposed = [&events] { events.exposed(); },
        .focus_regained =
            [&events](const platform::HeldKeyStates& down) { events.focus_regained(down); },
        .screen_resized = [&events] { events.screen_resized(); },
        // Either way a full-screen window is fitted to the screen again.
        .screen_uncovered = [&events] { events.screen_resized(); },
        .compositing_changed =
            [&events](bool composited) { events.compositing_changed(composited); },
    }));
    glutMainLoop();

    // The loop returns only if the toolkit lost its window after all: treat it as closing,
    // and wait here for the display loop to end the process.
    events.close_requested();
    for (;;) platform::sleep_ms(100);
}

void FreeglutBackend::redisplay_timer() {
    events_->redisplay_timer();
    // Re-armed for the whole interval: a sleep on the main thread here would only hold up its
    // key events and cost a system call each time.
    const int interval_ms = static_cast<int>(1000.0 / REDISPLAY_RATE);
    glutTimerFuncUcall(
        static_cast<unsigned>(interval_ms), [](int, void* p) { self(p).redisplay_timer(); }, 0,
        this);
}

void FreeglutBackend::set_title(const std::string& title) {
    glutSetWindowTitle(title.c_str());
    x11::name_window(toolkit_window(), title);
}

// The toolkit already sets WM_CLIENT_MACHINE, which goes with _NET_WM_PID. It maps the window
// as it creates it, so these come just after the map: docks and task lists follow a later
// WM_CLASS, but a window manager that reads it only when it takes the window on (openbox's
// per-application rules) does not see it.
void FreeglutBackend::identify(const WindowDesktopIdentity& identity) {
    x11::identify_window(toolkit_window(), identity);
}

void FreeglutBackend::request_redraw() { glutPostRedisplay(); }

void FreeglutBackend::reshape(int width, int height) { glutReshapeWindow(width, height); }

// Without a window manager the toolkit's own switch will not do: it sizes the window to the
// screen as it was when the toolkit started, and takes the window's position for a frame
// border, shifting the window off the corner by it.
void FreeglutBackend::enter_fullscreen() {
    if (x11::window_unmanaged(toolkit_window())) {
        x11::fill_screen_with_window(toolkit_window());
    } else {
        glutFullScreen();
    }
}

bool FreeglutBackend::fit_fullscreen_to_screen() {
    if (!x11::window_unmanaged(toolkit_window())) return false;
    x11::fill_screen_with_window(toolkit_window());
    return true;
}

DrawingSize FreeglutBackend::hold_drawing_size(bool fullscreen, bool regions_only) {
    return drawing_size_.hold(fullscreen, regions_only);
}

void FreeglutBackend::release_drawing_size() { drawing_size_.release(); }

void FreeglutBackend::present_whole() {
    glutSwapBuffers();
    drawing_size_.swapped();
}

bool FreeglutBackend::can_present_region() {
    if (!region_presenter_) region_presenter_ = x11::RegionPresenter::for_current_context();
    return region_presenter_->can_present();
}

void FreeglutBackend::present_region(int x, int y, int width, int height) {
    region_presenter_->present(x, y, width, height);
}

}  // namespace freeglut

}  // namespace tq
