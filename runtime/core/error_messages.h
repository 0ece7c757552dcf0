// The texts of the error reports. Every text is a string literal, so the views stay valid
// and NUL-terminated for the life of the process and building a report allocates nothing.
//
// THREADING: constant tables; any thread may read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/core/frame_state.h"

namespace tq {

// The codes the runtime's own operations raise.
inline constexpr ErrorCode SYNTAX_ERROR = 2;
inline constexpr ErrorCode OUT_OF_DATA = 4;
inline constexpr ErrorCode ILLEGAL_FUNCTION_CALL = 5;
inline constexpr ErrorCode OVERFLOW_ERROR = 6;
inline constexpr ErrorCode SUBSCRIPT_OUT_OF_RANGE = 9;
inline constexpr ErrorCode DUPLICATE_DEFINITION = 10;
inline constexpr ErrorCode DIVISION_BY_ZERO = 11;
inline constexpr ErrorCode OUT_OF_MEMORY = 257;

inline constexpr ErrorCode CRITICAL_FIRST = 300;
inline constexpr ErrorCode CRITICAL_LAST = 313;

// The message for a code, or "Unprintable error" for a code without one.
std::string_view error_message(ErrorCode code);

// Codes that end the process as soon as they are raised, with their box.
struct FatalError {
    std::string_view text;
    std::string_view title;
};
std::optional<FatalError> fatal_error(ErrorCode code);

}  // namespace tq
