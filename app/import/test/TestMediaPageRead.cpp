// Reading drive and folder pages of the navigation window with the real scan
// form: a copy of a DICOMDIR tree of two patients, a folder of one study,
// and a drive page caught during its read. The shown window is grabbed into
// pictures the run keeps (media-*-<platform>.png in <build>/screenshots);
// the tests run under the offscreen platform and under Xvfb.

#include "FolderImportTestSupport.h"
#include "ReviewPictures.h"
#include "../../skin/test/ProgramSkinSupport.h"

#include "LayoutMetrics.h"
#include "QVEnvironment.h"
#include "SkinPictures.h"

#include "TElPageControl.h"
#include "TNavigationForm.h"
#include "TPopupMenu.h"
#include "WinDrives.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>

namespace {

namespace fs = std::filesystem;

const fs::path DicomDirFolder = fs::path(devodirtest::kPydicomTestFiles) / "dicomdirtests";

class MediaPageReadTest : private uitest::ProgramSkin, public folderimport::FolderImportForms
{
protected:
    MediaPageReadTest()
    {
        window = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = window.get();
        window->ProcessMessagesCall = [] {};
        window->resize(859, 637);
    }
    ~MediaPageReadTest() override
    {
        window.reset();
        NavigationForm = nullptr;
    }

    void Read(TOpticalDriveData* record)
    {
        TMenuItem entry("Lesen");
        entry.Tag = reinterpret_cast<intptr_t>(record);
        window->ScanMediaTab(&entry);
    }

    // Shows the window for a moment and keeps its picture.
    QImage Shot(const std::string& name)
    {
        window->Show();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shot.save(QString::fromStdString(devodirtest::ReviewPicturePath(name)) + "-"
                                  + QGuiApplication::platformName() + ".png",
                              "PNG"));
        return shot;
    }

    // The window's fonts and row metrics as the settings give them.
    folderimport::Keep<int32_t> k10{NaviRowHeight, 68};
    folderimport::Keep<int32_t> k11{NaviIconHeight, 66};
    folderimport::Keep<int32_t> k12{NaviIconWidth, 66};
    folderimport::Keep<int32_t> k13{NaviIconMargin, 7};
    folderimport::Keep<int32_t> k14{NaviSeriesRowHeight, 41};
    folderimport::Keep<int32_t> k15{DefaultFontSize, 14};
    folderimport::Keep<int32_t> k16{TreeSmallFontSizeDiff, -2};
    folderimport::Keep<int32_t> k17{TreeBigFontSizeDiff, 0};
    folderimport::Keep<TQVString> k18{GlobalFontName, TQVString("Liberation Sans")};
    folderimport::Keep<int32_t> k19{FontQuality, 3};
    std::unique_ptr<TNavigationForm> window;
    devodirtest::TempFolder copies{"devodir-mediaread"};
};

TEST_F(MediaPageReadTest, AFolderPageOverADicomDirTreeShowsItsPatientsClosed)
{
    const fs::path root = fs::path(copies.path()) / "dicomdir";
    fs::copy(DicomDirFolder, root, fs::copy_options::recursive);
    window->AddDirectoryTab(root.string(), "DICOMDIR");
    TElTabSheet* page = window->FindDriveTab(root.string());
    ASSERT_NE(page, nullptr);
    TOpticalDriveData* record = TNavigationForm::PageRecord(page);
    Read(record);

    TElTree& tree = *record->Tree;
    // Two patients: two of the three folders belong to the same one.
    ASSERT_EQ(tree.Items().RootCount(), 2);
    for (int32_t i = 0; i < tree.Items().RootCount(); ++i) {
        TElTreeItem* patient = tree.Items().RootItem(i);
        EXPECT_FALSE(patient->Expanded());
        EXPECT_GT(patient->Count(), 0);
    }
    EXPECT_GT(Count(tree, 2), 3u);
    EXPECT_EQ(record->Busy + record->StopRequested, 0);
    // The tree stands in front of the status panel.
    EXPECT_TRUE(tree.isVisibleTo(page));

    window->ElPageControl1->SetActivePage(page);
    const QImage shot = Shot("media-folder-page");
    EXPECT_FALSE(shot.isNull());
    window->Hide();
}

TEST_F(MediaPageReadTest, AFolderOfOneStudyEndsWithPatientAndStudyOpen)
{
    const fs::path root = fs::path(copies.path()) / "one";
    fs::create_directories(root / "series");
    fs::copy_file(folderimport::CtSmall, root / "series" / "ct.dcm");
    window->AddDirectoryTab(root.string(), "");
    TOpticalDriveData* record = TNavigationForm::PageRecord(window->FindDriveTab(root.string()));
    Read(record);

    TElTree& tree = *record->Tree;
    ASSERT_EQ(tree.Items().RootCount(), 1);
    TElTreeItem* patient = tree.Items().RootItem(0);
    ASSERT_EQ(patient->Count(), 1);
    EXPECT_TRUE(patient->Expanded());
    EXPECT_TRUE(patient->Child(0)->Expanded());
    EXPECT_EQ(Count(tree, 2), 1u);
}

// A folder page whose folder cannot be listed says so, naming the folder,
// not that it found no images; an empty folder still finds none.
TEST_F(MediaPageReadTest, AFolderPageOfAMissingFolderSaysItCannotBeRead)
{
    const fs::path empty = fs::path(copies.path()) / "leer";
    fs::create_directories(empty);
    const struct {
        fs::path folder;
        std::string status;
    } cases[] = {
        {fs::path(copies.path()) / "fehlt",
         "Das Verzeichnis " + (fs::path(copies.path()) / "fehlt").string() + " kann nicht gelesen werden"},
        {empty, GetUiText(657)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        window->AddDirectoryTab(c.folder.string(), "");
        TOpticalDriveData* record = TNavigationForm::PageRecord(window->FindDriveTab(c.folder.string()));
        ASSERT_NE(record, nullptr);
        Read(record);
        const auto* status = record->StatusPanel->findChild<QLabel*>("CURRENT_STATUS");
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text().toStdString(), c.status);
        EXPECT_EQ(record->Tree->Items().RootCount(), 0);
    }
}

TEST_F(MediaPageReadTest, ADrivePageShowsItsStatusPanelDuringTheRead)
{
    const fs::path mount = fs::path(copies.path()) / "cdrom";
    fs::create_directories(mount / "IMAGES");
    fs::copy_file(folderimport::MrSmall, mount / "IMAGES" / "mr.dcm");
    window->Drives.DriveType = [](const std::string& name) { return name == "sr0" ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR; };
    window->Drives.VolumeInformation = [](const std::string&, std::string& label, std::string& fs) {
        label = "STUDY";
        fs = "iso9660";
        return true;
    };
    window->Drives.MountPoint = [mount](const std::string&) { return mount.string(); };
    window->ScanCalls.LoadMedia = [](TOpticalDriveData*) {};
    window->AddDriveTab("sr0");
    TElTabSheet* page = window->FindDriveTab("sr0");
    ASSERT_NE(page, nullptr);
    TOpticalDriveData* record = TNavigationForm::PageRecord(page);
    window->ElPageControl1->SetActivePage(page);

    // Caught when the read processes messages with the panel in front.
    QImage during;
    std::string status;
    window->ProcessMessagesCall = [&] {
        if (!during.isNull() || record->Busy == 0 || record->StatusPanel == nullptr)
            return;
        if (auto* label = record->StatusPanel->findChild<QLabel*>("CURRENT_STATUS"))
            status = label->text().toStdString();
        during = Shot("media-drive-page-reading");
    };
    Read(record);
    ASSERT_FALSE(during.isNull());
    EXPECT_EQ(status, GetUiText(656));
    EXPECT_EQ(record->Tree->Items().RootCount(), 1);
    window->Hide();
}

} // namespace
