// One animation frame's work without its retrace waits (two busy-work computations, the
// cube drawn in a colour and erased in colour 0) against a plain integer Bresenham drawing
// the same 24 lines into a byte buffer. The distance steps through the benchmark's range,
// so short far-away edges and long near ones both count.
#include <array>
#include <cstdlib>
#include <vector>

#include "benchmark/cube_flight.h"
#include "benchmark/cube_scene.h"
#include "perf/allocation_counter.h"
#include "perf/ratio_report.h"
#include "tests/support/cube_scene_fixture.h"

namespace tq {
namespace {

constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 350;

struct Scene : testing::CubeSceneFixture {
    Scene() {
        // The fixed seed goes in before prepare(), so both benchmarks and repeated runs set their
        // scene up from the same random state.
        random.seed_random(686);
        prepare();
    }
};

// The last distance itself is still flown: a step that lands exactly on it is kept, and only the
// step after that wraps to the first.
int next_distance(int distance) {
    return distance - FLIGHT_STEP < FLIGHT_LAST_DISTANCE ? FLIGHT_FIRST_DISTANCE
                                                         : distance - FLIGHT_STEP;
}

void BM_FrameWork(benchmark::State& bench) {
    Scene fixture;
    int distance = FLIGHT_FIRST_DISTANCE;
    // Read after the fixture is built, so its setup is not counted; the counter is the total over
    // the whole loop, not per frame.
    const long allocations_before = bench::allocations_so_far();
    for (auto _ : bench) {
        const auto d = static_cast<std::int16_t>(distance);
        fixture.scene.busy_work(d);
        fixture.scene.draw_cube(d, 9, DRAW_CUBE_LINES);
        fixture.scene.busy_work(d);
        // The erase must use the same d as the draw, so the distance advances only afterwards.
        fixture.scene.draw_cube(d, 0, ERASE_CUBE_LINES);
        distance = next_distance(distance);
    }
    bench.counters["allocations"] =
        static_cast<double>(bench::allocations_so_far() - allocations_before);
}
BENCHMARK(BM_FrameWork);

struct Segment {
    int x1, y1, x2, y2;
};

// The segment is a copy, and x1, y1 walk along it as the cursor until they meet x2, y2. Nothing is
// clipped, so both ends must lie on the page. From (0,0) to (4,2), error starts at 4 - 2 = 2 and
// the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
void bresenham(std::uint8_t* pixels, Segment s, std::uint8_t colour) {
    const int dx = std::abs(s.x2 - s.x1), sx = s.x1 < s.x2 ? 1 : -1;
    const int dy = -std::abs(s.y2 - s.y1), sy = s.y1 < s.y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        pixels[static_cast<std::size_t>(s.y1) * PAGE_WIDTH + s.x1] = colour;
        if (s.x1 == s.x2 && s.y1 == s.y2) return;
        // Doubled once before either update, so both tests see the same error; when both pass, the
        // step is diagonal.
        const int e2 = 2 * error;
        if (e2 >= dy) error += dy, s.x1 += sx;
        if (e2 <= dx) error += dx, s.y1 += sy;
    }
}

void BM_IntegerBresenhamSameLines(benchmark::State& bench) {
    // The projected end points, computed once: the baseline only draws.
    Scene fixture;
    // One entry per distance, in the order next_distance gives.
    std::vector<std::array<Segment, 12>> frames;
    for (int distance = FLIGHT_FIRST_DISTANCE; distance >= FLIGHT_LAST_DISTANCE;
         distance -= FLIGHT_STEP) {
        std::array<Segment, 12> edges{};
        const auto d = static_cast<std::int16_t>(distance);
        for (int e = 0; e < 12; ++e) {
            const Point3& a = *fixture.scene.edge_table.at(e, 0);
            const Point3& b = *fixture.scene.edge_table.at(e, 1);
            edges[static_cast<std::size_t>(e)] = {fixture.scene.project_x(a.x, a.z, d, 160) - 50,
                                                  fixture.scene.project_y(a.y, a.z, d, 100) - 150,
                                                  fixture.scene.project_x(b.x, b.z, d, 160) - 50,
                                                  fixture.scene.project_y(b.y, b.z, d, 100) - 150};
        }
        frames.push_back(edges);
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(PAGE_WIDTH) * PAGE_HEIGHT);
    std::size_t frame = 0;
    for (auto _ : bench) {
        for (const Segment& s : frames[frame]) bresenham(buffer.data(), s, 9);
        // Colour 0 over the same pixels returns the buffer to all zeros, so each iteration starts
        // alike.
        for (const Segment& s : frames[frame]) bresenham(buffer.data(), s, 0);
        benchmark::ClobberMemory();
        frame = frame + 1 == frames.size() ? 0 : frame + 1;
    }
}
BENCHMARK(BM_IntegerBresenhamSameLines);

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    // The pair matches benchmarks by name, so renaming either function means changing its string
    // here.
    return tq::bench::run_with_ratios(argc, argv,
                                      {{"BM_FrameWork", "BM_IntegerBresenhamSameLines"}});
}
