// The study queries reach the controller form through the hooks the program
// sets when it makes the form: the form's own tree, lists and test seams while
// it exists, and nothing once it is gone.

#include "TestShellSupport.h"

#include "StatusMarkCalls.h"
#include "StudyQueryCalls.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace shelltest;

namespace {

class StudyQueryHooks : public ::testing::Test
{
protected:
    IsolatedEnvironment environment;
};

TEST_F(StudyQueryHooks, TheQueriesReachTheFormTheProgramMade)
{
    RecordingController controller;
    TNEWDATAFORM& form = *controller.form;
    TElTree tree;
    form.NavigatorTreeCall = [&tree] { return &tree; };
    std::vector<int32_t> waits;
    form.StatusCalls.Wait = [&waits](int32_t milliseconds) { waits.push_back(milliseconds); };

    EXPECT_TRUE(studyquery::ControllerPresent());
    EXPECT_EQ(studyquery::NavigatorTree(), &tree);
    ASSERT_TRUE(StudyQueryCalls.SelectedList);
    EXPECT_EQ(StudyQueryCalls.SelectedList(), &form.Loader->SelectedList);
    ASSERT_TRUE(StudyQueryCalls.WorklistDatasets);
    EXPECT_EQ(StudyQueryCalls.WorklistDatasets(), &form.WorklistDatasets);
    // The form's replaced wait is the one the keyword form's changes take.
    statusmarks::Wait(7);
    EXPECT_EQ(waits, std::vector<int32_t>{7});

    controller.form.reset();
    EXPECT_FALSE(studyquery::ControllerPresent());
    EXPECT_EQ(studyquery::NavigatorTree(), nullptr);
    EXPECT_EQ(StudyQueryCalls.SelectedList(), nullptr);
    EXPECT_EQ(StudyQueryCalls.WorklistDatasets(), nullptr);
    EXPECT_EQ(StudyQueryCalls.StatusMarks(), nullptr);
}

} // namespace
