/*
 * Measures and searches text held in fixed buffers that may lack a zero byte, never reading past
 * their size.
 */
#include "base/text.h"

#include <cstring>

namespace vorev {

std::size_t TextLength(const char* text, std::size_t size) {
    if (text == nullptr || size == 0) return 0;
    const void* zero = std::memchr(text, '\0', size);
    return zero == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(zero) - text);
}

bool TextContains(const char* buffer, std::size_t size, const char* wanted) {
    const std::size_t length = TextLength(buffer, size);
    const std::size_t wantedLength = std::strlen(wanted);
    // Tries each start position in turn. "MONITOR" in a 5-character text is never compared because
    // 0 + 7 > 5. An empty wanted matches at i = 0, even in empty text.
    for (std::size_t i = 0; i + wantedLength <= length; ++i) {
        if (std::memcmp(buffer + i, wanted, wantedLength) == 0) return true;
    }
    return false;
}

}  // namespace vorev
