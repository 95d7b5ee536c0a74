// Every test of the viewer's program runs under the guard that fails it when
// it finds or leaves the program's store or viewer table set; and the guard
// itself, handed this test as the one that starts or ends.

#include "ProgramGlobalsGuard.h"
#include "ViewerTestSupport.h"

#include "TFORM_MAIN.h"
#include "ViewerContext.h"

#include <gtest/gtest-spi.h>

#include <functional>
#include <string>
#include <vector>

namespace {

::testing::Environment* const ViewerGlobalsGuard = viewertest::InstallProgramGlobalsGuard();

TEST(ProgramGlobalsGuard, ATestThatFindsOrLeavesAGlobalSetFailsByName)
{
    viewertest::application();
    TDataMan store;
    TFORM_MAIN viewer(nullptr, ViewerContext{}, 0, 0, 100, 100, 4, 1);
    viewertest::ProgramGlobalsGuard guard;
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    struct Case {
        std::string name;
        std::function<void()> plant;
        bool atStart;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"the store at the end", [&] { DataMan = &store; }, false,
         " leaves the program's globals set when it ends: DataMan"},
        {"a place of the second monitor at the end", [&] { ViewportGrid[1][3] = &viewer; }, false,
         " leaves the program's globals set when it ends: ViewportGrid[1][3]"},
        {"both at the start",
         [&] {
             DataMan = &store;
             ViewportGrid[0][0] = &viewer;
         },
         true,
         " finds the program's globals set when it starts: DataMan ViewportGrid[0][0]"},
    };
    for (const Case& c : cases) {
        c.plant();
        if (c.atStart)
            EXPECT_NONFATAL_FAILURE(guard.OnTestStart(test), name + c.message);
        else
            EXPECT_NONFATAL_FAILURE(guard.OnTestEnd(test), name + c.message);
        // The end clears what it found, so that the next test is judged on its own.
        if (!c.atStart) {
            EXPECT_EQ(DataMan, nullptr) << c.name;
            EXPECT_EQ(ViewportGrid, ViewerTable{}) << c.name;
        }
        DataMan = nullptr;
        ViewportGrid = {};
    }
    // Nothing set: nothing fails.
    guard.OnTestStart(test);
    guard.OnTestEnd(test);
}

} // namespace
