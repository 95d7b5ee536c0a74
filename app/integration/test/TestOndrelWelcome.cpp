// The cloud upload window without a cloud library: which page each stored
// state opens, the address check, the links, closing and the progress shown
// on the window and on every side panel.

#include "TOndrelWelcomeForm.h"

#include "CloudCalls.h"
#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "OndrelApi.h"
#include "OndrelSettings.h"
#include "OndrelState.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElBiProgressBar.h"
#include "TElCheckBox.h"
#include "TElEdit.h"
#include "TElGraphicButton.h"
#include "TElTree.h"
#include "TestApplication.h"
#include "TImage.h"
#include "TIniFile.h"
#include "TItemData.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TTimer.h"

#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the real upload window together with a data form and two side panels, and replaces what
// would leave the test: message boxes and opened links are recorded in boxes and opened, and the
// API object is the fixture's own. A test sets the stored state through globals and zuvor.ini,
// calls one of the Show functions or a button handler, and compares page(), the recorded texts and
// the panels. The window, the panel table and the settings are globals, so the destructor has to
// put them back before the members they point to are freed.
class OndrelWelcome : public ::testing::Test
{
protected:
    OndrelWelcome()
    {
        // Comes first because Qt widgets cannot be created without an application object.
        integrationtest::application();
        form = std::make_unique<TNEWDATAFORM>();
        NEWDATAFORM = form.get();
        for (size_t i = 0; i < panels.size(); ++i) {
            panels[i] = std::make_unique<TNEWPANELFORM>(nullptr, static_cast<int32_t>(i));
            SidePanels[i] = panels[i].get();
        }
        // No download server: the library is not loaded, the account set-up
        // fails and an account counts as activated (no PUK).
        api = std::make_unique<OndrelApi>();
        // The code under test gets this same object, so a test can ask it which address arrived
        // (GetEmail()).
        OndrelWelcomeApiCall = [this]() -> OndrelApi& { return *api; };
        OndrelWelcomeWaitCall = nullptr;
        // A real box would wait for a click. The hook notes caption and text as one string, so a
        // box without a caption starts with "[] ", and answers 1.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            boxes.push_back("[" + caption + "] " + text);
            return 1;
        };
        // Keeps just the last argument, which is the address, and leaves out the program's name.
        OndrelOpenCall = [this](const std::vector<std::string>& argv) {
            opened.push_back(argv.back());
            return int64_t{1};
        };
    }
    ~OndrelWelcome() override
    {
        // The window goes first, while the API object, the panels and the form still exist.
        // Deleting a null pointer does nothing, so tests that opened no window need no special
        // case.
        delete OndrelWelcomeForm.data();
        Application->MessageBoxHook = nullptr;
        OndrelOpenCall = nullptr;
        // The fixture's version captures this and would refer to a destroyed object in the next
        // user's hands.
        OndrelWelcomeApiCall = []() -> OndrelApi& { return *GetOndrelApi(); };
        SidePanels.fill(nullptr);
        NEWDATAFORM = nullptr;
        OndrelSettings = TOndrelSettings();
        OndrelCurrentEmail.clear();
        OndrelCurrentPuk.clear();
        OndrelHide = false;
    }

    // A series of the first side panel with one image.
    void addSeries(const std::string& file)
    {
        // The record is owned here and the tree gets a bare pointer, so whoever clears records has
        // to clear the tree's items too.
        records.push_back(std::make_unique<TItemData>(nullptr));
        TItemData* data = records.back().get();
        data->SetSeries(1);
        auto* row = new TListItem;
        // The upload code reads an image's file name from sub-item 4.
        row->SetSubItem(4, file);
        data->ImageItems.push_back(row);
        panels[0]->ElTree1->Items().AddItem(nullptr)->Data = data;
    }

    // Gives 0 for a window that was not created as well as for a closed one; real pages count from
    // 1. The null test must stand first, as the other two calls use the window.
    int32_t page() const { return OndrelWelcomeForm.isNull() || !OndrelWelcomeForm->isVisible() ? 0 : OndrelWelcomeForm->CurrentPage(); }
    std::string zuvor() const { return config.file("zuvor.ini"); }

    devodirtest::TempFolder config{"ondrel-welcome"};
    devodirtest::ScopedEnv configPath{"KV_CFG_PATH", config.path()};
    devodirtest::TempFolder tmp{"ondrel-welcome-tmp"};
    devodirtest::ScopedEnv tmpPath{"TMPDIR", tmp.path()};
    // Members are freed from the bottom up: the API object and the records go before the panels,
    // and the panels before the form.
    std::unique_ptr<TNEWDATAFORM> form;
    std::array<std::unique_ptr<TNEWPANELFORM>, 2> panels;
    std::vector<std::unique_ptr<TItemData>> records;
    std::unique_ptr<OndrelApi> api;
    std::vector<std::string> boxes;
    std::vector<std::string> opened;
};

// One stored state together with the arguments of ShowOndrelWelcome() and the page it must lead
// to.
struct StoredStateCase
{
    const char* name;
    bool disabled;
    bool hide;
    const char* email;
    bool missingFile; // a series whose file lacks its upload mark
    bool forced;
    bool emailPage;
    int32_t page; // 0: the window does not open
};

TEST_F(OndrelWelcome, EachStoredStateOpensItsPage)
{
    // Read in pairs, the rows show which input wins. Hiding suppresses the disabled page (0
    // instead of 8) and the start page (0 instead of 1), and forced brings both back. The e-mail
    // page argument turns page 1 into page 2 while no address is stored.
    const StoredStateCase cases[] = {
        {"disabled, forced", true, true, "", false, true, false, 8},
        {"disabled, not forced, hidden", true, true, "", false, false, false, 0},
        {"disabled, not forced", true, false, "", false, false, false, 8},
        {"no address", false, false, "", false, false, false, 1},
        {"no address, e-mail page", false, false, "", false, true, true, 2},
        {"no address, hidden", false, true, "", false, false, false, 0},
        {"no address, hidden, forced", false, true, "", false, true, false, 1},
        // No series: complete; activated (an existing account) shows only when forced.
        {"complete, forced", false, false, "anna@beispiel.de", false, true, false, 6},
        {"complete, activated, not forced", false, false, "anna@beispiel.de", false, false, false, 0},
        // The thread has not run: suspended.
        {"files missing, suspended", false, false, "anna@beispiel.de", true, false, false, 5},
    };
    for (const StoredStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A window left over from the case before would still report its page, and an expected 0
        // could not be told from a window that stayed open.
        delete OndrelWelcomeForm.data();
        records.clear();
        panels[0]->ElTree1->Items().Clear();
        // Without a series there is no file to upload, which counts as complete. One unmarked file
        // is enough to lead to page 5.
        if (c.missingFile)
            addSeries("/studie/bild1.dcm");
        OndrelSettings.Disabled = c.disabled;
        OndrelHide = c.hide;
        // Sets the global and zuvor.ini together; an empty text stands for no address.
        SaveOndrelAccount(c.email, "");
        ShowOndrelWelcome(c.forced, c.emailPage);
        EXPECT_EQ(page(), c.page);
        // The side panels' check picture is off again.
        EXPECT_FALSE(panels[1]->checkTimer->Enabled());
    }
}

TEST_F(OndrelWelcome, TheAddressesAreCheckedBeforeTheSetUp)
{
    ShowOndrelWelcome(true, true);
    ASSERT_EQ(page(), 2);
    struct
    {
        const char* first;
        const char* second;
        const char* box;
    } const cases[] = {
        {"", "anna@beispiel.de", "[] Bitte geben Sie Ihre Email Adresse ein."},
        {"anna@beispiel.de", "", "[] Bitte geben Sie Ihre Email Adresse auch im zweiten Feld ein."},
        {"anna@beispiel.de", "anna@beispiel.com",
         "[] Die Email Adressen sind nicht gleich. Bitte prüfen Sie sie auf Tippfehler."},
    };
    for (const auto& c : cases) {
        boxes.clear();
        OndrelWelcomeForm->edMail1->SetText(c.first);
        OndrelWelcomeForm->edMail2->SetText(c.second);
        OndrelWelcomeForm->btnUploadClick();
        // Exactly one box: the checks stop at the first one that fails, and neither the page nor
        // the API's address changes.
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(page(), 2);
        EXPECT_EQ(api->GetEmail(), "");
    }
    // Differing only in case: the set-up gets the first field as typed; it
    // fails here (no library), so the paused page follows.
    boxes.clear();
    OndrelWelcomeForm->edMail1->SetText("Anna@Beispiel.de");
    OndrelWelcomeForm->edMail2->SetText("anna@beispiel.DE");
    OndrelWelcomeForm->btnUploadClick();
    EXPECT_TRUE(boxes.empty());
    // The comparison ignores case, but the spelling of the first field is what reaches the API.
    EXPECT_EQ(api->GetEmail(), "Anna@Beispiel.de");
    EXPECT_EQ(page(), 5);
}

TEST_F(OndrelWelcome, AStoredAddressFillsTheEmptyEdits)
{
    SaveOndrelAccount("anna@beispiel.de", "");
    // The argument selects the page with the two address fields, 2 instead of 1.
    ShowOndrelOffer(true);
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(OndrelWelcomeForm->edMail1->Text(), "anna@beispiel.de");
    EXPECT_EQ(OndrelWelcomeForm->edMail2->Text(), "anna@beispiel.de");
    // Typed text is kept.
    OndrelWelcomeForm->edMail1->SetText("bert@beispiel.de");
    // Showing the window again must not put the stored anna back over the typed bert.
    ShowOndrelOffer(true);
    EXPECT_EQ(OndrelWelcomeForm->edMail1->Text(), "bert@beispiel.de");
}

TEST_F(OndrelWelcome, LinksOpenTheWholeSettingThenClose)
{
    OndrelSettings.Url = "https://x.de/a";
    OndrelSettings.InfoUrl = "https://x.com/info";
    ShowOndrelDisabled();
    // The label shows the address cut after .de, while the click below opens it with its path.
    EXPECT_EQ(OndrelWelcomeForm->labURL2->text().toStdString(), "https://x.de");
    OndrelWelcomeForm->labURL2->OnClick();
    EXPECT_EQ(opened, std::vector<std::string>{"https://x.de/a"});
    EXPECT_FALSE(OndrelWelcomeForm->isVisible());

    // Starts the second half with a new window. A .com address is not shortened, so the label
    // shows it whole.
    delete OndrelWelcomeForm.data();
    OndrelSettings.Url = "https://x.com/a";
    ShowOndrelOffer(false);
    EXPECT_EQ(OndrelWelcomeForm->labURL1->text().toStdString(), "https://x.com/a");
    OndrelWelcomeForm->labInfo1->OnClick();
    EXPECT_EQ(opened.back(), "https://x.com/info");
    EXPECT_FALSE(OndrelWelcomeForm->isVisible());
}

TEST_F(OndrelWelcome, ClosingWritesTheHideFlagAndEscapeCloses)
{
    // File and global both start as hidden. Closing with an unticked box must overwrite them with
    // 0, so the old value does not survive.
    TIniFile(zuvor()).WriteInteger("Ondrel", "Hide", 1);
    OndrelHide = true;
    ShowOndrelOffer(false);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the window, so the test does not depend on which widget has the focus.
    QApplication::sendEvent(OndrelWelcomeForm.data(), &escape);
    EXPECT_FALSE(OndrelWelcomeForm->isVisible());
    EXPECT_EQ(TIniFile(zuvor()).ReadInteger("Ondrel", "Hide", -1), 0);
    EXPECT_FALSE(OndrelHide);

    // Each page's box, the disabled page's among them, sets the flag.
    TElCheckBox* TOndrelWelcomeForm::*const boxes[] = {&TOndrelWelcomeForm::cbHide1, &TOndrelWelcomeForm::cbHide2,
                                                       &TOndrelWelcomeForm::cbHide3};
    for (TElCheckBox* TOndrelWelcomeForm::*box : boxes) {
        // Back to 0 first, so that the 1 read below can come from this box alone.
        SaveOndrelHide(false);
        ShowOndrelOffer(false);
        ((*OndrelWelcomeForm).*box)->SetChecked(true);
        // One ticked box is enough, even though the other two are unticked and belong to other
        // pages.
        OndrelWelcomeForm->btnCloseClick();
        EXPECT_EQ(TIniFile(zuvor()).ReadInteger("Ondrel", "Hide", -1), 1);
        EXPECT_TRUE(OndrelHide);
        // Showing again unticks the boxes.
        ShowOndrelOffer(false);
        EXPECT_FALSE(((*OndrelWelcomeForm).*box)->Checked());
        OndrelWelcomeForm->btnCloseClick();
    }
}

TEST_F(OndrelWelcome, TheBandsButtonRespectsTheHideFlagTheHeadingDoesNot)
{
    const auto band =
        std::make_unique<TNEWTOPFORM_R>(nullptr, MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
    OndrelHide = true;
    // The hide flag is set throughout. With the cloud ready the button obeys it (0) and the
    // heading ignores it (1); without the cloud neither opens a window.
    const struct
    {
        bool cloudReady;
        bool heading;
        int32_t page;
    } cases[] = {{true, false, 0}, {true, true, 1}, {false, true, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        // A window opened by an earlier row would falsify the expected 0 of the next.
        delete OndrelWelcomeForm.data();
        CloudReady = c.cloudReady;
        if (c.heading)
            panels[1]->HeaderImageClick();
        else
            band->SpeedButton140Click(nullptr);
        EXPECT_EQ(page(), c.page) << c.cloudReady << c.heading;
    }
    CloudReady = false;
}

TEST_F(OndrelWelcome, EveryPageShowsItsPictureAndTheEmptyFieldsTheirs)
{
    OndrelSettings.InfoUrl = "https://x.de/info";
    ShowOndrelOffer(true);
    TOndrelWelcomeForm& window = *OndrelWelcomeForm;
    for (size_t i = 0; i < window.imgPage.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // Pages count from 1 and the picture array from 0, so index 0 belongs to page 1.
        window.ShowPage(static_cast<int32_t>(i + 1));
        TImage* picture = window.imgPage[i];
        ASSERT_FALSE(picture->Picture().isNull());
        EXPECT_TRUE(picture->isVisibleTo(&window));
        // Widget and picture have the same size, so the drawing is neither cut nor padded.
        EXPECT_EQ(picture->size(), picture->Picture().size());
        // The sheet shows through around the drawing: the picture's
        // bottom-left pixel holds the mask colour.
        EXPECT_TRUE(picture->Transparent());
        EXPECT_EQ(picture->Picture().pixelColor(0, picture->Picture().height() - 1), QColor(255, 0, 255));
        // A widget's geometry is relative to its parent. Adding the sheet's position gives window
        // coordinates, and the picture has to lie fully inside the window.
        EXPECT_TRUE(window.rect().contains(picture->geometry().translated(window.TabSheet[i]->pos())));
    }
    for (TElGraphicButton* abort : {window.btnAbort1, window.btnAbort2})
        EXPECT_FALSE(abort->Glyph().isNull());

    // The letter stands in a field only while it is empty.
    window.ShowPage(2);
    for (TElEdit* edit : {window.edMail1, window.edMail2}) {
        // Empty, filled, empty again: the second clear shows that the picture comes back and is
        // not just there at the start.
        edit->clear();
        EXPECT_TRUE(edit->ShowsBackgroundPicture());
        edit->SetText("a");
        EXPECT_FALSE(edit->ShowsBackgroundPicture());
        edit->clear();
        EXPECT_TRUE(edit->ShowsBackgroundPicture());
    }

    // The information link's picture opens the information address too.
    ASSERT_NE(window.imgInfo2, nullptr);
    window.imgInfo2->OnClick();
    EXPECT_EQ(opened, std::vector<std::string>{"https://x.de/info"});
    EXPECT_FALSE(window.isVisible());
}

TEST_F(OndrelWelcome, AProgressValueReachesTheBarsAndEverySidePanel)
{
    ShowOndrelProgress(true, false);
    EXPECT_EQ(page(), 3);
    // The caption's colour changes between 49 and 50, so both sides of the limit are tested, and
    // 100 as the upper end.
    const struct
    {
        int32_t percent;
        QColor caption;
    } cases[] = {{49, QColor(Qt::white)}, {50, QColor(75, 175, 197)}, {100, QColor(75, 175, 197)}};
    for (const auto& c : cases) {
        ShowOndrelProgressValue(c.percent);
        for (TElBiProgressBar* bar : {OndrelWelcomeForm->ProgressBar1, OndrelWelcomeForm->ProgressBar2}) {
            EXPECT_EQ(bar->Position(), c.percent);
            // The bars write a blank before the percent sign ("49 %"), the side panels do not
            // ("49%").
            EXPECT_EQ(bar->Caption(), std::to_string(c.percent) + " %");
            EXPECT_EQ(bar->CaptionColor(), c.caption);
        }
        for (auto& panel : panels) {
            EXPECT_EQ(panel->progress->text().toStdString(), std::to_string(c.percent) + "%");
            EXPECT_TRUE(panel->uploadTimer->Enabled());
        }
    }
    // The pause keeps the side panels' picture as it is.
    panels[1]->Image1->hide();
    OndrelWelcomeForm->zColorBtn5Click();
    EXPECT_EQ(page(), 5);
    // The fixture does not show the panels themselves, so isVisible() would be false in either
    // case; isVisibleTo() asks about the picture's own state.
    EXPECT_FALSE(panels[1]->Image1->isVisibleTo(panels[1].get()));
    // A pause chosen by the user is no error, so page 5 appears without its error caption.
    EXPECT_FALSE(OndrelWelcomeForm->labErrorCaption->isVisibleTo(OndrelWelcomeForm.data()));
}

TEST_F(OndrelWelcome, TheWindowStandsCentredAndMovedByHalfTheSideBar)
{
    // These globals are shared by the whole program and are put back at the end of the test.
    const int32_t savedCount = MonitorCount;
    const int32_t savedWidth = SidePanelWidth;
    const bool savedHide = HideSideBar;
    // Moving the record out leaves the slot empty, so it can take a test monitor and later get the
    // original back.
    std::unique_ptr<MonitorRecord> saved = std::move(MonitorTable[0]);
    MonitorTable[0] = std::make_unique<MonitorRecord>();
    MonitorTable[0]->Left = 100;
    MonitorTable[0]->Top = 50;
    // Width, height and side bar are odd so that the rounding shows: 1921 / 2 gives 960, 1081 / 2
    // gives 540 and 301 / 2 gives 150.
    MonitorTable[0]->Width = 1921;
    MonitorTable[0]->Height = 1081;
    MonitorCount = 1;
    SidePanelWidth = 301;
    // The centre is 100 + 960, less half the window's width of 620. That gives 750 with the side
    // bar hidden; Menu 1 moves the window right to 900, Menu 0 left to 600.
    const struct
    {
        int32_t menu;
        bool hideSideBar;
        int32_t left;
    } cases[] = {
        {1, false, 100 + 960 - 310 + 150},
        {0, false, 100 + 960 - 310 - 150},
        {1, true, 100 + 960 - 310},
    };
    for (const auto& c : cases) {
        delete OndrelWelcomeForm.data();
        MonitorTable[0]->Menu = c.menu;
        HideSideBar = c.hideSideBar;
        ShowOndrelOffer(false);
        // The height is centred without a shift for the side bar: 50 + 540 less half of 506 gives
        // 337 in each row.
        EXPECT_EQ(OndrelWelcomeForm->pos(), QPoint(c.left, 50 + 540 - 253)) << c.menu << c.hideSideBar;
        EXPECT_EQ(OndrelWelcomeForm->size(), QSize(620, 506));
    }
    MonitorTable[0] = std::move(saved);
    MonitorCount = savedCount;
    SidePanelWidth = savedWidth;
    HideSideBar = savedHide;
}

} // namespace
