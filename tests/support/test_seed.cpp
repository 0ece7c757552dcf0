/*
 * Takes one number from the environment or the random device and mixes it with the running test's
 * name, so that tests sharing it still draw different streams.
 */
#include "tests/support/test_seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace tq::testing {

namespace {

// FNV-1a: the same test gets the same stream in every run.
std::uint32_t name_hash(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        // Without the cast, bytes above 127 would hash differently where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

TestSeed test_seed() {
    TestSeed seed;
    // An empty variable counts as unset; text without leading digits gives seed 0.
    if (const char* given = std::getenv("TQ_TEST_SEED"); given != nullptr && *given != '\0') {
        seed.given = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    } else {
        seed.given = std::random_device{}();
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        test == nullptr ? std::string() : std::string(test->test_suite_name()) + "." + test->name();
    std::seed_seq mixed{seed.given, name_hash(name)};
    mixed.generate(&seed.value, &seed.value + 1);
    // Prints `given`, not `value`, because a replay mixes the name in again.
    std::printf("random seed of %s: TQ_TEST_SEED=%u replays it\n", name.c_str(), seed.given);
    // Flushed now so that the line survives a test that aborts.
    std::fflush(stdout);
    return seed;
}

std::ostream& operator<<(std::ostream& out, const TestSeed& seed) {
    return out << "TQ_TEST_SEED=" << seed.given;
}

}  // namespace tq::testing
