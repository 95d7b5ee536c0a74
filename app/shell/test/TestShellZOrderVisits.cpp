// The forms the z-order timer visits: in the fixed order, the settings dialog
// twice, and an empty visit for every form without a window.
#include "TestShellSupport.h"

#include "StartUpCalls.h"
#include "TColorSet.h"
#include "WinWidgetWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr size_t VisitCount = 37;
constexpr size_t ColorSetVisits[] = {0, 11};
constexpr size_t NavigationVisit = 13;

TEST(ShellZOrderVisits, FormsWithoutWindowsAreEmptyVisits)
{
    shelltest::application();
    TColorSet* const savedColorSet = frmColorSet;
    frmColorSet = nullptr;
    const std::vector<HWND> visits = ZOrderToolWindows();
    frmColorSet = savedColorSet;

    ASSERT_EQ(visits.size(), VisitCount);
    EXPECT_EQ(std::count(visits.begin(), visits.end(), nullptr), static_cast<long>(VisitCount));
}

TEST(ShellZOrderVisits, ARegisteredFormIsVisitedAtItsPlaces)
{
    shelltest::application();
    // The settings dialog registers its window when it is made.
    TColorSet form(nullptr);
    const HWND handle = form.Handle();
    ASSERT_NE(handle, nullptr);
    TColorSet* const savedColorSet = frmColorSet;
    frmColorSet = &form;
    const std::vector<HWND> visits = ZOrderToolWindows();
    frmColorSet = savedColorSet;

    ASSERT_EQ(visits.size(), VisitCount);
    for (size_t i = 0; i < visits.size(); ++i) {
        const bool colorSetPlace = std::find(std::begin(ColorSetVisits), std::end(ColorSetVisits), i) !=
                                   std::end(ColorSetVisits);
        EXPECT_EQ(visits[i], colorSetPlace ? handle : nullptr) << "visit " << i;
    }
    EXPECT_EQ(visits[NavigationVisit], nullptr);
}

} // namespace
