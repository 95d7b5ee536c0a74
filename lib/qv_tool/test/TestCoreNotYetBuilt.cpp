/*
 * Calls a stub twice and reads the log back: the macro must return normally and write one WARN
 * line naming its function, not one per call.
 */
#include "DevodirTestSupport.h"
#include "NotYetBuilt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

void LaterSubsystemCall()
{
    NOT_YET_BUILT();
}

TEST(CoreNotYetBuilt, LogsOnceAtWarnAndReturns)
{
    devodirtest::OpenedLog log("TRACE");
    LaterSubsystemCall();
    LaterSubsystemCall();
    const auto body = log.bodyLines();
    ASSERT_EQ(body.size(), 1u);
    EXPECT_THAT(body[0], ::testing::HasSubstr("\t[WARN ]\t"));
    EXPECT_THAT(body[0], ::testing::HasSubstr("\tLaterSubsystemCall is not built yet\t"));
}

} // namespace
