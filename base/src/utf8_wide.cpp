// The wide check of UTF-8 on x86-64 with AVX2 (chosen at run time; elsewhere it checks nothing and
// the byte-wise check does the work). The method is Keiser and Lemire's ("Validating UTF-8 in less
// than one instruction per byte", 2021): three table look-ups on the nibbles of each byte and the
// one before it name every error that a pair of bytes can show, and the bytes two and three back
// say where a third or fourth byte of a sequence must stand.
#include "utf8_wide.hpp"

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MG_UTF8_WIDE_AVX2 1
#endif

namespace base::detail {
namespace {

// The start of the last sequence that begins before `end` (at most four bytes back; `from` at the
// least). Every sequence before it is complete, and its checks lie in blocks before `end`.
std::size_t last_start_before(std::string_view bytes, std::size_t from, std::size_t end) {
  std::size_t i = end;
  while (i > from && end - i < 4) {
    --i;
    if ((static_cast<std::uint8_t>(bytes[i]) & 0xC0U) != 0x80U) return i;
  }
  return from;
}

#ifdef MG_UTF8_WIDE_AVX2

// Error classes of a pair of bytes (the first as "byte 1", the one after it as "byte 2").
constexpr std::uint8_t too_short = 1 << 0;   // a lead, then no continuation byte
constexpr std::uint8_t too_long = 1 << 1;    // ASCII, then a continuation byte
constexpr std::uint8_t overlong_3 = 1 << 2;  // E0 80..9F
constexpr std::uint8_t too_large = 1 << 3;   // F4 90..BF, F5..FF
constexpr std::uint8_t surrogate = 1 << 4;   // ED A0..BF
constexpr std::uint8_t overlong_2 = 1 << 5;  // C0, C1
constexpr std::uint8_t too_large_1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t overlong_4 = 1 << 6;      // F0 80..8F
constexpr std::uint8_t two_continuations = 1 << 7;
constexpr std::uint8_t carry = too_short | too_long | two_continuations;

__attribute__((target("avx2"))) __m256i table(std::uint8_t a0, std::uint8_t a1, std::uint8_t a2,
                                               std::uint8_t a3, std::uint8_t a4, std::uint8_t a5,
                                               std::uint8_t a6, std::uint8_t a7, std::uint8_t a8,
                                               std::uint8_t a9, std::uint8_t a10, std::uint8_t a11,
                                               std::uint8_t a12, std::uint8_t a13,
                                               std::uint8_t a14, std::uint8_t a15) {
  return _mm256_setr_epi8(static_cast<char>(a0), static_cast<char>(a1), static_cast<char>(a2),
                          static_cast<char>(a3), static_cast<char>(a4), static_cast<char>(a5),
                          static_cast<char>(a6), static_cast<char>(a7), static_cast<char>(a8),
                          static_cast<char>(a9), static_cast<char>(a10), static_cast<char>(a11),
                          static_cast<char>(a12), static_cast<char>(a13), static_cast<char>(a14),
                          static_cast<char>(a15), static_cast<char>(a0), static_cast<char>(a1),
                          static_cast<char>(a2), static_cast<char>(a3), static_cast<char>(a4),
                          static_cast<char>(a5), static_cast<char>(a6), static_cast<char>(a7),
                          static_cast<char>(a8), static_cast<char>(a9), static_cast<char>(a10),
                          static_cast<char>(a11), static_cast<char>(a12), static_cast<char>(a13),
                          static_cast<char>(a14), static_cast<char>(a15));
}

struct Tables {
  __m256i byte_1_high;
  __m256i byte_1_low;
  __m256i byte_2_high;
  __m256i incomplete_max;  // the most that each of the last three bytes of a block may be
};

__attribute__((target("avx2"))) Tables make_tables() {
  constexpr std::uint8_t large = too_large | too_large_1000;
  return {
      // By the high nibble of byte 1: ASCII, continuation, the two-, three- and four-byte leads.
      table(too_long, too_long, too_long, too_long, too_long, too_long, too_long, too_long,
            two_continuations, two_continuations, two_continuations, two_continuations,
            too_short | overlong_2, too_short, too_short | overlong_3 | surrogate,
            too_short | too_large | too_large_1000 | overlong_4),
      // By the low nibble of byte 1.
      table(carry | overlong_3 | overlong_2 | overlong_4, carry | overlong_2, carry, carry,
            carry | too_large, carry | large, carry | large, carry | large, carry | large,
            carry | large, carry | large, carry | large, carry | large, carry | large | surrogate,
            carry | large, carry | large),
      // By the high nibble of byte 2: ASCII, 80..8F, 90..9F, A0..BF, leads.
      table(too_short, too_short, too_short, too_short, too_short, too_short, too_short,
            too_short,
            too_long | overlong_2 | two_continuations | overlong_3 | too_large_1000 | overlong_4,
            too_long | overlong_2 | two_continuations | overlong_3 | too_large,
            too_long | overlong_2 | two_continuations | surrogate | too_large,
            too_long | overlong_2 | two_continuations | surrogate | too_large, too_short,
            too_short, too_short, too_short),
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1)),
  };
}

// The 32 bytes that end `n` bytes before the end of `input`, the first of them from `previous`.
template <int N>
__attribute__((target("avx2"))) __m256i back(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) __m256i errors_of(const Tables& t, __m256i input,
                                                  __m256i previous) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i prev1 = back<1>(input, previous);
  const __m256i b1_high =
      _mm256_shuffle_epi8(t.byte_1_high, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
  const __m256i b1_low = _mm256_shuffle_epi8(t.byte_1_low, _mm256_and_si256(prev1, nibble));
  const __m256i b2_high =
      _mm256_shuffle_epi8(t.byte_2_high, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(b1_high, b1_low), b2_high);
  // A third byte follows E0..FF two back, a fourth F0..FF three back: only those give 80 and up.
  const __m256i third = _mm256_subs_epu8(back<2>(input, previous), _mm256_set1_epi8(0xE0 - 0x80));
  const __m256i fourth = _mm256_subs_epu8(back<3>(input, previous), _mm256_set1_epi8(0xF0 - 0x80));
  const __m256i must_continue =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must_continue, special);
}

__attribute__((target("avx2"))) WideRun run_avx2(std::string_view bytes, std::size_t from) {
  static const Tables tables = make_tables();
  const char* const data = bytes.data();
  __m256i previous = _mm256_setzero_si256();  // as if ASCII came before `from`
  std::size_t at = from;
  for (; bytes.size() - at >= utf8_wide_block; at += utf8_wide_block) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32));
    __m256i error;
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      // All ASCII: wrong only if the block before ended inside a sequence.
      error = _mm256_subs_epu8(previous, tables.incomplete_max);
    } else {
      error = _mm256_or_si256(errors_of(tables, a, previous), errors_of(tables, b, a));
    }
    if (_mm256_testz_si256(error, error) == 0) {
      return {last_start_before(bytes, from, at), at + utf8_wide_block};
    }
    previous = b;
  }
  return {last_start_before(bytes, from, at), bytes.size()};
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif

}  // namespace

WideRun utf8_wide_run(std::string_view bytes, std::size_t from) noexcept {
#ifdef MG_UTF8_WIDE_AVX2
  if (has_avx2()) return run_avx2(bytes, from);
#endif
  (void)last_start_before;
  return {from, bytes.size()};
}

}  // namespace base::detail
