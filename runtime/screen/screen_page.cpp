/*
 * Gives a page's size in character cells: a text page stores it directly, a pixel page divides by
 * its font's size.
 */
#include "runtime/screen/screen_page.h"

#include "runtime/glyphs/fonts.h"

namespace tq {

int ScreenPage::text_rows() const {
    if (is_text) return height;
    const int h = font_height(font);
    return h > 0 ? height / h : 0;
}

int ScreenPage::text_columns() const {
    if (is_text) return width;
    const int w = font_width(font);
    return width / (w > 0 ? w : 1);
}

}  // namespace tq
