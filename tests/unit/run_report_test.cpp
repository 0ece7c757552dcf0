#include "benchmark/run_report.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tq {
namespace {

// Guards the report's form: the result exactly as the screen shows it, every figure, and
// JSON that stays valid.
TEST(FormatReport, LinesAndJson) {
    RunFigures f;
    f.result_s = 1866.27734375;
    f.frames = 114750;
    f.retraces = 114752;
    f.frames_two_intervals = 2;
    f.interval_mean_ms = 16.2634;
    f.interval_p99_ms = 17.28;
    f.stalls = 1;
    f.stalled_s = 5.0021;
    f.paused_s = 1.5;
    f.paused_retraces = 92;
    f.pictures_shown = 57374;
    f.longest_picture_gap_ms = 41.25;
    f.passes = {{2.5, 0.0, 153, 153}, {4.0156, 1.5, 153, 155}};
    f.histogram = {{16.2, 16.3, 16.4}, {7, 299}};
    EXPECT_EQ(format_report(f, "1866.27734375", ReportFormat::lines),
              "Tessaloquine result: 1866.27734375 s\n"
              "  animation frames: 114750\n"
              "  retrace raises they consumed: 114752\n"
              "  frames that cost two intervals: 2\n"
              "  display loop interval: mean 16.263 ms, 99th percentile 17.28 ms\n"
              "  display loop stalls of 200 ms or more: 1, 5.002 s in all\n"
              "  time held by Pause: 1.500 s, with 92 retrace raises\n"
              "  pictures shown: 57374, longest time without a new one: 41.2 ms\n");
    EXPECT_EQ(format_report(f, "1866.27734375", ReportFormat::json),
              "{\"result\": 1866.27734375, \"frames\": 114750, \"retraces\": 114752, "
              "\"frames_two_intervals\": 2, \"interval_mean_ms\": 16.263, \"interval_p99_ms\": "
              "17.28, \"stalls\": 1, \"stalled_s\": 5.002, \"paused_s\": 1.500, "
              "\"paused_retraces\": 92, \"pictures_shown\": 57374, \"longest_picture_gap_ms\": "
              "41.2, \"pass_seconds\": [2.500, 4.016], \"pass_paused_s\": "
              "[0.000, 1.500], \"pass_retraces\": [153, 155], \"interval_histogram\": "
              "{\"edges_ms\": [16.2, 16.3, 16.4], \"counts\": [7, 299]}}\n");
    f.result_s = -0.5;  // a number the screen gives without its 0
    f.interval_mean_ms = std::numeric_limits<double>::quiet_NaN();
    const std::string json = format_report(f, "-.5", ReportFormat::json);
    EXPECT_NE(json.find("\"result\": -0.5,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"interval_mean_ms\": null"), std::string::npos) << json;
}

// Guards against figures that mix two things: a pause's raises booked to the frame it fell
// in (one frame "costing" thousands of raises), a stopped process's time shown nowhere, and
// anything from before the timed span.
TEST(RunReport, EachFigureCountsOneThingOfTheTimedSpanOnly) {
    testing::CoreFixture rt;
    RunReport report(rt.raise_intervals, rt.program_clock, rt.shown_pictures, 2);
    std::int64_t now_us = 0;
    const auto raise_after = [&](std::int64_t interval_us) {
        now_us += interval_us;
        rt.clock.set_us(now_us);
        rt.raise_intervals.record(now_us);
        rt.retrace.raise();
    };
    // A frame: its wait for the next raise, reported, and the raise's second report.
    const auto frame = [&](std::int64_t interval_us) {
        report.frame_started(rt.status_port);
        raise_after(interval_us);
        EXPECT_EQ(rt.status_port.read_port(STATUS_PORT), RETRACE_BIT);
        report.frame_ended(rt.status_port);
    };
    const auto pause = [&](int raises) {
        rt.program_clock.pause_began();
        for (int i = 0; i < raises; ++i) raise_after(16000);
        rt.program_clock.pause_ended();
    };
    rt.clock.set_us(0);
    rt.raise_intervals.record(0);
    rt.status_port.read_port(STATUS_PORT);
    pause(10);            // before the span
    raise_after(300000);  // a stall before the span
    rt.status_port.read_port(STATUS_PORT);

    report.begin();
    frame(16000);
    frame(16000);
    pause(3750);  // a minute
    frame(16000);
    report.pass_ended();
    {  // a frame that missed a raise
        const std::uint32_t before = rt.status_port.raises_reported();
        raise_after(16000);
        raise_after(16000);
        rt.status_port.read_port(STATUS_PORT);
        report.count_frame(rt.status_port.raises_reported() - before);
    }
    frame(5000000);  // the whole process stopped for five seconds
    report.pass_ended();
    frame(16000);
    report.pass_ended();  // beyond the room made: not kept

    const RunFigures f = report.figures(0.0);
    EXPECT_EQ(f.frames, 6u);
    EXPECT_EQ(f.retraces, 7u);
    EXPECT_EQ(f.frames_two_intervals, 1u);
    EXPECT_EQ(f.paused_retraces, 3750u);
    EXPECT_DOUBLE_EQ(f.paused_s, 3750 * 0.016);
    EXPECT_EQ(f.stalls, 1u);
    EXPECT_DOUBLE_EQ(f.stalled_s, 5.0);

    ASSERT_EQ(f.passes.size(), 2u);
    EXPECT_DOUBLE_EQ(f.passes[0].seconds, 3753 * 0.016);
    EXPECT_DOUBLE_EQ(f.passes[0].paused_s, 3750 * 0.016);
    EXPECT_EQ(f.passes[0].frames, 3u);
    EXPECT_EQ(f.passes[0].retraces, 3u);
    EXPECT_DOUBLE_EQ(f.passes[1].seconds, 2 * 0.016 + 5.0);
    EXPECT_EQ(f.passes[1].frames, 2u);
    EXPECT_EQ(f.passes[1].retraces, 3u);
    // Every interval but the stall: 3 + 3750 + 2 + 1 of 16 ms.
    EXPECT_EQ(f.histogram.edges_ms, (std::vector<double>{16.0, 16.1}));
    EXPECT_EQ(f.histogram.counts, (std::vector<std::uint64_t>{3756}));
}

}  // namespace
}  // namespace tq
