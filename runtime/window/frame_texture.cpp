#include "runtime/window/frame_texture.h"

#include <GL/glew.h>
// glew.h must come first.
#include <GL/glu.h>

#include <cstring>
#include <new>

namespace tq {

namespace {

// 640 gives 1024, a power of two gives itself, and anything below 2 gives 1.
int next_power_of_two(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// GL keeps an error until it is read, so one left by an earlier call would be blamed on the
// upload.
void clear_gl_errors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace

UploadOutcome upload_with_fallbacks(const std::function<bool()>& plain,
                                    const std::function<bool()>& padded,
                                    const std::function<bool()>& mipmapped) {
    if (plain()) return UploadOutcome::plain;
    if (padded()) return UploadOutcome::padded;
    if (mipmapped()) return UploadOutcome::mipmapped;
    return UploadOutcome::failed;
}

// Puts the picture in the top left of a zeroed pw by ph buffer and repeats its last column and row
// once, so that filtering at the edge blends with the same colour instead of zeros. A 640 by 400
// picture in 1024 by 512 gets copies in column 640 and row 400, counted from 0. Memory from
// allocate is released with delete[].
std::unique_ptr<std::uint32_t[]> padded_copy(
    const std::uint32_t* pixels, int width, int height, int pw, int ph,
    const std::function<std::uint32_t*(std::size_t)>& allocate) {
    const std::size_t count = static_cast<std::size_t>(pw) * ph;
    // Never throws: a failure falls through to the next fallback.
    std::unique_ptr<std::uint32_t[]> padded(allocate ? allocate(count)
                                                     : new (std::nothrow) std::uint32_t[count]);
    if (!padded) return padded;
    std::memset(padded.get(), 0, count * 4);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = padded.get() + static_cast<std::size_t>(y) * pw;
        std::memcpy(row, pixels + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width) * 4);
        if (pw > width) row[width] = row[width - 1];
    }
    if (ph > height) {
        const int row_pixels = width + (pw > width ? 1 : 0);
        std::memcpy(padded.get() + static_cast<std::size_t>(height) * pw,
                    padded.get() + static_cast<std::size_t>(height - 1) * pw,
                    static_cast<std::size_t>(row_pixels) * 4);
    }
    return padded;
}

FrameTexture::~FrameTexture() { forget(); }

void FrameTexture::forget() {
    if (name_ != 0) glDeleteTextures(1, &name_);
    name_ = 0;
}

bool FrameTexture::takes_region_of(const DisplayFrame& frame) const {
    return name_ != 0 && !padded_ && !mipmapped_ && frame_width_ == frame.width &&
           frame_height_ == frame.height;
}

bool FrameTexture::upload_whole(const DisplayFrame& frame, int* gl_error) {
    const std::int32_t fw = frame.width;
    const std::int32_t fh = frame.height;
    const std::uint32_t* pixels = frame.buffer.get();
    // The same size again: the contents are replaced, which costs far less than a new texture.
    if (takes_region_of(frame)) {
        clear_gl_errors();
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, fw, fh, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        if (glGetError() == GL_NO_ERROR) return true;
    }
    forget();
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    frame_width_ = width_ = fw;
    frame_height_ = height_ = fh;
    padded_ = mipmapped_ = false;
    const int pw = next_power_of_two(fw);
    const int ph = next_power_of_two(fh);
    GLint mipmap_status = 0;
    const UploadOutcome outcome = upload_with_fallbacks(
        [&] {
            clear_gl_errors();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, fw, fh, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
            return glGetError() == GL_NO_ERROR;
        },
        // Older drivers want power-of-two sizes.
        [&] {
            const std::unique_ptr<std::uint32_t[]> padded = padded_copy(pixels, fw, fh, pw, ph);
            if (!padded) return false;
            clear_gl_errors();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pw, ph, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         padded.get());
            return glGetError() == GL_NO_ERROR;
        },
        [&] {
            mipmap_status = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, fw, fh, GL_BGRA,
                                              GL_UNSIGNED_BYTE, pixels);
            return mipmap_status == 0;
        });
    switch (outcome) {
        case UploadOutcome::plain:
            break;
        case UploadOutcome::padded:
            width_ = pw;
            height_ = ph;
            padded_ = true;
            break;
        case UploadOutcome::mipmapped:
            mipmapped_ = true;
            break;
        case UploadOutcome::failed:
            forget();
            *gl_error = mipmap_status;
            return false;
    }
    return true;
}

bool FrameTexture::upload_changed_region(const DisplayFrame& frame) {
    const PixelRect& r = frame.changed;
    clear_gl_errors();
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, frame.width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x0, r.y0, r.width(), r.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                    frame.buffer.get() + static_cast<std::size_t>(r.y0) * frame.width + r.x0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace tq
