/*
 * Gathers what present() needs from the GL context current on the calling thread; wherever a
 * lookup fails, copy_ stays null and can_present() is false.
 */
#include "runtime/window/x11/region_present.h"

#include <GL/glx.h>

#include <cstring>
#include <type_traits>

namespace tq::x11 {

static_assert(std::is_same_v<GLXDrawable, unsigned long>);

RegionPresenter RegionPresenter::for_current_context() {
    RegionPresenter p;
    p.display_ = glXGetCurrentDisplay();
    p.drawable_ = glXGetCurrentDrawable();
    if (p.display_ == nullptr || p.drawable_ == None) return p;
    const char* extensions = glXQueryExtensionsString(p.display_, DefaultScreen(p.display_));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) {
        return p;
    }
    // glXGetProcAddress can return a non-null pointer even for an unsupported function, hence the
    // extension test before it.
    p.copy_ = reinterpret_cast<CopySubBuffer>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    return p;
}

}  // namespace tq::x11
