/*
 * Copies host text into a zero-filled TagName; a null text gives an empty name.
 */
#include "chiller/tag_name.h"

#include <cstring>

namespace vorev {

TagName CopyTagName(const char* hostText) {
    TagName name{};
    if (hostText == nullptr) return name;
    // The i + 1 bound leaves at least the last byte zero, so a 300-character text keeps its first
    // 255.
    for (std::size_t i = 0; i + 1 < TagName::kSize && hostText[i] != '\0'; ++i) name.text[i] = hostText[i];
    return name;
}

}  // namespace vorev
