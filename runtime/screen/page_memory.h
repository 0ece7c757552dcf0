// Access to page pixel bytes, cells and palette entries.
//
// THREADING: the program thread writes page bytes while the display loop reads them, with
// no lock between them. Every access is therefore a relaxed atomic: it keeps the sharing
// free of data races without ordering anything, and compiles to plain moves on x86-64.
// Bulk reads and writes go a 64-bit word at a time; page buffers are allocated as 64-bit
// words so that every page row of a multiple of 8 bytes starts aligned. Mixing byte and
// word atomics on the same memory is a GCC/Clang guarantee rather than an ISO C++ one,
// which is why the GCC builtins are used here instead of std::atomic_ref.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/screen/pixel_rect.h"

namespace tq::page_memory {

inline void store_byte(std::uint8_t* p, std::uint8_t value) {
    __atomic_store_n(p, value, __ATOMIC_RELAXED);
}

inline std::uint8_t load_byte(const std::uint8_t* p) {
    return __atomic_load_n(p, __ATOMIC_RELAXED);
}

inline void store_u32(std::uint32_t* p, std::uint32_t value) {
    __atomic_store_n(p, value, __ATOMIC_RELAXED);
}

inline std::uint32_t load_u32(const std::uint32_t* p) {
    return __atomic_load_n(p, __ATOMIC_RELAXED);
}

// Sets n bytes from dst to value.
void fill(std::uint8_t* dst, std::uint8_t value, std::size_t n);

// Copies n page bytes within a page; the ranges may overlap (scrolling).
void move(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);

// Index of the first byte where the shared page and a private copy differ; n when equal.
std::size_t first_difference(const std::uint8_t* page, const std::uint8_t* copy, std::size_t n);

// Index of the last byte where they differ; n when equal.
std::size_t last_difference(const std::uint8_t* page, const std::uint8_t* copy, std::size_t n);

// The smallest rectangle outside which a page of width x height bytes equals its copy;
// empty when they are equal.
PixelRect changed_rect(const std::uint8_t* page, const std::uint8_t* copy, int width, int height);

// Copies n shared page bytes into private memory.
void copy_out(std::uint8_t* dst, const std::uint8_t* page, std::size_t n);

}  // namespace tq::page_memory
