// What presenting the benchmark's animation costs, full screen: 300 frames of the cube flying
// at the viewer (each drawn into a mode-9 page and converted by the real display step), one
// every display step as the display loop makes them, stretched over the whole screen. Reported per
// second: the main thread's processor time, and the whole process's less the thread that
// makes the frames. Beside it, the same frames at the same pace through SDL2's streaming
// texture, the usual way to put a software picture on screen (its texture updated with the
// changed region only, then the usual clear, copy and present).
//
// Then a still picture: the real program on its title screen, its whole process's share of
// a core over ten seconds, beside the same share while it animates.
//
// Usage: presentation_bench                 runs everything as child processes and compares
//        presentation_bench ours|sdl2|still one part (needs DISPLAY; a 1920x1080 screen)
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmark/cube_flight.h"
#include "perf/bench_clock.h"
#include "runtime/core/retrace_timing.h"
#include "runtime/display/frame_pool.h"
#include "runtime/platform/process.h"
#include "runtime/platform/x11_dialogs.h"
#include "runtime/window/gl_window_drawing.h"
#include "runtime/window/presentation.h"
#include "runtime/window/window_backend.h"
#include "runtime/window_model/window_settings.h"
#include "tests/support/cube_scene_fixture.h"

#if defined(TQ_HAVE_SDL2)
#include <SDL2/SDL.h>
#endif

// Xlib last: its macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int FRAMES = 300;
constexpr int WARM_UP_FRAMES = 20;
constexpr int COLOUR = 9;
// A new picture every second display pass.
constexpr auto FRAME_PERIOD = std::chrono::microseconds(tq::DISPLAY_STEP_PERIOD_US);
constexpr int STILL_SETTLE_MS = 4000;
constexpr int STILL_MEASURE_MS = 10000;
constexpr int RUNS = 3;

using tq::bench::clock_ms;
using tq::bench::thread_cpu_ms;
using tq::bench::wall_ms;

// The benchmark's frames: the cube erased at its last distance and drawn at the next, the
// page then converted by the display step into a frame of the pool.
struct CubeFrames : tq::testing::CubeSceneFixture {
    int frame_number = 0;

    CubeFrames() { prepare(); }

    // The next frame, made ready in the pool.
    void make_next() {
        if (frame_number > 0) scene.draw_cube(tq::flight_distance(frame_number - 1), 0);
        scene.draw_cube(tq::flight_distance(frame_number), COLOUR);
        ++frame_number;
        step.display_step();
    }
};

struct Measurement {
    double main_ms_per_s;
    double process_ms_per_s;
};

void report(const char* path, const Measurement& m) {
    std::printf("%s %.3f %.3f\n", path, m.main_ms_per_s, m.process_ms_per_s);
    std::fflush(stdout);
}

// The window's events that the presentation takes; no keys, no close.
struct PresentationEvents : tq::WindowEvents {
    tq::Presentation& presentation;

    explicit PresentationEvents(tq::Presentation& p) : presentation(p) {}
    void window_opened(int screen_width, int screen_height) override {
        presentation.window_opened(screen_width, screen_height);
    }
    void display() override { presentation.on_display(); }
    void reshaped(int width, int height) override { presentation.on_reshape(width, height); }
    void redisplay_timer() override { presentation.redisplay_timer(); }
    void key_down(std::int32_t) override {}
    void key_up(std::int32_t) override {}
    void close_requested() override {}
    void exposed() override { presentation.window_exposed(); }
    void screen_resized() override { presentation.screen_resized(); }
    void compositing_changed(bool composited) override {
        presentation.compositing_changed(composited);
    }
    void focus_lost() override {}
    void focus_regained(const tq::platform::HeldKeyStates&) override {}
};

[[noreturn]] void run_ours(int argc, char** argv) {
    static CubeFrames cube;
    static tq::platform::X11Dialogs dialogs;
    static const std::unique_ptr<tq::WindowBackend> backend = tq::make_window_backend();
    static tq::GlWindowDrawing drawing;
    static const tq::platform::SystemClock clock;
    static tq::Presentation presentation{cube.state, cube.frames, cube.window,         dialogs,
                                         *backend,   drawing,     cube.shown_pictures, clock};
    static PresentationEvents events{presentation};
    cube.window.set_fullscreen(tq::FULLSCREEN_METHOD_STRETCH, tq::FullscreenGiven::none);
    const pthread_t main_thread = pthread_self();

    std::thread([main_thread] {
        double main_start = 0, process_start = 0, producer_start = 0, wall_start = 0;
        auto next = std::chrono::steady_clock::now();
        for (int k = 0; k < WARM_UP_FRAMES + FRAMES; ++k) {
            if (k == WARM_UP_FRAMES) {
                main_start = thread_cpu_ms(main_thread);
                process_start = clock_ms(CLOCK_PROCESS_CPUTIME_ID);
                producer_start = clock_ms(CLOCK_THREAD_CPUTIME_ID);
                wall_start = wall_ms();
            }
            cube.make_next();
            next += FRAME_PERIOD;
            std::this_thread::sleep_until(next);
        }
        const double seconds = (wall_ms() - wall_start) / 1000.0;
        const double producer = clock_ms(CLOCK_THREAD_CPUTIME_ID) - producer_start;
        report("ours", {(thread_cpu_ms(main_thread) - main_start) / seconds,
                        (clock_ms(CLOCK_PROCESS_CPUTIME_ID) - process_start - producer) / seconds});
        tq::platform::exit_process(0);
    }).detach();
    presentation.open_window_and_run(argc, argv, events);
}

#if defined(TQ_HAVE_SDL2)
int run_sdl2() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Without a window manager a full-screen request is not honoured: cover the screen with
    // a borderless window instead, which is what a full-screen window amounts to.
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    SDL_Window* window =
        SDL_CreateWindow("presentation", 0, 0, desktop.w, desktop.h, SDL_WINDOW_BORDERLESS);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    static CubeFrames cube;
    cube.make_next();
    const tq::DisplayFrame* first = &cube.frames.frame(0);
    for (const tq::DisplayFrame& f : cube.frames.all_frames()) {
        if (f.state.load() == tq::FrameStatus::ready) first = &f;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          first->width, first->height);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::fprintf(stderr, "SDL2 renderer %s, window %dx%d\n", info.name, desktop.w, desktop.h);
    double main_start = 0, process_start = 0, wall_start = 0;
    auto next = std::chrono::steady_clock::now();
    for (int k = 0; k < WARM_UP_FRAMES + FRAMES; ++k) {
        if (k == WARM_UP_FRAMES) {
            main_start = clock_ms(CLOCK_THREAD_CPUTIME_ID);
            process_start = clock_ms(CLOCK_PROCESS_CPUTIME_ID);
            wall_start = wall_ms();
        }
        // The frame is made outside the measured share, as the display loop makes ours.
        const double before_making = clock_ms(CLOCK_THREAD_CPUTIME_ID);
        if (k > 0) cube.make_next();
        const tq::FrameChoice choice = cube.frames.take_newest_for_showing();
        const tq::DisplayFrame& frame = cube.frames.frame(choice.index);
        const double making_ms = clock_ms(CLOCK_THREAD_CPUTIME_ID) - before_making;
        main_start += k >= WARM_UP_FRAMES ? making_ms : 0;
        process_start += k >= WARM_UP_FRAMES ? making_ms : 0;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        const tq::PixelRect& r =
            k == 0 ? tq::PixelRect::whole(frame.width, frame.height) : frame.changed;
        const SDL_Rect rect{r.x0, r.y0, r.width(), r.height()};
        SDL_UpdateTexture(texture, &rect,
                          frame.buffer.get() + static_cast<std::size_t>(r.y0) * frame.width + r.x0,
                          frame.width * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        next += FRAME_PERIOD;
        std::this_thread::sleep_until(next);
    }
    const double seconds = (wall_ms() - wall_start) / 1000.0;
    report("sdl2", {(clock_ms(CLOCK_THREAD_CPUTIME_ID) - main_start) / seconds,
                    (clock_ms(CLOCK_PROCESS_CPUTIME_ID) - process_start) / seconds});
    _exit(0);  // skip the driver's teardown; nothing is measured after this
}
#endif

// Processor milliseconds the process has used, from /proc.
double process_cpu_ms(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The real program's share of a core: on its title screen, which stands still, and while it
// animates after a key.
int run_still() {
    const pid_t pid = fork();
    if (pid == 0) {
        execl(TQ_PROGRAM_PATH, TQ_PROGRAM_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(STILL_SETTLE_MS));
    const double still_start = process_cpu_ms(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(STILL_MEASURE_MS));
    const double still = (process_cpu_ms(pid) - still_start) / STILL_MEASURE_MS;
    // A key through the X server: the program's window has the keyboard under Xvfb's
    // pointer-root focus once it covers the screen. SDL2's run before this one set the focus
    // to its own window, and with that window gone nobody had it.
    if (Display* display = XOpenDisplay(nullptr)) {
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        const KeyCode space = XKeysymToKeycode(display, XK_space);
        XTestFakeKeyEvent(display, space, True, CurrentTime);
        XTestFakeKeyEvent(display, space, False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const double moving_start = process_cpu_ms(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(STILL_MEASURE_MS));
    const double moving = (process_cpu_ms(pid) - moving_start) / STILL_MEASURE_MS;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::printf("still %.4f %.4f\n", still, moving);
    return 0;
}

bool run_child(const char* self, const char* path, std::vector<double>& values) {
    const std::string command = std::string(self) + " " + path;
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return false;
    char name[16];
    double a = 0, b = 0;
    const bool ok = std::fscanf(child, "%15s %lf %lf", name, &a, &b) == 3;
    values = {a, b};
    return pclose(child) == 0 && ok;
}

// The median of each figure over the runs.
std::vector<double> medians(std::vector<std::vector<double>> runs) {
    std::vector<double> result;
    for (std::size_t i = 0; i < runs.front().size(); ++i) {
        std::vector<double> values;
        for (const auto& run : runs) values.push_back(run[i]);
        std::sort(values.begin(), values.end());
        result.push_back(values[values.size() / 2]);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0) run_ours(argc, argv);
#if defined(TQ_HAVE_SDL2)
    if (argc > 1 && std::strcmp(argv[1], "sdl2") == 0) return run_sdl2();
#endif
    if (argc > 1 && std::strcmp(argv[1], "still") == 0) return run_still();
    // The paths take turns, three runs each, so that a busy moment of the machine does not
    // fall on one of them only; the medians are compared.
    std::vector<std::vector<double>> our_runs, sdl2_runs;
    for (int run = 0; run < RUNS; ++run) {
        std::vector<double> values;
        if (!run_child(argv[0], "ours", values)) {
            std::fprintf(stderr,
                         "presentation_bench: our path failed (is DISPLAY a 1920x1080 screen?)\n");
            return 1;
        }
        our_runs.push_back(values);
#if defined(TQ_HAVE_SDL2)
        if (run_child(argv[0], "sdl2", values)) sdl2_runs.push_back(values);
#endif
    }
    const std::vector<double> ours = medians(our_runs);
    std::vector<double> still;
    std::printf(
        "Presenting %d frames of the cube animation, one every %g ms, stretched to full screen,\n"
        "processor ms per second (medians of %d runs each):\n",
        FRAMES, tq::DISPLAY_STEP_PERIOD_US / 1000.0, RUNS);
    std::printf("  ours: main thread %.3f, process %.3f\n", ours[0], ours[1]);
#if defined(TQ_HAVE_SDL2)
    if (!sdl2_runs.empty()) {
        const std::vector<double> sdl2 = medians(sdl2_runs);
        std::printf("  SDL2: main thread %.3f, process %.3f\n", sdl2[0], sdl2[1]);
        std::printf("Ratios ours / SDL2: main thread %.2fx, process %.2fx\n", ours[0] / sdl2[0],
                    ours[1] / sdl2[1]);
    }
#else
    std::printf("  SDL2: not built (libsdl2-dev absent)\n");
#endif
    if (run_child(argv[0], "still", still)) {
        std::printf(
            "The program's whole process, share of a core: title screen %.4f, animating %.4f "
            "(ratio %.3f)\n",
            still[0], still[1], still[0] / still[1]);
    }
    return 0;
}
