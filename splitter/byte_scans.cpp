/*
 * Searches and classifies listing bytes 32 at a time with AVX2, and holds the switch between these
 * scans and the SSE2 ones. The inline find_special and scan_block test avx2_in_use on each call
 * and come here only while it is true. Both widths must give identical results, since the switch
 * may change speed but not the split.
 */
#include "splitter/byte_scans.hpp"

#if defined(SNIPLIST_AVX2)
#include <immintrin.h>
#endif

namespace sniplist {
namespace scan_internal {

#if defined(SNIPLIST_AVX2)
namespace {
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
}  // namespace
bool avx2_in_use = kHasAvx2;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The target attribute lets this function alone use AVX2 instructions, so it may run only after
// the processor check.
__attribute__((target("avx2"))) const char* find_special_avx2(const char* from, const char* to) {
  const __m256i top = _mm256_set1_epi8(kEndMark);
  while (to - from >= 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    // The unsigned minimum equals the byte only for values up to 0x1A: 'A' (0x41) becomes 0x1A and
    // drops out, a tab (0x09) stays and is_special rejects it.
    auto mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(block, top), block)));
    while (mask != 0) {
      const char* const hit = from + __builtin_ctz(mask);
      if (is_special(*hit)) {
        return hit;
      }
      // Clears the lowest set bit: 0b0110 becomes 0b0100.
      mask &= mask - 1;
    }
    from += 32;
  }
  // Fewer than 32 bytes remain here.
  return find_special_sse2(from, to);
}

__attribute__((target("avx2"))) BlockScan scan_block_avx2(const char* at) {
  BlockScan scan;
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i nul = _mm256_setzero_si256();
  const __m256i end_mark = _mm256_set1_epi8(kEndMark);
  const __m256i hyphen = _mm256_set1_epi8('-');
  __m256i doubt[2];
  __m256i starts[2];
  __m256i any = _mm256_setzero_si256();
  __m256i ends = _mm256_setzero_si256();
  for (int lane = 0; lane < 2; ++lane) {
    const char* const here_at = at + 32 * lane;
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here_at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here_at + 1));
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here_at - 1));
    const __m256i is_lf = _mm256_cmpeq_epi8(here, lf);
    const __m256i prev_cr = _mm256_cmpeq_epi8(prev, cr);
    const __m256i cr_alone =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(here, cr));
    // In CR LF CR the LF ends a line, so prev_cr keeps it out of doubt.
    const __m256i inner_lf_cr =
        _mm256_andnot_si256(prev_cr, _mm256_and_si256(is_lf, _mm256_cmpeq_epi8(next, cr)));
    doubt[lane] = _mm256_or_si256(
        _mm256_or_si256(cr_alone, inner_lf_cr),
        _mm256_or_si256(_mm256_cmpeq_epi8(here, nul), _mm256_cmpeq_epi8(here, end_mark)));
    starts[lane] = _mm256_and_si256(is_lf, _mm256_cmpeq_epi8(next, hyphen));
    any = _mm256_or_si256(any, _mm256_or_si256(doubt[lane], starts[lane]));
    ends = _mm256_or_si256(ends, _mm256_and_si256(is_lf, prev_cr));
  }
  scan.has_line_end = _mm256_movemask_epi8(ends) != 0;
  if (_mm256_movemask_epi8(any) == 0) {
    return scan;
  }
  for (int lane = 0; lane < 2; ++lane) {
    const int shift = 32 * lane;
    // Without the unsigned cast, a hit at byte 31 would sign-extend into bits 32 to 63.
    scan.doubt |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(doubt[lane]))}
                  << shift;
    scan.hyphen_start |=
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(starts[lane]))} << shift;
  }
  return scan;
}
#endif

}  // namespace scan_internal

void use_wide_scans(WideScans scans) {
#if defined(SNIPLIST_AVX2)
  // Best still gives false on a processor without AVX2.
  scan_internal::avx2_in_use = scans == WideScans::Best && scan_internal::kHasAvx2;
#else
  static_cast<void>(scans);
#endif
}

}  // namespace sniplist
