// What follows a call that never returns when the call is virtual: GCC does not carry
// [[noreturn]] through a virtual call (it warns that a [[noreturn]] function ending in one
// returns), so such a function ends with not_reached(), which ends the process should the
// call return after all.
//
// THREADING: any thread.
#pragma once

#include <cstdlib>

namespace tq {

[[noreturn]] inline void not_reached() { std::abort(); }

}  // namespace tq
