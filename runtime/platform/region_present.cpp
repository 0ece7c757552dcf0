#include "runtime/platform/region_present.h"

#include <GL/glx.h>

#include <cstring>

namespace tq::platform {

namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

// The window and its context never change, and every glXGetCurrent call costs a system call
// of the GL dispatch library's: they are looked up once.
struct RegionPresenter {
    Display* display = nullptr;
    GLXDrawable drawable = None;
    CopySubBuffer copy = nullptr;
};

const RegionPresenter& presenter() {
    static const RegionPresenter found = [] {
        RegionPresenter p;
        p.display = glXGetCurrentDisplay();
        p.drawable = glXGetCurrentDrawable();
        if (p.display == nullptr || p.drawable == None) return p;
        const char* extensions = glXQueryExtensionsString(p.display, DefaultScreen(p.display));
        if (extensions == nullptr ||
            std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) {
            return p;
        }
        p.copy = reinterpret_cast<CopySubBuffer>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
        return p;
    }();
    return found;
}

}  // namespace

bool can_present_regions() { return presenter().copy != nullptr; }

void present_region(int x, int y, int width, int height) {
    const RegionPresenter& p = presenter();
    p.copy(p.display, p.drawable, x, y, width, height);
}

}  // namespace tq::platform
