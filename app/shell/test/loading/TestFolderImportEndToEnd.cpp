// The folder import from the command line to the viewers: a folder of two
// generated CT series, and a copy of the demo study, are scanned into the
// navigation window's downloads page and their study opens in real viewer
// windows. The first image scanned is shown while the rest of the folder is
// scanned, and gives way to the study the import opens.

#include "ItemOpenTestSupport.h"

#include "ContentInv.h"
#include "CtSliceWriter.h"
#include "DemoStudy.h"
#include "ImportFolderEntries.h"
#include "PipeDeadline.h"
#include "QVLanguage.h"
#include "QVTagAddress.h"
#include "StudyMarkerPicture.h"
#include "TElPageControl.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "TfrmScan.h"

#include <QImage>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrobow.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using seriestest::MarkerOfObject;
using seriestest::SliceMarker;

// The index's text without the files' modification times after its rows,
// the last field of each line after the header.
std::string WithoutModifiedTimes(const std::string& index)
{
    const size_t header = index.find(std::string("\r\n") + ContentInvStudyHeader);
    if (header == std::string::npos)
        return index;
    std::string text = index.substr(0, header);
    for (size_t at = header; at < index.size();) {
        const size_t next = std::min(index.find("\r\n", at + 2), index.size());
        const std::string line = index.substr(at, next - at);
        const size_t last = line.rfind(";;;");
        text += at == header || last == std::string::npos ? line : line.substr(0, last);
        at = next;
    }
    return text;
}

class FolderImportEndToEnd : public itemopentest::ItemOpenForm
{
protected:
    FolderImportEndToEnd()
    {
        saved.keep(UseDatabase);
        saved.keep(ImportFolder);
        saved.keep(FindBestThumb);
        UseDatabase = false;
        savedTexts = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>("Deutsch",
                                                 (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        scan = std::make_unique<TfrmScan>(nullptr);
        scan->ProcessMessagesCall = [] {};
        frmScan = scan.get();
        window = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = window.get();
    }
    ~FolderImportEndToEnd() override
    {
        NavigationForm = nullptr;
        window.reset();
        frmScan = nullptr;
        scan.reset();
        TextTable = std::move(savedTexts);
    }

    // Two series of the same number (as the generator writes them), three
    // slices each, in a folder of their own.
    std::string writeStudy()
    {
        const std::string study = folder.path() + "/study";
        fs::create_directories(study);
        for (int s = 1; s <= 2; ++s)
            for (int k = 1; k <= 3; ++k)
                seriestest::WriteCtSlice(study + "/S" + std::to_string(s) + "_" + std::to_string(k), k, 32, 32,
                                         "2.25.88." + std::to_string(s), "2.25.88");
        return study;
    }

    // A CT slice of 32 x 32 pixels with marker k of a patient, study and
    // series of its own.
    static void writeSlice(const std::string& path, int32_t k, const std::string& patient, const std::string& studyUid,
                           const std::string& seriesUid)
    {
        ctstudy::CtSlice slice = ctstudy::TestCtSlice(k, 32, 32, seriesUid, studyUid);
        slice.PatientName = patient;
        slice.PatientId = patient;
        std::string error;
        EXPECT_TRUE(ctstudy::WriteCtSliceFile(path, slice, error)) << error;
    }

    // The index of the folder as its rows are read one file after the other,
    // with nothing shown.
    std::string indexOfRows(const std::string& path)
    {
        *store.GetCWStruct(0, 0) = tagCW{};
        std::vector<TQVString> names;
        EXPECT_TRUE(ListImportEntries(path, FolderImportEntry::File, false, names));
        const std::shared_ptr<TListView> images = TNEWDATAFORM::MakeImportList();
        for (const TQVString& name : names) {
            uint32_t size = 0;
            form->AddImportFile(path + "/" + name, size, images.get(), 1, nullptr);
        }
        return ContentInvText(images.get(), nullptr);
    }

    // The slots that hold images and no viewer shows.
    std::vector<int32_t> unshownSlots() const
    {
        std::vector<int32_t> unshown;
        for (int32_t slot = 0; slot < MAX_SERIES; ++slot) {
            const SerieBilder* record = store.HasSerieBilder(slot);
            if (record == nullptr || record->ImageCount == 0)
                continue;
            bool shown = false;
            for (int32_t j = 0; j < 16; ++j)
                shown = shown || V(0, j)->SeriesSlot == slot || V(0, j)->SeriesSlot + COMPANION_SLOT_OFFSET == slot;
            if (!shown)
                unshown.push_back(slot);
        }
        return unshown;
    }

    std::unique_ptr<QVLanguage> savedTexts;
    std::unique_ptr<TfrmScan> scan;
    std::unique_ptr<TNavigationForm> window;
};

TEST_F(FolderImportEndToEnd, AScannedFolderOpensItsStudyInTheViewers)
{
    makeMonitors(1);
    const std::string study = writeStudy();
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    // Both series in the downloads page, the index and the thumbnails beside them.
    TElTree& downloads = *window->ElTree4;
    ASSERT_EQ(downloads.Items().RootCount(), 1);
    EXPECT_TRUE(fs::exists(study + "/content.inv"));
    EXPECT_TRUE(fs::exists(study + "/Thumb/S1_1.bmp"));
    EXPECT_EQ(Shown(0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0, 1}));
    for (int32_t j = 0; j < 2; ++j) {
        SCOPED_TRACE("viewport " + std::to_string(j));
        TFORM_MAIN* viewer = V(0, j);
        ASSERT_NE(viewer->SeriesSlot, NO_SERIES_SLOT);
        EXPECT_EQ(store.HasSerieBilder(viewer->SeriesSlot)->ImageCount, 3);
        EXPECT_EQ(MarkerOfObject(store.PeekHDO(viewer->SeriesSlot, 1)), SliceMarker(1));
        EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    }
    EXPECT_EQ(LastInsertedSeriesItem, nullptr);
    if (const char* keep = std::getenv("DEVODIR_KEEP_PICTURES"))
        MonitorFrames[0]->grab().save(QString::fromStdString(std::string(keep) + "/folder-import.png"));
}

// The images a folder import shows carry the values their files' rows gave
// (the archive row of a file from disc): the rows keep their series' texts
// once, and every loaded image gets them back.
TEST_F(FolderImportEndToEnd, TheShownImagesCarryTheValuesOfTheirFilesRows)
{
    makeMonitors(1);
    ImportFolder = writeStudy();

    EXPECT_EQ(form->ScanImportFolder(), 0);

    const std::vector<DcmTagKey> tags = {DCM_PatientID, DCM_StudyInstanceUID, DCM_SeriesInstanceUID, DCM_SeriesNumber,
                                         DCM_Modality};
    size_t checked = 0;
    for (int32_t j = 0; j < 2; ++j) {
        const int32_t slot = V(0, j)->SeriesSlot;
        ASSERT_NE(slot, NO_SERIES_SLOT);
        for (int32_t k = 1; k <= 3; ++k) {
            const std::string file(store.GetDATA(slot, k)->Name());
            SCOPED_TRACE(file);
            const DataChange* change = store.HasDataChange(slot, k);
            ASSERT_TRUE(change != nullptr && change->ServerDataset != nullptr);
            DcmFileFormat header;
            ASSERT_TRUE(header.loadFile(file.c_str()).good());
            for (const DcmTagKey& tag : tags) {
                OFString value;
                header.getDataset()->findAndGetOFString(tag, value);
                EXPECT_EQ(change->ServerDataset->getElementValue(QVTagAddress(tag.getGroup(), tag.getElement(), 0)),
                          std::string(value.c_str()))
                    << tag;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6u);
}

TEST_F(FolderImportEndToEnd, TheDemoStudyShowsItsFourSeriesInTheFourViewports)
{
    makeMonitors(1, 1920, 1080);
    const std::string study = folder.path() + "/demo";
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(study, error)) << error;
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    // One patient with one study of four series in the downloads page.
    TElTree& downloads = *window->ElTree4;
    ASSERT_EQ(downloads.Items().RootCount(), 1);
    TElTreeItem* patient = downloads.Items().RootItem(0);
    // A scan row's caption is family and given name with a blank between.
    EXPECT_EQ(form->GetPatientText(dataOf(patient)), "PHANTOM \xC3\x9C" "BUNG");
    ASSERT_EQ(patient->Count(), 1);
    EXPECT_EQ(patient->GetFirstChild()->Count(), ctstudy::DemoSeriesCount);
    // Each series item is marked loaded (the navigator draws its eye).
    for (TElTreeItem* series = patient->GetFirstChild()->GetFirstChild(); series != nullptr;
         series = series->GetNextSibling())
        EXPECT_EQ(dataOf(series)->IsLoaded(), 1) << series->Index();
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0, 1, 2, 3}));

    // Each viewer, as painted, shows the first image of its series.
    TMonitorFormular* frame = MonitorFrames[0];
    const QImage picture = frame->grab().toImage();
    if (const char* keep = std::getenv("DEVODIR_KEEP_PICTURES"))
        picture.save(QString::fromStdString(std::string(keep) + "/demo-import.png"));
    for (int32_t j = 0; j < 4; ++j) {
        SCOPED_TRACE("viewport " + std::to_string(j));
        TFORM_MAIN* viewer = V(0, j);
        EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        const QRect area(viewer->mapTo(frame, QPoint(0, 0)), viewer->size());
        const std::optional<ctstudy::StudyMarker> marker = ctstudy::FindStudyMarker(picture, area);
        ASSERT_TRUE(marker.has_value());
        EXPECT_EQ(*marker, (ctstudy::StudyMarker{j + 1, 1}));
    }
}

// A folder of the import: its files (name, marker, patient, study, series),
// the marker the first viewer shows while the rest is scanned, the patient
// the import opens at the end and the viewers that then show its series.
struct EarlyFolderFile
{
    const char* name;
    int32_t marker;
    const char* patient;
    const char* study;
    const char* series;
};

struct EarlyFolder
{
    const char* label;
    std::vector<EarlyFolderFile> files;
    int32_t earlyMarker;
    const char* openedPatient;
    std::vector<int32_t> showing;
};

std::ostream& operator<<(std::ostream& out, const EarlyFolder& c) { return out << c.label; }

class FirstScannedImage : public FolderImportEndToEnd, public ::testing::WithParamInterface<EarlyFolder>
{
};

TEST_P(FirstScannedImage, ShowsBeforeTheRestIsScannedAndGivesWayToTheOpenedStudy)
{
    const EarlyFolder& c = GetParam();
    makeMonitors(1);
    // The program's viewers stand before anything is shown.
    form->SetLayoutOnMonitors(VPOTH, -1);
    ASSERT_TRUE(ViewerVisible(V(0, 0)));
    const std::string study = folder.path() + "/study";
    fs::create_directories(study);
    for (const EarlyFolderFile& f : c.files)
        writeSlice(study + "/" + f.name, f.marker, f.patient, f.study, f.series);
    const std::string reference = folder.path() + "/reference";
    fs::copy(study, reference);
    const std::string expectedIndex = indexOfRows(reference);

    // What the first viewer shows each time the scan lets the messages in,
    // until the rows go into the trees.
    struct Seen
    {
        uint16_t marker = 0;
        bool painted = false;
        bool indexWritten = false;
    };
    std::vector<Seen> duringScan;
    int32_t earlySlot = NO_SERIES_SLOT;
    const TOpticalDriveData& downloads = *reinterpret_cast<TOpticalDriveData*>(window->_Page3->Tag);
    form->ProcessMessagesCall = [&] {
        if (window->ElTree4->Items().RootCount() > 0)
            return;
        // The listing before the file loop lets messages in too while its
        // worker walks the folder (on a busy machine, often): what is seen
        // counts from the first file's row on.
        if (downloads.ScanList->Items().Count() == 0)
            return;
        TFORM_MAIN* first = V(0, 0);
        Seen seen;
        seen.indexWritten = fs::exists(study + "/content.inv");
        if (first->SeriesSlot != NO_SERIES_SLOT) {
            earlySlot = first->SeriesSlot;
            seen.marker = MarkerOfObject(store.PeekHDO(first->SeriesSlot, 1));
            seen.painted = first->LastPaintOutcome == TFORM_MAIN::PaintOutcome::Painted;
        }
        duringScan.push_back(seen);
    };
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    // Shown after the first file, painted, long before the index.
    ASSERT_GE(duringScan.size(), c.files.size());
    EXPECT_EQ(duringScan.front().marker, SliceMarker(c.earlyMarker));
    EXPECT_TRUE(duringScan.front().painted);
    for (const Seen& seen : duringScan)
        EXPECT_FALSE(seen.indexWritten);

    // At the end the opened study, whole, and nothing else.
    EXPECT_EQ(Showing(0), c.showing);
    for (int32_t j : c.showing) {
        SCOPED_TRACE("viewport " + std::to_string(j));
        TFORM_MAIN* viewer = V(0, j);
        const SerieBilder* record = store.HasSerieBilder(viewer->SeriesSlot);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->TreeItem, nullptr);
        EXPECT_EQ(form->GetPatientText(dataOf(record->TreeItem->Parent()->Parent())), c.openedPatient);
        EXPECT_EQ(record->ImageCount, 3);
        for (int32_t image = 1; image <= record->ImageCount; ++image)
            EXPECT_NE(store.PeekHDO(viewer->SeriesSlot, image), nullptr) << image;
        EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    }
    EXPECT_EQ(unshownSlots(), std::vector<int32_t>{});
    // The early image's slot went, or holds a series of the study now.
    ASSERT_NE(earlySlot, NO_SERIES_SLOT);
    const SerieBilder* early = store.HasSerieBilder(earlySlot);
    EXPECT_TRUE(early == nullptr || early->TreeItem != nullptr);

    // Rows and index as the import makes them with nothing shown.
    std::set<std::string> seriesUids;
    for (const EarlyFolderFile& f : c.files)
        seriesUids.insert(f.series);
    size_t rows = 0;
    size_t seriesItems = 0;
    for (TElTreeItem* item = window->ElTree4->Items().GetFirstNode(); item != nullptr; item = item->GetNext()) {
        if (item->Level() != 2)
            continue;
        ++seriesItems;
        rows += dataOf(item)->ImageItems.size();
    }
    EXPECT_EQ(seriesItems, seriesUids.size());
    EXPECT_EQ(rows, c.files.size());
    // The reference is another copy of the files: their times differ.
    EXPECT_EQ(WithoutModifiedTimes(devodirtest::readFile(study + "/content.inv")), WithoutModifiedTimes(expectedIndex));
    if (const char* keep = std::getenv("DEVODIR_KEEP_PICTURES"))
        MonitorFrames[0]->grab().save(QString::fromStdString(std::string(keep) + "/early-" + c.label + ".png"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FirstScannedImage,
    ::testing::Values(
        // The first series scanned is the first the study shows.
        EarlyFolder{"OneStudy",
                    {{"S1_1", 1, "Serie^Test", "2.25.88", "2.25.88.1"},
                     {"S1_2", 2, "Serie^Test", "2.25.88", "2.25.88.1"},
                     {"S1_3", 3, "Serie^Test", "2.25.88", "2.25.88.1"},
                     {"S2_1", 11, "Serie^Test", "2.25.88", "2.25.88.2"},
                     {"S2_2", 12, "Serie^Test", "2.25.88", "2.25.88.2"},
                     {"S2_3", 13, "Serie^Test", "2.25.88", "2.25.88.2"}},
                    1,
                    "Serie Test",
                    {0, 1}},
        // The first file scanned is another patient's than the one opened.
        EarlyFolder{"TwoPatients",
                    {{"A_1", 21, "Anfang^Erst", "2.25.91", "2.25.91.1"},
                     {"A_2", 22, "Anfang^Erst", "2.25.91", "2.25.91.1"},
                     {"A_3", 23, "Anfang^Erst", "2.25.91", "2.25.91.1"},
                     {"Z_1", 1, "Zuletzt^Dann", "2.25.92", "2.25.92.1"},
                     {"Z_2", 2, "Zuletzt^Dann", "2.25.92", "2.25.92.1"},
                     {"Z_3", 3, "Zuletzt^Dann", "2.25.92", "2.25.92.1"}},
                    21,
                    "Zuletzt Dann",
                    {0}}));

// A document beside a CT series of the same study: a file without pixel
// data, its SOP class, modality and series number.
struct DocumentBeside
{
    const char* label;
    const char* sopClass;
    const char* modality;
    int32_t seriesNumber;
};

std::ostream& operator<<(std::ostream& out, const DocumentBeside& c) { return out << c.label; }

class FolderWithDocument : public FolderImportEndToEnd, public ::testing::WithParamInterface<DocumentBeside>
{
protected:
    // The document as a report or a selection of images is written: the
    // study's patient and UIDs (the slices' patient ID is the name), no
    // image module.
    static void writeDocument(const std::string& path, const DocumentBeside& c)
    {
        DcmFileFormat file;
        DcmDataset& data = *file.getDataset();
        data.putAndInsertString(DCM_SOPClassUID, c.sopClass);
        data.putAndInsertString(DCM_SOPInstanceUID, "2.25.88.77.1");
        data.putAndInsertString(DCM_StudyInstanceUID, "2.25.88");
        data.putAndInsertString(DCM_SeriesInstanceUID, "2.25.88.77");
        data.putAndInsertString(DCM_Modality, c.modality);
        data.putAndInsertString(DCM_PatientName, "Serie^Test");
        data.putAndInsertString(DCM_PatientID, "Serie^Test");
        data.putAndInsertString(DCM_StudyDate, "20240102");
        data.putAndInsertString(DCM_SeriesNumber, std::to_string(c.seriesNumber).c_str());
        data.putAndInsertString(DCM_InstanceNumber, "1");
        data.putAndInsertString(DCM_ContentDate, "20240102");
        data.putAndInsertString(DCM_ValueType, "CONTAINER");
        ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
    }
};

TEST_P(FolderWithDocument, OpensTheImageSeriesOfTheStudy)
{
    const DocumentBeside& c = GetParam();
    makeMonitors(1);
    form->SetLayoutOnMonitors(VPOTH, -1);
    const std::string study = folder.path() + "/study";
    fs::create_directories(study);
    for (int32_t k = 1; k <= 3; ++k)
        writeSlice(study + "/CT_" + std::to_string(k), k, "Serie^Test", "2.25.88", "2.25.88.1");
    writeDocument(study + "/DOC", c);
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    // The CT series in the first viewer, whole and painted; no viewer shows
    // the document.
    TFORM_MAIN* first = V(0, 0);
    ASSERT_NE(first->SeriesSlot, NO_SERIES_SLOT);
    const SerieBilder* record = store.HasSerieBilder(first->SeriesSlot);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ImageCount, 3);
    EXPECT_EQ(MarkerOfObject(store.PeekHDO(first->SeriesSlot, 1)), SliceMarker(1));
    EXPECT_EQ(first->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    for (int32_t j : Showing(0)) {
        const SerieBilder* shown = store.HasSerieBilder(V(0, j)->SeriesSlot);
        ASSERT_NE(shown, nullptr) << j;
        EXPECT_EQ(shown->ImageCount, 3) << "viewport " << j << " shows the document";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, FolderWithDocument,
    ::testing::Values(
        // After the images by its series number, and before them.
        DocumentBeside{"ReportAfter", UID_ComprehensiveSRStorage, "SR", 99},
        DocumentBeside{"ReportBefore", UID_Comprehensive3DSRStorage, "SR", 1},
        DocumentBeside{"KeyObjectsAfter", UID_KeyObjectSelectionDocumentStorage, "KO", 99},
        DocumentBeside{"KeyObjectsBefore", UID_KeyObjectSelectionDocumentStorage, "KO", 1}));

// Objects another toolkit (pydicom) writes beside the images of a study or
// alone: three slices of pydicom's CT (one Study Instance UID, date, time,
// accession and patient), a selection of key images, a report, a binary
// segmentation, maps of float and double-float values, and a secondary
// capture that names its size but holds no pixel data. The kinds as the
// script below takes them.
const char* const ObjectWriter = R"(
import copy, struct, sys
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

kind, out = sys.argv[1], sys.argv[2]
ct = pydicom.dcmread(sys.argv[3])

def base(sop_class, modality, number):
    ds = Dataset()
    for key in ('PatientName', 'PatientID', 'PatientBirthDate', 'PatientSex', 'StudyInstanceUID', 'StudyDate',
                'StudyTime', 'AccessionNumber', 'StudyID', 'ReferringPhysicianName'):
        if key in ct:
            setattr(ds, key, getattr(ct, key))
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = generate_uid()
    ds.Modality = modality
    ds.SeriesInstanceUID = generate_uid()
    ds.SeriesNumber = number
    ds.InstanceNumber = 1
    return ds

def image(ds, rows, columns, bits):
    ds.Rows, ds.Columns = rows, columns
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.BitsAllocated = bits

def save(ds, name):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = ds.SOPClassUID
    meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(out + '/' + name, write_like_original=False)

if kind == 'ct':
    series = generate_uid()
    for k in range(1, 4):
        s = copy.deepcopy(ct)
        s.SeriesInstanceUID = series
        s.SOPInstanceUID = generate_uid()
        s.file_meta.MediaStorageSOPInstanceUID = s.SOPInstanceUID
        s.InstanceNumber = k
        s.ImagePositionPatient = [0, 0, -k]
        s.save_as(out + '/CT%d.dcm' % k)
elif kind == 'ko':
    ds = base('1.2.840.10008.5.1.4.1.1.88.59', 'KO', 99)
    ds.ValueType = 'CONTAINER'
    title = Dataset()
    title.CodeValue, title.CodingSchemeDesignator, title.CodeMeaning = '113000', 'DCM', 'Of Interest'
    ds.ConceptNameCodeSequence = Sequence([title])
    save(ds, 'KO.dcm')
elif kind == 'sr':
    ds = base('1.2.840.10008.5.1.4.1.1.88.33', 'SR', 98)
    ds.ValueType = 'CONTAINER'
    save(ds, 'SR.dcm')
elif kind == 'seg':
    ds = base('1.2.840.10008.5.1.4.1.1.66.4', 'SEG', 50)
    image(ds, ct.Rows, ct.Columns, 1)
    ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 1, 0, 0
    ds.NumberOfFrames = 1
    ds.SegmentationType = 'BINARY'
    mask = bytearray(ct.Rows * ct.Columns // 8)
    for y in range(16, 48):
        for x in range(16, 48):
            mask[(y * ct.Columns + x) // 8] |= 1 << ((y * ct.Columns + x) % 8)
    ds.PixelData = bytes(mask)
    save(ds, 'SEG.dcm')
elif kind in ('float', 'double'):
    ds = base('1.2.840.10008.5.1.4.1.1.30', 'MR', 60)
    image(ds, 16, 16, 32 if kind == 'float' else 64)
    ds.NumberOfFrames = 1
    values = [k / 255.0 for k in range(256)]
    if kind == 'float':
        ds.FloatPixelData = struct.pack('<256f', *values)
    else:
        ds.DoubleFloatPixelData = struct.pack('<256d', *values)
    save(ds, kind.upper() + '.dcm')
elif kind == 'sc':
    ds = base('1.2.840.10008.5.1.4.1.1.7', 'OT', 70)
    image(ds, 64, 64, 8)
    ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 8, 7, 0
    save(ds, 'SC.dcm')
)";

struct ObjectsCase
{
    const char* label;
    // The kinds the folder holds, as ObjectWriter takes them.
    std::vector<std::string> kinds;
    // Whether the viewers open on the CT's three slices; otherwise nothing
    // opens and the user is told why.
    bool opensCt;
    std::vector<std::string> told;
};

std::ostream& operator<<(std::ostream& out, const ObjectsCase& c) { return out << c.label; }

class ObjectsFromElsewhere : public FolderImportEndToEnd, public ::testing::WithParamInterface<ObjectsCase>
{
protected:
    ObjectsFromElsewhere()
    {
        // The study rows as the program's settings split them: by modality,
        // date and accession.
        saved.keep(StudyCheckModality);
        saved.keep(StudyCheckStudyDate);
        saved.keep(StudyCheckAccession);
        StudyCheckModality = StudyCheckStudyDate = StudyCheckAccession = true;
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            messages.push_back(caption + ": " + text);
            return IDOK;
        };
    }
    ~ObjectsFromElsewhere() override { Application->MessageBoxHook = nullptr; }

    std::vector<std::string> messages;
};

TEST_P(ObjectsFromElsewhere, TheStudyOpensOnItsImagesAndObjectsThatAreNoImagesAreToldByTheirKind)
{
    const ObjectsCase& c = GetParam();
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    ASSERT_TRUE(devodirtest::SetupPydicomFile(ct));
    makeMonitors(1);
    form->SetLayoutOnMonitors(VPOTH, -1);
    const std::string study = folder.path() + "/objects";
    fs::create_directories(study);
    for (const std::string& kind : c.kinds) {
        const std::string log = folder.path() + "/" + kind + ".log";
        ASSERT_EQ(devodirtest::SpawnAndWait({"/usr/bin/python3", "-c", ObjectWriter, kind, study, ct},
                                            devodirtest::EnvironmentReplacing({}, {}), log),
                  0)
            << devodirtest::readFile(log);
    }
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    // No series of the downloads page or the side panels is an object
    // without a picture: every series listed is the CT or the segmentation.
    TElTree& downloads = *window->ElTree4;
    for (TElTreeItem* item = downloads.Items().GetFirstNode(); item != nullptr; item = item->GetNext())
        if (item->Level() == 2) {
            const TQVString modality = dataOf(item)->GetModality();
            EXPECT_TRUE(modality == "CT" || modality == "SEG") << modality << " listed as a series";
        }
    // The series the side panels take their rows from: a report among them
    // is left out of the trees by the settings, as before.
    for (int32_t i = 0; i < form->SelSeries->Items().Count(); ++i) {
        // Column 4 of a series entry is its modality.
        const TQVString modality = form->SelSeries->Items().Item(i)->SubItem(4);
        EXPECT_TRUE(modality == "CT" || modality == "SEG" || modality == "SR") << modality << " listed as a series";
    }
    TFORM_MAIN* first = V(0, 0);
    if (c.opensCt) {
        // The first viewport shows the CT, whole and painted; the user is
        // told nothing.
        ASSERT_NE(first->SeriesSlot, NO_SERIES_SLOT);
        const SerieBilder* record = store.HasSerieBilder(first->SeriesSlot);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->ImageCount, 3);
        EXPECT_STREQ(store.GetDataStruct(first->SeriesSlot, 1)->Modality, "CT");
        EXPECT_EQ(fs::path(std::string(store.GetDATA(first->SeriesSlot, 1)->Name())).filename(), "CT1.dcm");
        EXPECT_EQ(first->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        EXPECT_EQ(messages, std::vector<std::string>{});
        return;
    }
    // Nothing opens, and one message says what the folder holds.
    for (int32_t j = 0; j < 16; ++j)
        EXPECT_EQ(V(0, j)->SeriesSlot, NO_SERIES_SLOT) << "viewport " << j;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Devodir - Import: In " + study + " wurde kein Bild gefunden, das geöffnet werden kann.",
                                0),
              0u)
        << messages[0];
    for (const std::string& line : c.told)
        EXPECT_NE(messages[0].find("\n" + line), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("Bilddaten"), std::string::npos) << messages[0];
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ObjectsFromElsewhere,
    ::testing::Values(
        ObjectsCase{"KeyObjectsBeside", {"ct", "ko"}, true, {}},
        ObjectsCase{"ReportAndKeyObjectsBeside", {"ct", "sr", "ko"}, true, {}},
        ObjectsCase{"SegmentationBeside", {"ct", "seg"}, true, {}},
        ObjectsCase{"EveryObjectBeside", {"ct", "seg", "sr", "ko", "float", "sc"}, true, {}},
        ObjectsCase{"KeyObjectsAlone", {"ko"}, false, {"1 Objekt der Art KO enthält kein Bild."}},
        ObjectsCase{"FloatMapAlone",
                    {"float"},
                    false,
                    {"1 Bild der Art MR besteht aus Gleitkommawerten, die das Programm nicht anzeigt."}},
        ObjectsCase{"DoubleFloatMapAlone",
                    {"double"},
                    false,
                    {"1 Bild der Art MR besteht aus Gleitkommawerten, die das Programm nicht anzeigt."}},
        ObjectsCase{"SecondaryCaptureWithoutPixelDataAlone", {"sc"}, false, {"1 Objekt der Art OT enthält kein Bild."}},
        ObjectsCase{"ObjectsOfThreeKindsAlone",
                    {"ko", "float", "double", "sr"},
                    false,
                    {"1 Objekt der Art KO enthält kein Bild.",
                     "2 Bilder der Art MR bestehen aus Gleitkommawerten, die das Programm nicht anzeigt.",
                     "1 Objekt der Art SR zeigt die Liste nach den Einstellungen des Servers nicht."}}),
    [](const ::testing::TestParamInfo<ObjectsCase>& info) { return std::string(info.param.label); });

// The file rewritten as a tool that knows no VRs writes it: explicit VR
// little endian with every element of the dataset but the pixel data stored
// as UN, its value as it was.
void RewriteWithUnknownVRs(const std::string& path)
{
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good()) << path;
    file.loadAllDataIntoMemory();
    DcmDataset& dataset = *file.getDataset();
    std::vector<std::pair<DcmTagKey, std::vector<Uint8>>> values;
    for (unsigned long i = 0; i < dataset.card(); ++i) {
        DcmElement* element = dataset.getElement(i);
        if (element->getTag() == DCM_PixelData || element->getLength() == 0)
            continue;
        // The value's bytes as implicit VR little endian carries them.
        std::vector<Uint8> bytes(element->getLength(EXS_LittleEndianImplicit) + 16);
        DcmOutputBufferStream out(bytes.data(), bytes.size());
        element->transferInit();
        ASSERT_TRUE(element->write(out, EXS_LittleEndianImplicit, EET_ExplicitLength, nullptr).good());
        element->transferEnd();
        void* written = nullptr;
        offile_off_t length = 0;
        out.flushBuffer(written, length);
        ASSERT_GE(length, 8);
        const auto* begin = static_cast<const Uint8*>(written) + 8;
        values.emplace_back(element->getTag(), std::vector<Uint8>(begin, static_cast<const Uint8*>(written) + length));
    }
    for (auto& [key, bytes] : values) {
        dataset.findAndDeleteElement(key);
        auto* unknown = new DcmOtherByteOtherWord(DcmTag(key, EVR_UN));
        ASSERT_TRUE(unknown->putUint8Array(bytes.data(), static_cast<unsigned long>(bytes.size())).good());
        ASSERT_TRUE(dataset.insert(unknown, true).good());
    }
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
}

// Slices whose elements are all stored as UN read as their dictionary has
// them: the patient's name in the tree, the slice's size and spacing.
TEST_F(FolderImportEndToEnd, ElementsStoredAsUnknownReadByTheDictionarysVR)
{
    makeMonitors(1);
    const std::string study = folder.path() + "/study";
    fs::create_directories(study);
    for (int32_t k = 1; k <= 3; ++k) {
        const std::string path = study + "/UN_" + std::to_string(k);
        writeSlice(path, k, "Serie^Test", "2.25.88", "2.25.88.1");
        RewriteWithUnknownVRs(path);
    }
    // The patient's name as the file holds it: tag (0010,0010), VR UN.
    ASSERT_NE(devodirtest::readFile(study + "/UN_1").find(std::string("\x10\x00\x10\x00UN", 6)), std::string::npos);
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    TElTree& downloads = *window->ElTree4;
    ASSERT_EQ(downloads.Items().RootCount(), 1);
    EXPECT_EQ(form->GetPatientText(dataOf(downloads.Items().RootItem(0))), "Serie Test");
    TFORM_MAIN* first = V(0, 0);
    ASSERT_NE(first->SeriesSlot, NO_SERIES_SLOT);
    EXPECT_EQ(MarkerOfObject(store.PeekHDO(first->SeriesSlot, 1)), SliceMarker(1));
    const tagData& data = *store.GetDataStruct(first->SeriesSlot, 1);
    EXPECT_STREQ(data.PatientName, "Serie^Test");
    EXPECT_STREQ(data.Modality, "CT");
    EXPECT_EQ(data.DisplayWidth, 32);
    EXPECT_EQ(data.DisplayHeight, 32);
    EXPECT_FLOAT_EQ(store.GetDataChange(first->SeriesSlot, 1)->PixelSpacing, 0.5f);
}

TEST_F(FolderImportEndToEnd, AProgramClosedDuringTheScanKeepsNoImageShownEarly)
{
    makeMonitors(1);
    form->SetLayoutOnMonitors(VPOTH, -1);
    // The flag the closing program raises, lowered for the tests after this one.
    struct StopLowered {
        ~StopLowered() { StopFlag = false; }
    } lowered;
    form->TerminateApplicationCall = [] {};
    int32_t earlySlot = NO_SERIES_SLOT;
    form->ProcessMessagesCall = [&] {
        // Closed while the first file's image is shown, before the rows go in.
        if (window->ElTree4->Items().RootCount() == 0 && V(0, 0)->SeriesSlot != NO_SERIES_SLOT
            && earlySlot == NO_SERIES_SLOT) {
            earlySlot = V(0, 0)->SeriesSlot;
            StopFlag = true;
        }
    };
    ImportFolder = writeStudy();

    form->ScanImportFolder();

    ASSERT_NE(earlySlot, NO_SERIES_SLOT);
    const SerieBilder* early = store.HasSerieBilder(earlySlot);
    EXPECT_TRUE(early == nullptr || early->TreeItem != nullptr);
    EXPECT_EQ(unshownSlots(), std::vector<int32_t>{});
}

TEST_F(FolderImportEndToEnd, NothingOpensWhileAViewerShowsASeries)
{
    makeMonitors(1);
    TElTreeItem* patient = addPatient();
    TElTreeItem* shown = addCtSeries(addLocalStudy(patient, "CT"), 2);
    form->ImageLoadHandler(shown->Parent(), nullptr, true);
    ASSERT_NE(V(0, 0)->SeriesSlot, NO_SERIES_SLOT);
    const int32_t before = V(0, 0)->SeriesSlot;
    ImportFolder = writeStudy();

    EXPECT_EQ(form->ScanImportFolder(), 0);

    EXPECT_EQ(window->ElTree4->Items().RootCount(), 1);
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0}));
    EXPECT_EQ(V(0, 0)->SeriesSlot, before);
    EXPECT_EQ(LastInsertedSeriesItem, nullptr);
}

// A folder whose index names files that are now a named pipe and a link to
// one (the index written after them, so its times do not give them away):
// the import opens the study without them and never waits on the pipe.
TEST_F(FolderImportEndToEnd, APipeInPlaceOfAnIndexedFileIsLeftOutAndNeverWaitedOn)
{
    makeMonitors(1);
    const std::string study = writeStudy();
    const std::string reference = folder.path() + "/reference";
    fs::copy(study, reference);
    const std::string index = indexOfRows(reference);
    ASSERT_NE(index.find(";;;S1_2;;;"), std::string::npos);
    fs::remove(study + "/S1_2");
    fs::remove(study + "/S2_2");
    devodirtest::PipeDeadline pipe(study + "/S1_2", std::chrono::seconds(60));
    ASSERT_TRUE(pipe.Made());
    fs::create_symlink(study + "/S1_2", study + "/S2_2");
    devodirtest::writeFile(study + "/content.inv", index);
    devodirtest::LogCapture log;
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    EXPECT_FALSE(pipe.Fired()) << "the import waited on the pipe until the test's deadline";
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0, 1}));
    for (int32_t j = 0; j < 2; ++j) {
        SCOPED_TRACE("viewport " + std::to_string(j));
        const SerieBilder* record = store.HasSerieBilder(V(0, j)->SeriesSlot);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->ImageCount, 2);
    }
    EXPECT_EQ(log.count("2 entries that are no regular file"), 1u) << log.text();
}

// A name in a file's own character set, through a folder's import: the
// scan row, the index written beside the files (and read back as a later
// import reads it), the patient in the downloads page and the name in the
// image's corner read it alike. A part the conversion library here cannot
// convert (JIS X 0208 of "ISO 2022 IR 87") is marked, never shown as its
// escape sequences or as Latin-1 letters.
struct CharsetImport
{
    const char* file;
    // The patient's caption, and the name in the image's corner: family and
    // given name with a blank between.
    const char* caption;
};

std::ostream& operator<<(std::ostream& out, const CharsetImport& c) { return out << c.file; }

class NamesInTheirCharacterSets : public FolderImportEndToEnd, public ::testing::WithParamInterface<CharsetImport>
{
};

TEST_P(NamesInTheirCharacterSets, ReadAlikeInTheRowsTheIndexTheTreeAndTheCorner)
{
    const CharsetImport& c = GetParam();
    const fs::path source = devodirtest::pydicomCharsetFile(c.file);
    ASSERT_TRUE(devodirtest::SetupPydicomFile(source));
    makeMonitors(1);
    ASSERT_EQ(form->ReadOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
    const std::string study = folder.path() + "/study";
    fs::create_directories(study);
    fs::copy_file(source, study + "/IM1");
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    TElTree& downloads = *window->ElTree4;
    ASSERT_EQ(downloads.Items().RootCount(), 1);
    EXPECT_EQ(form->GetPatientText(dataOf(downloads.Items().RootItem(0))), c.caption);

    // The index holds the caption, and gives it back as the next import reads it.
    const std::vector<TQVString> lines = ContentInvLines(devodirtest::readFile(study + "/content.inv"));
    ASSERT_GE(lines.size(), 2u);
    // (A name of one component is written with the blank after it.)
    TQVString indexed = ParseContentInvLine(lines[1], study).caption;
    indexed.trim(" ");
    EXPECT_EQ(indexed, c.caption);

    // The corner shows the name of the image shown.
    const int32_t slot = V(0, 0)->SeriesSlot;
    ASSERT_NE(slot, NO_SERIES_SLOT);
    const DataChange* change = store.HasDataChange(slot, 1);
    ASSERT_TRUE(change != nullptr && change->ScreenOverlay != nullptr);
    std::string corner;
    for (const OverlayLayoutEntry& entry : change->ScreenOverlay->Entries)
        if (entry.Group == 0x0010 && entry.Element == 0x0010)
            corner = LayoutText(entry.ValueText);
    EXPECT_EQ(corner, c.caption);
    for (const std::string& text : {corner, std::string(c.caption)}) {
        EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
        EXPECT_EQ(text.find("$B"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PydicomCharsetFiles, NamesInTheirCharacterSets,
    ::testing::Values(CharsetImport{"chrGerm.dcm", "\xC3\x84neas R\xC3\xBC" "diger"},
                      CharsetImport{"chrArab.dcm", "قباني لنزار"},
                      CharsetImport{"chrGreek.dcm", "Διονυσιος"},
                      CharsetImport{"chrHbrw.dcm", "שרון דבורה"},
                      CharsetImport{"chrRuss.dcm", "Люкceмбypг"},
                      CharsetImport{"chrI2.dcm", "Hong Gildong"},
                      CharsetImport{"chrX1.dcm", "Wang XiaoDong"},
                      CharsetImport{"chrX2.dcm", "Wang XiaoDong"},
                      CharsetImport{"chrH31.dcm", "Yamada Tarou"},
                      // chrKoreanMulti and chrJapMulti hold no pixel data: an
                      // import leaves them out as objects that are no images
                      // (their names are read in the dataset tests).
                      CharsetImport{"chrH32.dcm", "ﾔﾏﾀﾞ ﾀﾛｳ"}),
    [](const ::testing::TestParamInfo<CharsetImport>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

} // namespace
