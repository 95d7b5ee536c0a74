// The settings dialog's page actions and its "Standard Werte" buttons: what
// acts at once while the user edits, and the guards that keep the fill from
// feeding back.

#include "SettingsDialogTestSupport.h"
#include "TDirChange.h"
#include "TElShellTree.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "TzcColorComboBox.h"
#include "VclControls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

namespace {

using settingsdialogtest::SettingsDialogTest;

// These keys are used twice: storedWindowSizes writes them as test input, and the slider test
// reads the same list back, so a key added here is both stored and checked.
const char* const WindowSizeKeys[] = {"frmNaviWidth",    "frmNaviHeight",    "frmCenWinWidth",       "frmCenWinHeight",
                                      "frmHangingWidth", "frmHangingHeight", "frmWPWidth",           "frmWPHeight",
                                      "frmReportBrowserWidth", "frmReportBrowserHeight"};

// Builds an ini text with every window size at 800. IODServer stands beside them as an unrelated
// value, which lets a test show that a reset touches the sizes alone. The text ends with a line
// break, so a caller can append a further section.
std::string storedWindowSizes()
{
    std::string text = "[ViewerSettings]\nIODServer=archiv\n";
    for (const char* key : WindowSizeKeys)
        text += std::string(key) + "=800\n";
    return text;
}

// A key the user presses on the control.
void pressKey(QWidget* control, Qt::Key key)
{
    // sendEvent delivers the event before it returns, so the event can live on the stack and the
    // control's handlers have run by the time the caller checks its results.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
}

// The user's choice of the next entry of a list (the key moves it down).
void chooseNext(QComboBox* list, int before)
{
    // The start entry is set by code and only the key press counts as the user's choice, so the
    // entry acted on is before + 1. The start entry must not be the last one, because the key
    // would then change nothing.
    list->setCurrentIndex(before);
    pressKey(list, Qt::Key_Down);
}

// The file holds values that differ from a blank start, so a handler that ran during the fill
// would show up as a changed file, a changed global or a rebuilt palette.
TEST_F(SettingsDialogTest, TheFirstFillRunsNoActionAndWritesNothing)
{
    loadSettings("[LayoutSettings]\nAutoAdjustZoom=1\n[ViewerSettings]\nScoutHidden=1\nMammoLoadLandscape=1\n");
    const std::string before = devodirtest::readFile(iniPath());
    // The palette is zeroed before the dialog is made; entry 100 still being 0 afterwards proves
    // that the fill did not rebuild it.
    GreyPalette.fill(RGBQUAD{});
    TColorSet& d = showDialog();
    EXPECT_TRUE(d.Control<TRadioButton>("ElRadioButton1")->Checked());
    EXPECT_EQ(devodirtest::readFile(iniPath()), before);
    EXPECT_EQ(GreyPalette[100].rgbRed, 0);
    EXPECT_TRUE(ScoutHidden);
    EXPECT_FALSE(d.FontSizeChanged);
}

// Separates setting a colour by code from choosing one by key: the first leaves the globals alone,
// the second copies the selection of all the lists at once, including those set earlier by code.
TEST_F(SettingsDialogTest, AColourChoiceCopiesAllColoursRebuildsThePaletteAndTakesTheScrollBar)
{
    loadSettings("");
    TColorSet& d = showDialog();
    GreyPalette.fill(RGBQUAD{});
    // Set by code: nothing acts yet.
    d.Control<TzcColorComboBox>("zcColorComboBox6")->SetSelected(255);
    // 65280 is 0x00FF00. It waits in this list until the choice in zcColorComboBox7 carries it
    // into colPrintScanline.
    d.Control<TzcColorComboBox>("zcColorComboBox12")->SetSelected(65280);
    EXPECT_EQ(colTextAnnotation, 15128749u);
    // The user's choice in a print list carries every list.
    chooseNext(d.Control<TzcColorComboBox>("zcColorComboBox7"), 0);
    // The 255 put into zcColorComboBox6 arrives only now, through a choice made in another list,
    // and reaches both the single colour and entries 0 and 6 of the screen set.
    EXPECT_EQ(colTextAnnotation, 255u);
    EXPECT_EQ(ScreenColorSet[0], 255u);
    EXPECT_EQ(ScreenColorSet[6], 255u);
    EXPECT_EQ(colPrintScanline, 65280u);
    EXPECT_EQ(colPrintTextAnnotation, d.Control<TzcColorComboBox>("zcColorComboBox7")->Selected());
    EXPECT_EQ(PrintColorSet[0], colPrintTextAnnotation);
    // The palette was zeroed after the dialog was shown, so a value other than 0 here can only
    // come from the rebuild that the choice started.
    EXPECT_NE(GreyPalette[100].rgbRed, 0);
    // Unlike the colour lists, the check box acts even when it is set by code.
    d.Control<TCheckBox>("ElCheckBox2")->SetChecked(false);
    EXPECT_FALSE(ScrollBarOnVP);
}

// The three rows start with different stored layouts, so a click that wrote to the wrong row would
// be seen: VPCTMR goes from 3 to 8 while VPstart and VPOTH keep 3 and 0.
TEST_F(SettingsDialogTest, AStartLayoutButtonMarksItselfAndSetsItsRowOnly)
{
    loadSettings("[ViewerSettings]\nVPstart=3\nVPCTMR=3\nVPOTH=0\n");
    TColorSet& d = showDialog();
    d.Control<QToolButton>("CM_BUTTON_3X3")->click();
    EXPECT_EQ(VPCTMR, 8);
    EXPECT_EQ(VPstart, 3);
    EXPECT_EQ(VPOTH, 0);
    // Counts the marked buttons of the CM row, whose names end in "sel" or "_set". isHidden is
    // asked rather than isVisible because a button on a page that is not in front is not visible,
    // even when it has not been hidden itself.
    int shown = 0;
    for (QToolButton* button : d.findChildren<QToolButton*>())
        if (button->objectName().startsWith("CM_BUTTON_") && !button->isHidden() &&
            (button->objectName().endsWith("sel") || button->objectName().endsWith("_set")))
            ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(d.Control<QToolButton>("CM_BUTTON_3X3sel")->isHidden());
    // The mark of the PS row belongs to VPstart=3 and must survive a click in the CM row.
    EXPECT_FALSE(d.Control<QToolButton>("PS_BUTTON_2X2_set")->isHidden());
    // A page's background is no layout button.
    d.PS_BUTTON_1Click(d.Page("CFG_3"));
    EXPECT_EQ(VPCTMR, 8);
}

TEST_F(SettingsDialogTest, ListsAndButtonsActAtOnce)
{
    loadSettings("");
    TColorSet& d = showDialog();
    auto* smallFast = d.Control<TzComboBox>("zcSmoothSmallFast");
    // The key moves from Bicubic to the entry after it, Triangle, which is stored as 5. The test
    // therefore depends on the order of the entries as well as on their texts.
    chooseNext(smallFast, smallFast->findText("Bicubic"));
    EXPECT_EQ(smallFast->Text(), "Triangle");
    EXPECT_EQ(SmoothSmallFast, 5);
    auto* bigGood = d.Control<TzComboBox>("zcSmoothBigGood");
    chooseNext(bigGood, bigGood->findText("Hermite"));
    EXPECT_EQ(SmoothBigGood, 7);
    // Goes from index 1 to index 2, stored as 7. The stored number is not the index plus a fixed
    // amount: the test of the remaining defaults finds 6 at index 0.
    chooseNext(d.Control<TzComboBox>("zcComboBox1"), 1);
    EXPECT_EQ(CWMoveUp, 7);
    d.Control<QToolButton>("SpeedButton1")->click();
    EXPECT_EQ(MagGlasWidth, 700);
    EXPECT_EQ(MagGlasHeight, 700);
    // Checks the eight panels from PAN_300 to PAN_1000; only the one matching the chosen 700 may
    // carry the highlight colour.
    for (int size = 300; size <= 1000; size += 100)
        EXPECT_EQ(d.Control<TPanel>(("PAN_" + std::to_string(size)).c_str())->Color(),
                  size == 700 ? ThemeHighlightColor : ThemeColor);
    // Here the stored number is the index plus one: the key lands on index 1 for 2, then on index
    // 2 for 3.
    chooseNext(d.zcComboBox5, 0);
    EXPECT_EQ(MessageStudyNotFound, 2);
    chooseNext(d.zcComboBox5, 1);
    EXPECT_EQ(MessageStudyNotFound, 3);
    // With no entry chosen, index plus one would give 0; the handler, called directly, has to fall
    // back to 1 instead.
    d.zcComboBox5->SetItemIndex(-1);
    d.zcComboBox5Change();
    EXPECT_EQ(MessageStudyNotFound, 1);
    d.Control<TCheckBox>("cbAutoDetect")->SetChecked(false);
    EXPECT_FALSE(AutoDetectDiscs);
    d.Control<TCheckBox>("cbAutoScan")->SetChecked(false);
    EXPECT_FALSE(AutoScanDiscs);
    // Nothing of this reached the file.
    EXPECT_EQ(stored("ViewerSettings", "CWMoveUp"), "<none>");
}

// The slider needs a real key press, since the switch to manual size is the answer to a user's
// action. The window sizes are written as 0 without SaveAll, whereas the font size does not go
// into the file at this point.
TEST_F(SettingsDialogTest, TheSliderChoosesManualSizeAndResetsTheStoredWindowSizesAtOnce)
{
    loadSettings(storedWindowSizes());
    TColorSet& d = showDialog();
    d.ElTrackBar1->setFocus();
    pressKey(d.ElTrackBar1, Qt::Key_Right);
    EXPECT_FALSE(AutoAdjustZoom);
    EXPECT_TRUE(d.Control<TRadioButton>("ElRadioButton2")->Checked());
    for (const char* key : WindowSizeKeys)
        EXPECT_EQ(stored("ViewerSettings", key), "0") << key;
    EXPECT_EQ(stored("ViewerSettings", "IODServer"), "archiv");
    EXPECT_EQ(stored("LayoutSettings", "DefaultFontSize"), "<none>");
}

// Starts from manual size 20 and switches to automatic, which must work out the size from the
// first monitor: 1920 x 1080 gives font size 14 and slider position 2.
TEST_F(SettingsDialogTest, AutomaticSizeTakesTheFirstMonitorsPixels)
{
    loadSettings("[LayoutSettings]\nAutoAdjustZoom=0\nDefaultFontSize=20\n");
    TNEWDATAFORM controller;
    MonitorRecord monitor;
    monitor.Width = 1920;
    monitor.Height = 1080;
    // The table owns its records, so the real first entry is moved aside and moved back later
    // instead of being copied.
    auto savedFirst = std::move(MonitorTable[0]);
    MonitorTable[0] = std::make_unique<MonitorRecord>(monitor);
    MonitorCount = 1;
    TColorSet& d = showDialog();
    // This has to happen while the test's monitor is still in the table, because the size is
    // worked out during this call. The checks after the restore read only the results.
    d.Control<TRadioButton>("ElRadioButton1")->SetChecked(true);
    MonitorTable[0] = std::move(savedFirst);
    EXPECT_TRUE(AutoAdjustZoom);
    EXPECT_EQ(DefaultFontSize, 14);
    EXPECT_EQ(d.ElTrackBar1->Position(), 2);
    d.SaveAll();
    EXPECT_EQ(stored("LayoutSettings", "DefaultFontSize"), "14");
    EXPECT_EQ(stored("LayoutSettings", "AutoAdjustZoom"), "1");
}

// Follows two dependencies: the overview box enables or disables its two radio buttons, and the
// two landscape orders exclude each other.
TEST_F(SettingsDialogTest, MammographyOptionsStayConsistent)
{
    loadSettings("[ViewerSettings]\nMammoLoadSameLandscape=1\n");
    TColorSet& d = showDialog();
    d.Control<TCheckBox>("ElCheckBox4")->SetChecked(false);
    EXPECT_FALSE(Mammo100ShowOverview);
    EXPECT_FALSE(d.Control<TRadioButton>("ElRadioButton5")->isEnabled());
    EXPECT_FALSE(d.Control<TRadioButton>("ElRadioButton6")->isEnabled());
    // Disabling the two buttons does not change the choice they stand for.
    EXPECT_TRUE(Mammo100ShowVisible);
    // A disabled button can still be set by code, and its handler still updates the global.
    d.Control<TRadioButton>("ElRadioButton6")->SetChecked(true);
    EXPECT_FALSE(Mammo100ShowVisible);
    // The file began with the other order switched on; choosing this one must clear both the box
    // and the global of the first.
    d.Control<TCheckBox>("ElCheckBox15")->SetChecked(true);
    EXPECT_FALSE(d.Control<TCheckBox>("ElCheckBox16")->Checked());
    EXPECT_TRUE(MammoLoadLandscape);
    EXPECT_FALSE(MammoLoadSameLandscape);
}

// ---- the scan folder list and its entry dialog --------------------------------

// Runs `act` on the entry dialog once it is shown modally.
void whenEntryShown(const std::function<void(TDirChange&)>& act)
{
    // The modal dialog blocks the click that opens it, so this must be armed before that click;
    // the timer then fires inside the dialog's own event loop. The callback has to close the
    // dialog, or the click does not return. The function object is copied into the timer because
    // this call ends before it runs.
    QTimer::singleShot(0, [act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* entry = dynamic_cast<TDirChange*>(widget); entry != nullptr && entry->isVisible()) {
                act(*entry);
                return;
            }
    });
}

// Takes one list through add, cancel, change without a selection, change, delete and save. The
// steps build on each other: the row counts and the number of openings carry over from one to the
// next.
TEST_F(SettingsDialogTest, TheScanFolderButtonsEditTheListThroughTheEntryDialog)
{
    loadSettings("[ViewerSettings]\nDirectoryScan=/srv/eins\nDirectoryScanName=Eins\n");
    TColorSet& d = showDialog();
    int opened = 0;
    // The real call is kept and still made by the wrapper, so openings are counted while the
    // dialog works as usual.
    const auto real = d.ShowDirChangeCall;
    d.ShowDirChangeCall = [&](TElTreeItem* row) {
        ++opened;
        real(row);
    };

    TElTreeItem* added = nullptr;
    whenEntryShown([&](TDirChange& entry) {
        EXPECT_EQ(entry.edName->Text(), "");
        entry.edName->SetText("Zwei");
        entry.edPath->SetText("/srv/zwei");
        entry.zColorBtn18->Click();
        // EditItem is read after the accepting click, when it points to the row just made. Writing
        // to the outer variable by reference is sound because the opening click returns only after
        // this callback has finished.
        added = entry.EditItem;
    });
    d.Control<TzColorBtn>("btnAddDir")->Click();
    ASSERT_EQ(d.ElTree2->Items().RootCount(), 2);
    EXPECT_EQ(added, d.ElTree2->Items().RootItem(1));
    EXPECT_EQ(added->Text(), "Zwei");
    EXPECT_EQ(added->ColumnText(0), "/srv/zwei");
    EXPECT_TRUE(DirListChanged);

    // zColorBtn16 leaves without adding a row, yet the list still counts as changed: the flag is
    // cleared first and must be set again afterwards.
    DirListChanged = false;
    whenEntryShown([](TDirChange& entry) { entry.zColorBtn16->Click(); });
    d.Control<TzColorBtn>("btnAddDir")->Click();
    EXPECT_EQ(d.ElTree2->Items().RootCount(), 2);
    EXPECT_TRUE(DirListChanged);

    // Without a selected row there is nothing to edit. No callback is armed, and the count stays
    // at the two openings made by btnAddDir.
    d.ElTree2->SetSelected(nullptr);
    d.Control<TzColorBtn>("btnChangeDir")->Click();
    EXPECT_EQ(opened, 2);

    d.ElTree2->SetSelected(d.ElTree2->Items().RootItem(0));
    whenEntryShown([](TDirChange& entry) {
        EXPECT_EQ(entry.edName->Text(), "Eins");
        entry.edPath->SetText("/srv/neu");
        entry.zColorBtn18->Click();
    });
    d.Control<TzColorBtn>("btnChangeDir")->Click();
    EXPECT_EQ(d.ElTree2->Items().RootItem(0)->Text(), "Eins");
    EXPECT_EQ(d.ElTree2->Items().RootItem(0)->ColumnText(0), "/srv/neu");

    d.ElTree2->SetSelected(d.ElTree2->Items().RootItem(1));
    DirListChanged = false;
    d.Control<TzColorBtn>("btnDelDir")->Click();
    EXPECT_EQ(d.ElTree2->Items().RootCount(), 1);
    EXPECT_TRUE(DirListChanged);

    d.SaveAll();
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan"), "/srv/neu");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScanName"), "Eins");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan2"), "");
}

TEST_F(SettingsDialogTest, ASixthScanFolderIsRefusedWithAMessage)
{
    std::string file = "[ViewerSettings]\n";
    for (const char* slot : {"", "2", "3", "4", "5"})
        file += std::string("DirectoryScan") + slot + "=/srv/" + slot + "\n";
    loadSettings(file);
    TColorSet& d = showDialog();
    int opened = 0;
    // The opening is replaced by a counter, so a dialog opened by mistake fails the check instead
    // of blocking the test in a modal loop.
    d.ShowDirChangeCall = [&](TElTreeItem*) { ++opened; };
    d.Control<TzColorBtn>("btnAddDir")->Click();
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Es können höchstens 5 Verzeichnisse eingetragen werden.");
    EXPECT_EQ(d.ElTree2->Items().RootCount(), 5);
}

// A scan folder that is not there is taken as typed, with a warning naming
// it; an existing folder and an empty path are taken without a word.
TEST_F(SettingsDialogTest, AScanFolderThatIsNotThereIsTakenWithAWarning)
{
    loadSettings("");
    TColorSet& d = showDialog();
    const std::string missing = temp.path() + "/fehlt";
    const struct {
        std::string path;
        bool warned;
    } cases[] = {{missing, true}, {temp.path(), false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Messages are collected across passes, so they are cleared to let each case count only
        // its own.
        boxes.clear();
        // The entry dialog is used without being shown: it gets the list to add to and its handler
        // is called directly, so no modal loop is involved.
        TDirChange entry(nullptr);
        entry.List = d.ElTree2;
        entry.edName->SetText("Ordner");
        entry.edPath->SetText(c.path);
        entry.zColorBtn18Click();
        ASSERT_NE(entry.EditItem, nullptr);
        EXPECT_EQ(entry.EditItem->ColumnText(0), c.path);
        if (!c.warned) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Scan");
        EXPECT_EQ(boxes[0].Text, "Das Verzeichnis " + missing + " wurde nicht gefunden.\n\nEs wird trotzdem eingetragen.");
    }
    // Each of the three cases added a row, the missing folder and the empty path included.
    EXPECT_EQ(d.ElTree2->Items().RootCount(), 3);
}

TEST_F(SettingsDialogTest, TheExportFolderTreeFillsThePath)
{
    loadSettings("");
    TColorSet& d = showDialog();
    ASSERT_TRUE(d.ElShellTree1->SetSelectedPath(temp.path()));
    EXPECT_EQ(d.edPath->Text(), temp.path());
    d.SaveAll();
    EXPECT_EQ(stored("ViewerSettings", "SCExportPath"), temp.path());
}

TEST(TDirChangeAtStart, IsMadeBeforeSkinAndMonitorsAreRead)
{
    // A widget needs an application object, and this test does not use the fixture, so it asks for
    // one itself.
    settingsdialogtest::application();
    TDirChange entry(nullptr);
    EXPECT_EQ(entry.size(), QSize(459, 245));
    EXPECT_EQ(entry.edName->geometry(), QRect(8, 64, 433, 21));
    EXPECT_EQ(entry.edPath->geometry(), QRect(8, 119, 433, 21));
    EXPECT_EQ(entry.EditItem, nullptr);
}

// ---- "Standard Werte" ------------------------------------------------------------

TEST_F(SettingsDialogTest, TheColourDefaultsActBeforeSavingAndOnlyForTheRun)
{
    loadSettings("[ViewerSettings]\ncolScanline=255\ncolPrintScanline=255\n");
    const std::string before = devodirtest::readFile(iniPath());
    TColorSet& d = showDialog();
    d.Control<TzColorBtn>("btnDefaultCol")->Click();
    EXPECT_EQ(colScanline, 32896u);
    EXPECT_EQ(colPrintScanline, 16777215u);
    // Closing without SaveAll keeps the default in memory and leaves the file alone; loading the
    // old settings again then brings 255 back.
    d.CloseWindow();
    EXPECT_EQ(colScanline, 32896u);
    EXPECT_EQ(devodirtest::readFile(iniPath()), before);
    loadSettings(before);
    EXPECT_EQ(colScanline, 255u);
}

// The button ends in automatic size both times, but only the pass that starts from manual changes
// the mode. So the stored 800 stays in the first pass and becomes 0 in the second.
TEST_F(SettingsDialogTest, TheTextSizeDefaultsResetWindowSizesOnlyFromManual)
{
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic" : "manual");
        loadSettings(storedWindowSizes() + "[LayoutSettings]\nAutoAdjustZoom=" + (automatic ? "1" : "0") + "\n");
        dialog.reset();
        TColorSet& d = showDialog();
        d.Control<TzColorBtn>("btnDefaultMA")->Click();
        EXPECT_TRUE(AutoAdjustZoom);
        EXPECT_TRUE(d.Control<TRadioButton>("ElRadioButton1")->Checked());
        EXPECT_EQ(stored("ViewerSettings", "frmNaviWidth"), automatic ? "800" : "0");
    }
}

// The defaults clear the landscape orders and switch the overview on again, which also enables its
// radio buttons; MammoRightLeftView keeps the user's value of 1.
TEST_F(SettingsDialogTest, TheMammographyDefaultsClearBothOrdersAndKeepSideBySide)
{
    loadSettings("[ViewerSettings]\nMammoLoadLandscape=1\nMammoRightLeftView=1\nMammo100ShowOverview=0\n");
    TColorSet& d = showDialog();
    d.Control<TzColorBtn>("btnDefaultMammo")->Click();
    EXPECT_FALSE(MammoLoadLandscape);
    EXPECT_FALSE(MammoLoadSameLandscape);
    EXPECT_FALSE(d.Control<TCheckBox>("ElCheckBox15")->Checked());
    EXPECT_TRUE(MammoRightLeftView);
    EXPECT_TRUE(d.Control<TCheckBox>("ElCheckBox17")->Checked());
    EXPECT_TRUE(Mammo100ShowOverview);
    EXPECT_TRUE(d.Control<TRadioButton>("ElRadioButton5")->isEnabled());
}

TEST_F(SettingsDialogTest, TheLineDefaultsComeFromTheServerSettingsFile)
{
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "RAZUzoruv.ini" : "no file");
        loadSettings("[ViewerSettings]\nScanlineWidthActive=5\nAnnotationShadow=0\nScanlineActiveShadow=1\n");
        // Removing a file that does not exist is no error here, so both passes start without one
        // and only the first writes it.
        std::filesystem::remove(config.file("RAZUzoruv.ini"));
        if (withFile)
            devodirtest::writeFile(config.file("RAZUzoruv.ini"), "[Misc]\nAnnoPfeilBreite=4\nScanlineAntiAlias=0\n");
        dialog.reset();
        TColorSet& d = showDialog();
        d.Control<TzColorBtn>("btnDefaultLines")->Click();
        // The second and third widths are two and three times the first: 4, 8, 12 with the file
        // and 3, 6, 9 without it.
        EXPECT_EQ(AnnoPfeilBreite, withFile ? 4 : 3);
        EXPECT_EQ(AnnoPfeilBreite2, withFile ? 8 : 6);
        EXPECT_EQ(AnnoPfeilBreite3, withFile ? 12 : 9);
        EXPECT_EQ(d.Control<TEdit>("Edit10")->Text(), withFile ? "4" : "3");
        EXPECT_EQ(d.Control<TEdit>("Edit7")->Text(), "1");
        EXPECT_EQ(d.Control<TEdit>("Edit8")->Text(), "1");
        EXPECT_EQ(d.Control<TEdit>("Edit9")->Text(), "1");
        EXPECT_FALSE(d.Control<TCheckBox>("ElCheckBox10")->Checked());
        EXPECT_FALSE(d.Control<TCheckBox>("ElCheckBox11")->Checked());
        // The file's ScanlineAntiAlias=0 turns the box off; without the file the default is on.
        EXPECT_EQ(d.Control<TCheckBox>("ElCheckBox9")->Checked(), !withFile);
        for (const char* on : {"ElCheckBox12", "ElCheckBox13", "ElCheckBox14", "ElCheckBox19"})
            EXPECT_TRUE(d.Control<TCheckBox>(on)->Checked()) << on;
        EXPECT_EQ(stored("ViewerSettings", "ScanlineWidthActive"), "5");
    }
}

TEST_F(SettingsDialogTest, TheRemainingDefaultsSetTheirPagesWithoutWriting)
{
    loadSettings("[ViewerSettings]\nCWMoveUp=8\nCWMoveLeft=6\nVPstart=8\nScrollBarOnVP=0\nSyncType=2\nSyncCW=1\n"
                 "SmoothBigFast=5\nScrollGoodQualityEx=1\nScoutImageInImageNew=0\nMessageStudyNotFound=3\n");
    const std::string before = devodirtest::readFile(iniPath());
    TColorSet& d = showDialog();
    for (const char* button : {"btnDefaultMaus", "btnDefaultVP", "btnDefaultSync", "btnDefaultZ", "btnDefaultScout",
                               "btnDefaultMessages"})
        d.Control<TzColorBtn>(button)->Click();
    // The guard must be released after the last button, otherwise later actions by the user would
    // still be taken for a fill.
    EXPECT_FALSE(SettingsFilling);
    EXPECT_EQ(CWMoveUp, 6);
    EXPECT_EQ(CWMoveLeft, 8);
    EXPECT_EQ(d.Control<TzComboBox>("zcComboBox1")->ItemIndex(), 0);
    EXPECT_EQ(d.Control<TzComboBox>("zcComboBox4")->ItemIndex(), 3);
    EXPECT_EQ(VPstart, 3);
    EXPECT_FALSE(d.Control<QToolButton>("PS_BUTTON_2X2_set")->isHidden());
    EXPECT_TRUE(ScrollBarOnVP);
    EXPECT_EQ(SyncType, 1);
    EXPECT_FALSE(SyncCW);
    EXPECT_EQ(SmoothBigFast, 0);
    EXPECT_FALSE(ScrollGoodQualityEx);
    EXPECT_EQ(d.Control<TzComboBox>("zcSmoothBigFast")->Text(), "Keine");
    // The scout defaults differ from the loader's: the scout shows on the series.
    EXPECT_TRUE(ScoutImageInImageNew);
    EXPECT_EQ(MessageStudyNotFound, 1);
    EXPECT_EQ(d.zcComboBox5->ItemIndex(), 0);
    EXPECT_EQ(devodirtest::readFile(iniPath()), before);
}

TEST_F(SettingsDialogTest, TheScoutDefaultsDoNothingBeforeTheFirstFill)
{
    loadSettings("[ViewerSettings]\nScoutImageInImageNew=0\n");
    // The dialog is built directly instead of through showDialog, so no fill has taken place. The
    // handler must then leave the stored 0 alone, although the scout defaults turn this option on
    // in a filled dialog.
    TColorSet d(nullptr, viewers);
    d.zColorBtn9Click();
    EXPECT_FALSE(ScoutImageInImageNew);
    EXPECT_FALSE(d.Control<TCheckBox>("zcCheckBox3")->Checked());
}

} // namespace
