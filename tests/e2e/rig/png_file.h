// A PNG file read back as pixels, for pictures other programs render (an SVG drawn by
// rsvg-convert, say).
//
// THREADING: test thread only.
#pragma once

#include <optional>
#include <string>

#include "tests/e2e/rig/screen_image.h"

namespace tq::e2e {

// The picture at `path`, its rect at 0,0; nullopt when it cannot be read.
std::optional<ScreenImage> read_png(const std::string& path);

}  // namespace tq::e2e
