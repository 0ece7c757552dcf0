#include "runtime/window/freeglut/freeglut_options.h"

#include <array>

namespace tq::freeglut {

namespace {

// glutInit takes these out of the arguments; the first two take a value.
constexpr std::array<ToolkitOption, 7> OPTIONS = {{
    {.name = "-display", .value = "NAME", .names_display = true},
    {.name = "-geometry", .value = "WxH+X+Y", .names_display = false},
    {.name = "-iconic", .value = "", .names_display = false},
    {.name = "-sync", .value = "", .names_display = false},
    {.name = "-direct", .value = "", .names_display = false},
    {.name = "-indirect", .value = "", .names_display = false},
    {.name = "-gldebug", .value = "", .names_display = false},
}};

}  // namespace

std::span<const ToolkitOption> command_line_options() { return OPTIONS; }

}  // namespace tq::freeglut
