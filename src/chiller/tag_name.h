// The tag's name as the messages show it: a bounded, zero-terminated copy of
// the host's text, at most 255 characters (longer names are cut for the
// messages only).
#pragma once

#include <cstddef>

namespace vorev {

struct TagName {
    static constexpr std::size_t kSize = 256;
    char text[kSize];
};

TagName CopyTagName(const char* hostText);

}  // namespace vorev
