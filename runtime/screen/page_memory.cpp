#include "runtime/screen/page_memory.h"

#include <cstring>

namespace tq::page_memory {

namespace {

constexpr std::size_t WORD = sizeof(std::uint64_t);

bool word_aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % WORD == 0; }

std::uint64_t load_word(const std::uint8_t* p) {
    return __atomic_load_n(reinterpret_cast<const std::uint64_t*>(p), __ATOMIC_RELAXED);
}

void store_word(std::uint8_t* p, std::uint64_t value) {
    __atomic_store_n(reinterpret_cast<std::uint64_t*>(p), value, __ATOMIC_RELAXED);
}

std::uint64_t private_word(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, WORD);
    return value;
}

}  // namespace

void fill(std::uint8_t* dst, std::uint8_t value, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && !word_aligned(dst + i); ++i) store_byte(dst + i, value);
    const std::uint64_t word = 0x0101010101010101ull * value;
    for (; i + WORD <= n; i += WORD) store_word(dst + i, word);
    for (; i < n; ++i) store_byte(dst + i, value);
}

void move(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    const bool words = word_aligned(dst) && word_aligned(src) && n % WORD == 0;
    if (dst < src) {
        if (words) {
            for (std::size_t i = 0; i < n; i += WORD) store_word(dst + i, load_word(src + i));
        } else {
            for (std::size_t i = 0; i < n; ++i) store_byte(dst + i, load_byte(src + i));
        }
    } else if (dst > src) {
        if (words) {
            for (std::size_t i = n; i > 0; i -= WORD) store_word(dst + i - WORD, load_word(src + i - WORD));
        } else {
            for (std::size_t i = n; i > 0; --i) store_byte(dst + i - 1, load_byte(src + i - 1));
        }
    }
}

std::size_t first_difference(const std::uint8_t* page, const std::uint8_t* copy, std::size_t n) {
    std::size_t i = 0;
    if (word_aligned(page)) {
        // Four words per round keep the loop's branch count low; the page is usually unchanged.
        for (; i + 4 * WORD <= n; i += 4 * WORD) {
            const std::uint64_t differs = (load_word(page + i) ^ private_word(copy + i)) |
                                          (load_word(page + i + WORD) ^ private_word(copy + i + WORD)) |
                                          (load_word(page + i + 2 * WORD) ^ private_word(copy + i + 2 * WORD)) |
                                          (load_word(page + i + 3 * WORD) ^ private_word(copy + i + 3 * WORD));
            if (differs != 0) break;
        }
    }
    for (; i < n; ++i) {
        if (load_byte(page + i) != copy[i]) return i;
    }
    return n;
}

void copy_out(std::uint8_t* dst, const std::uint8_t* page, std::size_t n) {
    std::size_t i = 0;
    if (word_aligned(page)) {
        for (; i + WORD <= n; i += WORD) {
            const std::uint64_t word = load_word(page + i);
            std::memcpy(dst + i, &word, WORD);
        }
    }
    for (; i < n; ++i) dst[i] = load_byte(page + i);
}

}  // namespace tq::page_memory
