/*
 * Checks plan_drawing, which turns a DrawSituation into a DrawPlan: whether to draw, what to
 * upload to the texture and what to show in the window. The first test compares exact plans for
 * named situations, each made by altering one still picture. The second walks the combinations of
 * eight flags and checks conditions that must hold between situation and plan, so it also reaches
 * mixtures that the table does not name. Neither test needs a window or a texture, since the plan
 * is computed from flags alone.
 */
#include "runtime/window_model/draw_plan.h"

#include <gtest/gtest.h>

namespace tq {
namespace {

struct PlanRule {
    const char* name;
    DrawSituation situation;
    DrawPlan plan;
};

// The neutral start: texture and window are both up to date, so nothing needs drawing. Flags not
// set here keep the struct's defaults, and the rules below rely on those meaning no new frame, no
// change and no pause.
DrawSituation still_picture() {
    DrawSituation s;
    s.texture_exists = true;
    s.texture_holds_base = true;
    s.window_is_current = true;
    s.regions_presentable = true;
    return s;
}

// Guards what each drawing costs and that the window never keeps a stale picture.
TEST(PlanDrawing, Rules) {
    // Each call alters its own copy, so no rule inherits a flag from the one before it.
    const auto with = [](auto change) {
        DrawSituation s = still_picture();
        change(s);
        return s;
    };
    const PlanRule rules[] = {
        {"a still picture is not drawn again", still_picture(), {}},
        {"a new frame's changed region is uploaded, drawn and shown",
         with([](DrawSituation& s) { s.new_frame = true; }),
         {true, Upload::changed_region, Show::changed_region}},
        {"a frame changed everywhere goes whole",
         with([](DrawSituation& s) {
             s.new_frame = true;
             s.changed_everywhere = true;
         }),
         {true, Upload::whole, Show::whole}},
        {"a changed window shows everything, uploading only what changed",
         with([](DrawSituation& s) {
             s.new_frame = true;
             s.window_changed = true;
         }),
         {true, Upload::changed_region, Show::whole}},
        {"under a compositing manager a new frame is shown whole, uploading only what changed",
         with([](DrawSituation& s) {
             s.new_frame = true;
             s.composited = true;
         }),
         {true, Upload::changed_region, Show::whole}},
        {"a window not showing the last drawing is shown whole",
         with([](DrawSituation& s) {
             s.new_frame = true;
             s.window_is_current = false;
         }),
         {true, Upload::changed_region, Show::whole}},
        {"a drawing held by Pause is shown once the pause is over",
         with([](DrawSituation& s) { s.window_is_current = false; }),
         {true, Upload::nothing, Show::whole}},
        {"while paused, a new frame is drawn but not shown",
         with([](DrawSituation& s) {
             // The upload goes ahead during the pause, which is why the rule for a drawing held by
             // Pause can later show it with Upload::nothing.
             s.new_frame = true;
             s.paused = true;
             s.window_is_current = false;
         }),
         {true, Upload::changed_region, Show::nothing}},
        {"while paused, a window changed or uncovered is shown whole",
         with([](DrawSituation& s) {
             s.paused = true;
             s.window_changed = true;
         }),
         {true, Upload::nothing, Show::whole}},
        {"while paused, a held drawing stays held",
         with([](DrawSituation& s) {
             s.paused = true;
             s.window_is_current = false;
         }),
         {}},
        {"no texture yet: the whole frame",
         with([](DrawSituation& s) {
             // Both flags are cleared together because a missing texture cannot hold a base
             // picture. No new frame is needed for the whole upload.
             s.texture_exists = false;
             s.texture_holds_base = false;
         }),
         {true, Upload::whole, Show::whole}},
    };
    for (const PlanRule& rule : rules) {
        const DrawPlan plan = plan_drawing(rule.situation);
        EXPECT_EQ(plan.draw, rule.plan.draw) << rule.name;
        EXPECT_EQ(plan.upload, rule.plan.upload) << rule.name;
        EXPECT_EQ(plan.show, rule.plan.show) << rule.name;
    }
}

// Guards the conditions behind partial work over every situation: a region shown where the
// window does not hold the rest, a region uploaded onto a texture that lacks the base, a
// new picture shown during a pause, a change or a held drawing that is never shown.
TEST(PlanDrawing, FullMatrix) {
    // Eight flags give 256 combinations. The composited flag is not among them and keeps its
    // default, so only the table above covers it.
    for (unsigned bits = 0; bits < 256; ++bits) {
        DrawSituation s;
        s.new_frame = bits & 1;
        s.window_changed = bits & 2;
        s.texture_exists = bits & 4;
        s.texture_holds_base = bits & 8;
        s.changed_everywhere = bits & 16;
        s.window_is_current = bits & 32;
        s.regions_presentable = bits & 64;
        s.paused = bits & 128;
        if (s.texture_holds_base && !s.texture_exists) continue;
        const DrawPlan plan = plan_drawing(s);
        // A failure prints the number, which gives the flags back: 33 is 1 + 32, a new frame with
        // a current window.
        SCOPED_TRACE(bits);
        const bool something_to_show =
            s.new_frame || s.window_changed || !s.texture_exists || !s.window_is_current;
        // A pause cancels the drawing only when a window that is not current is the sole reason
        // for it. With bits 132 (4 + 128) nothing is drawn; with 128 the texture is missing too,
        // so it is drawn but not shown.
        EXPECT_EQ(plan.draw, something_to_show && !(s.paused && !s.new_frame && !s.window_changed &&
                                                    s.texture_exists));
        if (s.paused && !s.window_changed) {
            EXPECT_EQ(plan.show, Show::nothing);
        } else if (plan.draw) {
            EXPECT_NE(plan.show, Show::nothing);
        }
        // Either condition already implies a drawing by the expectation above, so Upload::nothing
        // matters here only if that one has failed.
        if (!s.texture_exists || (s.new_frame && !s.texture_holds_base)) {
            EXPECT_EQ(plan.upload, plan.draw ? Upload::whole : Upload::nothing);
        }
        if (plan.upload == Upload::changed_region) {
            EXPECT_TRUE(s.new_frame && s.texture_holds_base && !s.changed_everywhere);
        }
        if (!s.new_frame && s.texture_exists) {
            EXPECT_EQ(plan.upload, Upload::nothing);
        }
        // This holds in one direction only: showing the whole picture is allowed even where a
        // region would do.
        if (plan.show == Show::changed_region) {
            EXPECT_EQ(plan.upload, Upload::changed_region);
            EXPECT_TRUE(s.window_is_current && !s.window_changed && s.regions_presentable);
        }
    }
}

}  // namespace
}  // namespace tq
