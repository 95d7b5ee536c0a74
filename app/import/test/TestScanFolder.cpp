// Scanning a folder into a media page: which index stands for a folder, the
// names passed over, sub-folders with an index of their own, wrapped files
// and the image password, stopping, and the progress labels.

#include "IndexWithItsFiles.h"
#include "ImportTestSupport.h"

#include "ControllerGlobals.h"
#include "EncryptionTestSupport.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TEncDiag.h"
#include "TPanel.h"

#include <QLabel>
#include <QPoint>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using importtest::Column;

const fs::path CtSmallFile = devodirtest::pydicomFile("CT_small.dcm");
const fs::path DicomDirTree = fs::path(devodirtest::kPydicomTestFiles) / "dicomdirtests" / "DICOMDIR";

// One content.inv row (file IM1 beside the index) of patient "Inv Patient".
const char* const OneRowContentInv = "1\r\nInv Patient;;;ID1;;;01.02.2019\xA7" "1.2.3;;;2;;;1;;;IM1;;;19500101;;;CT;;;M;;;"
                               "Thorax;;;1.2.3.4;;;desc;;;0;;;1.2.3.9;;;1;;;16;;;512;;;512";
// Two file entries of patient "Alpha, Beta".
const char* const Catalogue = "<Catalogue><Patient><FamilyName>Alpha</FamilyName><GivenName>Beta</GivenName>"
                              "<Study><Modality>CT</Modality><Series><SeriesNr>3</SeriesNr>"
                              "<Files>IM1(1.2.3);IM2(1.2.4)</Files></Series></Study></Patient></Catalogue>";

class ScanFolderTest : public importtest::ScanForms
{
protected:
    ScanFolderTest()
    {
        DICOMHeaderReadSize = 31457280;
        UseDatabase = false;
        StopFlag = false;
        form->Context.Store = &store;
        store.SetImagingEntries(&form->ImagingEntries);
        if (importtest::imagingModule() != nullptr)
            ResolveImagingEntries(form->ImagingEntries, importtest::imagingModule(), nullptr);
        TextTable = std::make_unique<QVLanguage>("Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        savedKey = EncryptionKey;
        EncryptionKey = "00000000000000000000000000000000";

        panel = std::make_unique<TPanel>();
        for (const char* name : {"CURRENT_STATUS", "INDEX_USED_VALUE", "FILES_FOUND_VALUE", "FILES_NAME_VALUE"}) {
            auto* label = new QLabel(panel.get()); // owned by the panel
            label->setObjectName(name);
            label->setText("unchanged");
        }
        drive->StatusPanel = panel.get();
        scan->ProcessMessagesCall = [] {};
        scan->ShowPasswordDialogCall = [this](TEncDiag& dialog) {
            ++dialogs;
            dialogPosition = dialog.pos();
            if (answer)
                answer(dialog);
        };
    }
    ~ScanFolderTest() override
    {
        drive->StatusPanel = nullptr;
        store.UnloadSeries(0);
        store.SetImagingEntries(nullptr);
        form->Context.Store = nullptr;
        TextTable.reset();
        EncryptionKey = savedKey;
        StopFlag = false;
    }

    void SetUp() override { ASSERT_NE(importtest::imagingModule(), nullptr) << "libZirivavV.so not beside the program"; }

    std::string label(const char* name) const
    {
        return panel->findChild<QLabel*>(name)->text().toStdString();
    }
    // A folder below the media folder (made when missing).
    std::string folder(const std::string& relative) const
    {
        const std::string path = media.path() + (relative.empty() ? "" : "/" + relative);
        fs::create_directories(path);
        return path;
    }
    static void copyCt(const std::string& to) { fs::copy_file(CtSmallFile, to, fs::copy_options::overwrite_existing); }
    // A wrapped CT image, encrypted with the tests' key.
    static void writeWrapped(const std::string& to)
    {
        const std::string payload = enctest::container(devodirtest::readFile(CtSmallFile.string()));
        devodirtest::writeFile(to, enctest::wrapper("1.2.840.3333.1020", &payload));
    }
    std::vector<std::string> files()
    {
        std::vector<std::string> paths = Column(scanList(), 4);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    TDataMan store;
    std::unique_ptr<TPanel> panel;
    TQVString savedKey;
    int dialogs = 0;
    QPoint dialogPosition;
    std::function<void(TEncDiag&)> answer;
};

// ---- which index stands for the folder

struct IndexChoiceCase
{
    const char* name;
    uint8_t useDicomDir;
    uint8_t useCatalogue;
    uint8_t useContentInv;
    const char* indexUsed;
    int32_t rows;
    const char* firstCaption;
};

void PrintTo(const IndexChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class IndexChoice : public ScanFolderTest, public ::testing::WithParamInterface<IndexChoiceCase>
{
};

TEST_P(IndexChoice, FirstSwitchedOnIndexThatExistsWins)
{
    const IndexChoiceCase& c = GetParam();
    const std::string root = folder("");
    fs::copy_file(DicomDirTree, root + "/DICOMDIR");
    devodirtest::writeFile(root + "/Catalogue.xml", Catalogue);
    devodirtest::WriteIndexWithItsFiles(root + "/content.inv", OneRowContentInv);
    drive->UseDicomDir = c.useDicomDir;
    drive->UseCatalogue = c.useCatalogue;
    drive->UseContentInv = c.useContentInv;

    const int32_t result = scan->ScanFolder(drive.get(), TQVString(root), 7);

    ASSERT_EQ(scanList().Items().Count(), c.rows);
    if (c.rows > 0) {
        EXPECT_EQ(Column(scanList(), -1).front(), c.firstCaption);
    }
    EXPECT_EQ(label("INDEX_USED_VALUE"), c.indexUsed);
    EXPECT_EQ(label("CURRENT_STATUS"), "Suche Dateien ...");
    // An index's rows are not counted; without one every file is, the
    // DICOMDIR included, though none of these four (the three indexes and
    // the file content.inv names) is an image.
    EXPECT_EQ(result, c.rows == 0 ? 11 : 7);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, IndexChoice,
    ::testing::Values(IndexChoiceCase{"AllOn", 1, 1, 1, "DICOMDIR", 31, "Doe^Archibald"},
                      IndexChoiceCase{"DicomDirOff", 0, 1, 1, "Catalogue.xml", 2, "Alpha, Beta"},
                      IndexChoiceCase{"OnlyContentInv", 0, 0, 1, "Content.inv", 1, "Inv Patient"},
                      IndexChoiceCase{"AllOff", 0, 0, 0, "Verzeichnis Scan:", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the file scan

TEST_F(ScanFolderTest, SkipListNamesArePassedOverAndDicomDirIsCountedNotAdded)
{
    const std::string root = folder("");
    for (const char* name : {"ERROR.DCM", "Scan.JPG", "viewer.Exe", "bmp", "IM000001", "dicomdir", ".png"})
        copyCt(root + "/" + name);
    // A folder is tested like a file name and not entered.
    copyCt(folder("x.png") + "/IM000002");
    drive->UseDicomDir = 0;

    EXPECT_EQ(scan->ScanFolder(drive.get(), TQVString(root), 0), 3);

    EXPECT_EQ(files(), (std::vector<std::string>{root + "/IM000001", root + "/bmp"}));
    EXPECT_EQ(label("FILES_FOUND_VALUE"), "3");
    EXPECT_EQ(label("FILES_NAME_VALUE"), root + "/dicomdir");
}

TEST_F(ScanFolderTest, ASubFolderWithAnIndexIsReadThroughItAndItsSiblingsAreScanned)
{
    const std::string root = folder("");
    // IM_A was there when the index was written, and left out of it.
    copyCt(folder("A") + "/IM_A");
    devodirtest::WriteIndexWithItsFiles(folder("A") + "/content.inv", OneRowContentInv);
    copyCt(folder("B") + "/IM_B");
    copyCt(folder("B/deeper") + "/IM_C");

    // Only the files of B and below are counted.
    EXPECT_EQ(scan->ScanFolder(drive.get(), TQVString(root), 0), 2);

    const std::vector<std::string> paths = files();
    EXPECT_EQ(paths, (std::vector<std::string>{root + "/A/IM1", root + "/B/IM_B", root + "/B/deeper/IM_C"}));
}

TEST_F(ScanFolderTest, AFolderThatCannotBeListedKeepsTheCount)
{
    EXPECT_EQ(scan->ScanFolder(drive.get(), TQVString(media.path() + "/missing"), 4), 4);
    EXPECT_EQ(scanList().Items().Count(), 0);
    EXPECT_EQ(scan->ScanFolder(nullptr, TQVString(media.path()), 4), 4);
}

TEST_F(ScanFolderTest, PipesAndLinkedFoldersAreLeftOut)
{
    const std::string root = folder("");
    copyCt(root + "/IM1");
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
    // A link back up the tree would recurse for ever.
    fs::create_directory_symlink(root, root + "/loop");
    fs::create_symlink(root + "/IM1", root + "/linked");

    EXPECT_EQ(scan->ScanFolder(drive.get(), TQVString(root), 0), 2);
    EXPECT_EQ(files(), (std::vector<std::string>{root + "/IM1", root + "/linked"}));
}

TEST_F(ScanFolderTest, TheCancelFlagStopsEveryLevelAndLeavesTheLabels)
{
    const std::string root = folder("");
    copyCt(folder("a") + "/IM1");
    copyCt(folder("a") + "/IM2");
    copyCt(root + "/z3");
    scan->ProcessMessagesCall = [this] {
        if (scanList().Items().Count() == 1)
            drive->StopRequested = 1;
    };

    scan->ScanFolder(drive.get(), TQVString(root), 0);

    EXPECT_EQ(files(), (std::vector<std::string>{root + "/a/IM1"}));
    EXPECT_EQ(label("FILES_NAME_VALUE"), root + "/a/IM1");
    EXPECT_EQ(label("FILES_FOUND_VALUE"), "1");
}

// A medium of folders in folders with no image in them, on a page without
// status labels (a disc's media): the walk lets the windows take their
// messages while it finds nothing to add.
TEST_F(ScanFolderTest, AWalkThroughFoldersWithoutImagesLetsTheWindowsAnswer)
{
    drive->StatusPanel = nullptr;
    std::string deepest = folder("");
    for (int level = 0; level < 200; ++level)
        deepest += "/d";
    fs::create_directories(deepest);
    int calls = 0;
    scan->ProcessMessagesCall = [&calls] { ++calls; };

    EXPECT_EQ(scan->ScanFolder(drive.get(), TQVString(folder("")), 0), 0);

    EXPECT_GT(calls, 0);
    EXPECT_EQ(scanList().Items().Count(), 0);
}

// A medium of many files that are no images (empty ones) says so in one
// line with their count, not one line per file; its image is added.
TEST_F(ScanFolderTest, FilesThatAreNoImagesAreToldOnceWithTheirCount)
{
    const std::string root = folder("");
    for (int i = 0; i < 40; ++i)
        devodirtest::writeFile(folder("empty") + "/E" + std::to_string(i), "");
    copyCt(root + "/IM1");
    devodirtest::LogCapture log(QV_LOG_WARN);

    EXPECT_EQ(scan->ScanFolder(drive.get(), TQVString(root), 0), 41);

    EXPECT_EQ(files(), (std::vector<std::string>{root + "/IM1"}));
    EXPECT_EQ(log.count("ScanFolder: " + root + ": 40 files "), 1u) << log.text();
    EXPECT_LE(log.lines().size(), 2u) << log.text();
}

// ---- wrapped files and the image password

TEST_F(ScanFolderTest, AWrongKeyEndsTheFolderAfterFiveAttemptsAndTheParentGoesOn)
{
    const std::string root = folder("");
    copyCt(root + "/a_plain");
    for (const char* name : {"W1", "W2", "W3"})
        writeWrapped(folder("enc") + "/" + name);
    const std::string wrappedBefore = devodirtest::readFile(root + "/enc/W1");
    copyCt(root + "/z_plain");

    // The parent keeps its own count past the failed sub-folder.
    EXPECT_EQ(scan->ScanFolder(drive.get(), TQVString(root), 0), 2);

    EXPECT_EQ(dialogs, 5);
    EXPECT_EQ(files(), (std::vector<std::string>{root + "/a_plain", root + "/z_plain"}));
    EXPECT_EQ(devodirtest::readFile(root + "/enc/W1"), wrappedBefore);
}

TEST_F(ScanFolderTest, CancellingTheDialogEndsTheFolderAfterOneMoreAttempt)
{
    const std::string enc = folder("enc");
    writeWrapped(enc + "/W1");
    writeWrapped(enc + "/W2");
    answer = [](TEncDiag& dialog) { dialog.Tag = 1; };

    EXPECT_EQ(scan->ScanFolder(drive.get(), TQVString(enc), 0), -1);

    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(scanList().Items().Count(), 0);
}

TEST_F(ScanFolderTest, TheRightPassPhraseUnwrapsEveryFileOfTheFolder)
{
    const std::string enc = folder("enc");
    writeWrapped(enc + "/W1");
    writeWrapped(enc + "/W2");
    MonitorTable[0] = std::make_unique<MonitorRecord>();
    MonitorTable[0]->Left = 1920;
    MonitorTable[0]->Width = 1920;
    MonitorTable[0]->Height = 1080;
    answer = [](TEncDiag&) { EncryptionKey = enctest::kKey; };

    EXPECT_EQ(scan->ScanFolder(drive.get(), TQVString(enc), 0), 2);
    MonitorTable[0].reset();

    // Asked once: the key stays in force for the next file.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dialogPosition, QPoint(1920 + 960 - 240, 540 - 95));
    EXPECT_EQ(files(), (std::vector<std::string>{enc + "/W1", enc + "/W2"}));
    EXPECT_EQ(devodirtest::readFile(enc + "/W2"), devodirtest::readFile(CtSmallFile.string()));
}

// ---- the progress labels

struct LabelCase
{
    const char* name;
    const char* value;
    const char* shown;
};

void PrintTo(const LabelCase& c, std::ostream* out)
{
    *out << c.name;
}

class StatusText : public ScanFolderTest, public ::testing::WithParamInterface<LabelCase>
{
};

TEST_P(StatusText, ShowsTheValue)
{
    scan->SetStatusText(drive.get(), "FILES_NAME_VALUE", GetParam().value);
    EXPECT_EQ(label("FILES_NAME_VALUE"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Values, StatusText,
                         ::testing::Values(LabelCase{"NetworkPathKeepsBothBackslashes", "\\\\server\\share\\IM1",
                                                     "\\\\server\\share\\IM1"},
                                           LabelCase{"DoubledBackslashesCollapse", "C:\\\\dir\\\\IM1", "C:\\dir\\IM1"},
                                           LabelCase{"LinuxPath", "/media/cd/IM1", "/media/cd/IM1"},
                                           LabelCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanFolderTest, StatusTextDoesNothingOnceStoppingOrWithoutTheLabel)
{
    scan->SetStatusText(drive.get(), "NO_SUCH_LABEL", "x");
    drive->StopRequested = 1;
    scan->SetStatusText(drive.get(), "FILES_NAME_VALUE", "x");
    drive->StopRequested = 0;
    StopFlag = true;
    scan->SetStatusText(drive.get(), "FILES_NAME_VALUE", "x");
    StopFlag = false;
    EXPECT_EQ(label("FILES_NAME_VALUE"), "unchanged");
    scan->SetStatusText(nullptr, "FILES_NAME_VALUE", "x");
}

} // namespace
