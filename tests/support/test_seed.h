// The seeds of the randomised tests. scripts/test.sh sets TQ_TEST_SEED once for its whole
// run and prints it, so that a second try of a test draws what the first drew and a failure
// can be replayed; without it every test draws a fresh seed.
//
// THREADING: the test thread only.
#pragma once

#include <ostream>

namespace tq::testing {

struct TestSeed {
    unsigned given = 0;  // TQ_TEST_SEED, or the fresh seed drawn in its place
    unsigned value = 0;  // for the running test: `given` mixed with the test's full name
};

// The running test's seed, printed on standard output with how to replay it.
TestSeed test_seed();

// "TQ_TEST_SEED=<given>", for a test's messages.
std::ostream& operator<<(std::ostream& out, const TestSeed& seed);

}  // namespace tq::testing
