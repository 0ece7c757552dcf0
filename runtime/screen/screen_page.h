// One screen page and its palette.
//
// THREADING: the program thread owns the records. The display loop reads the visible
// page's size, mode, font, text cursor, pixels and palette without a lock; pixel bytes,
// cells and palette entries go through page_memory.h, the text cursor through RelaxedField,
// all as relaxed atomics. The rest of the record only changes under the mode-change
// handshake (display_handshake.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

#include "runtime/screen/colour_tables.h"
#include "runtime/screen/page_memory.h"

namespace tq {

// Page buffers are 64-byte aligned so that the display step can compare them a vector at a time.
inline constexpr std::size_t PAGE_BUFFER_ALIGNMENT = 64;
struct PageBufferDelete {
    void operator()(std::uint64_t* p) const {
        ::operator delete[](p, std::align_val_t{PAGE_BUFFER_ALIGNMENT});
    }
};
using PageBuffer = std::unique_ptr<std::uint64_t[], PageBufferDelete>;

// A zero-filled page buffer of at least `bytes` bytes.
inline PageBuffer make_page_buffer(std::size_t bytes) {
    const std::size_t words = (bytes + 7) / 8;
    auto* p = new (std::align_val_t{PAGE_BUFFER_ALIGNMENT}) std::uint64_t[words]();
    return PageBuffer(p);
}

struct Palette {
    std::array<Colour, 256> entries{};  // read and written through page_memory::load_u32/store_u32
};

// A field the display step reads while the program thread writes it: every access is a
// relaxed atomic, as for the page bytes. Through std::atomic_ref rather than the GCC builtins
// of page_memory.h: these fields are only ever accessed whole, at their own size, so the
// builtins' reason (byte and word accesses to the same memory) does not arise, and the
// standard form is checked by every compiler. A `+ 1` is a load and a store, which is
// enough with one writer.
template <typename T>
class RelaxedField {
  public:
    static_assert(std::atomic_ref<T>::is_always_lock_free);

    RelaxedField(T value = T{}) : value_(value) {}
    RelaxedField(const RelaxedField& other) : value_(other.load()) {}
    RelaxedField& operator=(const RelaxedField& other) {
        store(other.load());
        return *this;
    }
    RelaxedField& operator=(T value) {
        store(value);
        return *this;
    }
    operator T() const { return load(); }

    T load() const { return std::atomic_ref<T>(value_).load(std::memory_order_relaxed); }
    void store(T value) { std::atomic_ref<T>(value_).store(value, std::memory_order_relaxed); }

  private:
    // Mutable because atomic_ref takes no const object (before C++26); a load changes nothing.
    alignas(std::atomic_ref<T>::required_alignment) mutable T value_;
};

// Which pixels of a glyph's cell text drawing sets.
enum class GlyphMode : std::uint8_t { foreground = 1, background, both };

struct ScreenPage {
    std::uint8_t is_text = 0;
    std::uint16_t width = 0;   // pixels; columns on a text page
    std::uint16_t height = 0;  // pixels; rows on a text page
    std::uint8_t pixel_bytes = 0;
    std::uint8_t pixel_bits = 0;
    std::uint32_t colour_mask = 0;
    std::uint16_t mode = 0;
    std::uint32_t foreground = 0;
    std::uint32_t background = 0;
    std::int32_t font = 0;
    std::int16_t print_top = 0;
    std::int16_t print_bottom = 0;
    // The text cursor, from 1; the display step reads it to repaint the cursor's cell.
    RelaxedField<std::int16_t> cursor_column;
    RelaxedField<std::int16_t> cursor_row;
    // Pixel or cell buffer, row-major: owned_pixels, or a slice of the text video memory.
    std::uint8_t* pixels = nullptr;
    PageBuffer owned_pixels;
    std::unique_ptr<Palette> palette;
    // 1: a line break is owed to the next printed text; 2: owed, and the cursor shows on the
    // next row.
    RelaxedField<std::uint8_t> wrap_pending;
    GlyphMode glyph_mode = GlyphMode::both;
    // Graphics state.
    std::int32_t view_left = 0, view_top = 0, view_right = 0, view_bottom = 0;
    float graphics_x = 0, graphics_y = 0;
    std::uint8_t coordinate_mapping = 0;  // nonzero: a coordinate mapping line drawing refuses

    // Text rows and columns of the page: cells for a text page, font cells for a pixel page.
    int text_rows() const;
    int text_columns() const;
};

// Writes one pixel of a page of one byte per pixel; the caller guarantees (x, y) is inside.
inline void set_pixel(ScreenPage& page, int x, int y, std::uint32_t colour) {
    page_memory::store_byte(page.pixels + static_cast<std::size_t>(y) * page.width + x,
                            static_cast<std::uint8_t>(colour & page.colour_mask));
}

}  // namespace tq
