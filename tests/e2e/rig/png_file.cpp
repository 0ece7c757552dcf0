/*
 * Decodes a PNG through libpng's simplified API into 0xRRGGBB pixels, giving nullopt when opening
 * or decoding fails.
 */
#include "tests/e2e/rig/png_file.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace tq::e2e {

std::optional<ScreenImage> read_png(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    // Must be set before the size is worked out: PNG_IMAGE_SIZE counts three bytes a pixel for
    // this format.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    ScreenImage picture;
    picture.rect = {0, 0, static_cast<int>(image.width), static_cast<int>(image.height)};
    picture.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    // Rows have no padding, so the triples run on across them; hex bytes 12, 34, 56 give 0x123456.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
        picture.pixels.push_back(static_cast<std::uint32_t>(bytes[i]) << 16 |
                                 static_cast<std::uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2]);
    }
    return picture;
}

}  // namespace tq::e2e
