// Counts the heap allocations of the process, to show that a steady state allocates nothing.
// Linked into every benchmark program.
#pragma once

namespace tq::bench {

long allocations_so_far();

}  // namespace tq::bench
