// The record layouts themselves are proven at compile time in the driver; here
// the sizes a host written in C sees, and the sum of the context's fields.
#include <gtest/gtest.h>

#include "vorev/lum.h"

extern "C" int vorev_c_context_size(void);

TEST(Records, ContextIsTheSumOfItsFields) {
    const std::size_t fields =
        sizeof(StationContext::timeout) + sizeof(StationContext::portInUse) + sizeof(StationContext::port) +
        sizeof(StationContext::portSettings) + sizeof(StationContext::loggedOn) + sizeof(StationContext::rx) +
        sizeof(StationContext::translator) + sizeof(StationContext::command) + sizeof(StationContext::chillerOpen);
    EXPECT_EQ(fields, 3060u);
    EXPECT_EQ(sizeof(StationContext), fields);
    EXPECT_EQ(vorev_c_context_size(), 3060);
}

TEST(Records, Lp64LayoutOfThePointerRecords) {
    if (sizeof(void*) != 8) GTEST_SKIP() << "LP64 only";
    EXPECT_EQ(sizeof(DriverRequest), 32u);
    EXPECT_EQ(offsetof(DriverRequest, params), 24u);
    EXPECT_EQ(sizeof(DriverInfo), 48u);
    EXPECT_EQ(offsetof(DriverInfo, hostWord1), 40u);
    EXPECT_EQ(sizeof(ParseParams), 40u);
    EXPECT_EQ(offsetof(ParseParams, always32), 36u);
    EXPECT_EQ(sizeof(BlockReadParams), 56u);
    EXPECT_EQ(offsetof(BlockReadParams, blockSize), 36u);
    EXPECT_EQ(offsetof(BlockReadParams, values), 48u);
}
