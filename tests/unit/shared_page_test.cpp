// The shared page against an adversary: a program thread that draws, erases and restores
// bytes in the worst orders while the real display step and a consumer of frames run. The
// display step reads the page with no lock, so whatever the program does between two of its
// reads must leave every region it reports inside the page, and once the program stops the
// next frame must equal the page.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "runtime/display/display_step.h"
#include "runtime/screen/page_memory.h"
#include "tests/support/test_seed.h"
#include "tests/support/test_steps.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

// TQ_ADVERSARY_STEPS display steps, or a number that keeps the test within a minute in every
// build: under the thread sanitizer a step with the writer beside it costs milliseconds.
#if defined(__SANITIZE_THREAD__)
constexpr long DEFAULT_ADVERSARY_STEPS = 5000;
#else
constexpr long DEFAULT_ADVERSARY_STEPS = 50000;
#endif

bool inside(const PixelRect& r, int width, int height) {
    return r.empty() || (r.x0 >= 0 && r.y0 >= 0 && r.x1 < width && r.y1 < height);
}

TEST(ChangedRect, StaysInsideThePageWhileTheProgramRestoresBytes) {
    // Guards against a backward scan that no longer finds the byte the forward scan found,
    // because the program put it back in between: its "nothing" became a row or a column
    // past the page, which the display step then copied and converted.
    constexpr int WIDTH = 640;
    constexpr int HEIGHT = 350;
    std::vector<std::uint64_t> page_words(WIDTH * HEIGHT / 8), copy_words(WIDTH * HEIGHT / 8);
    auto* page = reinterpret_cast<std::uint8_t*>(page_words.data());
    const auto* copy = reinterpret_cast<const std::uint8_t*>(copy_words.data());
    // The first byte, the last byte, the first of a middle row: each set and put back.
    const std::size_t places[] = {0, WIDTH * HEIGHT - 1, WIDTH * 100};
    std::atomic<bool> done{false};
    std::thread program([&] {
        for (unsigned k = 0; !done.load(); ++k) {
            std::uint8_t* at = page + places[k % 3];
            page_memory::store_byte(at, 9);
            page_memory::store_byte(at, 0);
        }
    });
    int outside = 0;
    for (int i = 0; i < 20000; ++i) {
        if (!inside(page_memory::changed_rect(page, copy, WIDTH, HEIGHT), WIDTH, HEIGHT)) ++outside;
    }
    done.store(true);
    program.join();
    EXPECT_EQ(outside, 0);
}

// Every frame's changed region inside its picture, as both sides of the pool see it.
bool frames_inside(const FramePool& frames) {
    for (const DisplayFrame& frame : frames.all_frames()) {
        if (!inside(frame.changed, frame.width, frame.height)) return false;
    }
    return true;
}

TEST(SharedPage, AdversaryCannotPushARegionOutOfThePageAndTheLastFrameEqualsIt) {
    // Guards the display step's reads of a page the program changes under it: erase and
    // restore between two scans, whole rows, the first and last byte, palette entries, and
    // mode changes through the handshake. A stray copy or conversion shows under the address
    // sanitizer, an unsynchronised access under the thread sanitizer.
    testing::CoreFixture f;
    f.set_mode9();
    f.state.display_loop_started.store(1);  // mode changes now take the handshake
    const testing::TestSeed seed = testing::test_seed();
    const long steps =
        testing::steps_from_environment("TQ_ADVERSARY_STEPS", DEFAULT_ADVERSARY_STEPS);
    std::atomic<long> steps_made{0};
    std::atomic<bool> program_done{false};
    std::atomic<bool> display_done{false};
    std::atomic<long> outside{0};

    std::thread display([&] {
        while (steps_made.load() < steps || !program_done.load()) {
            const std::int64_t taken = f.frames.next_frame_order.load();
            f.step.display_step();
            f.step.count_display_pass();
            if (!frames_inside(f.frames)) outside.fetch_add(1);
            // Only the steps that read the page count; a mode change holds the others off.
            if (f.frames.next_frame_order.load() != taken) steps_made.fetch_add(1);
        }
        display_done.store(true);
    });
    std::thread consumer([&] {
        while (!display_done.load()) {
            const FrameChoice choice = f.frames.take_newest_for_showing();
            std::this_thread::yield();  // a window takes frames, it does not spin on them
            if (choice.index == NO_FRAME) continue;
            const DisplayFrame& frame = f.frames.frame(choice.index);
            if (!inside(frame.changed, frame.width, frame.height)) outside.fetch_add(1);
        }
    });
    std::thread program([&] {
        std::mt19937 random(seed.value);
        while (steps_made.load() < steps) {
            ScreenPage& page = *f.screen.active_page();
            const std::size_t bytes = static_cast<std::size_t>(page.width) * page.height *
                                      (page.mode == MODE_TEXT ? 2 : 1);
            const auto row =
                static_cast<std::size_t>(page.width) * (page.mode == MODE_TEXT ? 2 : 1);
            const auto colour = static_cast<std::uint8_t>(random() % 16);
            switch (random() % 8) {
                case 0: {  // a byte changed and put back, as the cube's erase does
                    std::uint8_t* at = page.pixels + random() % bytes;
                    const std::uint8_t old = page_memory::load_byte(at);
                    page_memory::store_byte(at, colour);
                    page_memory::store_byte(at, old);
                    break;
                }
                case 1:  // the first and the last byte
                    page_memory::store_byte(page.pixels, colour);
                    page_memory::store_byte(page.pixels + bytes - 1, colour);
                    page_memory::store_byte(page.pixels, 0);
                    break;
                case 2: {  // a whole row, then blank again
                    std::uint8_t* at = page.pixels + (random() % (bytes / row)) * row;
                    page_memory::fill(at, colour, row);
                    page_memory::fill(at, 0, row);
                    break;
                }
                case 3:
                case 4: {  // a short stroke that stays
                    const std::size_t at = random() % (bytes - 64);
                    for (std::size_t i = 0; i < 64; i += 1 + random() % 4)
                        page_memory::store_byte(page.pixels + at + i, colour);
                    break;
                }
                case 5:
                    page_memory::store_u32(&page.palette->entries[random() % 16],
                                           0xFF000000u | (random() & 0xFFFFFFu));
                    break;
                case 6:
                    if (random() % 200 == 0) {
                        const std::int32_t mode = page.mode == MODE_TEXT ? MODE_EGA_640X350 : 0;
                        f.screen.set_screen_mode(mode, 0, 0, ModeGiven::mode);
                    }
                    break;
                default:
                    std::this_thread::yield();
            }
        }
        if (f.screen.active_page()->mode != MODE_EGA_640X350)
            f.screen.set_screen_mode(MODE_EGA_640X350, 0, 0, ModeGiven::mode);
        program_done.store(true);
    });
    program.join();
    display.join();
    consumer.join();
    std::printf("%ld adversarial display steps\n", steps_made.load());

    EXPECT_EQ(outside.load(), 0) << seed;
    EXPECT_EQ(f.state.pending_error.load(), 0u) << seed;
    EXPECT_TRUE(f.dialogs.shown.empty()) << seed;
    // The program has stopped: the next step brings the frame up to the page exactly.
    f.step.display_step();
    const FrameChoice last = f.frames.take_newest_for_showing();
    ASSERT_NE(last.index, NO_FRAME);
    const DisplayFrame& frame = f.frames.frame(last.index);
    const ScreenPage& page = *f.screen.visible_page();
    ASSERT_EQ(frame.width, page.width);
    ASSERT_EQ(frame.height, page.height);
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(page.width) * page.height);
    DisplayStep::convert_indexed(page.pixels, page.palette->entries.data(), expected.data(),
                                 expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.buffer.get())) << seed;
}

}  // namespace
}  // namespace tq
