#include "runtime/display/frame_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace tq {
namespace {

// The pool's frames as "f", "w3", "r2", "s1": free, or writing, ready or shown with an order.
void set_frames(FramePool& pool, const std::string& frames) {
    std::istringstream in(frames);
    std::string frame;
    for (int i = 0; i < FRAME_COUNT; ++i) {
        DisplayFrame& f = pool.frame(i);
        in >> frame;
        const char state = frame[0];
        f.state.store(state == 'w'   ? FrameStatus::writing
                      : state == 'r' ? FrameStatus::ready
                      : state == 's' ? FrameStatus::shown
                                     : FrameStatus::free);
        f.order.store(state == 'f' ? 0 : std::stoll(frame.substr(1)));
    }
}

std::string frames_of(const FramePool& pool) {
    std::string out;
    for (const DisplayFrame& f : pool.all_frames()) {
        if (!out.empty()) out += ' ';
        switch (f.state.load()) {
            case FrameStatus::free:
                out += 'f';
                continue;
            case FrameStatus::writing:
                out += 'w';
                break;
            case FrameStatus::ready:
                out += 'r';
                break;
            case FrameStatus::shown:
                out += 's';
                break;
        }
        out += std::to_string(f.order.load());
    }
    return out;
}

struct ShowCase {
    const char* name;
    const char* before;
    int index;
    bool newly_shown;
    const char* after;
};

TEST(FramePool, TheWindowShowsTheNewestReadyFrameAndFreesTheOneItShowedBefore) {
    // Guards against the window taking an older ready frame than the newest, keeping the
    // frame it showed before, or freeing or showing a frame that is being written. A ready
    // frame it passes over stays ready: the display loop may be building it anew at that
    // moment, and a window that freed it then would lose the newer picture.
    const ShowCase cases[] = {
        {"no frame finished yet", "f f f", NO_FRAME, false, "f f f"},
        {"the one ready frame", "r1 f f", 0, true, "s1 f f"},
        {"the newer of two ready frames", "r1 r2 f", 1, true, "r1 s2 f"},
        {"newest by order, not by place", "r3 f r2", 0, true, "s3 f r2"},
        {"a newer frame replaces the shown one", "s1 f r2", 2, true, "f f s2"},
        {"and an older ready one stays", "s1 r2 r3", 2, true, "f r2 s3"},
        {"the shown frame stays without a newer one", "f s2 f", 1, false, "f s2 f"},
        {"a ready frame older than the shown one is not taken", "r1 s2 f", 1, false, "r1 s2 f"},
        {"a frame being written is neither shown nor freed", "s1 r2 w3", 1, true, "f s2 w3"},
        {"the shown frame stays while the newer is being written", "s1 w2 f", 0, false, "s1 w2 f"},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        FramePool pool;
        set_frames(pool, c.before);
        const FrameChoice choice = pool.take_newest_for_showing();
        EXPECT_EQ(choice.index, c.index);
        EXPECT_EQ(choice.newly_shown, c.newly_shown);
        EXPECT_EQ(frames_of(pool), c.after);
    }
}

TEST(FramePool, OnlyAFrameNewerThanTheShownOneAsksForADrawing) {
    // Guards against the redisplay timer asking for a drawing at every tick while a ready frame
    // older than the shown one waits for the display loop to reuse it: a still picture must
    // cost nothing.
    const std::pair<const char*, bool> cases[] = {
        {"f f f", false},  {"w1 f f", false},  {"r1 f f", true},
        {"s1 r2 f", true}, {"r1 s2 f", false}, {"r1 s3 r2", false},
    };
    for (const auto& [frames, asks] : cases) {
        FramePool pool;
        set_frames(pool, frames);
        EXPECT_EQ(pool.has_ready_frame(), asks) << frames;
    }
}

struct PreviousCase {
    const char* name;
    const char* frames;
    int own;       // the frame being built
    int previous;  // the frame it is built on
};

TEST(FramePool, ATextPictureIsBuiltOnTheNewestFinishedFrame) {
    // Guards against building on an older picture than the newest, on a frame still being
    // written or already freed, or on the frame being built itself.
    const PreviousCase cases[] = {
        {"none finished yet", "w1 f f", 0, NO_FRAME},
        {"the shown frame", "s1 w2 f", 1, 0},
        {"a ready frame newer than the shown one", "s1 r2 w3", 2, 1},
        {"newest by order, not by place", "r3 w4 s2", 1, 0},
        {"never the frame being built, however new", "s1 f w5", 2, 0},
        {"a free frame does not count", "f w2 f", 1, NO_FRAME},
    };
    for (const PreviousCase& c : cases) {
        SCOPED_TRACE(c.name);
        FramePool pool;
        set_frames(pool, c.frames);
        const DisplayFrame* previous = pool.newest_finished_other_than(pool.frame(c.own));
        EXPECT_EQ(previous, c.previous == NO_FRAME ? nullptr : &pool.frame(c.previous));
    }
}

TEST(FramePool, ProducerAndConsumerThreadsHandOverWholeFramesInOrder) {
    // Guards the hand-over between the display loop and the window (run under
    // ThreadSanitizer too): the window must never show a frame being written, nor an older
    // frame after a newer one, and ends on the last frame made.
    constexpr std::int64_t FRAMES = 20000;
    // The producer goes on until the consumer has taken this many, so that the two overlap
    // however the threads are scheduled.
    constexpr int SHOWN = 1000;
    constexpr std::size_t WORDS = 64;
    FramePool pool;
    // Each frame's picture: every word holds the frame's order once it is ready.
    std::array<std::array<std::int64_t, WORDS>, FRAME_COUNT> pictures{};
    std::atomic<bool> produced{false};
    std::atomic<int> shown{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto in_time = [&] { return std::chrono::steady_clock::now() < deadline; };

    std::thread producer([&] {
        for (std::int64_t made = 0; (made < FRAMES || shown.load() < SHOWN) && in_time();) {
            const int index = pool.take_for_writing();
            if (index == NO_FRAME) {
                std::this_thread::yield();
                continue;
            }
            const std::int64_t order = pool.frame(index).order.load();
            for (std::int64_t& word : pictures[static_cast<std::size_t>(index)]) word = order;
            pool.finish_writing(index, true);
            ++made;
        }
        produced.store(true);
    });

    std::int64_t last_shown = 0;
    int torn = 0, older = 0, not_shown_state = 0;
    const auto look = [&] {
        const FrameChoice choice = pool.take_newest_for_showing();
        if (choice.index == NO_FRAME) return;
        const DisplayFrame& frame = pool.frame(choice.index);
        not_shown_state += frame.state.load() != FrameStatus::shown;
        const std::int64_t order = frame.order.load();
        older += order < last_shown || (choice.newly_shown && order == last_shown);
        for (const std::int64_t word : pictures[static_cast<std::size_t>(choice.index)])
            torn += word != order;
        if (choice.newly_shown) shown.store(shown.load() + 1);
        last_shown = order;
    };
    while (!produced.load()) look();
    producer.join();
    look();

    EXPECT_EQ(not_shown_state, 0) << "a frame shown that was no longer the shown one";
    EXPECT_EQ(older, 0) << "an older frame shown after a newer one";
    EXPECT_EQ(torn, 0) << "words of a frame being written";
    EXPECT_GE(shown.load(), SHOWN);
    EXPECT_EQ(last_shown, pool.next_frame_order.load() - 1) << "the last frame made not shown";
}

}  // namespace
}  // namespace tq
