// Presents 300 new 640x350 frames stretched over a full-screen window and reports the
// processor time per presented frame: the main thread's, and the whole process's less the
// thread that makes the frames. Beside it, the same job done through SDL2's streaming
// texture, the usual way to put a software picture on screen (built when SDL2 is present).
//
// Usage: presentation_bench            runs both paths as child processes and compares
//        presentation_bench ours|sdl2  runs one path (needs DISPLAY; a 1920x1080 screen)
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "runtime/display/frame_pool.h"
#include "runtime/display/presentation.h"
#include "runtime/screen/window_settings.h"
#include "runtime/platform/process.h"
#include "runtime/platform/x11_dialogs.h"
#include "runtime/screen/display_handshake.h"

#if defined(TQ_HAVE_SDL2)
#include <SDL2/SDL.h>
#endif

namespace {

constexpr int FRAMES = 300;
constexpr int WARM_UP_FRAMES = 20;
constexpr int WIDTH = 640;
constexpr int HEIGHT = 350;

double cpu_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double thread_cpu_ms(pthread_t thread) {
    clockid_t clock;
    pthread_getcpuclockid(thread, &clock);
    return cpu_ms(clock);
}

// A moving pattern, so every frame differs.
void paint(std::uint32_t* pixels, int frame) {
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            pixels[y * WIDTH + x] = 0xFF000000u | static_cast<std::uint32_t>(((x + frame) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | (frame & 0xFF));
        }
    }
}

struct Measurement {
    double main_ms_per_frame;
    double process_ms_per_frame;
};

void report(const char* path, const Measurement& m) {
    std::printf("%s %.3f %.3f\n", path, m.main_ms_per_frame, m.process_ms_per_frame);
    std::fflush(stdout);
}

[[noreturn]] void run_ours(int argc, char** argv) {
    static tq::FrameState state;
    static tq::DisplayHandshake handshake;
    static tq::FramePool frames;
    static tq::WindowSettings settings{state, handshake};
    static tq::platform::X11Dialogs dialogs;
    static tq::Presentation presentation{state, frames, settings, dialogs};
    settings.set_fullscreen(tq::FULLSCREEN_METHOD_STRETCH, tq::FullscreenGiven::none);
    const pthread_t main_thread = pthread_self();

    std::thread([main_thread] {
        double main_start = 0, process_start = 0, producer_start = 0;
        for (int k = 0; k < WARM_UP_FRAMES + FRAMES; ++k) {
            if (k == WARM_UP_FRAMES) {
                main_start = thread_cpu_ms(main_thread);
                process_start = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
                producer_start = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
            }
            int index;
            while ((index = frames.take_for_writing()) == tq::NO_FRAME) tq::platform::sleep_ms(1);
            tq::DisplayFrame& frame = frames.frames[static_cast<std::size_t>(index)];
            if (!frame.buffer) {
                frame.buffer.reset(new std::uint32_t[WIDTH * HEIGHT]);
                frame.capacity = WIDTH * HEIGHT * 4;
            }
            frame.width = WIDTH;
            frame.height = HEIGHT;
            paint(frame.buffer.get(), k);
            frames.finish_writing(index, true);
            // Wait until the window shows it, so that every frame is presented once.
            while (frame.state.load() == tq::FrameStatus::ready) tq::platform::sleep_ms(1);
        }
        const double producer = cpu_ms(CLOCK_THREAD_CPUTIME_ID) - producer_start;
        report("ours", {(thread_cpu_ms(main_thread) - main_start) / FRAMES,
                        (cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process_start - producer) / FRAMES});
        tq::platform::exit_process(0);
    }).detach();
    presentation.open_window_and_run(argc, argv, nullptr, nullptr);
}

#if defined(TQ_HAVE_SDL2)
int run_sdl2() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Without a window manager a full-screen request is not honoured: cover the screen with
    // a borderless window instead, which is what a full-screen window amounts to.
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    SDL_Window* window = SDL_CreateWindow("presentation", 0, 0, desktop.w, desktop.h, SDL_WINDOW_BORDERLESS);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, WIDTH, HEIGHT);
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::fprintf(stderr, "SDL2 renderer %s, output %dx%d\n", info.name, output_width, output_height);
    std::string pixels(WIDTH * HEIGHT * 4, '\0');
    auto* buffer = reinterpret_cast<std::uint32_t*>(pixels.data());
    double main_start = 0, process_start = 0;
    for (int k = 0; k < WARM_UP_FRAMES + FRAMES; ++k) {
        if (k == WARM_UP_FRAMES) {
            main_start = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
            process_start = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
        }
        // The picture is made outside the measured share, as the display loop makes ours.
        const double before_paint = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
        paint(buffer, k);
        const double paint_ms = cpu_ms(CLOCK_THREAD_CPUTIME_ID) - before_paint;
        main_start += k >= WARM_UP_FRAMES ? paint_ms : 0;
        process_start += k >= WARM_UP_FRAMES ? paint_ms : 0;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        SDL_UpdateTexture(texture, nullptr, buffer, WIDTH * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    report("sdl2", {(cpu_ms(CLOCK_THREAD_CPUTIME_ID) - main_start) / FRAMES,
                    (cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process_start) / FRAMES});
    std::fflush(stdout);
    _exit(0);  // skip the driver's teardown; nothing is measured after this
}
#endif

bool run_child(const char* self, const char* path, Measurement& m) {
    const std::string command = std::string(self) + " " + path;
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return false;
    char name[16];
    const bool ok = std::fscanf(child, "%15s %lf %lf", name, &m.main_ms_per_frame, &m.process_ms_per_frame) == 3;
    return pclose(child) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0) run_ours(argc, argv);
#if defined(TQ_HAVE_SDL2)
    if (argc > 1 && std::strcmp(argv[1], "sdl2") == 0) return run_sdl2();
#endif
    Measurement ours{}, sdl2{};
    if (!run_child(argv[0], "ours", ours)) {
        std::fprintf(stderr, "presentation_bench: our path failed (is DISPLAY a 1920x1080 screen?)\n");
        return 1;
    }
    std::printf("Presenting %d frames of %dx%d stretched to full screen, processor ms per frame:\n", FRAMES, WIDTH, HEIGHT);
    std::printf("  ours: main thread %.3f, process %.3f\n", ours.main_ms_per_frame, ours.process_ms_per_frame);
#if defined(TQ_HAVE_SDL2)
    if (run_child(argv[0], "sdl2", sdl2)) {
        std::printf("  SDL2: main thread %.3f, process %.3f\n", sdl2.main_ms_per_frame, sdl2.process_ms_per_frame);
        std::printf("Ratios ours / SDL2: main thread %.2fx, process %.2fx\n", ours.main_ms_per_frame / sdl2.main_ms_per_frame,
                    ours.process_ms_per_frame / sdl2.process_ms_per_frame);
    }
#else
    std::printf("  SDL2: not built (libsdl2-dev absent)\n");
#endif
    return 0;
}
