#include "runtime/screen/page_memory.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// A 16-byte load of shared page memory. The load is made in assembly so that it is neither
// a C++ data race nor seen as one by the thread sanitizer: on x86 an aligned vector load
// never tears a byte, which is all a relaxed byte load promises.
__m128i load_shared_16(const std::uint8_t* p) {
    __m128i value;
    asm("movdqa %1, %0" : "=x"(value) : "m"(*reinterpret_cast<const __m128i*>(p)));
    return value;
}

// The first index from i on, in steps of 64 bytes, where page and copy may differ.
std::size_t skip_equal_blocks(const std::uint8_t* page, const std::uint8_t* copy, std::size_t i,
                              std::size_t n) {
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_xor_si128(
            load_shared_16(page + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + i)));
        const __m128i b =
            _mm_xor_si128(load_shared_16(page + i + 16),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + i + 16)));
        const __m128i c =
            _mm_xor_si128(load_shared_16(page + i + 32),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + i + 32)));
        const __m128i d =
            _mm_xor_si128(load_shared_16(page + i + 48),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + i + 48)));
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) break;
    }
    return i;
}

// The same with 32-byte loads, 128 bytes per round, where the processor has them.
__attribute__((target("avx2"))) std::size_t skip_equal_blocks_avx2(const std::uint8_t* page,
                                                                   const std::uint8_t* copy,
                                                                   std::size_t i, std::size_t n) {
    for (; i + 128 <= n; i += 128) {
        __m256i any = _mm256_setzero_si256();
        for (std::size_t k = 0; k < 128; k += 32) {
            __m256i shared;
            asm("vmovdqa %1, %0"
                : "=x"(shared)
                : "m"(*reinterpret_cast<const __m256i*>(page + i + k)));
            const __m256i copied =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(copy + i + k));
            any = _mm256_or_si256(any, _mm256_xor_si256(shared, copied));
        }
        if (!_mm256_testz_si256(any, any)) break;
    }
    return i;
}

const bool HAS_AVX2 = __builtin_cpu_supports("avx2");
#endif

// The last difference at or after `from`, a byte known to have differed; `from` itself when
// none differs any more.
std::size_t last_difference_from(const std::uint8_t* page, const std::uint8_t* copy,
                                 std::size_t from, std::size_t n) {
    const std::size_t last = last_difference(page + from, copy + from, n - from);
    return last == n - from ? from : from + last;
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
            for (std::size_t i = n; i > 0; i -= WORD)
                store_word(dst + i - WORD, load_word(src + i - WORD));
        } else {
            for (std::size_t i = n; i > 0; --i) store_byte(dst + i - 1, load_byte(src + i - 1));
        }
    }
}

std::size_t first_difference(const std::uint8_t* page, const std::uint8_t* copy, std::size_t n) {
    std::size_t i = 0;
#if defined(__x86_64__)
    if (HAS_AVX2 && reinterpret_cast<std::uintptr_t>(page) % 32 == 0)
        i = skip_equal_blocks_avx2(page, copy, 0, n);
    if (reinterpret_cast<std::uintptr_t>(page) % 16 == 0) i = skip_equal_blocks(page, copy, i, n);
#endif
    if (word_aligned(page + i)) {
        // Four words per round keep the loop's branch count low; the page is usually unchanged.
        for (; i + 4 * WORD <= n; i += 4 * WORD) {
            const std::uint64_t differs =
                (load_word(page + i) ^ private_word(copy + i)) |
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

std::size_t last_difference(const std::uint8_t* page, const std::uint8_t* copy, std::size_t n) {
    std::size_t i = n;
    // Word by word from the end while the word boundaries line up, then byte by byte.
    while (i > 0 && !word_aligned(page + i)) {
        if (load_byte(page + i - 1) != copy[i - 1]) return i - 1;
        --i;
    }
    while (i >= WORD && load_word(page + i - WORD) == private_word(copy + i - WORD)) i -= WORD;
    while (i > 0) {
        if (load_byte(page + i - 1) != copy[i - 1]) return i - 1;
        --i;
    }
    return n;
}

// The page may change while it is scanned: a byte that differed in the forward scan may equal
// the copy again by the backward one. Each backward scan therefore covers only what lies after
// its forward scan's find and falls back on that find, so the rectangle stays inside the page.
// Whatever it misses still differs from the copy, and the next comparison finds it.
PixelRect changed_rect(const std::uint8_t* page, const std::uint8_t* copy, int width, int height) {
    const auto row_bytes = static_cast<std::size_t>(width);
    const std::size_t n = row_bytes * static_cast<std::size_t>(height);
    const std::size_t first = first_difference(page, copy, n);
    if (first == n) return {};
    const std::size_t last = last_difference_from(page, copy, first, n);
    PixelRect rect;
    rect.y0 = static_cast<int>(first / row_bytes);
    rect.y1 = static_cast<int>(last / row_bytes);
    rect.x0 = static_cast<int>(first % row_bytes);
    rect.x1 = static_cast<int>(last % row_bytes);
    // The rows between may differ further left or right than the first and last bytes.
    for (int y = rect.y0; y <= rect.y1; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * row_bytes;
        const std::size_t left = first_difference(page + start, copy + start, row_bytes);
        if (left == row_bytes) continue;
        const std::size_t right = last_difference_from(page + start, copy + start, left, row_bytes);
        rect.x0 = std::min(rect.x0, static_cast<int>(left));
        rect.x1 = std::max(rect.x1, static_cast<int>(right));
    }
    return rect;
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
