// The folder import into the downloads page: its three modes, the image
// password, the series entries and their side-panel trees, stopping, and a
// second import asked for while one runs.

#include "ContentInv.h"
#include "FolderImportTestSupport.h"
#include "DiskConditions.h"
#include "IndexWithItsFiles.h"

#include "ControllerGlobals.h"
#include "EncryptionTestSupport.h"
#include "FileReadAhead.h"
#include "QVDicomDataset.h"
#include "TElPageControl.h"
#include "TEncDiag.h"
#include "TFORM_MAIN.h"
#include "TNavigationForm.h"
#include "TNEWPANELFORM.h"
#include "ViewerControllerCalls.h"
#include "WriteFileSafely.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using folderimport::CtSmall;
using folderimport::MrSmall;

const std::string WithFolder = "Verzeichnis übergeben als Parameter / oder ARCHIVE existiert";

// One content.inv row of the patient, its file IM1 beside the index.
std::string ContentInv(const std::string& patient)
{
    return "1\r\n" + patient + ";;;ID1;;;01.02.2019\xA7" "1.2.3;;;2;;;1;;;IM1;;;19500101;;;CT;;;M;;;"
           "Thorax;;;1.2.3.4;;;desc;;;0;;;1.2.3.9;;;1;;;16;;;512;;;512";
}

class ScanImportFolderTest : public folderimport::FolderImportWindow
{
protected:
    ScanImportFolderTest()
    {
        downloads = reinterpret_cast<TOpticalDriveData*>(window->_Page3->Tag);
        scan->ShowPasswordDialogCall = [this](TEncDiag& dialog) {
            ++dialogs;
            if (answer)
                answer(dialog);
        };
        form->TerminateApplicationCall = [this] { ++terminations; };
        savedKey = EncryptionKey;
        EncryptionKey = "00000000000000000000000000000000";
    }
    ~ScanImportFolderTest() override { EncryptionKey = savedKey; }

    int32_t import(const std::string& path)
    {
        ImportFolder = path;
        return form->ScanImportFolder();
    }
    TElTree& downloadsTree() { return *window->ElTree4; }
    std::vector<std::string> patients()
    {
        std::vector<std::string> names;
        for (TElTreeItem* item = downloadsTree().Items().GetFirstNode(); item != nullptr; item = item->GetNextSibling())
            names.push_back(item->Text());
        std::sort(names.begin(), names.end());
        return names;
    }
    static void writeWrapped(const std::string& to)
    {
        const std::string payload = enctest::container(devodirtest::readFile(CtSmall.string()));
        devodirtest::writeFile(to, enctest::wrapper("1.2.840.3333.1020", &payload));
    }

    TOpticalDriveData* downloads = nullptr;
    int dialogs = 0;
    int terminations = 0;
    std::function<void(TEncDiag&)> answer;
    TQVString savedKey;
};

TEST_F(ScanImportFolderTest, AnEmptyFolderTextReturnsAtOnceAndTouchesNoList)
{
    Row(*form->lvBDTListTemp, "Report", {"x"});
    EXPECT_EQ(import(""), 0);
    EXPECT_TRUE(form->DebugMemo.empty());
    EXPECT_EQ(form->lvBDTListTemp->Items().Count(), 1);
}

TEST_F(ScanImportFolderTest, WithoutTheDownloadsPageNothingIsRead)
{
    const std::string path = folder("study");
    fs::copy_file(CtSmall, path + "/IM1");
    window->_Page3->Tag = 0;
    devodirtest::LogCapture log;

    EXPECT_EQ(import(path), -1);
    window->_Page3->Tag = reinterpret_cast<intptr_t>(downloads);
    NavigationForm = nullptr;
    EXPECT_EQ(import(path), -1);

    EXPECT_EQ(log.count("ScanImportFolder: no downloads page"), 2u);
    EXPECT_TRUE(form->DebugMemo.empty());
    EXPECT_FALSE(fs::exists(path + "/content.inv"));
}

TEST_F(ScanImportFolderTest, AFolderWithAnIndexIsReadThroughItAlone)
{
    const std::string path = folder("study");
    devodirtest::WriteIndexWithItsFiles(path + "/CONTENT.INV", ContentInv("Inv Patient"));

    EXPECT_EQ(import(path), 0);

    EXPECT_EQ(form->DebugMemo, (std::vector<TQVString>{WithFolder, "Verzeichnis mit content.inv"}));
    EXPECT_EQ(patients().size(), 1u);
    EXPECT_NE(patients()[0].find("Inv Patient"), std::string::npos);
    // The index names IM1 (no image), there before the index: no file was
    // opened, no index written.
    EXPECT_FALSE(fs::exists(path + "/content.inv"));
    EXPECT_EQ(devodirtest::readFile(path + "/CONTENT.INV"), ContentInv("Inv Patient"));
    EXPECT_TRUE(ImportFolder.empty());
    EXPECT_EQ(downloads->ScanList->Items().Count(), 0);
}

TEST_F(ScanImportFolderTest, AFolderWithoutIndexIsScannedIndexedAndReadThroughTheIndexNextTime)
{
    const std::string path = folder("study");
    fs::copy_file(CtSmall, path + "/CT1");
    fs::copy_file(MrSmall, path + "/MR1");
    devodirtest::writeFile(path + "/.hidden", "not an image");
    fs::copy_file(CtSmall, folder("study/sub") + "/CT2");

    EXPECT_EQ(import(path), 0);

    EXPECT_EQ(form->DebugMemo, (std::vector<TQVString>{WithFolder, "Verzeichnis ohne content.inv"}));
    EXPECT_EQ(form->FileListBox1.Items, (std::vector<TQVString>{"CT1", "MR1"}));
    EXPECT_EQ(patients().size(), 2u);
    EXPECT_EQ(Count(downloadsTree(), 2), 2u);
    EXPECT_TRUE(fs::exists(path + "/Thumb/CT1.bmp"));
    EXPECT_TRUE(fs::exists(path + "/Thumb/MR1.bmp"));
    const std::string index = devodirtest::readFile(path + "/content.inv");
    EXPECT_EQ(index.substr(0, 3), "2\r\n");
    EXPECT_NE(index.find(";;;CT1;;;"), std::string::npos);
    EXPECT_NE(index.find(";;;MR1;;;"), std::string::npos);
    EXPECT_TRUE(ImportFolder.empty());
    EXPECT_EQ(downloads->ScanList->Items().Count(), 0);

    form->DebugMemo.clear();
    EXPECT_EQ(import(path), 0);
    EXPECT_EQ(form->DebugMemo, (std::vector<TQVString>{WithFolder, "Verzeichnis mit content.inv"}));
    // The index gives the rows of the two files again (its empty values
    // read back as "0", so the items of the scan are not all found again).
    EXPECT_GE(Count(downloadsTree(), 2), 2u);
    EXPECT_EQ(downloads->ScanList->Items().Count(), 0);
}

// A damaged index of the folder hides none of its good images: the folder
// is read file by file instead, and the user is told why.
TEST_F(ScanImportFolderTest, ADamagedIndexIsToldAndTheFolderIsScannedInstead)
{
    for (const std::string& index : {std::string("drei\r\n") + ContentInv("Inv Patient").substr(3),
                                      std::string("1\r\n") + std::string(MaxContentInvLine + 1, 'A'),
                                      std::string("-1\r\n") + ContentInv("Inv Patient").substr(3)}) {
        const std::string path = folder("study" + std::to_string(index.size()));
        devodirtest::writeFile(path + "/content.inv", index);
        fs::copy_file(CtSmall, path + "/CT1");
        messages.clear();
        form->DebugMemo.clear();

        EXPECT_EQ(import(path), 0);

        EXPECT_EQ(form->DebugMemo, (std::vector<TQVString>{WithFolder, "Verzeichnis mit content.inv",
                                                           "content.inv beschädigt: Verzeichnis wird gelesen"}));
        EXPECT_TRUE(fs::exists(path + "/Thumb/CT1.bmp"));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Das Inhaltsverzeichnis content.inv in " + path + " ist beschädigt"),
                  std::string::npos)
            << messages[0];
        // The index refused is no file of the folder that was not imported.
        EXPECT_EQ(messages[0].find("nicht importiert"), std::string::npos) << messages[0];
        // The index written by the scan replaces the damaged one.
        EXPECT_EQ(devodirtest::readFile(path + "/content.inv").substr(0, 3), "1\r\n");
    }
}

TEST_F(ScanImportFolderTest, ADriveImportReadsTheIndexesOfTheRootsFoldersButTheViewers)
{
    const std::string root = fs::canonical(folder("drive")).string();
    devodirtest::WriteIndexWithItsFiles(folder("drive/A") + "/content.inv", ContentInv("Folder A"));
    devodirtest::WriteIndexWithItsFiles(folder("drive/DICOM VIEWER") + "/content.inv", ContentInv("Viewer Exact"));
    devodirtest::WriteIndexWithItsFiles(folder("drive/dicom viewer") + "/content.inv", ContentInv("Viewer Lower"));
    devodirtest::writeFile(folder("drive/b") + "/content.inv", "no number\r\nx");
    fs::create_directory_symlink(root + "/A", root + "/linked");
    form->ImportMountTable = media.path() + "/mountinfo";
    devodirtest::writeFile(form->ImportMountTable, "1 1 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 11:0 / " + root +
                                                       " ro - iso9660 /dev/sr0 ro\n");
    devodirtest::LogCapture log;

    EXPECT_EQ(import(root + "/ARCHIVE"), 0);

    EXPECT_EQ(form->DebugMemo, (std::vector<TQVString>{"Directory Scan"}));
    EXPECT_EQ(form->ContentDirBox, (std::vector<TQVString>{root, "A", "b", "DICOM VIEWER", "dicom viewer"}));
    EXPECT_EQ(form->ContentListBox, (std::vector<TQVString>{root + "/A", root + "/b", root + "/dicom viewer"}));
    ASSERT_EQ(patients().size(), 2u);
    EXPECT_NE(patients()[0].find("Folder A"), std::string::npos);
    EXPECT_NE(patients()[1].find("Viewer Lower"), std::string::npos);
    // The broken index is its folder's failure alone.
    EXPECT_EQ(log.count("ScanImportFolder: content.inv of " + root + "/b has no row count"), 1u);
    EXPECT_TRUE(ImportFolder.empty());

    // The folders are kept, and read once per import.
    EXPECT_EQ(import(root + "/ARCHIVE"), 0);
    EXPECT_EQ(form->ContentListBox.size(), 3u);
    EXPECT_EQ(log.count("has no row count"), 2u);
}

TEST_F(ScanImportFolderTest, ARelativeFolderTextNamesNoDriveAndReadsNothing)
{
    EXPECT_EQ(import("Bad"), 0);
    EXPECT_EQ(form->DebugMemo, (std::vector<TQVString>{"Directory Scan"}));
    EXPECT_TRUE(form->ContentListBox.empty());
    EXPECT_EQ(downloadsTree().Items().Count(), 0);
    EXPECT_TRUE(ImportFolder.empty());
}

// The start-up's timing and the benchmarks read an import by its phase
// lines: each import logs those of the steps it takes, once and in the order
// taken, the series is shown right after its phase began, and the pictures
// and the index come only from a scan and only after the series was shown.
TEST_F(ScanImportFolderTest, EachImportLogsThePhasesOfItsStepsInTheirOrder)
{
    // "shown": the line of the series shown (or of none to show).
    const std::vector<std::string> read = {
        "begins", "rows read", "rows into the trees", "series lists and panels", "opening the series",
        "shown"};
    std::vector<std::string> scanned = read;
    scanned.push_back("pictures and index made");
    const std::string scan = folder("scan");
    fs::copy_file(CtSmall, scan + "/CT1");
    fs::copy_file(MrSmall, scan + "/MR1");
    const std::string indexed = folder("indexed");
    devodirtest::WriteIndexWithItsFiles(indexed + "/content.inv", ContentInv("Inv Patient"));
    const struct {
        const char* what;
        std::string path;
        std::vector<std::string> steps;
    } cases[] = {
        {"a folder scanned", scan, scanned},
        {"the same folder again, read through the index its scan wrote", scan, read},
        {"a folder with an index", indexed, read},
        {"a folder on no drive", "Bad", read},
    };
    static const std::string phaseLine = "Start-up phase import ";
    for (const auto& c : cases) {
        devodirtest::LogCapture log(QV_LOG_DEBUG);
        EXPECT_EQ(import(c.path), 0) << c.what;
        std::vector<std::string> steps;
        for (const std::string& line : log.lines()) {
            const size_t at = line.find(phaseLine);
            // Whether the first image is shown early depends on the viewers, not on the import's steps.
            if (at != std::string::npos && line.find("first image shown") == std::string::npos)
                steps.push_back(
                    line.substr(at + phaseLine.size(), line.find(':', at) - at - phaseLine.size()));
            else if (line.find("\tImport of " + c.path + ": ") != std::string::npos)
                steps.push_back("shown");
        }
        EXPECT_EQ(steps, c.steps) << c.what;
    }
}

TEST_F(ScanImportFolderTest, ACancelledPasswordEndsTheImportAndKeepsTheFolder)
{
    const std::string path = folder("enc");
    for (const char* name : {"W1", "W2", "W3"})
        writeWrapped(path + "/" + name);
    answer = [](TEncDiag& dialog) { dialog.Tag = 1; };

    EXPECT_EQ(import(path), -1);

    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(downloadsTree().Items().Count(), 0);
    EXPECT_EQ(ImportFolder, path);
    EXPECT_FALSE(fs::exists(path + "/content.inv"));

    answer = [](TEncDiag&) { EncryptionKey = enctest::kKey; };
    EXPECT_EQ(import(path), 0);
    EXPECT_EQ(dialogs, 2);
    size_t files = 0;
    for (TElTreeItem* series : SeriesItems(downloadsTree()))
        files += Attached(series).size();
    EXPECT_EQ(files, 3u);
    EXPECT_EQ(devodirtest::readFile(path + "/W3"), devodirtest::readFile(CtSmall.string()));
}

// The first image of a scan is shown while the rest is scanned; a password
// refused for a later file ends the import without an open, and the image
// goes with it: nothing shown, its slot free.
TEST_F(ScanImportFolderTest, AnImportEndedByARefusedPasswordKeepsNoImageShownEarly)
{
    const std::string path = folder("late");
    fs::copy_file(CtSmall, path + "/A1");
    writeWrapped(path + "/W1");
    answer = [](TEncDiag& dialog) { dialog.Tag = 1; };
    folderimport::Keep<bool> loaded(DownloadFoldersLoaded, true);
    QWidget frame;
    frame.setGeometry(0, 0, 800, 600);
    TFORM_MAIN viewer(&frame, NewViewerContext(), 0, 0, 400, 300, 1, 1);
    viewer.setParent(&frame, Qt::Widget);
    // The first scanned image (FirstScannedImage) is shown through the program's store and first viewer.
    folderimport::Keep<TDataMan*> programStore(DataMan, &store);
    folderimport::Keep<TFORM_MAIN*> first(ViewportGrid[0][0], &viewer);
    frame.show();
    viewer.Show();
    int32_t shown = NO_SERIES_SLOT;
    form->ProcessMessagesCall = [&] {
        if (viewer.SeriesSlot != NO_SERIES_SLOT)
            shown = viewer.SeriesSlot;
    };

    EXPECT_EQ(import(path), -1);

    ASSERT_NE(shown, NO_SERIES_SLOT);
    EXPECT_EQ(viewer.SeriesSlot, NO_SERIES_SLOT);
    EXPECT_FALSE(store.IsSeriesLoaded(shown));
    EXPECT_EQ(dialogs, 1);
}

// The scan takes the files it reads whole from workers that read them
// ahead, and the workers are gone with the scan.
TEST_F(ScanImportFolderTest, TheScanTakesItsFilesFromWorkersReadingThemAhead)
{
    const std::string path = folder("study");
    for (const char* name : {"CT1", "CT2", "CT3"})
        fs::copy_file(CtSmall, path + "/" + name);
    int32_t taken = 0;
    bool readAhead = false;
    form->ProcessMessagesCall = [&] {
        if (form->ImportReadAhead == nullptr)
            return;
        // The scan's first pass of the message loop (after the first file)
        // waits for the workers to have read the two files after it: on a
        // busy machine they may not have begun one before the scan reaches
        // it, which the scan then reads itself, as it should.
        if (!readAhead)
            readAhead = devodirtest::WaitUntil([&] { return form->ImportReadAhead->FilesRead() >= 2; });
        taken = std::max(taken, form->ImportReadAhead->FilesTaken());
    };

    EXPECT_EQ(import(path), 0);

    EXPECT_EQ(form->ImportReadAhead, nullptr);
    EXPECT_TRUE(readAhead) << "the workers did not read the files after the first";
    EXPECT_GT(taken, 0) << "the scan read every file itself";
    size_t files = 0;
    for (TElTreeItem* series : SeriesItems(downloadsTree()))
        files += Attached(series).size();
    EXPECT_EQ(files, 3u);
}

// Files gone after the workers read them ahead are not taken from them: the
// folder emptied while it is scanned keeps the rows of the files read before.
TEST_F(ScanImportFolderTest, AFolderEmptiedWhileScannedKeepsTheRowsReadBefore)
{
    const std::string path = folder("study");
    for (const char* name : {"CT1", "CT2", "CT3", "CT4"})
        fs::copy_file(CtSmall, path + "/" + name);
    bool emptied = false;
    form->ProcessMessagesCall = [&] {
        if (emptied || form->ImportReadAhead == nullptr)
            return;
        emptied = true;
        for (const char* name : {"CT2", "CT3", "CT4"})
            fs::remove(path + "/" + name);
    };

    EXPECT_EQ(import(path), 0);

    EXPECT_TRUE(emptied);
    size_t files = 0;
    for (TElTreeItem* series : SeriesItems(downloadsTree()))
        files += Attached(series).size();
    EXPECT_EQ(files, 1u);
}

// The workers read the wrapped files before the unwrap step writes their
// content over them: each row is still that of the content.
TEST_F(ScanImportFolderTest, WrappedFilesReadAheadGiveTheRowsOfTheirContent)
{
    const std::string path = folder("enc");
    for (const char* name : {"W1", "W2", "W3", "W4"})
        writeWrapped(path + "/" + name);
    EncryptionKey = enctest::kKey;

    EXPECT_EQ(import(path), 0);

    EXPECT_EQ(dialogs, 0);
    size_t files = 0;
    for (TElTreeItem* series : SeriesItems(downloadsTree()))
        for (IQVDataset* row : Attached(series)) {
            ++files;
            EXPECT_EQ(rowvalues::Text(row, 0x0008, 0x0060), "CT");
        }
    EXPECT_EQ(files, 4u);
    for (const std::string& patient : patients())
        EXPECT_EQ(patient.find("Wrapped"), std::string::npos) << patient;
}

TEST_F(ScanImportFolderTest, TheStopFlagEndsTheFileLoopAndAsksForTermination)
{
    const std::string path = folder("study");
    fs::copy_file(CtSmall, path + "/CT1");
    fs::copy_file(CtSmall, path + "/CT2");
    // The stop comes in the messages processed after the first file: the
    // listing before the loop processes messages too, while its worker runs.
    form->ProcessMessagesCall = [this] {
        if (downloads->ScanList->Items().Count() > 0)
            StopFlag = true;
    };

    EXPECT_EQ(import(path), 0);

    EXPECT_EQ(terminations, 1);
    EXPECT_NE(devodirtest::readFile(path + "/content.inv").substr(0, 3), "2\r\n");
    EXPECT_EQ(devodirtest::readFile(path + "/content.inv").substr(0, 3), "1\r\n");
}

TEST_F(ScanImportFolderTest, AnImportAskedForWhileOneRunsRunsAfterIt)
{
    const std::string first = folder("first");
    const std::string second = folder("second");
    fs::copy_file(CtSmall, first + "/CT1");
    fs::copy_file(MrSmall, second + "/MR1");
    int nested = -1;
    form->ProcessMessagesCall = [&] {
        if (nested != -1)
            return;
        ImportFolder = second;
        nested = form->ScanImportFolder();
        // Nothing of the second import has happened yet.
        EXPECT_EQ(form->DebugMemo.size(), 2u);
    };

    EXPECT_EQ(import(first), 0);

    EXPECT_EQ(nested, 0);
    EXPECT_EQ(form->DebugMemo, (std::vector<TQVString>{WithFolder, "Verzeichnis ohne content.inv", WithFolder,
                                                       "Verzeichnis ohne content.inv"}));
    EXPECT_TRUE(fs::exists(first + "/content.inv"));
    EXPECT_TRUE(fs::exists(second + "/content.inv"));
    EXPECT_EQ(patients().size(), 2u);
    EXPECT_TRUE(ImportFolder.empty());
}

// ---- files left out, full disk

// Damaged files as a folder brings them: cut short, not DICOM at all, a
// DICOM preamble with nothing readable after it.
void WriteDamaged(const std::string& path, int kind)
{
    const std::string dicom = devodirtest::readFile(CtSmall.string());
    switch (kind % 3) {
    case 0:
        devodirtest::writeFile(path, dicom.substr(0, 200));
        break;
    case 1:
        devodirtest::writeFile(path, "Befund folgt\r\n");
        break;
    default:
        devodirtest::writeFile(path, std::string(128, '\0') + "DICM" + std::string(64, '\xff'));
        break;
    }
}

TEST_F(ScanImportFolderTest, FilesLeftOutAreNamedInOneMessageWithTheirCount)
{
    const std::string path = folder("damaged");
    fs::copy_file(CtSmall, path + "/A_CT1");
    fs::copy_file(MrSmall, path + "/A_MR1");
    fs::copy_file(CtSmall, path + "/Z_CT2");
    for (int k = 1; k <= 7; ++k)
        WriteDamaged(path + "/B_BAD" + std::to_string(k), k);

    EXPECT_EQ(import(path), 0);

    ASSERT_EQ(messages.size(), 1u);
    const std::string& message = messages[0];
    EXPECT_EQ(message.rfind("Devodir - Import: 7 von 10 Dateien aus " + path + " wurden nicht importiert:", 0), 0u)
        << message;
    // The first five by name, with why; the rest counted.
    for (int k = 1; k <= 5; ++k)
        EXPECT_NE(message.find("\nB_BAD" + std::to_string(k) + " (keine lesbare DICOM-Datei)"), std::string::npos)
            << message;
    EXPECT_EQ(message.find("B_BAD6"), std::string::npos) << message;
    EXPECT_NE(message.find("\nund 2 weitere."), std::string::npos) << message;
    EXPECT_EQ(message.find("CT1"), std::string::npos) << message;
    // The good files are imported all the same.
    size_t files = 0;
    for (TElTreeItem* series : SeriesItems(downloadsTree()))
        files += Attached(series).size();
    EXPECT_EQ(files, 3u);

    // A folder whose files are all imported says nothing.
    messages.clear();
    const std::string good = folder("good");
    fs::copy_file(CtSmall, good + "/CT1");
    EXPECT_EQ(import(good), 0);
    EXPECT_TRUE(messages.empty()) << messages[0];
}

// A file that cannot be opened is named with why, not as a file that is no
// DICOM: one gone while the folder is scanned, and one the user may not read
// (the administrator reads every file, so that one only for a user).
TEST_F(ScanImportFolderTest, AFileThatCannotBeOpenedIsNamedWithTheReason)
{
    const std::string path = folder("study");
    for (const char* name : {"CT1", "CT2", "CT3"})
        fs::copy_file(CtSmall, path + "/" + name);
    const bool asUser = ::geteuid() != 0;
    if (asUser)
        fs::permissions(path + "/CT3", fs::perms::none);
    bool removed = false;
    form->ProcessMessagesCall = [&] {
        if (removed || form->ImportReadAhead == nullptr)
            return;
        removed = true;
        fs::remove(path + "/CT2");
    };

    EXPECT_EQ(import(path), 0);

    ASSERT_TRUE(removed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\nCT2 (nicht zu öffnen: Datei nicht vorhanden)"), std::string::npos) << messages[0];
    if (asUser) {
        EXPECT_NE(messages[0].find("\nCT3 (nicht zu öffnen: Zugriff verweigert)"), std::string::npos) << messages[0];
    }
    EXPECT_EQ(messages[0].find("keine lesbare DICOM-Datei"), std::string::npos) << messages[0];
}

// However many files a folder holds that are no images, the log gets one
// line for them with their count and the first few names, not one each.
TEST_F(ScanImportFolderTest, FilesLeftOutAreLoggedInOneLinePerReason)
{
    const std::string path = folder("many");
    fs::copy_file(CtSmall, path + "/A_CT1");
    constexpr int Damaged = 40;
    for (int k = 1; k <= Damaged; ++k)
        WriteDamaged(path + "/B_BAD" + std::string(k < 10 ? "0" : "") + std::to_string(k), k % 7 + 1);
    devodirtest::LogCapture log(QV_LOG_WARN);

    EXPECT_EQ(import(path), 0);

    EXPECT_EQ(log.count("not imported"), 1u) << log.text();
    EXPECT_EQ(log.count("ScanImportFolder: " + std::to_string(Damaged) + " files of " + path +
                        " not imported: keine lesbare DICOM-Datei (B_BAD01, B_BAD02, B_BAD03, B_BAD04, B_BAD05, ...)"),
              1u)
        << log.text();
}

using devodirtest::FullDisk;

TEST_F(ScanImportFolderTest, AnImportIntoAFullDiskTellsThatTheIndexWasNotWritten)
{
    const std::string path = media.path() + "/full";
    FullDisk disk(path);
    std::cout << "[ full disk ] " << disk.How() << std::endl;
    RecordProperty("full_disk", disk.How());
    fs::copy_file(CtSmall, path + "/CT1");
    fs::copy_file(MrSmall, path + "/MR1");
    disk.Fill();

    EXPECT_EQ(import(path), 0);

    // The images are there (their thumbnails went under TEMP), the index is not.
    EXPECT_EQ(patients().size(), 2u);
    EXPECT_FALSE(fs::exists(path + "/content.inv"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Kein Speicherplatz auf dem Datenträger: das Inhaltsverzeichnis content.inv wurde "
                               "nicht in " + path + " geschrieben."),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find(" nicht neben den Bildern gespeichert."), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("nicht importiert"), std::string::npos) << messages[0];
}

// ---- series entries

class SeriesEntriesTest : public ScanImportFolderTest
{
protected:
    // A scan-list row: patient "P", study of 01.02.2019.
    TListItem* ImageRow(TListView& list, const std::string& modality, const std::string& series,
                        const std::string& uid, const std::string& rowNumber, const std::string& scout = "0",
                        const std::string& thumb = "")
    {
        return Row(list, "P", {"ID", "01.02.2019§1.2.3", series, rowNumber, "/d/IM" + rowNumber, "19500101", modality,
                               "F", "Study", rowNumber, "sop" + rowNumber, "Series", scout, uid, thumb});
    }
    std::vector<std::string> Counts()
    {
        std::vector<std::string> counts;
        for (int32_t i = 0; i < form->SelSeries->Items().Count(); ++i)
            counts.push_back(form->SelSeries->Items().Item(i)->SubItem(10));
        return counts;
    }
    void Group(TListView& list)
    {
        for (int32_t i = 0; i < list.Items().Count(); ++i)
            form->AddToSeriesList(list.Items().Item(i), &list);
    }
    TListView rows;
};

struct GroupCase
{
    const char* name;
    std::vector<std::vector<std::string>> rows; // modality, series, uid, scout
    std::vector<std::string> counts;
};

void PrintTo(const GroupCase& c, std::ostream* out)
{
    *out << c.name;
}

class Grouping : public SeriesEntriesTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(Grouping, MakesOneEntryPerSeries)
{
    int n = 0;
    for (const auto& r : GetParam().rows)
        ImageRow(rows, r[0], r[1], r[2], std::to_string(++n), r[3]);
    Group(rows);
    EXPECT_EQ(Counts(), GetParam().counts);
}

// The import groups a list in one pass: the same entries, and a second
// list's rows count into the entries the first one made.
TEST_P(Grouping, InOnePassMakesTheSameEntries)
{
    int n = 0;
    TListView again;
    for (const auto& r : GetParam().rows) {
        ImageRow(rows, r[0], r[1], r[2], std::to_string(++n), r[3]);
        ImageRow(again, r[0], r[1], r[2], std::to_string(n), r[3]);
    }
    int turns = 0;
    form->AddRowsToSeriesList(rows, [&turns] { ++turns; });
    EXPECT_EQ(Counts(), GetParam().counts);
    form->AddRowsToSeriesList(again, {});
    std::vector<std::string> doubled;
    for (const std::string& count : GetParam().counts)
        doubled.push_back(std::to_string(2 * std::stoi(count)));
    EXPECT_EQ(Counts(), doubled);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Grouping,
    ::testing::Values(GroupCase{"TwoCrImages", {{"CR", "1", "u1", "0"}, {"cr", "1", "u1", "0"}}, {"1", "1"}},
                      GroupCase{"TwoCtImagesOfOneSeries", {{"CT", "3", "u1", "0"}, {"CT", "3", "u1", "0"}}, {"2"}},
                      GroupCase{"CtWithAScout", {{"CT", "3", "u1", "0"}, {"CT", "3", "u1", "1"}}, {"1", "1"}},
                      GroupCase{"EqualNumbersOtherUids", {{"CT", "3", "u1", "0"}, {"CT", "3", "u2", "0"}}, {"1", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeriesEntriesTest, TheSeriesThumbnailIsTheMiddleRowsAndFallsBackToTheThumbFolder)
{
    for (int k = 1; k <= 5; ++k)
        ImageRow(rows, "CT", "3", "u1", std::to_string(k), "0", "/t/" + std::to_string(k) + ".bmp");
    EXPECT_EQ(form->FindBestThumbnail(rows.Items().Item(0), &rows), "/t/3.bmp");

    TListView two;
    ImageRow(two, "CT", "3", "u1", "1", "0", "/t/1.bmp");
    ImageRow(two, "CT", "3", "u1", "2");
    EXPECT_EQ(form->FindBestThumbnail(two.Items().Item(0), &two), "/d/Thumb/IM2.bmp");

    FindBestThumb = false;
    EXPECT_EQ(form->FindBestThumbnail(rows.Items().Item(0), &rows), "");
    Group(two);
    EXPECT_EQ(form->SelSeries->Items().Item(0)->SubItem(11), "/d/Thumb/IM1.bmp");
}

TEST_F(SeriesEntriesTest, TheEntrysDatasetKeysOnTheSeriesUidAndSplitsTheStudyColumn)
{
    ImageRow(rows, "CT", "3", "1.2.3.9", "1", "1");
    ImageRow(rows, "CR", "1", "1.2.3.8", "2");
    Group(rows);
    ASSERT_EQ(form->SelSeries->Items().Count(), 2);

    QVDicomDataset scout;
    form->DatasetFromSeriesEntry(form->SelSeries->Items().Item(0), &scout);
    EXPECT_EQ(Text(&scout, 0x0008, 0x0020), "01.02.2019");
    EXPECT_EQ(Text(&scout, 0x0020, 0x000D), "1.2.3");
    EXPECT_EQ(Text(&scout, 0x0020, 0x000E), "1.2.3.9");
    EXPECT_EQ(Text(&scout, 0x9911, 0x10AC), "1");
    EXPECT_EQ(Text(&scout, 0x9911, 0x10B2), "1");
    EXPECT_TRUE(rowvalues::Has(&scout, 0x0008, 0x0050));

    QVDicomDataset single;
    form->DatasetFromSeriesEntry(form->SelSeries->Items().Item(1), &single);
    // An image of its own is keyed by its row number.
    EXPECT_EQ(Text(&single, 0x0020, 0x000E), "2");
    EXPECT_EQ(Text(&single, 0x9911, 0x10AC), "0");

    EXPECT_EQ(form->TextBeforeSection("01.02.2019§1.2.3"), "01.02.2019");
    EXPECT_EQ(form->TextBeforeSection("20190201"), "20190201");
}

TEST_F(SeriesEntriesTest, InsertingTheEntriesAgainFindsThePanelsItems)
{
    folderimport::Keep<int32_t> monitors(MonitorCount, 2);
    TNEWPANELFORM panel(nullptr);
    SidePanels[0] = &panel;
    SidePanels[1] = nullptr;
    window->AttachSidePanelTree(panel.ElTree1);
    ImageRow(rows, "CT", "3", "u1", "1");
    ImageRow(rows, "CT", "3", "u2", "2");
    ImageRow(rows, "CR", "1", "u3", "3");
    Group(rows);

    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < form->SelSeries->Items().Count(); ++i)
            EXPECT_EQ(form->InsertSeriesIntoPanels(form->SelSeries->Items().Item(i)), 0);

    EXPECT_EQ(Count(*panel.ElTree1, 0), 1u);
    EXPECT_EQ(Count(*panel.ElTree1, 1), 1u);
    EXPECT_EQ(Count(*panel.ElTree1, 2), 3u);
    panel.ElTree1->Items().Clear();
    SidePanels[0] = nullptr;
}

// The side panel lists the studies an import read, whether the folder was
// scanned file by file or, at the next start, read through the index the
// scan wrote.
TEST_F(SeriesEntriesTest, TheSidePanelListsTheStudiesOfAScannedAndOfAnIndexedFolder)
{
    folderimport::Keep<int32_t> monitors(MonitorCount, 1);
    const std::string path = folder("study");
    fs::copy_file(CtSmall, path + "/CT1");
    fs::copy_file(MrSmall, path + "/MR1");

    for (const std::string how : {"Verzeichnis ohne content.inv", "Verzeichnis mit content.inv"}) {
        SCOPED_TRACE(how);
        // A new start: a new panel, no series entries yet.
        form->SelSeries->Items().Clear();
        downloadsTree().Items().Clear();
        form->DebugMemo.clear();
        TNEWPANELFORM panel(nullptr);
        folderimport::Keep<TNEWPANELFORM*> side(SidePanels[0], &panel);
        window->AttachSidePanelTree(panel.ElTree1);

        ASSERT_EQ(import(path), 0);
        ASSERT_EQ(form->DebugMemo.back(), how);
        EXPECT_EQ(Count(*panel.ElTree1, 0), 2u) << "patients in the side panel";
        EXPECT_EQ(Count(*panel.ElTree1, 2), 2u) << "series in the side panel";
        panel.ElTree1->Items().Clear();
    }
}

TEST_F(SeriesEntriesTest, APanelTreesDragStartGoesToTheNavigatorsHandler)
{
    TNEWPANELFORM panel(nullptr);
    window->AttachSidePanelTree(panel.ElTree1);
    ASSERT_TRUE(panel.ElTree1->OnOleDragStart);
    int asked = 0;
    window->LeftButtonDownCall = [&asked] {
        ++asked;
        return false;
    };

    panel.ElTree1->OnOleDragStart(panel.ElTree1);

    EXPECT_EQ(asked, 1);
}

} // namespace
