/*
 * Joins the visible page's palette and pixels into one byte string and passes it to the file
 * writer in a single call.
 */
#include "tests/e2e/programs/page_dump.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/platform/file_write.h"
#include "runtime/platform/startup.h"
#include "runtime/screen/page_memory.h"

namespace tq::testing {

void dump_visible_page(Screen& screen, const char* name) {
    const char* dir = std::getenv("TQ_PAGE_DUMP_DIR");
    if (dir == nullptr) return;
    const ScreenPage& page = *screen.visible_page();
    std::uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = page_memory::load_u32(&page.palette->entries[i]);
    // Each entry goes out as four bytes in the machine's own byte order, so the pixels start at
    // byte 64.
    std::string bytes(reinterpret_cast<const char*>(palette), sizeof palette);
    // Widened before the multiplication; a 640x350 page gives 224000 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(page.width) * page.height);
    page_memory::copy_out(pixels.data(), page.pixels, pixels.size());
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    static_cast<void>(platform::write_file(platform::start_folder(),
                                           std::string(dir) + "/" + name + ".page", bytes));
}

}  // namespace tq::testing
