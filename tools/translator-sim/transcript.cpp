/*
 * Writes the transcript: each chunk of bytes and each note becomes one line, timestamped from the
 * start and flushed at once. OpenTranscript sets the start time and opens the file. When no file
 * is open, the record functions do nothing, so callers need not check whether a transcript was
 * asked for. CloseTranscript resets the file pointer, so a second close does nothing.
 */
#include "transcript.h"

#include <cerrno>
#include <cstring>

namespace translator_sim {
namespace {

double SecondsSinceStart(const Transcript& transcript) {
    return std::chrono::duration<double>(Clock::now() - transcript.start).count();
}

}  // namespace

std::string EscapeBytes(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        // The byte is taken as unsigned so that bytes from 0x80 up index the hex table correctly:
        // 0xe9 becomes "\xe9" from its high and low nibbles.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\r': text += "\\r"; break;
            case '\n': text += "\\n"; break;
            case '\t': text += "\\t"; break;
            case '\0': text += "\\0"; break;
            case '\\': text += "\\\\"; break;
            case '"': text += "\\\""; break;
            default:
                if (byte >= 0x20 && byte < 0x7f) {
                    text += c;
                } else {
                    static const char hex[] = "0123456789abcdef";
                    text += "\\x";
                    text += hex[byte >> 4];
                    text += hex[byte & 0x0f];
                }
        }
    }
    return text;
}

bool OpenTranscript(Transcript& transcript, const std::string& path, std::string_view header, std::string& error) {
    // start is reset even when no file is opened.
    transcript.start = Clock::now();
    if (path.empty()) return true;
    transcript.file = std::fopen(path.c_str(), "w");
    if (transcript.file == nullptr) {
        error = "cannot write transcript " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(transcript.file, "# %.*s\n", static_cast<int>(header.size()), header.data());
    std::fflush(transcript.file);
    return true;
}

void RecordBytes(Transcript& transcript, const char* direction, std::string_view bytes) {
    if (transcript.file == nullptr) return;
    const std::string escaped = EscapeBytes(bytes);
    // The count is of raw bytes, not of escaped text: "access\r" shows 7, though it prints as
    // eight characters.
    std::fprintf(transcript.file, "%12.6f %s %4zu \"%s\"\n", SecondsSinceStart(transcript), direction, bytes.size(),
                 escaped.c_str());
    std::fflush(transcript.file);
}

void RecordNote(Transcript& transcript, std::string_view note) {
    if (transcript.file == nullptr) return;
    std::fprintf(transcript.file, "%12.6f ---  %.*s\n", SecondsSinceStart(transcript), static_cast<int>(note.size()),
                 note.data());
    std::fflush(transcript.file);
}

void CloseTranscript(Transcript& transcript) {
    if (transcript.file != nullptr) std::fclose(transcript.file);
    transcript.file = nullptr;
}

}  // namespace translator_sim
