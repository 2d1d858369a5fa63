#include "render/png/png_row_filter.h"

#include <algorithm>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace render {

namespace {

// The size of a filtered byte read as a signed difference: 0x01 and 0xFF both count 1.
inline std::uint32_t Magnitude(std::uint8_t v) noexcept {
    return std::min<std::uint8_t>(v, static_cast<std::uint8_t>(0u - v));
}

struct FilterSums {
    std::uint64_t none = 0;
    std::uint64_t sub = 0;
    std::uint64_t up = 0;
};

#if defined(__SSE2__) && defined(__x86_64__)
// The same magnitudes, 16 bytes at a time, summed by psadbw into two 64-bit halves.
inline __m128i MagnitudeSums(__m128i v) noexcept {
    const __m128i zero = _mm_setzero_si128();
    return _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero);
}

inline std::uint64_t Total(__m128i halves) noexcept {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
}
#endif

// Sums for bytes `from` to `size` of the row, which must be at least a pixel in.
// A choice is made for every row of every picture, so this is the writer's hottest loop
// outside zlib.
void AddSums(const std::uint8_t* row, const std::uint8_t* previous, std::size_t from,
             std::size_t size, std::size_t bytesPerPixel, FilterSums& sums) noexcept {
    std::size_t i = from;
#if defined(__SSE2__) && defined(__x86_64__)
    __m128i none = _mm_setzero_si128();
    __m128i sub = _mm_setzero_si128();
    __m128i up = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i left =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - bytesPerPixel));
        const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i));
        none = _mm_add_epi64(none, MagnitudeSums(x));
        sub = _mm_add_epi64(sub, MagnitudeSums(_mm_sub_epi8(x, left)));
        up = _mm_add_epi64(up, MagnitudeSums(_mm_sub_epi8(x, above)));
    }
    sums.none += Total(none);
    sums.sub += Total(sub);
    sums.up += Total(up);
#endif
    for (; i < size; ++i) {
        sums.none += Magnitude(row[i]);
        sums.sub += Magnitude(static_cast<std::uint8_t>(row[i] - row[i - bytesPerPixel]));
        sums.up += Magnitude(static_cast<std::uint8_t>(row[i] - previous[i]));
    }
}

void Subtract(const std::uint8_t* row, const std::uint8_t* other, std::size_t size,
              std::uint8_t* out) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    for (; i + 16 <= size; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(x, y));
    }
#endif
    for (; i < size; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - other[i]);
    }
}

}  // namespace

PngFilter ChoosePngFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
                          std::size_t bytesPerPixel) noexcept {
    FilterSums sums;
    // The first pixel has nothing on its left: Sub leaves it as it is.
    const std::size_t head = std::min(bytesPerPixel, size);
    for (std::size_t i = 0; i < head; ++i) {
        sums.none += Magnitude(row[i]);
        sums.up += Magnitude(static_cast<std::uint8_t>(row[i] - previous[i]));
    }
    sums.sub = sums.none;
    AddSums(row, previous, head, size, bytesPerPixel, sums);
    // No filter's sum counts a quarter; on a tie the lower filter type wins, as in libpng.
    const std::uint64_t noneCost = sums.none;
    const std::uint64_t subCost = 4 * sums.sub;
    const std::uint64_t upCost = 4 * sums.up;
    if (noneCost <= subCost && noneCost <= upCost) {
        return PngFilter::None;
    }
    return subCost <= upCost ? PngFilter::Sub : PngFilter::Up;
}

void FilterPngRow(PngFilter filter, const std::uint8_t* row, const std::uint8_t* previous,
                  std::size_t size, std::size_t bytesPerPixel, std::uint8_t* out) noexcept {
    out[0] = static_cast<std::uint8_t>(filter);
    std::uint8_t* filtered = out + 1;
    switch (filter) {
        case PngFilter::None:
            std::copy(row, row + size, filtered);
            break;
        case PngFilter::Sub: {
            const std::size_t head = std::min(bytesPerPixel, size);
            std::copy(row, row + head, filtered);
            Subtract(row + head, row, size - head, filtered + head);
            break;
        }
        case PngFilter::Up:
            Subtract(row, previous, size, filtered);
            break;
    }
}

}  // namespace render
