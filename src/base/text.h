// Small helpers over the driver's fixed-size text buffers, which may or may
// not hold a terminating zero byte. Independent of the process's locale.
#pragma once

#include <cstddef>

namespace vorev {

// A decimal digit '0' to '9', whatever locale the host set.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters before the text's first zero byte, never more than `size`; 0 for
// a null text.
std::size_t TextLength(const char* text, std::size_t size);

// True when the text in `buffer` (as TextLength bounds it) contains `wanted`.
bool TextContains(const char* buffer, std::size_t size, const char* wanted);

}  // namespace vorev
