/*
 * Checks the transcript writer. EscapeBytes turns bytes into readable text, and a Transcript is
 * opened with a header, takes DTE and DCE byte records and --- notes one line each, then is
 * closed. An empty path opens a transcript that records nothing, while a path that cannot be
 * opened fails with an error naming it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "transcript.h"

namespace translator_sim {
namespace {

TEST(Transcript, EscapesEveryByteReadably) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    // Control characters with a common escape use it, other unprintable bytes become \x and two
    // lowercase hex digits, and quotes and backslashes are escaped.
    const Case cases[] = {
        {"access\r", "access\\r"},   {"\n\r*", "\\n\\r*"},           {std::string("a\0b", 3), "a\\0b"},
        {"tab\there", "tab\\there"}, {"\"q\" \\", "\\\"q\\\" \\\\"}, {"\x01\x7f\xff", "\\x01\\x7f\\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeBytes(c.bytes), c.shown);
}

TEST(Transcript, RecordsBothDirectionsWithCountsAndNotes) {
    char path[] = "/tmp/translator_sim_transcript_XXXXXX";
    // mkstemp creates the file and returns an open descriptor; it is closed at once because only
    // the path is needed.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);

    Transcript transcript;
    std::string error;
    ASSERT_TRUE(OpenTranscript(transcript, path, "test header", error)) << error;
    RecordBytes(transcript, "DTE", "access\r");
    RecordBytes(transcript, "DCE", std::string("AB\0", 3));
    RecordNote(transcript, "fault list:short:5 on list");
    // Each record is on disk as soon as it is written.
    std::stringstream early;
    // The file is read before CloseTranscript, so each record must already be flushed.
    early << std::ifstream(path).rdbuf();
    CloseTranscript(transcript);

    std::istringstream lines(early.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "# test header");
    std::getline(lines, line);
    // The byte count stands between the direction and the quoted escaped bytes: "access\r" is 7
    // bytes.
    EXPECT_NE(line.find(" DTE    7 \"access\\r\""), std::string::npos) << line;
    std::getline(lines, line);
    EXPECT_NE(line.find(" DCE    3 \"AB\\0\""), std::string::npos) << line;
    std::getline(lines, line);
    EXPECT_NE(line.find(" ---  fault list:short:5 on list"), std::string::npos) << line;
    std::remove(path);
}

TEST(Transcript, WithoutAFileRecordsNothing) {
    Transcript transcript;
    std::string error;
    // An empty path succeeds, and the records that follow go nowhere.
    ASSERT_TRUE(OpenTranscript(transcript, "", "header", error));
    RecordBytes(transcript, "DTE", "x\r");
    RecordNote(transcript, "note");
    CloseTranscript(transcript);
    // The failure message includes the path that could not be opened.
    EXPECT_FALSE(OpenTranscript(transcript, "/nonexistent/dir/t.log", "header", error));
    EXPECT_NE(error.find("/nonexistent/dir/t.log"), std::string::npos);
}

}  // namespace
}  // namespace translator_sim
