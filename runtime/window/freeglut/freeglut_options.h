// freeglut's own command-line options on X11, which the program hands on to it. Pure.
//
// THREADING: constants; any thread.
#pragma once

#include <span>

#include "runtime/window/window_backend.h"

namespace tq::freeglut {

std::span<const ToolkitOption> command_line_options();

}  // namespace tq::freeglut
