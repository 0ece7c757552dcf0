// What desktop shells read to match the window to the program's desktop entry and to show
// it in docks and task switchers: the window's class (dist/tessaloquine.desktop's
// StartupWMClass names the same) and a built-in icon for when no entry matches, such as a
// program run from its build folder.
//
// THREADING: constants and a pure function; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tq {

// WM_CLASS: the instance and the class. Every program of the runtime is one application to
// a desktop, the short one too.
inline constexpr std::string_view WINDOW_INSTANCE = "tessaloquine";
inline constexpr std::string_view WINDOW_CLASS = "Tessaloquine";

// A panel's size, a title bar's or task list's, and a switcher's; larger ones come from the
// installed scalable icon.
inline constexpr std::array<int, 3> WINDOW_ICON_SIZES = {16, 32, 48};

// The installed icon drawn at each of WINDOW_ICON_SIZES in _NET_WM_ICON's layout: per image
// its width, its height, then its pixels row by row as 0xAARRGGBB. The wireframe cube on a
// black rounded square with a grey frame; the corners outside it are see-through.
std::vector<std::uint32_t> window_icon_images();

}  // namespace tq
