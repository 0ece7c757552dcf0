/*
 * Builds fixture paths without touching the disk.
 */
#include "tests/support/unit_data.h"

namespace tq::testing {

std::filesystem::path unit_data_path(const std::string& name) {
    // An absolute `name` would replace the folder.
    return std::filesystem::path(TQ_UNIT_DATA_DIR) / name;
}

}  // namespace tq::testing
