// The flip list command: the navigation window's study tree and the panel
// beside it take each other's place, from the band and from the window's own
// button; without the window nothing happens.

#include "MenuBandTestSupport.h"

#include "DevodirTestSupport.h"
#include "QVLanguage.h"
#include "TElTree.h"
#include "TNavigationForm.h"
#include "TPanel.h"
#include "TzGauge.h"

namespace {

using bandtest::CommandFixture;

TEST_F(CommandFixture, TheFlipListSwapsTheStudyTreeAndTheListPanelAndBack)
{
    auto savedTexts = std::move(TextTable);
    TextTable =
        std::make_unique<QVLanguage>("Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    {
        TNavigationForm navigation(nullptr);
        NavigationForm = &navigation;
        navigation.LeftClient->hide();
        navigation.LeftTop->resize(400, navigation.LeftTop->height());
        // The window's resize fits the gauge into the bottom panel; a gauge
        // of another width shows whether it ran.
        const auto resized = [&] { return navigation.GAU_COMPL->width() == 240; };
        navigation.GAU_COMPL->resize(5, navigation.GAU_COMPL->height());

        Band->SpeedButton86Click(Band.get());
        EXPECT_TRUE(navigation.ElTree1->isHidden());
        EXPECT_FALSE(navigation.LeftClient->isHidden());
        EXPECT_TRUE(resized());

        navigation.GAU_COMPL->resize(5, navigation.GAU_COMPL->height());
        navigation.btnShowListClick(&navigation);
        EXPECT_FALSE(navigation.ElTree1->isHidden());
        EXPECT_TRUE(navigation.LeftClient->isHidden());
        EXPECT_FALSE(resized());
    }
    TextTable = std::move(savedTexts);
    // No navigation window: nothing to flip.
    ASSERT_EQ(NavigationForm, nullptr);
    Band->SpeedButton86Click(Band.get());
}

} // namespace
