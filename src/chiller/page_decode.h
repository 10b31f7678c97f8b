// Decoding of the collected monitor text into the host's 83 values.
#pragma once

#include <cstddef>

#include "vorev/lum.h"

namespace vorev {

// Each line is copied, with its carriage return, into a zero-filled work
// buffer of this size: at most kMaxItemChars characters, the carriage return
// and a terminating zero.
constexpr std::size_t kItemBufferSize = 300;
constexpr std::size_t kMaxItemChars = kItemBufferSize - 2;

// Skips the text's first line (up to and including its first carriage return)
// and decodes up to LUM_VALUES_PER_BLOCK further lines, one slot of `values`
// per line: a measured value, 0 for an open state, 1 for a closed state, or
// nothing (the slot keeps the host's value). `text` ends at its first zero
// byte and is never read beyond `size` bytes. Null `text` or `values` store
// nothing.
void StoreData(float* values, const char* text, std::size_t size);

// The pieces of one line's decoding, exposed for the tests.

// True when `item` reads as "P%02d" does under scanf: a "P" first, then
// (after any white space) an optional sign and a digit within two characters.
bool IsPointLine(const char* item);

// Converts a decimal number the way strtod does in the C locale, but only
// decimal text: white space, an optional sign, digits with an optional point,
// an optional exponent. Text that does not begin such a number gives 0.
// Independent of the process's locale.
double ParseDecimal(const char* text);

// The nearest single-precision value, ±infinity beyond the float range.
float NearestFloat(double value);

}  // namespace vorev
