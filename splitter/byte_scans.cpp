/*
 * Marks the bytes at which a run of listing lines may have to stop, comparing many bytes at once
 * and turning the results into bit masks. Each wide scan lines a block up with itself shifted one
 * byte either way, so a byte is judged together with its neighbours without a loop over bytes. One
 * flag, set at start-up from what the processor reports, chooses between the AVX2 and SSE2 forms;
 * the inline scans in the header read the same flag. All forms of the line block scan give the
 * same masks, so the choice changes speed but not results.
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
// Must stay below kHasAvx2, since variables in one source file are initialised in order. Until
// then it is false, so a scan run by an earlier static initialiser takes the SSE2 form.
bool avx2_in_use = kHasAvx2;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The target attribute lets this one function use AVX2 while the rest of the file keeps the
// baseline, so it may run only where the processor has AVX2.
__attribute__((target("avx2"))) const char* find_special_avx2(const char* from, const char* to) {
  const __m256i top = _mm256_set1_epi8(kEndMark);
  while (to - from >= 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    // The unsigned minimum equals the byte itself only for bytes up to 0x1A, so text bytes of 0x80
    // and above are not marked, as they would be by a signed compare.
    auto mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(block, top), block)));
    while (mask != 0) {
      const char* const hit = from + __builtin_ctz(mask);
      if (is_special(*hit)) {
        return hit;
      }
      // Drops the lowest mark, which was a harmless low byte: with a tab at byte 3 and a CR at
      // byte 9, the first turn rejects 3 and the second returns 9.
      mask &= mask - 1;
    }
    from += 32;
  }
  // Fewer than 32 bytes are left; a full load here could read past `to`.
  return find_special_sse2(from, to);
}

// Reads at[-1] through at[64], so it cannot serve the block at a run's start; scan_block sends
// that one to the bytewise form.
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
    // An LF right after a CR is left out because it ends a line: in CR LF CR LF the second pair is
    // just an empty line. In A LF CR LF the first LF is marked.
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
  // Both masks are already zero in `scan`, so a block without marks skips building them.
  if (_mm256_movemask_epi8(any) == 0) {
    return scan;
  }
  for (int lane = 0; lane < 2; ++lane) {
    const int shift = 32 * lane;
    // The movemask result is a signed int. Without the step through uint32_t, a mark at byte 31
    // would be sign-extended and set bits 32 to 63 as well.
    scan.doubt |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(doubt[lane]))}
                  << shift;
    scan.hyphen_start |=
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(starts[lane]))} << shift;
  }
  return scan;
}

namespace {

// Has no early return, unlike scan_block_avx2, since the line ends are wanted as a full mask even
// from a block of ordinary lines.
__attribute__((target("avx2"))) LineBlock scan_line_block_avx2(const char* at) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i nul = _mm256_setzero_si256();
  const __m256i end_mark = _mm256_set1_epi8(kEndMark);
  const __m256i hyphen = _mm256_set1_epi8('-');
  LineBlock scan;
  for (int lane = 0; lane < 2; ++lane) {
    const char* const here_at = at + 32 * lane;
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here_at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here_at + 1));
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here_at - 1));
    const __m256i is_lf = _mm256_cmpeq_epi8(here, lf);
    const __m256i prev_cr = _mm256_cmpeq_epi8(prev, cr);
    const __m256i cr_alone =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(here, cr));
    const __m256i inner_lf_cr =
        _mm256_andnot_si256(prev_cr, _mm256_and_si256(is_lf, _mm256_cmpeq_epi8(next, cr)));
    const __m256i doubt = _mm256_or_si256(
        _mm256_or_si256(cr_alone, inner_lf_cr),
        _mm256_or_si256(_mm256_cmpeq_epi8(here, nul), _mm256_cmpeq_epi8(here, end_mark)));
    const int shift = 32 * lane;
    scan.doubt |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(doubt))} << shift;
    scan.hyphen_start |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(
                             _mm256_and_si256(is_lf, _mm256_cmpeq_epi8(next, hyphen))))}
                         << shift;
    // The mark sits on the LF, so the next line starts one byte after it. A CR LF split between
    // blocks is marked once, at bit 0 of the later block, through that block's at[-1].
    scan.line_end |= std::uint64_t{static_cast<std::uint32_t>(
                         _mm256_movemask_epi8(_mm256_and_si256(is_lf, prev_cr)))}
                     << shift;
  }
  return scan;
}

}  // namespace
#endif

namespace {

#if defined(__SSE2__)
// Four lanes of 16 bytes fill the same 64 bits: byte 5 of lane 2 becomes bit 37.
LineBlock scan_line_block_sse2(const char* at) {
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i nul = _mm_setzero_si128();
  const __m128i end_mark = _mm_set1_epi8(kEndMark);
  const __m128i hyphen = _mm_set1_epi8('-');
  LineBlock scan;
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
    const __m128i doubt =
        _mm_or_si128(_mm_or_si128(cr_alone, inner_lf_cr),
                     _mm_or_si128(_mm_cmpeq_epi8(here, nul), _mm_cmpeq_epi8(here, end_mark)));
    const int shift = 16 * lane;
    scan.doubt |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(doubt))} << shift;
    scan.hyphen_start |= std::uint64_t{static_cast<std::uint16_t>(
                             _mm_movemask_epi8(_mm_and_si128(is_lf, _mm_cmpeq_epi8(next, hyphen))))}
                         << shift;
    scan.line_end |=
        std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_and_si128(is_lf, prev_cr)))}
        << shift;
  }
  return scan;
}
#else
LineBlock scan_line_block_bytewise(const char* at) {
  LineBlock scan;
  for (std::size_t i = 0; i < kScanBlock; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    // The index is made signed before the subtraction, so byte 0 looks at at[-1].
    const char before = at[static_cast<std::ptrdiff_t>(i) - 1];
    const char c = at[i];
    const char after = at[i + 1];
    scan.doubt |= is_doubt(before, c, after) ? bit : 0;
    scan.hyphen_start |= c == kLf && after == '-' ? bit : 0;
    scan.line_end |= c == kLf && before == kCr ? bit : 0;
  }
  return scan;
}
#endif

}  // namespace

}  // namespace scan_internal

LineBlock scan_line_block(const char* at) {
#if defined(SNIPLIST_AVX2)
  if (scan_internal::avx2_in_use) {
    return scan_internal::scan_line_block_avx2(at);
  }
#endif
#if defined(__SSE2__)
  return scan_internal::scan_line_block_sse2(at);
#else
  return scan_internal::scan_line_block_bytewise(at);
#endif
}

void use_wide_scans(WideScans scans) {
#if defined(SNIPLIST_AVX2)
  // Asking for Best cannot turn AVX2 on where the processor lacks it. The flag is a plain bool, so
  // it must not be changed while another thread is scanning.
  scan_internal::avx2_in_use = scans == WideScans::Best && scan_internal::kHasAvx2;
#else
  static_cast<void>(scans);
#endif
}

}  // namespace sniplist
