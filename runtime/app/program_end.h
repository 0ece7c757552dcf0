// The program's last statement: a prompt on the bottom text row, a wait for a new key, and
// the request to end; or the request alone, for a program that runs without anyone at the
// keyboard.
//
// THREADING: end_program runs on the program thread. It reads keys through the keyboard's
// queue (one reader, this thread) and hands the end to the display loop via end_request.
#pragma once

#include "runtime/core/frame_state.h"
#include "runtime/core/process_exit.h"
#include "runtime/input/keyboard.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_output.h"

namespace tq {

inline constexpr int END_PROMPT_POLL_MS = 100;
inline constexpr const char* END_PROMPT = "Press any key to continue";

class ProgramEnd {
  public:
    ProgramEnd(FrameState& state, Screen& screen, TextOutput& text, Keyboard& keyboard,
               ProcessExit& exit);

    [[noreturn]] void end_program();
    // The end without the prompt, as the prompt's key would end it.
    [[noreturn]] void end_without_prompt();

  private:
    FrameState& state_;
    Screen& screen_;
    TextOutput& text_;
    Keyboard& keyboard_;
    ProcessExit& exit_;
};

}  // namespace tq
