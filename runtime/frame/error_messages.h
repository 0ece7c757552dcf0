// The texts of the error reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/frame/frame_state.h"

namespace tq {

inline constexpr ErrorCode CRITICAL_FIRST = 300;
inline constexpr ErrorCode CRITICAL_LAST = 313;

// The message for a code, or "Unprintable error" for a code without one.
std::string_view error_message(ErrorCode code);

// Codes that end the process as soon as they are raised, with their box.
struct FatalError {
    std::string text;
    std::string title;
};
std::optional<FatalError> fatal_error(ErrorCode code);

}  // namespace tq
