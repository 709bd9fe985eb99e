// The listing reader's byte scans: where the next byte that a line rule acts on lies, and which
// of 64 bytes a run of plain lines must stop at, sixteen or thirty-two bytes at a time where the
// processor allows (SSE2, or AVX2 chosen once at run time). The line rules themselves are the
// reader's; these only find the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/text_bytes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#define SNIPLIST_AVX2 1
#endif

namespace sniplist {

// The wide scans in use: the best the processor has, or SSE2 alone, so that a machine with AVX2
// can still test the scans that older processors run. Best unless a test says otherwise.
enum class WideScans { Best, Sse2Only };
void use_wide_scans(WideScans scans);

// What a plain run of lines must not take, for the 64 bytes at `at` (bit i for byte i); `at[64]`
// must be readable too, and `at[-1]` unless `first` (the run starts there). `doubt` marks a CR
// without an LF right after it (a CR alone ends a line, and the copy writes CR LF), an LF inside a
// line followed by a CR (that CR is the line's own, not its end), a NUL or 0x1A; `hyphen_start` an
// LF followed by a hyphen, a line that may be a separator line; `has_line_end` a CR LF.
// The masks are made byte by byte, or by a movemask (whose bit i is lane i), never by reading
// bytes as a word, so bit i is byte i on either byte order. Without SSE2 the plain form is built
// (arm64, armhf and s390x: their tests run under emulation).
struct BlockScan {
  std::uint64_t doubt = 0;
  std::uint64_t hyphen_start = 0;
  bool has_line_end = false;
};
constexpr std::size_t kScanBlock = 64;

// For the finding of areas ahead of the pass, the same marks with every mask whole, and where
// each line ends: `line_end` marks the LF of each CR LF. `at[-1]` and `at[64]` must be readable.
struct LineBlock {
  std::uint64_t doubt = 0;
  std::uint64_t hyphen_start = 0;
  std::uint64_t line_end = 0;
};
LineBlock scan_line_block(const char* at);

// The scans behind find_special and scan_block, inline where the processor's baseline has them,
// so that the reader's loops pay no call for the choice.
namespace scan_internal {

inline bool is_special(char c) { return c == kCr || c == kLf || c == kNul || c == kEndMark; }

// The first CR, LF, NUL or 0x1A in [from, to), or `to`. Sixteen bytes at a time where the
// processor allows: a listing line is mostly ordinary text.
inline const char* find_special_sse2(const char* from, const char* to) {
#if defined(__SSE2__)
  // One test for every byte up to 0x1A, which takes in all four; the rarer others among them
  // (a tab, a form feed) are passed over one by one.
  const __m128i top = _mm_set1_epi8(kEndMark);
  while (to - from >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, top), block)));
    while (mask != 0) {
      const char* const hit = from + __builtin_ctz(mask);
      if (is_special(*hit)) {
        return hit;
      }
      mask &= mask - 1;
    }
    from += 16;
  }
#endif
  while (from != to && !is_special(*from)) {
    ++from;
  }
  return from;
}

// Whether `c`, between `before` and `after`, is a byte a plain run must not take.
inline bool is_doubt(char before, char c, char after) {
  return (c == kCr && after != kLf) || (c == kLf && before != kCr && after == kCr) || c == kNul ||
         c == kEndMark;
}

inline BlockScan scan_block_bytewise(const char* at, bool first) {
  BlockScan scan;
  for (std::size_t i = 0; i < kScanBlock; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const char before = i > 0 ? at[i - 1] : first ? '\0' : at[-1];
    const char c = at[i];
    const char after = at[i + 1];
    scan.doubt |= is_doubt(before, c, after) ? bit : 0;
    scan.hyphen_start |= c == kLf && after == '-' ? bit : 0;
    scan.has_line_end = scan.has_line_end || (c == kLf && before == kCr);
  }
  return scan;
}

inline BlockScan scan_block_sse2(const char* at) {
#if defined(__SSE2__)
  BlockScan scan;
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i nul = _mm_setzero_si128();
  const __m128i end_mark = _mm_set1_epi8(kEndMark);
  const __m128i hyphen = _mm_set1_epi8('-');
  __m128i doubt[4];
  __m128i starts[4];
  __m128i any = _mm_setzero_si128();
  __m128i ends = _mm_setzero_si128();
  for (int lane = 0; lane < 4; ++lane) {
    const char* const here_at = at + 16 * lane;
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here_at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here_at + 1));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here_at - 1));
    const __m128i is_lf = _mm_cmpeq_epi8(here, lf);
    const __m128i prev_cr = _mm_cmpeq_epi8(prev, cr);
    const __m128i cr_alone = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr));
    const __m128i inner_lf_cr =
        _mm_andnot_si128(prev_cr, _mm_and_si128(is_lf, _mm_cmpeq_epi8(next, cr)));
    doubt[lane] =
        _mm_or_si128(_mm_or_si128(cr_alone, inner_lf_cr),
                     _mm_or_si128(_mm_cmpeq_epi8(here, nul), _mm_cmpeq_epi8(here, end_mark)));
    starts[lane] = _mm_and_si128(is_lf, _mm_cmpeq_epi8(next, hyphen));
    any = _mm_or_si128(any, _mm_or_si128(doubt[lane], starts[lane]));
    ends = _mm_or_si128(ends, _mm_and_si128(is_lf, prev_cr));
  }
  scan.has_line_end = _mm_movemask_epi8(ends) != 0;
  if (_mm_movemask_epi8(any) == 0) {
    return scan;  // the common case: 64 bytes of plain lines
  }
  for (int lane = 0; lane < 4; ++lane) {
    const int shift = 16 * lane;
    scan.doubt |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(doubt[lane]))}
                  << shift;
    scan.hyphen_start |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(starts[lane]))}
                         << shift;
  }
  return scan;
#else
  return scan_block_bytewise(at, false);
#endif
}

#if defined(SNIPLIST_AVX2)
// The same, 32 bytes at a time, for processors that have AVX2.
const char* find_special_avx2(const char* from, const char* to);
BlockScan scan_block_avx2(const char* at);
// Whether the AVX2 scans are taken: whether the processor has them, unless a test turned them off.
extern bool avx2_in_use;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
#endif

}  // namespace scan_internal

// The first CR, LF, NUL or 0x1A in [from, to), or `to`.
inline const char* find_special(const char* from, const char* to) {
#if defined(SNIPLIST_AVX2)
  if (scan_internal::avx2_in_use) {
    return scan_internal::find_special_avx2(from, to);
  }
#endif
  return scan_internal::find_special_sse2(from, to);
}

// The scan of the 64 bytes at `at`. The block at the run's start (`first`) has no byte before it
// that may be read; every later one has.
inline BlockScan scan_block(const char* at, bool first) {
  if (first) {
    return scan_internal::scan_block_bytewise(at, true);
  }
#if defined(SNIPLIST_AVX2)
  if (scan_internal::avx2_in_use) {
    return scan_internal::scan_block_avx2(at);
  }
#endif
  return scan_internal::scan_block_sse2(at);
}

}  // namespace sniplist
