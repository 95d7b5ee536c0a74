// Esc closes the program's dialogs as a person meets them on the open demo
// study: each opened the way a person opens it (a band button or its keys),
// then Escape pressed with the pointer over it, and the dialog goes from the
// desktop's windows; the same for the shortcut form and the navigation
// window, where Return or Space on a row opens it. Pictures go to <build>/screenshots/realinput/escape-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace escapeinput {

using namespace realinput;

const QRect LungViewport = ViewportArea(2);
const QPoint OnTheLungImage(330, 760);

// How a dialog is opened: a button of the band's first page, or keys typed
// into the viewer of the lung image.
enum class Opening { BandButton, Keys };

struct EscapeCase {
    const char* name;
    // The dialog's window title.
    const char* title;
    Opening opening;
    size_t button;
    const char* keys;
    // The band's page of the button, from its first ("Allgemein").
    size_t tab = 0;
};

// The demo study shown, and the window titles stacked on the screen.
class EscapeProgramTest : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) != "none"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }

    // The navigation window's place once it shows and stands still; none
    // when it does not come.
    std::optional<QPoint> settledNavigator()
    {
        if (!WaitUntil([&] { return NavigationWindowAt(grab()).has_value(); }, WaitSeconds))
            return std::nullopt;
        return NavigationWindowAt(stillScreen());
    }

    bool listed(const std::string& title) const
    {
        const std::vector<std::string> titles = display->stackedWindowTitles();
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
};

class RealInputEscape : public EscapeProgramTest, public ::testing::WithParamInterface<EscapeCase>
{
};

TEST_P(RealInputEscape, EscClosesTheDialog)
{
    const EscapeCase& c = GetParam();
    const std::string picture = NameInRun(std::string("escape-") + c.name);
    if (c.opening == Opening::BandButton) {
        std::optional<MenuBandPlaces> band = BandBroughtIn(*display, *input, c.tab == 0 ? c.button + 1 : 1);
        ASSERT_TRUE(band.has_value() && band->Tabs.size() > c.tab)
            << "the band shows no button " << c.button + 1 << ": " << SavePicture(grab(), picture + "-no-band");
        if (c.tab != 0) {
            input->click(band->Tabs[c.tab]);
            ASSERT_TRUE(WaitUntil([&] { return (band = MenuBandOn(grab()))->Buttons.size() > c.button; }, WaitSeconds))
                << "the band's page " << c.tab + 1 << " shows " << band->Buttons.size()
                << " buttons: " << SavePicture(grab(), picture + "-no-page");
        }
        input->click(band->Buttons[c.button]);
    } else {
        input->focusAt(OnTheLungImage);
        input->key(c.keys);
    }
    std::optional<QRect> dialog;
    ASSERT_TRUE(WaitUntil([&] { return listed(c.title) && (dialog = input->windowTitled(c.title)).has_value(); },
                          WaitSeconds))
        << "no window \"" << c.title << "\"" << Stacking(*display) << logTail();
    SavePicture(still(*dialog), picture);

    input->moveTo(dialog->center());
    input->key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !listed(c.title); }, WaitSeconds))
        << "Esc left \"" << c.title << "\" open: " << SavePicture(grab(), picture + "-after-esc")
        << Stacking(*display);
    EXPECT_FALSE(run->finished()) << "the program ended" << logTail();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, RealInputEscape,
    ::testing::Values(EscapeCase{"settings", "Einstellungen", Opening::BandButton, 4, ""},
                      EscapeCase{"print", "Drucken", Opening::Keys, 0, "ctrl+p"},
                      EscapeCase{"cine", "Slide Show", Opening::BandButton, 2, ""},
                      EscapeCase{"send", "Original senden", Opening::Keys, 0, "ctrl+m"},
                      // The band's buttons after "Original senden".
                      EscapeCase{"transfers", "Übertragungsmonitor", Opening::BandButton, 9, ""},
                      EscapeCase{"keywords", "Schlagwörter", Opening::BandButton, 10, ""},
                      // The last two buttons of the band's page "Anzeige".
                      EscapeCase{"templates", "Vorlagen Editor", Opening::BandButton, 15, "", 4},
                      EscapeCase{"overlay", "Viewport Overlay", Opening::BandButton, 16, "", 4}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// The shortcut form "Tastaturbelegung", opened from the navigation window's
// "Allgemein" group, and the navigation window itself, opened by a right
// click on a viewer: Esc closes each, with the pointer over it.
TEST_F(EscapeProgramTest, EscClosesTheShortcutFormAndTheNavigationWindow)
{
    std::optional<QPoint> navigator = settledNavigator();
    ASSERT_TRUE(navigator.has_value()) << "no navigation window after the start";
    // "Messungen" closed, "Allgemein" opened, its sixth row.
    input->click(*navigator + QPoint(557, 658));
    stillScreen();
    input->click(*navigator + QPoint(557, 75));
    stillScreen();
    input->click(*navigator + QPoint(570, 210));
    const std::string title = "Tastaturbelegung";
    std::optional<QRect> form;
    ASSERT_TRUE(WaitUntil([&] { return listed(title) && (form = input->windowTitled(title)).has_value(); },
                          WaitSeconds))
        << "no window \"" << title << "\"" << Stacking(*display) << logTail();
    still(*form);
    input->moveTo(form->center());
    input->key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !listed(title); }, WaitSeconds))
        << "Esc left \"" << title << "\" open: " << SavePicture(grab(), NameInRun("escape-shortcuts-after-esc"))
        << "; the keyboard is with \"" << input->focusedWindowTitle() << "\"" << Stacking(*display);

    input->click(ViewportArea(1).center(), 3);
    navigator = settledNavigator();
    ASSERT_TRUE(navigator.has_value()) << "no navigation window after a right click: "
                                       << SavePicture(grab(), NameInRun("escape-no-navigator"));
    input->moveTo(*navigator + QPoint(300, 300));
    input->key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !NavigationWindowAt(grab()).has_value(); }, WaitSeconds))
        << "Esc left the navigation window open: " << SavePicture(grab(), NameInRun("escape-navigator-after-esc"))
        << "; the keyboard is with \"" << input->focusedWindowTitle() << "\"" << Stacking(*display);
    EXPECT_FALSE(run->finished()) << "the program ended" << logTail();
}

// A series row of the navigation window chosen by a click, then Return or
// Space: the row opens as a double click opens it.
TEST_F(EscapeProgramTest, ReturnOrSpaceOnARowOpensItAsADoubleClickDoes)
{
    std::optional<QPoint> navigator = settledNavigator();
    ASSERT_TRUE(navigator.has_value()) << "no navigation window after the start";
    // The rows of series 4 and 2 in the patient tree, on their texts.
    struct KeyCase {
        const char* Key;
        QPoint Row;
    };
    for (const KeyCase& c : {KeyCase{"Return", QPoint(165, 330)}, KeyCase{"space", QPoint(165, 198)}}) {
        SCOPED_TRACE(c.Key);
        input->click(*navigator + c.Row);
        stillScreen();
        const size_t opened = Occurrences(run->log(), "ImageLoadHandler called");
        input->key(c.Key);
        EXPECT_TRUE(run->waitForLogCount("ImageLoadHandler called", opened + 1, WaitSeconds))
            << c.Key << " on a series row opened nothing: "
            << SavePicture(grab(), NameInRun(std::string("navigator-row-") + c.Key)) << "; the keyboard is with \""
            << input->focusedWindowTitle() << "\"" << logTail();
        navigator = NavigationWindowAt(stillScreen());
        if (!navigator.has_value()) {
            // Opening a series may close the window: it opens again over
            // the top right viewer.
            input->click(ViewportArea(1).center(), 3);
            navigator = settledNavigator();
            ASSERT_TRUE(navigator.has_value()) << "no navigation window after a right click";
        }
    }
    EXPECT_FALSE(run->finished()) << "the program ended" << logTail();
}

// The modal monitor settings: Esc leaves them without a choice, and the
// program asks whether to choose the monitors again; the person's "Nein"
// (Esc on that question) ends the command. Its boxes are shown for the
// person: a box answered at once with its default button ("Ja") would open
// the settings again at once.
class RealInputEscapeModal : public EscapeProgramTest
{
protected:
    ProgramRun::Boxes boxes() const override { return ProgramRun::Boxes::Shown; }
};

TEST_F(RealInputEscapeModal, EscLeavesTheMonitorSettingsAndTheQuestionAfterThem)
{
    const std::string manager = WindowManagerOfRun();
    const std::string picture = std::string("escape-monitors") + (manager.empty() ? "" : "-" + manager);
    const char* const title = "Monitor Einstellungen";
    std::optional<MenuBandPlaces> band = BandBroughtIn(*display, *input, 4);
    ASSERT_TRUE(band.has_value()) << "the band shows no button 4: " << SavePicture(grab(), picture + "-no-band");
    input->click(band->Buttons[3]);
    std::optional<QRect> dialog;
    ASSERT_TRUE(
        WaitUntil([&] { return listed(title) && (dialog = input->windowTitled(title)).has_value(); }, WaitSeconds))
        << "no window \"" << title << "\"" << Stacking(*display) << logTail();
    SavePicture(still(*dialog), picture);

    input->moveTo(dialog->center());
    input->key("Escape");
    std::optional<QRect> question;
    ASSERT_TRUE(WaitUntil([&] { return !listed(title) && (question = input->windowTitled("Devodir")).has_value(); },
                          WaitSeconds))
        << "Esc left \"" << title << "\" open, or no question followed: "
        << SavePicture(grab(), picture + "-after-esc") << Stacking(*display);
    SavePicture(still(*question), picture + "-question");

    input->moveTo(question->center());
    input->key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !listed("Devodir") && !listed(title); }, WaitSeconds))
        << "the question or the settings stayed: " << SavePicture(grab(), picture + "-after-no") << Stacking(*display);
    EXPECT_FALSE(run->finished()) << "the program ended" << logTail();
}

} // namespace escapeinput
