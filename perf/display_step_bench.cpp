// The display step against the memory operations it cannot beat: a compare of the page
// when nothing changed, a copy of the whole frame when something did (a line of the cube,
// converted alone; a palette entry, which converts the whole page; a page kept from the
// retrace's raised part, compared with the page as it is). Also shows that the step allocates
// nothing in steady state.
#include <cstring>
#include <vector>

#include "perf/allocation_counter.h"
#include "perf/ratio_report.h"
#include "runtime/display/display_step.h"
#include "runtime/screen/page_memory.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

constexpr std::size_t PAGE_BYTES = 640 * 350;
constexpr std::size_t FRAME_BYTES = PAGE_BYTES * 4;

struct Display : testing::CoreFixture {
    ScreenPage& page = set_mode9();

    Display() {
        step.display_step();
        frames.take_newest_for_showing();
    }
};

void BM_DisplayStepUnchangedPage(benchmark::State& bench) {
    Display display;
    const long allocations_before = bench::allocations_so_far();
    for (auto _ : bench) display.step.display_step();
    bench.counters["allocations"] =
        static_cast<double>(bench::allocations_so_far() - allocations_before);
}
BENCHMARK(BM_DisplayStepUnchangedPage);

void BM_MemcmpOfEqualPage(benchmark::State& bench) {
    std::vector<std::uint8_t> a(PAGE_BYTES, 3), b(PAGE_BYTES, 3);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), PAGE_BYTES));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcmpOfEqualPage);

void BM_DisplayStepChangedPage(benchmark::State& bench) {
    Display display;
    std::uint8_t colour = 0;
    const auto change_and_step = [&] {
        // A cube edge somewhere in the middle of the page changes colour.
        for (int x = 200; x < 400; ++x) set_pixel(display.page, x, 150, ++colour & 15);
        display.step.display_step();
        display.frames.take_newest_for_showing();
    };
    for (int warm_up = 0; warm_up < 3; ++warm_up) change_and_step();  // every frame gets its buffer
    const long allocations_before = bench::allocations_so_far();
    for (auto _ : bench) change_and_step();
    bench.counters["allocations"] =
        static_cast<double>(bench::allocations_so_far() - allocations_before);
}
BENCHMARK(BM_DisplayStepChangedPage);

void BM_DisplayStepWholePageChanged(benchmark::State& bench) {
    Display display;
    std::uint32_t colour = 0;
    const auto change_and_step = [&] {
        // A palette entry changes: the whole page is copied and converted.
        page_memory::store_u32(&display.page.palette->entries[1], 0xFF000000u | ++colour);
        display.step.display_step();
        display.frames.take_newest_for_showing();
    };
    for (int warm_up = 0; warm_up < 3; ++warm_up) change_and_step();
    for (auto _ : bench) change_and_step();
}
BENCHMARK(BM_DisplayStepWholePageChanged);

void BM_DisplayStepWithAKeptPage(benchmark::State& bench) {
    Display display;
    std::uint8_t colour = 0;
    const auto keep_erase_and_step = [&] {
        // A frame turned over: its line drawn and kept at the second report, erased before
        // the step, which compares the two and shows the kept one.
        colour = static_cast<std::uint8_t>(colour % 15 + 1);
        for (int x = 200; x < 400; ++x) set_pixel(display.page, x, 150, colour);
        display.raised_part_page.second_report_given();
        for (int x = 200; x < 400; ++x) set_pixel(display.page, x, 150, 0);
        display.step.display_step();
        display.frames.take_newest_for_showing();
    };
    for (int warm_up = 0; warm_up < 3; ++warm_up) keep_erase_and_step();
    const long allocations_before = bench::allocations_so_far();
    for (auto _ : bench) keep_erase_and_step();
    bench.counters["allocations"] =
        static_cast<double>(bench::allocations_so_far() - allocations_before);
}
BENCHMARK(BM_DisplayStepWithAKeptPage);

// The program thread's part: the page kept at a second report.
void BM_KeepingThePage(benchmark::State& bench) {
    Display display;
    display.raised_part_page.second_report_given();
    for (auto _ : bench) {
        display.raised_part_page.forget();
        display.raised_part_page.second_report_given();
    }
}
BENCHMARK(BM_KeepingThePage);

void BM_MemcpyOfPage(benchmark::State& bench) {
    std::vector<std::uint8_t> a(PAGE_BYTES, 3), b(PAGE_BYTES);
    for (auto _ : bench) {
        std::memcpy(b.data(), a.data(), PAGE_BYTES);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOfPage);

void BM_MemcpyOfFrame(benchmark::State& bench) {
    std::vector<std::uint8_t> a(FRAME_BYTES, 3), b(FRAME_BYTES);
    for (auto _ : bench) {
        std::memcpy(b.data(), a.data(), FRAME_BYTES);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOfFrame);

}  // namespace
}  // namespace tq

int main(int argc, char** argv) {
    return tq::bench::run_with_ratios(argc, argv,
                                      {{"BM_DisplayStepUnchangedPage", "BM_MemcmpOfEqualPage"},
                                       {"BM_DisplayStepChangedPage", "BM_MemcpyOfFrame"},
                                       {"BM_DisplayStepWholePageChanged", "BM_MemcpyOfFrame"},
                                       {"BM_DisplayStepWithAKeptPage", "BM_MemcpyOfFrame"},
                                       {"BM_KeepingThePage", "BM_MemcpyOfPage"}});
}
