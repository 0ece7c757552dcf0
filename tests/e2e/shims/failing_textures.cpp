// Loaded into the program under test (LD_PRELOAD) to make every way of making its texture
// fail, as a driver out of memory would: the upload reports an error, the padded copy cannot
// be allocated, and the mip-map fallback fails too.
#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t REFUSED_FROM = std::size_t{1} << 20;
bool upload_failed = false;

}  // namespace

extern "C" void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                             const void*) {
    upload_failed = true;
}

extern "C" GLenum glGetError() {
    if (upload_failed) {
        upload_failed = false;
        return GL_OUT_OF_MEMORY;
    }
    using GetError = GLenum (*)();
    static const auto real = reinterpret_cast<GetError>(dlsym(RTLD_NEXT, "glGetError"));
    return real != nullptr ? real() : GL_NO_ERROR;
}

extern "C" GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) {
    return GLU_OUT_OF_MEMORY;
}

// Large blocks asked for without throwing: the padded copy of a picture.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return size >= REFUSED_FROM ? nullptr : std::malloc(size);
}
