// The MPR settings dialog: the fields from the program-wide values, the
// checks of "Speichern" with their error window, the keys it writes, and the
// oblique views of an MPR layout computed again with the new values.

#include "MprDriverTestSupport.h"

#include "ProgramContext.h"
#include "QVLanguage.h"
#include "StartupToolForms.h"
#include "TIniFile.h"
#include "TMPRConfig.h"
#include "TNEWDATAFORM.h"
#include "TzColorBtn.h"
#include "VclControls.h"
#include "WinGuiThread.h"
#include "WinWidgetWindow.h"
#include "WinWindows.h"
#include "WindowsOnScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace {

using mprtest::Source;

// Runs the dialog over the fixture's own store and viewer table. KV_CFG_PATH points at a temporary
// folder, so the tests write and read a settings file of their own; config is declared before
// configEnv because the variable takes its path.
class MprConfigDialog : public mprtest::MprDriver
{
protected:
    MprConfigDialog()
        : MprDriver(viewertest::FixtureContext::Own), config("devodir-mprconfig"),
          configEnv("KV_CFG_PATH", config.path())
    {
        // The German text table has to be in place before the dialog is made, as the tests compare
        // captions and messages with its texts. The table found here is kept and handed back at
        // the end.
        savedTexts = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        dialog = std::make_unique<TMPRConfig>(form->Context);
        frmMPRConfig = dialog.get();
    }
    ~MprConfigDialog() override
    {
        // The dialog goes first, while the text table and the form context it was made for still
        // exist; left to the member destructors it would outlive the German table.
        dialog.reset();
        TextTable = std::move(savedTexts);
    }

    // Opens the ini file anew on each call, so it sees what is on disk and not what the dialog
    // holds. A key that was not written reads as "-".
    std::string key(const char* name)
    {
        return TIniFile(config.file("zuvor.ini")).ReadString("ViewerSettings", name, "-");
    }

    // Types the two values and presses "Speichern".
    void save(const char* count, const char* spacing)
    {
        // Shown before the texts are set, so that what showing puts into the fields from the
        // global values is replaced by the typed texts.
        dialog->Show();
        dialog->ed_Count->SetText(count);
        dialog->ed_Thickness->SetText(spacing);
        dialog->btnSave->Click();
    }

    devodirtest::TempFolder config;
    devodirtest::ScopedEnv configEnv;
    std::unique_ptr<QVLanguage> savedTexts;
    std::unique_ptr<TMPRConfig> dialog;
    // Both values are set before the constructor body makes the dialog, and the ones found are put
    // back after the test.
    viewertest::ScopedGlobal<int32_t> sliceCount{MPRSliceCount, 21};
    viewertest::ScopedGlobal<float> sliceSpacing{MPRSliceThickness, 5.0f};
};

TEST_F(MprConfigDialog, ShowsTheValuesUnderTheTextTablesCaptions)
{
    EXPECT_EQ(dialog->width(), 524);
    EXPECT_EQ(dialog->height(), 256);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "MPR Einstellungen");
    EXPECT_EQ(dialog->btnDefault->Caption(), "Standard Werte");
    EXPECT_EQ(dialog->btnSave->Caption(), "Speichern");
    EXPECT_EQ(dialog->btnCancel->Caption(), "Abbrechen");
    // The dialog has its window handle already before it is first shown.
    EXPECT_NE(dialog->Handle(), nullptr);

    dialog->Show();
    EXPECT_EQ(dialog->ed_Count->Text(), "21");
    EXPECT_EQ(dialog->ed_Thickness->Text(), "5.0");
}

// Each row starts from the same state: no message window, no ini file and two marker values in the
// settings. It then follows one of two paths, taken or refused.
TEST_F(MprConfigDialog, SaveTakesValuesInRangeAndRefusesTheRest)
{
    struct Case
    {
        const char* count;
        const char* spacing;
        bool german;
        bool taken;
        // What the globals hold after a taken row; refused rows leave 0 here, which is not read.
        int32_t storedCount;
        float storedSpacing;
    };
    // An even count is raised to the next odd one: 20 is stored as 21 and 1000 as 1001. The range
    // applies to the typed number, so 1000 is taken although 1001 is stored, while a typed 1001 is
    // refused. The spacing limits 0.5 and 50 belong to the range. Comma and point both work as the
    // decimal sign, whichever numeric locale is active.
    for (const Case& c : {Case{"20", "5", false, true, 21, 5.0f},     Case{"3", "5", false, true, 3, 5.0f},
                          Case{"1000", "5", false, true, 1001, 5.0f}, Case{"2", "5", false, false, 0, 0.0f},
                          Case{"1001", "5", false, false, 0, 0.0f},   Case{"abc", "5", false, false, 0, 0.0f},
                          Case{"9", "0.5", false, true, 9, 0.5f},     Case{"9", "50", false, true, 9, 50.0f},
                          Case{"9", "0.4", false, false, 0, 0.0f},    Case{"9", "50.1", false, false, 0, 0.0f},
                          Case{"9", "2,5", false, true, 9, 2.5f},     Case{"9", "2,5", true, true, 9, 2.5f},
                          Case{"9", "2.5", true, true, 9, 2.5f}}) {
        SCOPED_TRACE(std::string(c.count) + " / " + c.spacing + (c.german ? " de_DE" : ""));
        // Walks a copy, because deleting a message window takes it out of the list. Without this
        // step the windows of earlier refused rows would break the count of one below.
        for (TfrmMessage* window : std::vector<TfrmMessage*>(MessageWindowList))
            delete window;
        std::remove(config.file("zuvor.ini").c_str());
        // No taken row stores 7 or 1.0, so finding them afterwards proves that nothing was stored.
        MPRSliceCount = 7;
        MPRSliceThickness = 1.0f;
        // Copied into a string, since the buffer setlocale returns may be overwritten by the next
        // call.
        const std::string savedLocale = std::setlocale(LC_NUMERIC, nullptr);
        if (c.german)
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

        save(c.count, c.spacing);
        std::setlocale(LC_NUMERIC, savedLocale.c_str());

        // A taken pair is stored in the globals and in the file, and the dialog closes without a
        // message.
        if (c.taken) {
            EXPECT_EQ(MPRSliceCount, c.storedCount);
            EXPECT_FLOAT_EQ(MPRSliceThickness, c.storedSpacing);
            EXPECT_EQ(key("MPRSliceCount"), std::to_string(c.storedCount));
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(messages().empty());
            continue;
        }
        // A refused pair changes neither the globals nor the file, even when one of the two values
        // was in range, and the dialog stays open for a correction.
        EXPECT_EQ(MPRSliceCount, 7);
        EXPECT_FLOAT_EQ(MPRSliceThickness, 1.0f);
        EXPECT_EQ(key("MPRSliceCount"), "-");
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(MessageWindowList.size(), 1u);
        const TfrmMessage* window = MessageWindowList.front();
        EXPECT_EQ(window->kind, 3);
        EXPECT_EQ(window->windowTitle().toStdString(), "MPR Einstellungen");
        EXPECT_EQ(window->details, "Anzahl der Schichten: 3 bis 1000,\nSchichtabstand: 0,5 bis 50 mm.");
    }
}

TEST_F(MprConfigDialog, TheDefaultsAndTheWrittenKeys)
{
    // Stores values other than the defaults first, so that the 21 and 5.0 below can only come from
    // the default button.
    save("9", "1.0");
    dialog->Show();
    dialog->btnDefault->Click();
    dialog->btnSave->Click();
    EXPECT_EQ(MPRSliceCount, 21);
    EXPECT_FLOAT_EQ(MPRSliceThickness, 5.0f);

    // 23 is odd and therefore stored as typed. The spacing is written with a decimal point, and
    // UserDefinedMPR is saved along with the two typed values.
    save("23", "12.5");
    EXPECT_EQ(key("MPRSliceCount"), "23");
    EXPECT_EQ(key("MPRSliceThickness"), "12.5");
    EXPECT_NE(key("UserDefinedMPR"), "-");
}

TEST_F(MprConfigDialog, SavingRebuildsTheObliqueViewOfAnMprSource)
{
    ctstudy::VolumeSpec spec;
    spec.Count = 10;
    spec.Rows = 64;
    spec.Columns = 64;
    spec.SliceSpacing = 2.0;
    ASSERT_TRUE(loadVolume(spec, Source));
    SerieBilder* source = store.GetSerieBilder(Source);
    // The loaded volume is marked as a reconstruction whose source is itself, which makes it an
    // MPR source for "Speichern".
    source->SeriesKind = 9;
    source->SourceSeries = Source;
    source->IsReconstructed = true;
    addControl(Source, 32, 32);
    addViewer(0, 9, Source);
    // The oblique view starts with 21 images, the coronal one with 4; neither equals the 5 typed
    // below, so a rebuild shows in the image count.
    makeReconstruction(3, Source, 12, 21);
    TFORM_MAIN* oblique = addViewer(0, 12, 3);
    makeReconstruction(5, Source, 10, 4);
    TFORM_MAIN* coronal = addViewer(1, 0, 5);

    save("5", "2.0");

    // The slot is read from the viewer again, because a rebuilt series may lie in another slot
    // than 3.
    ASSERT_TRUE(store.IsSeriesLoaded(oblique->SeriesSlot));
    EXPECT_EQ(store.HasSerieBilder(oblique->SeriesSlot)->ImageCount, 5);
    // The same slot with the same 4 images: saving left the coronal view alone.
    EXPECT_EQ(coronal->SeriesSlot, 5);
    EXPECT_EQ(store.HasSerieBilder(5)->ImageCount, 4);
}

// "Speichern" looks for the MPR sources shown in the viewer table of the
// program context the dialog was made for, not in the program's.
TEST_F(MprConfigDialog, SavingLooksForSourcesInTheViewerTableOfItsContext)
{
    ctstudy::VolumeSpec spec;
    spec.Count = 4;
    spec.Rows = 16;
    spec.Columns = 16;
    ASSERT_TRUE(loadVolume(spec, Source));
    SerieBilder* source = store.GetSerieBilder(Source);
    source->SourceSeries = Source;
    source->IsReconstructed = true;
    TFORM_MAIN* viewer = addViewer(0, 9, Source);
    // The same viewer moves to another place of a second table, while the store stays shared so
    // that its series is still found.
    ViewerTable table{};
    table[0][2] = viewer;
    form->Context.Viewers[0][9] = nullptr;   // shown only in the own context's table
    ProgramContext own(table);
    own.Store = &store;
    TMPRConfig ownDialog(own);
    std::vector<TFORM_MAIN*> scheduled;
    // Replaces the update by a recorder for this test, so nothing is computed and only the viewers
    // asked for are kept.
    viewertest::ScopedGlobal<std::function<void(TFORM_MAIN*)>> schedule{
        MprCalls.ScheduleObliqueUpdate, [&scheduled](TFORM_MAIN* shown) { scheduled.push_back(shown); }};

    ownDialog.Show();
    ownDialog.ed_Count->SetText("5");
    ownDialog.ed_Thickness->SetText("2.0");
    ownDialog.btnSave->Click();

    EXPECT_EQ(scheduled, std::vector<TFORM_MAIN*>{viewer});
}

// The viewer frames cover whole monitors: a moved dialog under one comes back
// above it after each of the four messages a tool window gets.
TEST_F(MprConfigDialog, AMovedDialogStaysAboveTheViewerFrames)
{
    // Qt events and sent window messages can give rise to each other, hence several rounds of
    // both.
    const auto settle = [] {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            ServeSentMessages();
        }
    };
    // EnumWindows lists top-level windows from the top of the stacking order down, so a smaller
    // place means nearer to the top.
    const auto place = [](HWND window) {
        std::vector<HWND> order;
        EnumWindows([&](HWND w) {
            order.push_back(w);
            return true;
        });
        return std::find(order.begin(), order.end(), window) - order.begin();
    };
    TForm frameForm;
    frameForm.resize(400, 300);
    HWND frame =
        RegisterWidgetWindow(&frameForm, "TMonitorFormular", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    frameForm.Show();
    dialog->Show();
    dialog->move(120, 80);
    // Both on the screen first: their showing and activation, which the
    // window system hands in its own time, restack them.
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    settle();
    ASSERT_NE(dialog->Handle(), nullptr);

    WINDOWPOS position{};
    position.hwnd = dialog->Handle();
    position.x = 120;
    position.y = 80;
    // The position repeats the one the dialog was moved to; with SWP_NOSIZE the zero width and
    // height are ignored.
    position.flags = SWP_NOSIZE;
    struct Sent {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Sent messages[] = {{WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position)},
                             {WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position)},
                             {WM_SHOWWINDOW, 1, 0},
                             {WM_ACTIVATEAPP, 1, 0}};
    for (const Sent& sent : messages) {
        SCOPED_TRACE(sent.message);
        // The frame put over the dialog, in the top-most band the skin gave
        // the dialog (a change of the dialog's own place would be one of
        // the messages under test).
        SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Makes sure that the frame really covers the dialog before each message; otherwise the
        // check after it would pass without the dialog having moved up.
        ASSERT_LT(place(frame), place(dialog->Handle()));
        SendMessageA(dialog->Handle(), sent.message, sent.wParam, sent.lParam);
        settle();
        EXPECT_LT(place(dialog->Handle()), place(frame));
    }
}

} // namespace
