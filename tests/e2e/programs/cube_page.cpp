/*
 * Prepares window and screen first, then the caller's scene, leaving the drawing itself to the
 * caller.
 */
#include "tests/e2e/programs/cube_page.h"

namespace tq::testing {

void start_cube_page(const ProgramServices& rt, CubeScene& scene) {
    rt.window.set_window_title("Tessaloquine");
    rt.window.set_fullscreen(FULLSCREEN_METHOD_STRETCH, FullscreenGiven::none);
    rt.screen.set_screen_mode(MODE_EGA_640X350, NOT_GIVEN, NOT_GIVEN, ModeGiven::mode);
    rt.screen.clear_screen(NOT_GIVEN, NOT_GIVEN, ClearGiven::none);
    scene.x_offset = -50;
    scene.y_offset = -150;
    // Set before the table is created, because create takes its argument from this field.
    scene.last_edge = 11;
    scene.edge_table.create(scene.last_edge);
    scene.reload_edges();
}

}  // namespace tq::testing
