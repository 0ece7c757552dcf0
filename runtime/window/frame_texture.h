// The texture the shown frame is drawn from. One texture object is kept and its contents
// replaced while frames keep their size, or only the frame's changed region when the
// presentation knows the texture holds the frame's base picture. Where the GL refuses the
// upload it falls back to a power-of-two texture with the picture padded, then to mip-maps.
//
// THREADING: main thread, with the window's GL context current.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/display/frame_pool.h"
#include "runtime/screen/pixel_rect.h"

namespace tq {

// The upload's fallbacks in order; each step says whether it worked. Pure, so the order and
// the final failure are tested without a GL.
enum class UploadOutcome { plain, padded, mipmapped, failed };
UploadOutcome upload_with_fallbacks(const std::function<bool()>& plain,
                                    const std::function<bool()>& padded,
                                    const std::function<bool()>& mipmapped);

// The frame's width x height pixels copied into pw x ph, the last column and row repeated
// once beyond the picture so that filtering at its edge sees its own colours. Null when the
// memory cannot be had; `allocate` stands in for the heap in tests.
std::unique_ptr<std::uint32_t[]> padded_copy(
    const std::uint32_t* pixels, int width, int height, int pw, int ph,
    const std::function<std::uint32_t*(std::size_t)>& allocate = {});

class FrameTexture {
  public:
    FrameTexture() = default;
    ~FrameTexture();
    FrameTexture(const FrameTexture&) = delete;
    FrameTexture& operator=(const FrameTexture&) = delete;

    bool exists() const { return name_ != 0; }
    // A region of the frame can be uploaded into it as it is: of the frame's size, neither
    // padded nor mip-mapped.
    bool takes_region_of(const DisplayFrame& frame) const;

    // The whole frame, with the fallbacks; false when every one failed, and the error number
    // of the last (for the alert) in *gl_error.
    [[nodiscard]] bool upload_whole(const DisplayFrame& frame, int* gl_error);
    // Only the frame's changed region, into a texture that takes it. False when the GL
    // refused it: the texture then holds no known picture.
    [[nodiscard]] bool upload_changed_region(const DisplayFrame& frame);

    unsigned name() const { return name_; }
    // Size for texture coordinates: the padded size when padded.
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool mipmapped() const { return mipmapped_; }

  private:
    void forget();

    unsigned name_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t frame_width_ = 0;
    std::int32_t frame_height_ = 0;
    bool padded_ = false;
    bool mipmapped_ = false;
};

}  // namespace tq
