// What happens when an X server goes away under the program: every connection the process
// has (the toolkit's, the keyboard state's, a message box's) fails its next request into
// one handler, which ends the process once, with one line on standard error naming the
// display and status 1; or, when Xlib failed for want of memory while the server is well,
// one line naming the shortage, with status 1 too. Without it Xlib calls exit() from
// whichever thread failed, two at once, which crashes in the exit handlers or deadlocks
// between the toolkit's and the GL library's clean-up.
//
// THREADING: install on the main thread before the first connection opens. The handler runs
// on whichever thread's connection failed; the first one ends the process, any other waits
// for that.
#pragma once

namespace tq::platform {

inline constexpr int EXIT_DISPLAY_LOST = 1;

void end_process_when_a_display_is_lost();

}  // namespace tq::platform
