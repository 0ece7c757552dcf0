// For test programs that draw the benchmark's cube: the window titled and full screen, a
// mode-9 page, and the scene set up as the benchmark's run sequence sets it up.
//
// THREADING: the program thread.
#pragma once

#include "benchmark/cube_scene.h"
#include "runtime/app/program_services.h"

namespace tq::testing {

void start_cube_page(const ProgramServices& rt, CubeScene& scene);

}  // namespace tq::testing
