// What "Speichern" and "Schließen" do beyond the keys: the server record, the
// monitors and viewers, the scan folders and their pages, the server
// settings file read after a save, and a write that fails.

#include "ControllerGlobals.h"
#include "QVIODServer.h"
#include "SettingsDialogCalls.h"
#include "SettingsDialogTestSupport.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TMonitorFormular.h"
#include "TNEWDATAFORM.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "TzComboBox.h"
#include "VclControls.h"
#include "ViewerControllerCalls.h"

#include <csignal>
#include <sys/resource.h>

namespace {

using settingsdialogtest::SettingsDialogTest;

// The dialog is closed without a save, so the typed "neu" stays in the field while the file keeps
// "archiv". The global is then set to a third value, "anders": if showing the dialog again filled
// the fields a second time, that value would appear in place of "neu".
TEST_F(SettingsDialogTest, CloseKeepsTheEditsAndTheFirstFillHappensOnce)
{
    loadSettings("[ViewerSettings]\nIODServer=archiv\n");
    TColorSet& d = showDialog();
    d.Control<TEdit>("edServerIP")->SetText("neu");
    d.CloseWindow();
    EXPECT_FALSE(d.isVisible());
    IODServer = "anders";
    showDialog();
    EXPECT_EQ(d.Control<TEdit>("edServerIP")->Text(), "neu");
    EXPECT_EQ(stored("ViewerSettings", "IODServer"), "archiv");
}

// One bad field holds back the whole save: the host typed beside "12ab" is valid, yet the file,
// the globals and the server record all keep their old values. The second half corrects the port
// in the same open dialog and saves again, which also carries the host through.
TEST_F(SettingsDialogTest, ADataPortWithLettersIsRefusedAndOneWithSpacesSavedIntoFileAndRecord)
{
    loadSettings("");
    auto record = std::make_unique<QVIODServer>();
    record->name = "Default";
    record->host = "alt";
    record->dataPort = 1;
    record->controlPort = 2;
    // The list gets a plain pointer while the test keeps ownership, so the entry has to be taken
    // out again before the record is destroyed at the end of the test.
    AddIODServer(record.get());
    TColorSet& d = showDialog();
    d.Control<TEdit>("edServerPortData")->SetText("12ab");
    d.Control<TEdit>("edServerIP")->SetText("10.0.0.9");
    d.SaveAll();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(stored("ViewerSettings", "IODDataPort"), "<none>");
    EXPECT_EQ(IODDataPort, 3350);
    EXPECT_EQ(record->dataPort, 1);
    EXPECT_EQ(record->host, "alt");

    d.Control<TEdit>("edServerPortData")->SetText(" 104 ");
    d.SaveAll();
    RemoveIODServer("Default");
    // Still the one box from the refused save; the second save adds none.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(stored("ViewerSettings", "IODDataPort"), "104");
    EXPECT_EQ(IODDataPort, 104);
    EXPECT_EQ(record->dataPort, 104);
    // The control port was not typed here. The save still replaces the record's 2 with 3360, so
    // the record takes over the whole set of server values and not just the edited ones.
    EXPECT_EQ(record->controlPort, 3360);
    EXPECT_EQ(record->host, "10.0.0.9");
}

// A number field saves the whole number typed into it, and nothing else: any
// other text stops the save before anything is written, with a message that
// names the field and its page, which shows with the focus on the field.
TEST_F(SettingsDialogTest, ANumberFieldSavesOnlyAWholeNumberAndAPortOnlyAPortNumber)
{
    struct Case
    {
        const char* Field;
        const char* Typed;
        const char* Section;
        const char* Key;
        const char* Saved;     // null: refused with the message
        // Set just for the refused cases, where Saved is null; it holds the sentence that follows
        // the fixed opening of the box text.
        const char* Message;
    };
    const char* const webPort = "Das Feld \"Webportal Port\" auf der Seite \"Server\" muss eine ganze Zahl von 1 bis "
                                "65535 enthalten.";
    const char* const dataPort = "Das Feld \"Daten Port\" auf der Seite \"Server\" muss eine ganze Zahl von 1 bis "
                                 "65535 enthalten.";
    // Whether an empty field is allowed depends on the field: in Edit4 it saves "0", in edWPPort
    // and Edit1 it is refused. The saved text is the number and not the typed characters, so "+7"
    // is stored as "7" and " 104 " as "104". 70000 is a whole number but lies above 65535.
    const Case cases[] = {
        {"edWPPort", "8080", "ViewerSettings", "IODWPPort", "8080", nullptr},
        {"edServerPortData", " 104 ", "ViewerSettings", "IODDataPort", "104", nullptr},
        {"Edit4", "", "Webportal", "UseProxyPort", "0", nullptr},
        {"Edit10", "+7", "ViewerSettings", "AnnoPfeilBreite", "7", nullptr},
        {"edWPPort", "8o8o", "ViewerSettings", "IODWPPort", nullptr, webPort},
        {"edServerPortData", "abc", "ViewerSettings", "IODDataPort", nullptr, dataPort},
        {"edServerPortData", "12ab", "ViewerSettings", "IODDataPort", nullptr, dataPort},
        {"edWPPort", "", "ViewerSettings", "IODWPPort", nullptr, webPort},
        {"edWPPort", "70000", "ViewerSettings", "IODWPPort", nullptr, webPort},
        {"Edit4", "0x50", "Webportal", "UseProxyPort", nullptr,
         "Das Feld \"Port\" auf der Seite \"Webportal anzeigen\" muss eine ganze Zahl von 1 bis 65535 enthalten."},
        {"Edit1", "", "ViewerSettings", "PrefetchImageCount", nullptr,
         "Das Feld \"Prefetch\" auf der Seite \"Server\" muss eine ganze Zahl enthalten."},
        {"Edit10", "3px", "ViewerSettings", "AnnoPfeilBreite", nullptr,
         "Das Feld \"Pfeilgröße\" auf der Seite \"Linien\" muss eine ganze Zahl enthalten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " \"" + c.Typed + "\"");
        // Both ports start at values of their own, so a refused save that fell back to a default
        // or wrote a part would show up in the comparisons below.
        loadSettings("[ViewerSettings]\nIODDataPort=3351\nIODWPPort=81\n");
        const std::string before = devodirtest::readFile(iniPath());
        // The fields are filled on the first show of a dialog and then keep their text, so each
        // case needs a new dialog; otherwise the refused text of the previous case would still be
        // in its field and stop this save too.
        dialog.reset();
        boxes.clear();
        TColorSet& d = showDialog();
        TEdit* field = d.Control<TEdit>(c.Field);
        ASSERT_NE(field, nullptr);
        field->SetText(c.Typed);
        d.SaveAll();
        if (c.Saved != nullptr) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(stored(c.Section, c.Key), c.Saved);
            EXPECT_FALSE(d.isVisible());
            continue;
        }
        // An assertion that ends the test, because the next lines index the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Einstellungen");
        EXPECT_EQ(boxes[0].Text, std::string("Die Einstellungen können nicht gespeichert werden.\n\n") + c.Message);
        EXPECT_EQ(devodirtest::readFile(iniPath()), before);
        EXPECT_EQ(IODDataPort, 3351);
        EXPECT_TRUE(d.isVisible());
        // A Qt widget counts as visible only when its parents are visible as well, so this proves
        // that the dialog has switched to the page the field is on.
        EXPECT_TRUE(field->isVisible());
        // Asking the dialog for its focus widget works even when the window is not the active one,
        // which a test run cannot rely on.
        EXPECT_EQ(d.focusWidget(), field);
        EXPECT_EQ(field->Text(), c.Typed);
    }
}

// The two monitors get different tags, 3 and 8, and the layout calls must carry exactly these
// numbers, in monitor order. Smooth serves as the sign of a repaint: it is cleared on both viewers
// beforehand and must be set again just on the visible one.
TEST_F(SettingsDialogTest, SaveLaysOutEveryMonitorAndRepaintsTheVisibleViewers)
{
    loadSettings("[ViewerSettings]\nScrollBarOnVP=0\n");
    TNEWDATAFORM controller;
    // The global table is copied here and put back right after the save, before the first
    // assertion that can end the test, so it does not keep pointers to the local frames.
    const auto savedFrames = MonitorFrames;
    std::vector<std::unique_ptr<TMonitorFormular>> frames;
    for (int32_t m = 0; m < 2; ++m) {
        frames.push_back(std::make_unique<TMonitorFormular>(nullptr));
        frames.back()->Tag = m == 0 ? 3 : 8;
        MonitorFrames[static_cast<size_t>(m)] = frames.back().get();
    }
    MonitorCount = 2;
    // The viewers are declared after the frames and are therefore destroyed first. In the other
    // order a frame would delete its Qt children, and the unique pointers would delete them a
    // second time.
    auto viewer = std::make_unique<TFORM_MAIN>(frames[1].get(), NewViewerContext(), 0, 100, 200, 200, 1, 1);
    viewer->setParent(frames[1].get(), Qt::Widget);
    viewer->Smooth = false;
    frames[1]->Show();
    // Needed because setParent hides a widget, even one that was visible before.
    viewer->Show();
    auto hidden = std::make_unique<TFORM_MAIN>(frames[0].get(), NewViewerContext(), 0, 100, 200, 200, 1, 1);
    hidden->setParent(frames[0].get(), Qt::Widget);
    hidden->Smooth = false;
    hidden->Hide();
    // The first index is the monitor, so it has to match the frame the viewer sits on.
    viewers[1][0] = viewer.get();
    viewers[0][0] = hidden.get();

    TColorSet& d = showDialog();
    // The scroll bar acts at once; its page action is the colour handler's.
    ScrollBarOnVP = true;
    d.SaveAll();

    MonitorFrames = savedFrames;
    ASSERT_EQ(layoutCalls.size(), 2u);
    EXPECT_EQ(layoutCalls[0].Monitor, 0);
    EXPECT_EQ(layoutCalls[0].Layout, 3);
    EXPECT_EQ(layoutCalls[1].Monitor, 1);
    EXPECT_EQ(layoutCalls[1].Layout, 8);
    for (const auto& call : layoutCalls) {
        EXPECT_TRUE(call.Forced);
        // The file was loaded with 0, so a true here shows that the layout uses the value set in
        // memory just before the save.
        EXPECT_TRUE(call.ScrollBar);
    }
    EXPECT_EQ(stored("ViewerSettings", "ScrollBarOnVP"), "1");
    EXPECT_TRUE(viewer->Smooth);
    EXPECT_FALSE(hidden->Smooth);
}

// The saved filters repaint the windows of the table the dialog was handed,
// not a decoy in the program's table.
TEST_F(SettingsDialogTest, ASavedFilterRepaintsTheViewersOfTheDialogsOwnTableOnly)
{
    // Both windows sit on the same visible frame and differ only in the table that holds them: the
    // fixture's viewers has one, the global ViewportGrid the other. If the repaint went through
    // the global table, the two results at the end would be swapped.
    loadSettings("");
    TNEWDATAFORM controller;
    MonitorCount = 1;
    QWidget frame;
    frame.resize(800, 600);
    frame.show();
    auto own = std::make_unique<TFORM_MAIN>(&frame, NewViewerContext(), 0, 100, 200, 200, 1, 1);
    auto decoy = std::make_unique<TFORM_MAIN>(&frame, NewViewerContext(), 300, 100, 200, 200, 1, 1);
    for (TFORM_MAIN* window : {own.get(), decoy.get()}) {
        window->setParent(&frame, Qt::Widget);
        window->Show();
    }
    viewers[0][0] = own.get();
    const ViewerTable savedGrid = ViewportGrid;
    ViewportGrid = {};
    ViewportGrid[0][0] = decoy.get();
    TColorSet& d = showDialog();
    // Shown and sized (a size change smooths a window too): both rough now.
    own->Smooth = false;
    decoy->Smooth = false;

    d.zColorBtn11Click();
    // The global table is restored before the checks, as it must not hold the decoy once the test
    // ends.
    ViewportGrid = savedGrid;
    EXPECT_TRUE(own->Smooth);
    EXPECT_FALSE(decoy->Smooth);
}

TEST_F(SettingsDialogTest, ScanFoldersAreListedAndSavedOnlyAfterAChangeOfTheList)
{
    devodirtest::LogCapture log;
    // Three kinds of slot: the first has a folder without a name and is listed under its path, the
    // second has a name without a folder and is left out, the third has both. That makes two
    // entries from three slots.
    loadSettings("[ViewerSettings]\nDirectoryScan=/srv/eins\nDirectoryScan2Name=Nur Name\n"
                 "DirectoryScan3=/srv/drei\nDirectoryScan3Name=Drei\n");
    TColorSet& d = showDialog();
    ASSERT_EQ(d.ElTree2->Items().RootCount(), 2);
    EXPECT_EQ(d.ElTree2->Items().RootItem(0)->Text(), "/srv/eins");
    EXPECT_EQ(d.ElTree2->Items().RootItem(0)->ColumnText(0), "/srv/eins");
    EXPECT_EQ(d.ElTree2->Items().RootItem(1)->Text(), "Drei");
    EXPECT_NE(log.text().find(" - Add directory: /srv/eins"), std::string::npos);
    EXPECT_NE(log.text().find(" - Add directory: Drei"), std::string::npos);

    d.SaveAll();
    EXPECT_EQ(log.count("Settings saved to "), 1u) << log.text();
    // The name without a folder is not in the list, so a save that rewrote the slots would have
    // lost it. Its survival shows that the scan keys were not touched.
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan2Name"), "Nur Name");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan3"), "/srv/drei");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScanName"), "<none>");

    // With the flag set, the list is written from the first slot on without gaps: "/srv/drei"
    // moves from slot 3 to slot 2 and overwrites the lone name there. The slot left over is
    // written as empty text, so the old folder cannot come back at the next load.
    DirListChanged = true;
    showDialog().SaveAll();
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan"), "/srv/eins");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScanName"), "/srv/eins");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan2"), "/srv/drei");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan2Name"), "Drei");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan3"), "");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan3Name"), "");
    EXPECT_EQ(DirectoryScan2, "/srv/drei");
    EXPECT_EQ(DirectoryScan3Name, "");
}

// The captions of the navigation window's scan folder pages, in page order.
std::vector<std::string> folderPages(const TNavigationForm& navigation)
{
    std::vector<std::string> captions;
    for (int32_t i = 0; i < navigation.ElPageControl1->PageCount(); ++i) {
        TElTabSheet* page = navigation.ElPageControl1->Pages(i);
        // A page may have no record, hence the null check before its kind is compared.
        const TOpticalDriveData* record = TNavigationForm::PageRecord(page);
        if (record != nullptr && record->Kind == "DIR")
            captions.push_back(page->Caption());
    }
    return captions;
}

TEST_F(SettingsDialogTest, EverySaveAfterAListChangeMakesTheFolderPagesAgain)
{
    const std::string one = temp.file("eins");
    const std::string two = temp.file("zwei");
    std::filesystem::create_directories(one);
    std::filesystem::create_directories(two);
    loadSettings("[ViewerSettings]\nDirectoryScan=" + one + "\nDirectoryScanName=Eins\nDirectoryScan3=" + two +
                 "\nDirectoryScan3Name=Zwei\n");
    TNavigationForm navigation(nullptr);
    // The global points to a local object and is set back to null before that object goes out of
    // scope.
    NavigationForm = &navigation;
    navigation.AddDirectoryTab(one, "Eins");
    navigation.AddDirectoryTab(two, "Zwei");
    TColorSet& d = showDialog();

    // Without a change of the list the pages stay as they are.
    navigation.AddDirectoryTab(one, "Dritte");
    // "Dritte" stands in no setting. It outlasts this save because the list is unchanged, and its
    // absence after the next one proves that the pages were made from the list.
    d.SaveAll();
    EXPECT_EQ(folderPages(navigation), (std::vector<std::string>{"Eins", "Zwei", "Dritte"}));

    DirListChanged = true;
    // The second round checks that a repeated save neither doubles the pages nor loses them.
    for (int save = 0; save < 2; ++save) {
        showDialog().SaveAll();
        EXPECT_EQ(folderPages(navigation), (std::vector<std::string>{"Eins", "Zwei"})) << save;
    }
    NavigationForm = nullptr;
}

TEST_F(SettingsDialogTest, AFolderListThatCannotBeWrittenLeavesThePagesAndTheListInMemory)
{
    const std::string one = temp.file("eins");
    const std::string two = temp.file("zwei");
    std::filesystem::create_directories(one);
    std::filesystem::create_directories(two);
    loadSettings("[ViewerSettings]\nDirectoryScan=" + one +
                 "\nDirectoryScanName=Eins\nDirectoryScan2=" + two + "\nDirectoryScan2Name=Zwei\n");
    TNavigationForm navigation(nullptr);
    NavigationForm = &navigation;
    navigation.AddDirectoryTab(one, "Eins");
    navigation.AddDirectoryTab(two, "Zwei");
    TColorSet& d = showDialog();
    d.ElTree2->SetSelected(d.ElTree2->Items().RootItem(0));
    // Deletes the selected entry, so the selection has to be made first. The dialog's list now
    // holds just the second folder, while file, pages and globals still hold both.
    d.btnDelDirClick();
    ASSERT_EQ(d.ElTree2->Items().RootCount(), 1);

    // The file's place is taken by a folder: the write fails.
    std::filesystem::rename(iniPath(), iniPath() + ".saved");
    std::filesystem::create_directory(iniPath());
    // Called directly because the step reports a failed write by an exception, whereas SaveAll
    // turns a failure into a message box. The checks that follow require the write to come before
    // any change to the pages or the globals.
    EXPECT_ANY_THROW(d.SaveScanFolders());
    EXPECT_EQ(folderPages(navigation), (std::vector<std::string>{"Eins", "Zwei"}));
    EXPECT_EQ(DirectoryScan, one);
    EXPECT_EQ(DirectoryScanName, "Eins");
    EXPECT_EQ(DirectoryScan2, two);
    EXPECT_EQ(DirectoryScan2Name, "Zwei");

    // Once the file can be written, the same step changes all three.
    std::filesystem::remove(iniPath());
    std::filesystem::rename(iniPath() + ".saved", iniPath());
    // The failed attempt left the dialog's list intact, so the step can simply be repeated. The
    // remaining folder moves from slot 2 to slot 1, and slot 2 becomes empty.
    d.SaveScanFolders();
    EXPECT_EQ(folderPages(navigation), (std::vector<std::string>{"Zwei"}));
    EXPECT_EQ(DirectoryScan, two);
    EXPECT_EQ(DirectoryScan2, "");
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan"), two);
    EXPECT_EQ(stored("ViewerSettings", "DirectoryScan2"), "");
    NavigationForm = nullptr;
}

TEST_F(SettingsDialogTest, ReadingTheServerSettingsAfterASaveSetsTheirPrintAndLineValuesInMemoryOnly)
{
    loadSettings("");
    devodirtest::writeFile(config.file("RAZUzoruv.ini"),
                           "[Print]\nPrintLogo=0\nPrintLogoFontSize=22\n[Misc]\nServerSideAnnoSettings=1\n"
                           "AnnoPfeilBreite=9\n");
    TNEWDATAFORM controller;
    TColorSet& d = showDialog();
    d.Control<TEdit>("Edit10")->SetText("5");
    d.SaveAll();
    EXPECT_EQ(AnnoPfeilBreite, 5);
    // Derived from the typed width: three times 5.
    EXPECT_EQ(AnnoPfeilBreite3, 15);
    // Reading the server file replaces the values in memory, 9 for the 5 just saved and 22 for 14.
    // The settings file must keep the saved ones, or the server's values would become the user's
    // own.
    controller.ReadClientSettings();
    EXPECT_FALSE(PrintLogo);
    EXPECT_EQ(PrintLogoFontSize, 22);
    EXPECT_EQ(AnnoPfeilBreite, 9);
    EXPECT_EQ(stored("PrintSettings", "PrintLogo"), "1");
    EXPECT_EQ(stored("PrintSettings", "PrintLogoFontSize"), "14");
    EXPECT_EQ(stored("ViewerSettings", "AnnoPfeilBreite"), "5");
}

TEST_F(SettingsDialogTest, SelectingTheStudyNotFoundEntryLeavesTheSettingAlone)
{
    loadSettings("[ViewerSettings]\nMessageStudyNotFound=1\n");
    TColorSet& d = showDialog();
    // SelectStudyNotFoundEntry is not handed a dialog and reaches it through this global, which is
    // cleared again afterwards.
    frmColorSet = &d;
    SelectStudyNotFoundEntry(1);
    frmColorSet = nullptr;
    EXPECT_EQ(d.zcComboBox5->ItemIndex(), 1);
    EXPECT_EQ(MessageStudyNotFound, 1);
}

// ---- a write that fails ------------------------------------------------------

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // The order of a directory iterator is unspecified, so comparing the result with a fixed list
    // is dependable only for a folder with a single entry.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

TEST_F(SettingsDialogTest, AFailedWriteEndsTheSaveWithAMessageAndKeepsWhatWasWritten)
{
    loadSettings("");
    // The size of the whole file a save writes, then a limit at half of it.
    showDialog().SaveAll();
    const std::string complete = devodirtest::readFile(iniPath());
    std::filesystem::remove(iniPath());
    // Makes the scan folder step due in this save, so that its missing keys below show that the
    // save stopped before it.
    DirListChanged = true;

    TColorSet& d = showDialog();
    struct rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    // By default this signal ends the process when a write passes the limit. Once it is ignored,
    // the write fails with an error that the save can report.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit half = previous;
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard limit again.
    half.rlim_cur = complete.size() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &half), 0);
    d.SaveAll();
    // The limit holds for the whole process, so it is lifted before the checks, which write a file
    // of full size themselves.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Fehler beim speichern");
    EXPECT_EQ(boxes[0].Text, "Die Einstellungen können nicht gespeichert werden.\n\nDie Datei " + iniPath() +
                                 " kann nicht geschrieben werden");
    EXPECT_TRUE(d.isVisible());
    // No temporary or half-written file may stay beside the settings file. This has to be checked
    // before the comparison copy is written under a name derived from the same path.
    EXPECT_EQ(namesIn(config.path()), std::vector<std::string>{"zuvor.ini"});
    // Every key in the file holds what the save wrote; the keys after the
    // failed one and the scan folder step are missing.
    const TIniFile written = ini();
    const TIniFile full(iniPath() + ".complete");
    devodirtest::writeFile(iniPath() + ".complete", complete);
    size_t keys = 0;
    for (const TQVString& section : written.ReadSections())
        for (const TQVString& key : written.ReadSection(section)) {
            // The two defaults differ, so a key missing from the complete file cannot pass as
            // equal.
            EXPECT_EQ(written.ReadString(section, key, "?"), full.ReadString(section, key, "!")) << key;
            ++keys;
        }
    // The bounds show that the save really broke off midway: a good number of keys were written,
    // but not the whole set.
    EXPECT_GT(keys, 10u);
    EXPECT_LT(keys, 100u);
    EXPECT_EQ(written.ReadString("ViewerSettings", "DirectoryScan", "<none>"), "<none>");
    EXPECT_EQ(written.ReadString("ViewerSettings", "MessageStudyNotFound", "<none>"), "<none>");
}

TEST_F(SettingsDialogTest, AFileThatCannotBeWrittenIsReportedAndLogged)
{
    loadSettings("");
    devodirtest::LogCapture log;
    TColorSet& d = showDialog();
    std::filesystem::remove(iniPath());
    // A folder in the file's place makes the write fail whatever rights the test runs with, which
    // removing write permission would not do for root.
    std::filesystem::create_directory(iniPath());
    d.SaveAll();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Fehler beim speichern");
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(log.text().find("ERROR"), std::string::npos);
    EXPECT_NE(log.text().find(iniPath()), std::string::npos);
    // The monitors are not laid out when the write has failed.
    EXPECT_TRUE(layoutCalls.empty());
}

} // namespace
