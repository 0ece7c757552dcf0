// The screen model: the page table, the pages of the current screen mode, the three page
// references, and the screen-mode and clear-screen operations.
//
// THREADING: constructed on the main thread before any other thread starts; afterwards
// every operation runs on the program thread. The display loop reads visible_page() and
// the glyph tables; a mode change is fenced from it by DisplayHandshake.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/core/error_trap.h"
#include "runtime/core/flag_set.h"
#include "runtime/glyphs/fonts.h"
#include "runtime/screen/colour_tables.h"
#include "runtime/screen/display_handshake.h"
#include "runtime/screen/screen_page.h"

namespace tq {

// `given` flags of set_screen_mode.
enum class ModeGiven : std::int32_t { mode = 1, active_page = 4, visible_page = 8 };
template <>
inline constexpr bool is_flag<ModeGiven> = true;
// `given` flags of clear_screen.
enum class ClearGiven : std::int32_t { none = 0, kind = 1, fill = 2 };
template <>
inline constexpr bool is_flag<ClearGiven> = true;

inline constexpr std::uint16_t MODE_TEXT = 0;
inline constexpr std::uint16_t MODE_EGA_640X350 = 9;

inline constexpr std::size_t VIDEO_MEMORY_BYTES = 65536;
// A text mode has this many pages, the most any mode has.
inline constexpr int MAX_TEXT_PAGES = 8;

using PageHandle = std::int32_t;
// Handles 0 and 1 are never pages: 0 stands for no page.
inline constexpr PageHandle FIRST_PAGE_HANDLE = 2;

class Screen {
  public:
    // Builds the colour and glyph tables and the start-up text screen (80x25 cells, font 16).
    Screen(FrameState& state, ErrorTrap& errors, DisplayHandshake& handshake);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void set_screen_mode(std::int32_t mode, std::int32_t active_page_number,
                         std::int32_t visible_page_number, FlagSet<ModeGiven> given);
    void clear_screen(std::int32_t kind, std::uint32_t fill_colour, FlagSet<ClearGiven> given);

    ScreenPage* active_page() { return page(active_handle_); }
    ScreenPage* visible_page() { return page(visible_handle_); }
    // Makes the visible page the active one (the program's end prompts on what is shown).
    void activate_visible_page() { active_handle_ = visible_handle_; }

    const GlyphTables& glyphs() const { return *glyphs_; }
    const std::array<Colour, 256>& default_colours() const { return default_colours_; }
    bool startup_screen_intact() const { return startup_screen_intact_; }

  private:
    ScreenPage* page(PageHandle handle) {
        return handle >= FIRST_PAGE_HANDLE ? &page_table_[static_cast<std::size_t>(handle)]
                                           : nullptr;
    }
    PageHandle allocate_page();
    void release_page(PageHandle handle);
    PageHandle make_page(int width, int height, std::uint16_t mode, int font);
    void set_text_mode(int replaced_columns, int replaced_rows);
    void set_ega_mode(int replaced_columns, int replaced_rows);
    void release_all_pages();
    bool handshake_applies() const;
    [[nodiscard]] bool wait_for_display_to_stand_still();

    FrameState& state_;
    ErrorTrap& errors_;
    DisplayHandshake& handshake_;
    std::array<Colour, 256> default_colours_;
    std::unique_ptr<GlyphTables> glyphs_;
    // Every page of the current mode: released before the next mode makes its own, so a
    // fixed table that never moves (the display step holds a pointer into it) suffices.
    std::array<ScreenPage, FIRST_PAGE_HANDLE + MAX_TEXT_PAGES> page_table_;
    std::vector<PageHandle> free_handles_;
    PageHandle next_new_handle_ = FIRST_PAGE_HANDLE;
    std::vector<PageHandle> page_list_;
    PageHandle active_handle_ = 0;
    PageHandle visible_handle_ = 0;
    PageBuffer video_memory_;
    bool startup_screen_intact_ = false;
};

}  // namespace tq
