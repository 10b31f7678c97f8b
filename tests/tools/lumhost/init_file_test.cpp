// The station's init file as lumhost writes or keeps it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "init_file.h"

namespace lumhost {
namespace {

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class InitFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumhost-init-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::remove((dir_ + "/vorEV07.int").c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_;
};

TEST(InitFileName, AtLeastTwoDigits) {
    EXPECT_EQ(InitFileName(0), "vorEV00.int");
    EXPECT_EQ(InitFileName(7), "vorEV07.int");
    EXPECT_EQ(InitFileName(123), "vorEV123.int");
    EXPECT_EQ(InitFileName(65535), "vorEV65535.int");
}

TEST_F(InitFileTest, WrittenKeptReplaced) {
    const InitFile absent = PrepareInitFile(dir_, 7, -1);
    EXPECT_FALSE(absent.existed);
    EXPECT_FALSE(absent.written);
    EXPECT_EQ(absent.path, dir_ + "/vorEV07.int");

    const InitFile written = PrepareInitFile(dir_, 7, 1);
    EXPECT_TRUE(written.written);
    EXPECT_EQ(Contents(written.path), "Plc Address = 1\n");

    const InitFile kept = PrepareInitFile(dir_, 7, 1);
    EXPECT_TRUE(kept.existed);
    EXPECT_FALSE(kept.written);

    const InitFile replaced = PrepareInitFile(dir_, 7, 0);
    EXPECT_TRUE(replaced.written);
    EXPECT_EQ(Contents(replaced.path), "Plc Address = 0\n");

    const InitFile asItStands = PrepareInitFile(dir_, 7, -1);
    EXPECT_TRUE(asItStands.existed);
    EXPECT_FALSE(asItStands.written);
    EXPECT_TRUE(asItStands.error.empty());
}

TEST_F(InitFileTest, UnwritableDirectoryIsAnError) {
    const InitFile file = PrepareInitFile(dir_ + "/missing", 7, 1);
    EXPECT_FALSE(file.written);
    EXPECT_NE(file.error.find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace lumhost
