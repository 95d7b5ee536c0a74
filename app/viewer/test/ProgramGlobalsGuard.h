#pragma once
// The viewer and the MPR read the image store and the viewer windows only
// through what they are handed, so their tests build a store and windows of
// their own and hand them through the context. The guard keeps them so: it
// fails a test that finds the program's store (DataMan) or a place of the
// program's viewer table (ViewportGrid) set when it starts, or leaves one set
// when it ends, naming the test; after a test that left them set it clears
// them, so that the next test is judged on its own. A test program installs
// it with InstallProgramGlobalsGuard.

#include "ControllerGlobals.h"
#include "TDataMan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace viewertest {

class ProgramGlobalsGuard : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo& test) override { check(test, "finds", "when it starts"); }

    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (check(test, "leaves", "when it ends")) {
            DataMan = nullptr;
            ViewportGrid = {};
        }
    }

private:
    // What of the globals is set, as a text; empty when nothing is.
    static std::string setGlobals()
    {
        std::string set;
        if (DataMan != nullptr)
            set += " DataMan";
        for (size_t m = 0; m < ViewportGrid.size(); ++m)
            for (size_t j = 0; j < ViewportGrid[m].size(); ++j)
                if (ViewportGrid[m][j] != nullptr)
                    set += " ViewportGrid[" + std::to_string(m) + "][" + std::to_string(j) + "]";
        return set;
    }

    // True (with a failure of the test) when a global is set.
    static bool check(const ::testing::TestInfo& test, const char* verb, const char* when)
    {
        const std::string set = setGlobals();
        if (set.empty())
            return false;
        ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " " << verb
                      << " the program's globals set " << when << ":" << set
                      << " (hand the test's own store and viewer table through the context instead)";
        return true;
    }
};

// Installs the guard once the test process is set up (the listeners
// GoogleTest prints with already stand).
class ProgramGlobalsGuardEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramGlobalsGuard); }
};

inline ::testing::Environment* InstallProgramGlobalsGuard()
{
    return ::testing::AddGlobalTestEnvironment(new ProgramGlobalsGuardEnvironment);
}

} // namespace viewertest
