/*
 * Turns numeric error codes into the texts and titles of the error boxes. Two lookups work on
 * separate sets of codes: one finds the message of an error that a statement check reports, the
 * other recognises the codes that end the process and gives their whole box.
 * ErrorTrap::raise_error asks the fatal lookup first and records a code as pending only when that
 * one has no answer. Both read constant data and keep no state.
 */
#include "runtime/core/error_messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tq {

namespace {

// The stated size must match the rows: a surplus row does not compile, but a missing one leaves an
// entry for code 0 whose data() is null, and report_error hands data() to a %s. Gaps between codes
// are allowed: 11 has no row and is answered by fatal_error, while 15 gets the fallback message.
constexpr std::array<std::pair<ErrorCode, std::string_view>, 68> ERROR_MESSAGES = {{
    {1, "NEXT without FOR"},
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {8, "Label not defined"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {12, "Illegal in direct mode"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {17, "Cannot continue"},
    {18, "Function not defined"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {26, "FOR without NEXT"},
    {27, "Out of paper"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {33, "Duplicate label"},
    {35, "Subprogram not defined"},
    {37, "Argument-count mismatch"},
    {38, "Array not defined"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {258, "Invalid handle"},
    {300, "Memory region out of range"},
    {301, "Invalid size"},
    {302, "Source memory region out of range"},
    {303, "Destination memory region out of range"},
    {304, "Source and destination memory regions out of range"},
    {305, "Source memory has been freed"},
    {306, "Destination memory has been freed"},
    {307, "Memory already freed"},
    {308, "Memory has been freed"},
    {309, "Memory not initialized"},
    {310, "Source memory not initialized"},
    {311, "Destination memory not initialized"},
    {312, "Source and destination memory not initialized"},
    {313, "Source and destination memory have been freed"},
}};

// Titles of the out-of-memory family 502 to 518: the code less 500.
constexpr std::array<std::string_view, 17> OUT_OF_MEMORY_TITLES = {
    "Critical Error #2",  "Critical Error #3",  "Critical Error #4",  "Critical Error #5",
    "Critical Error #6",  "Critical Error #7",  "Critical Error #8",  "Critical Error #9",
    "Critical Error #10", "Critical Error #11", "Critical Error #12", "Critical Error #13",
    "Critical Error #14", "Critical Error #15", "Critical Error #16", "Critical Error #17",
    "Critical Error #18",
};

// Both bounds are inclusive, so the family has 518 - 502 + 1 = 17 codes, the size of
// OUT_OF_MEMORY_TITLES; moving a bound means changing that table too.
constexpr ErrorCode OUT_OF_MEMORY_FIRST = 502;
constexpr ErrorCode OUT_OF_MEMORY_LAST = 518;
constexpr std::string_view CRITICAL = "Critical Error";

}  // namespace

// Scans from the front, so the rows need no order and the first of two rows with the same code
// would win. report_error uses the result through data(), so each text, the fallback included,
// must stay a NUL-terminated literal.
std::string_view error_message(ErrorCode code) {
    const auto* found = std::find_if(ERROR_MESSAGES.begin(), ERROR_MESSAGES.end(),
                                     [code](const auto& entry) { return entry.first == code; });
    return found == ERROR_MESSAGES.end() ? std::string_view("Unprintable error") : found->second;
}

std::optional<FatalError> fatal_error(ErrorCode code) {
    switch (code) {
        case 257:
            return FatalError{"Out of memory", "Critical Error #1"};
        case 11:
            return FatalError{"Division by zero", CRITICAL};
        case 256:
            return FatalError{"Out of stack space", CRITICAL};
        case 259:
            return FatalError{"Cannot find dynamic library file", CRITICAL};
        case 260:
        case 261:
            return FatalError{"Sub/Function does not exist in dynamic library", CRITICAL};
        case 262:
            return FatalError{"This function is not available in the hosted mode", CRITICAL};
        case 263:
            return FatalError{"This path or file name is not allowed in the hosted mode", CRITICAL};
        case 270:
            return FatalError{"Graphics command used outside the graphics callback", CRITICAL};
        case 271:
            return FatalError{"Program end used inside the graphics callback", CRITICAL};
        default:
            break;
    }
    // The bounds are tested before the subtraction because ErrorCode is unsigned and a smaller
    // code would wrap to a huge index. Code 510 gives index 8, which is "Critical Error #10".
    if (code >= OUT_OF_MEMORY_FIRST && code <= OUT_OF_MEMORY_LAST) {
        return FatalError{"Out of memory", OUT_OF_MEMORY_TITLES[code - OUT_OF_MEMORY_FIRST]};
    }
    // Codes 300 to 313 also come here: raise_error records them like ordinary errors, and
    // report_error ends the process after showing them.
    return std::nullopt;
}

}  // namespace tq
