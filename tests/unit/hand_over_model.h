// A model of the hand-over of pictures from the display step to the window: the real
// display step, frame pool and presentation on a core of doubles, the GL and the window
// below the presentation replaced by a mirror of what the texture holds, what is drawn
// into the back buffer and what the window shows (hand_over_model_test.cpp says what the
// test does with it).
//
// The program side makes pages and runs the display step, and keeps a copy of the page each
// picture was made of; the window side runs the presentation and the toolkit's events.
// Each checks the invariants it can see after every step and names the first failure.
//
// THREADING: program_step() on one thread and window_step() on one thread, the same or two
// (Sharing::threads); they meet only in the runtime's shared objects and in the pictures'
// copies, which are under a lock. failed(), first_failure() and counts() on any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace tq::model {

// Lockstep: both sides on one thread, and the program side runs in the middle of every read
// of a frame buffer, as it may while the main thread reads one. Threads: each on its own.
enum class Sharing { lockstep, threads };

struct Counts {
    long steps = 0;
    long display_steps = 0;
    long pictures = 0;
    long displays = 0;
    long whole_presents = 0;
    long region_presents = 0;
    long refused_uploads = 0;
    long window_changes = 0;
    long latency_checks = 0;
};

class HandOver {
  public:
    HandOver(unsigned seed, Sharing sharing);
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // One random action of the program: a stroke, a clear, a palette entry, a mode change, a
    // page kept in the raised part, a full-screen request, or a display step.
    void program_step();
    // One random event of the main thread: the redisplay timer, a display, the manager's answer
    // to a resize, an uncovered part of the window, a new screen size, Alt+Enter, Pause.
    void window_step();

    bool failed() const;
    // The first failure seen, with the step it came at; empty when none.
    std::string first_failure() const;
    Counts counts() const;

    struct Model;

  private:
    std::unique_ptr<Model> model_;
};

}  // namespace tq::model
