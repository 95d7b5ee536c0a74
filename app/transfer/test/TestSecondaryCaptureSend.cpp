// A secondary capture send from a real viewport over CT_small to a real
// storescp: what arrives, what the status window ends with, and what the
// viewport keeps; failed stores and a capture the library cannot make.

#include "../../shell/test/loading/ReadingTestSupport.h"
#include "TransferTestSupport.h"

#include "ControllerGlobals.h"
#include "DeviceContext.h"
#include "DicomTestPeers.h"
#include "ImageStoreRecords.h"
#include "QVAnnotationPointList.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "SettingsLinuxForms.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "TNavigationForm.h"
#include "TSCSendStatus.h"
#include "TSecCapture.h"
#include "TzGauge.h"
#include "ViewerControllerCalls.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QCheckBox>
#include <QImage>
#include <QRadioButton>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using transfertest::ScopedValue;

// Runs whole sends from btnSendClick and checks each stage. The fixture loads a DICOM file into
// slot 0 of the image store, shows it in a viewer placed in ViewportGrid[0][0] and focuses a
// destination node. The send lists images and frames, paints each into a surface, hands that to
// the library entry P_MakeSecondaryCapture and runs the store tool on the resulting file. Tests
// replace the library entry or StoreTool to watch a single stage. Results are read from the
// receiving peer, the status window, the recorded surfaces and the viewer's flags, which must be
// unchanged afterwards.
std::string elementText(DcmDataset& ds, const DcmTagKey& key)
{
    OFString value;
    ds.findAndGetOFString(key, value);
    return value.c_str();
}

// Owns the windows and the viewer, and stands them in for the globals through which a send finds
// them. A test calls ShowCtSmall or ShowPydicomFile first and AddNode next; only then can it press
// send.
class CaptureSend : public readingtest::ReadingForm
{
protected:
    static constexpr int32_t Slot = 0;

    CaptureSend()
        : storeTool(StoreTool, DefaultDicomToolSetting("StoreTool")),
          storeParams(StoreParams, DefaultDicomToolSetting("StoreParams")), reload(ReloadTreeAfterSend, true),
          counter(SecCaptureFileCounter, 0), fixAsym(FixAsymPixelSpacing, true)
    {
        useRealLibrary();
        savedForm = NEWDATAFORM;
        NEWDATAFORM = form.get();
        savedStatus = SCSendStatus;
        status = std::make_unique<TSCSendStatus>(nullptr);
        SCSendStatus = status.get();
        capture = std::make_unique<TSecCapture>(nullptr);
        // With no delay the windows are already closed when btnSendClick returns, so the tests can
        // check their visibility at once.
        capture->CloseDelayMilliseconds = 0;
        // Records the patient number instead of querying a server, so the tests can see whether
        // and for whom a reload was asked.
        capture->QuerySeriesOfPatient = [this](int32_t patient) { reloads.push_back(patient); };
        // Leaves the highest number as it was passed in; the numbering test replaces this with an
        // answer of its own.
        capture->QuerySecCaptureImageId = [](IQVDataset*, int32_t&) {};
        // Answers each box with IDOK so that none waits for a user, and keeps text and caption
        // joined by a bar for comparison.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            boxes.push_back(text + "|" + caption);
            return IDOK;
        };
    }
    ~CaptureSend() override
    {
        // The order matters. The hook holds this fixture and goes first, the grid lets go of the
        // viewer before the viewer is deleted, and SCSendStatus is restored before its window
        // dies. NEWDATAFORM comes last, so the form stays reachable while the viewer and windows
        // are torn down.
        Application->MessageBoxHook = nullptr;
        ViewportGrid[0][0] = savedGrid;
        viewer.reset();
        capture.reset();
        SCSendStatus = savedStatus;
        status.reset();
        NEWDATAFORM = savedForm;
    }

    // CT_small in a shown, selected 1 x 1 viewport of w x h.
    void ShowCtSmall(int32_t w, int32_t h) { ShowPydicomFile("CT_small.dcm", w, h); }

    // The python3-pydicom file in a shown, selected 1 x 1 viewport of w x h.
    void ShowPydicomFile(const char* name, int32_t w, int32_t h)
    {
        const std::filesystem::path ct = devodirtest::pydicomFile(name);
        ASSERT_TRUE(devodirtest::SetupPydicomFile(ct));
        ctPath = ct.string();
        // The slot must exist before the image is read into it. Images are counted from 1, slots
        // from 0.
        allocate(Slot, 1);
        ASSERT_EQ(0, form->Loader->BildInSpeicher(ctPath, false, Slot, 1, false));
        form->Loader->AddScanlineInfoToStruct(Slot, 1);
        form->AddOverlayInfoToStruct(Slot, 1, false);
        viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, w, h, 1, 0);
        viewer->SeriesSlot = Slot;
        viewer->UpdateScrollRange();
        viewer->LayoutTiles(1);
        viewer->resize(w, h);
        viewer->show();
        viewer->Selected = true;
        savedGrid = ViewportGrid[0][0];
        ViewportGrid[0][0] = viewer.get();
        // The choice of the active image looks for this flag; without it that list holds image -1
        // instead of image 1.
        DataMan->GetDataChange(Slot, 1)->ActiveImage = true;
    }
    void AddNode(uint16_t port)
    {
        TElTreeItem* row = capture->ElTree1->Items().AddItem(nullptr);
        row->SetText("Archiv");
        row->SetColumnText(0, "STORESCP");
        row->SetColumnText(1, "127.0.0.1");
        row->SetColumnText(2, std::to_string(port));
        // The focused row is the destination of the send. Without one, btnSendClick saves the
        // choices and stops.
        capture->ElTree1->SetItemFocused(row);
        capture->ElTree1->SetSelected(row);
    }
    // The viewport's paint of image 1 into a surface of w x h, as a capture
    // makes it (no buttons, no text, not active).
    QImage Render(int32_t w, int32_t h)
    {
        DataChange* change = DataMan->GetDataChange(Slot, 1);
        // The three flags are remembered and put back at the end, because tests compare them after
        // the send and this helper must not disturb that.
        const bool active = change->ActiveImage;
        const bool buttons = viewer->SwitchButtonsOn;
        const bool text = viewer->OverlayTextOn;
        change->ActiveImage = false;
        viewer->SwitchButtonsOn = false;
        viewer->OverlayTextOn = false;
        QImage picture(w, h, QImage::Format_RGB888);
        picture.fill(Qt::black);
        {
            // The inner block ends the device context before the picture is returned.
            DeviceContext dc(&picture);
            // Called on both sides of the paint, so that no paint context is carried over between
            // the viewer's own surface and this picture.
            viewer->FreePaintDC();
            viewer->ShowLeadREP(&dc, 1, 1, 0);
            viewer->FreePaintDC();
        }
        change->ActiveImage = active;
        viewer->SwitchButtonsOn = buttons;
        viewer->OverlayTextOn = text;
        return picture;
    }
    bool NoCaptureFileLeft()
    {
        const std::filesystem::path work = folder.path() + "/Devodir";
        // A work folder that was not created counts as no file left. Below, rfind with position 0
        // tests whether the name begins with Secondary, whatever its ending.
        if (!std::filesystem::exists(work))
            return true;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            if (entry.path().filename().string().rfind("Secondary", 0) == 0)
                return false;
        return true;
    }

    ScopedValue<TQVString> storeTool;
    ScopedValue<TQVString> storeParams;
    ScopedValue<bool> reload;
    ScopedValue<int32_t> counter;
    ScopedValue<bool> fixAsym;
    TNEWDATAFORM* savedForm = nullptr;
    TSCSendStatus* savedStatus = nullptr;
    // Filled by ShowPydicomFile and put back by the destructor.
    TFORM_MAIN* savedGrid = nullptr;
    std::unique_ptr<TSCSendStatus> status;
    std::unique_ptr<TSecCapture> capture;
    std::unique_ptr<TFORM_MAIN> viewer;
    std::string ctPath;
    std::vector<int32_t> reloads;
    std::vector<std::string> boxes;
};

TEST_F(CaptureSend, TheActiveSeriesArrivesAsASecondaryCaptureOfTheViewportsEvenSize)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    transfertest::StoreScpPeer peer("STORESCP");
    // The odd width is deliberate: 511 is rounded up to 512 for the capture, while the even height
    // of 300 stays.
    ShowCtSmall(511, 300);
    AddNode(peer.port());
    capture->ElRadioButton5->setChecked(true);
    const bool textBefore = viewer->OverlayTextOn;
    const bool buttonsBefore = viewer->SwitchButtonsOn;

    capture->btnSendClick();

    const std::vector<std::string> received = peer.received();
    ASSERT_EQ(1u, received.size()) << peer.log() << status->ErrorText();
    DcmFileFormat sent, source;
    ASSERT_TRUE(sent.loadFile(received[0].c_str()).good());
    ASSERT_TRUE(source.loadFile(ctPath.c_str()).good());
    DcmDataset& ds = *sent.getDataset();
    EXPECT_EQ(UID_SecondaryCaptureImageStorage, elementText(ds, DCM_SOPClassUID));
    // The capture must belong to the same patient and study as its source, so these values are
    // compared with the file that was loaded.
    for (const DcmTagKey& key : {DCM_PatientName, DCM_PatientID, DCM_StudyInstanceUID})
        EXPECT_EQ(elementText(*source.getDataset(), key), elementText(ds, key)) << key.toString();
    EXPECT_EQ("9999", elementText(ds, DCM_SeriesNumber));
    EXPECT_EQ("1", elementText(ds, DCM_InstanceNumber));
    Uint16 rows = 0, columns = 0;
    ds.findAndGetUint16(DCM_Rows, rows);
    ds.findAndGetUint16(DCM_Columns, columns);
    EXPECT_EQ(300, rows);
    EXPECT_EQ(512, columns);
    const Uint8* pixels = nullptr;
    unsigned long length = 0;
    ASSERT_TRUE(ds.findAndGetUint8Array(DCM_PixelData, pixels, &length).good());
    // Painted at the capture's size of 512 x 300, not at the viewport's 511, so that the pixels
    // can match exactly.
    const QImage expected = Render(512, 300);
    // The image itself, not an empty surface.
    EXPECT_NE(expected.pixel(256, 150), expected.pixel(2, 2));
    // Three bytes per pixel without row padding: 512 x 300 x 3 is 460800 bytes.
    ASSERT_EQ(size_t(512) * 300 * 3, length);
    // Counts rows that differ, not pixels. Going row by row through constScanLine keeps the check
    // independent of how QImage aligns its rows.
    int32_t differing = 0;
    for (int32_t y = 0; y < 300; ++y)
        differing += std::memcmp(expected.constScanLine(y), pixels + size_t(y) * 512 * 3, 512 * 3) != 0;
    EXPECT_EQ(0, differing);

    EXPECT_EQ("Übertragung abgeschlossen!", status->StatusText());
    EXPECT_EQ("100 %", status->GAU_COMPL->ShownCaption());
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(capture->isVisible());
    EXPECT_TRUE(NoCaptureFileLeft());
    // The viewport shows as before; CT_small has no patient number of the archive.
    EXPECT_TRUE(DataMan->GetDataChange(Slot, 1)->ActiveImage);
    EXPECT_EQ(textBefore, viewer->OverlayTextOn);
    EXPECT_EQ(buttonsBefore, viewer->SwitchButtonsOn);
    // Reloading is switched on in the fixture, but without a patient number there is nobody to ask
    // for.
    EXPECT_TRUE(reloads.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CaptureSend, ARefusedStoreLeavesTheWindowOpenWithTheToolsOutput)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    transfertest::StoreScpPeer refusing("STORESCP", true);
    ShowCtSmall(256, 256);
    AddNode(refusing.port());
    capture->btnSendClick();
    EXPECT_EQ("Fehler bei der Übertragung!", status->StatusText());
    // 400 is the full height, which makes room for the error text; a failed send must leave it
    // open to be read.
    EXPECT_EQ(400, status->Height());
    EXPECT_TRUE(status->isVisible());
    // dcmsend ends with 61 when the association is refused.
    const std::string end = "Exit Code returned: 0x061    (   FAILED   )\n";
    const std::string memo = status->ErrorText();
    ASSERT_GE(memo.size(), end.size());
    EXPECT_EQ(end, memo.substr(memo.size() - end.size())) << memo;
    EXPECT_TRUE(NoCaptureFileLeft());
}

// Stands in for the library entry and reports failure by its return value and a size of -1. The
// bytes pointer is left untouched.
int16_t refusingCapture(HDC, HGLOBAL, int32_t, const uint8_t**, int32_t* size, HGLOBAL*)
{
    *size = -1;
    return -1;
}

TEST_F(CaptureSend, ACaptureTheLibraryCannotMakeEndsTheSendWithABox)
{
    ShowCtSmall(256, 256);
    AddNode(104);
    // The entry is replaced after the fixture has set up the real library. The send ends before a
    // store, so port 104 needs no listener.
    form->ImagingEntries.P_MakeSecondaryCapture = &refusingCapture;
    capture->btnSendClick();
    EXPECT_EQ(std::vector<std::string>{"Secondary Capture konnte nicht erzeugt werden|Fehler"}, boxes);
    EXPECT_EQ(400, status->Height());
    EXPECT_TRUE(status->isVisible());
    // The text of the creation step remains, which shows that the send did not go on to the
    // transfer.
    EXPECT_EQ("Erzeuge Secondary Capture ...", status->StatusText());
    EXPECT_TRUE(NoCaptureFileLeft());
}

// What the recording library entry was handed: surface size and instance number.
std::vector<std::string> recordedCaptures;

int16_t recordingCapture(HDC dc, HGLOBAL, int32_t instanceNumber, const uint8_t** bytes, int32_t* size, HGLOBAL*)
{
    // Static, because the caller reads through the pointer after this function has returned. With
    // a size of 0 the capture counts as made but carries no data.
    static const uint8_t empty[1] = {0};
    recordedCaptures.push_back(std::to_string(dc->Image()->width()) + "x" + std::to_string(dc->Image()->height()) +
                               "#" + std::to_string(instanceNumber));
    *bytes = empty;
    *size = 0;
    return 0;
}

// At file scope because the library entry is a plain function pointer and cannot reach the
// fixture. It outlives a test, so each user clears it before sending.
std::vector<QImage> keptPictures;

// Keeps what the capture surface shows when the library is asked to make a capture of it.
int16_t keepingCapture(HDC dc, HGLOBAL, int32_t, const uint8_t** bytes, int32_t* size, HGLOBAL*)
{
    static const uint8_t empty[1] = {0};
    // A deep copy, since the surface belongs to the caller and need not live longer than this
    // call.
    keptPictures.push_back(dc->Image()->copy());
    *bytes = empty;
    *size = 0;
    return 0;
}

// The pixels of the picture's top-left quarter in the text colour
// 15128749 (RGB 173, 216, 230; the greyscale image has no such pixel).
int TextPixelsTopLeft(const QImage& picture)
{
    int text = 0;
    // For a picture of 256 x 256 this covers 128 x 64 pixels. The colour number holds red in its
    // lowest byte, 15128749 being 0xE6D8AD, while QImage's pixel has red on top, hence 0xADD8E6.
    // The mask removes the alpha byte.
    for (int y = 0; y < picture.height() / 4; ++y)
        for (int x = 0; x < picture.width() / 2; ++x)
            text += (picture.pixel(x, y) & 0xFFFFFFu) == 0xADD8E6u ? 1 : 0;
    return text;
}

TEST_F(CaptureSend, SurfaceSizesAreEvenAndNumbersFollowTheListOrder)
{
    ShowCtSmall(511, 300);
    for (int32_t k = 2; k <= 3; ++k)
        ASSERT_EQ(0, form->Loader->BildInSpeicher(ctPath, false, Slot, k, false));
    // The fixture allocated one image; the count is raised so that the choice of the whole series
    // covers all three.
    DataMan->GetSerieBilder(Slot)->ImageCount = 3;
    AddNode(104);
    // The command true exits with 0 and sends nothing, so each store counts as successful without
    // a peer.
    ScopedValue<TQVString> tool(StoreTool, "true");
    form->ImagingEntries.P_MakeSecondaryCapture = &recordingCapture;
    struct Case
    {
        // True checks ElRadioButton2, the image's own display size; false checks ElRadioButton1,
        // the viewport's size.
        bool ownSize;
        int32_t displayWidth, displayHeight;   // the image store's display size (turned: exchanged)
        std::vector<std::string> captures;
    };
    // Odd sides go up by one and even ones stay: 511 x 300 gives 512 x 300, 255 x 255 gives 256 x
    // 256, and 200 x 256 is unchanged. The number after the hash is the instance number, which
    // starts at 1 again for each send.
    const std::vector<Case> cases{
        {false, 128, 128, {"512x300#1", "512x300#2", "512x300#3"}},
        {true, 255, 255, {"256x256#1", "256x256#2", "256x256#3"}},
        {true, 200, 256, {"200x256#1", "200x256#2", "200x256#3"}},
    };
    capture->ElRadioButton5->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captures[0]);
        for (int32_t k = 1; k <= 3; ++k) {
            DataMan->GetDataStruct(Slot, k)->DisplayWidth = c.displayWidth;
            DataMan->GetDataStruct(Slot, k)->DisplayHeight = c.displayHeight;
            // A pan that differs from zero, so the check after the send can tell whether it was
            // kept.
            DataMan->GetDataChange(Slot, k)->PanX = 7;
        }
        (c.ownSize ? capture->ElRadioButton2 : capture->ElRadioButton1)->setChecked(true);
        recordedCaptures.clear();
        capture->btnSendClick();
        EXPECT_EQ(c.captures, recordedCaptures);
        EXPECT_EQ("Übertragung abgeschlossen!", status->StatusText()) << status->ErrorText();
        EXPECT_EQ(7, DataMan->GetDataChange(Slot, 2)->PanX);
        EXPECT_TRUE(NoCaptureFileLeft());
    }
}

TEST_F(CaptureSend, AFailedStoreIsNotHiddenByALaterSuccess)
{
    ShowCtSmall(256, 256);
    ASSERT_EQ(0, form->Loader->BildInSpeicher(ctPath, false, Slot, 2, false));
    DataMan->GetSerieBilder(Slot)->ImageCount = 2;
    AddNode(104);
    // The first run fails, the second succeeds.
    const std::string marker = folder.file("first-done");
    const std::string script = folder.file("store.sh");
    devodirtest::writeFile(script, "#!/bin/sh\nif [ -e '" + marker + "' ]; then echo stored; exit 0; fi\ntouch '" +
                                       marker + "'\necho 'E: Store Failed'\nexit 1\n");
    ::chmod(script.c_str(), 0700);
    ScopedValue<TQVString> tool(StoreTool, script);
    form->ImagingEntries.P_MakeSecondaryCapture = &recordingCapture;
    capture->ElRadioButton5->setChecked(true);
    recordedCaptures.clear();
    capture->btnSendClick();
    // Both images were captured, so a failed store does not stop the rest of the list.
    EXPECT_EQ(2u, recordedCaptures.size());
    EXPECT_EQ("Fehler bei der Übertragung!", status->StatusText());
    EXPECT_EQ(400, status->Height());
    EXPECT_TRUE(status->isVisible());
    // Only the failed run leaves text; the word printed by the second run does not appear. The
    // blank line comes from the newline of echo followed by the line break before the exit code.
    EXPECT_EQ("E: Store Failed\n\nExit Code returned: 0x01    (   FAILED   )\n", status->ErrorText());
    // The gauge measures how much of the list was worked through, not how much arrived.
    EXPECT_EQ("100 %", status->GAU_COMPL->ShownCaption());
    EXPECT_TRUE(NoCaptureFileLeft());
}

TEST_F(CaptureSend, TheImageChoicesMakeTheirLists)
{
    ShowCtSmall(256, 256);
    for (int32_t k = 2; k <= 3; ++k)
        ASSERT_EQ(0, form->Loader->BildInSpeicher(ctPath, false, Slot, k, false));
    DataMan->GetSerieBilder(Slot)->ImageCount = 3;
    // Image 2 of three frames carries annotations on frames 0 and 2; image 3 is marked.
    DataMan->GetDataChange(Slot, 2)->FrameCount = 3;
    for (int32_t f : {0, 2})
        DataMan->GetFrameData(Slot, 2, f)->Annotations.push_back(std::make_unique<QVAnnotationFloat>(AnnotationDensity));
    DataMan->GetDataChange(Slot, 3)->Marked = true;
    using List = std::vector<std::pair<int32_t, int32_t>>;
    struct Case
    {
        QRadioButton* TSecCapture::*choice;
        List list;
    };
    // The marked choice finds image 3, and the annotated choice finds frames 0 and 2 of image 2.
    // The whole series gives one entry per image at frame 0, even for image 2 with its three
    // frames.
    const std::vector<Case> cases{
        {&TSecCapture::ElRadioButton3, {{1, 0}}},
        {&TSecCapture::ElRadioButton4, {{3, 0}}},
        {&TSecCapture::ElRadioButton6, {{2, 0}, {2, 2}}},
        {&TSecCapture::ElRadioButton5, {{1, 0}, {2, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        (capture.get()->*c.choice)->setChecked(true);
        EXPECT_EQ(c.list, capture->CaptureList(viewer.get(), Slot));
    }
    // Without an active image the active-image list names none.
    DataMan->GetDataChange(Slot, 1)->ActiveImage = false;
    capture->ElRadioButton3->setChecked(true);
    EXPECT_EQ((List{{-1, 0}}), capture->CaptureList(viewer.get(), Slot));
}

TEST_F(CaptureSend, NoMarkedImageMakesNoCaptureAndStillReloadsThePatientsSeries)
{
    ShowCtSmall(256, 256);
    AddNode(104);
    // The archive's patient number of the series' first image.
    auto dataset = std::make_unique<QVDicomDataset>();
    // The number is stored as text in the element and reaches the reload call as the integer 17.
    QVDicomDataElement patient(QVTagAddress(0x9913, 0x1031, 0), "17");
    dataset->insertElement(&patient);
    DataMan->GetDataChange(Slot, 1)->ServerDataset = std::move(dataset);
    capture->ElRadioButton4->setChecked(true);
    // Shown beforehand, so that finding it hidden proves the send closed it even with an empty
    // list.
    status->Show();
    capture->btnSendClick();
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(std::vector<int32_t>{17}, reloads);
    EXPECT_TRUE(NoCaptureFileLeft());

    // Without the element nothing is reloaded.
    reloads.clear();
    // An empty dataset instead of none: the row is there but lacks the patient element.
    DataMan->GetDataChange(Slot, 1)->ServerDataset = std::make_unique<QVDicomDataset>();
    capture->btnSendClick();
    EXPECT_TRUE(reloads.empty());
}


// Instance numbers count on from the highest the archive holds for the
// series' captures; a series the navigator does not show counts from 1.
TEST_F(CaptureSend, NumbersCountOnFromTheArchivesHighestCapture)
{
    ShowCtSmall(256, 256);
    for (int32_t k = 2; k <= 3; ++k)
        ASSERT_EQ(0, form->Loader->BildInSpeicher(ctPath, false, Slot, k, false));
    DataMan->GetSerieBilder(Slot)->ImageCount = 3;
    AddNode(104);
    ScopedValue<TQVString> tool(StoreTool, "true");
    form->ImagingEntries.P_MakeSecondaryCapture = &recordingCapture;
    capture->ElRadioButton1->setChecked(true);
    capture->ElRadioButton5->setChecked(true);
    IQVDataset* asked = nullptr;
    // Keeps the row it was asked about and reports 4 as the highest number, so the three captures
    // must become 5, 6 and 7.
    capture->QuerySecCaptureImageId = [&](IQVDataset* row, int32_t& highest) {
        asked = row;
        highest = 4;
    };

    recordedCaptures.clear();
    capture->btnSendClick();
    EXPECT_EQ((std::vector<std::string>{"256x256#1", "256x256#2", "256x256#3"}), recordedCaptures);
    // No navigator shows the series yet, so the question is not even put and the reported 4 has no
    // effect.
    EXPECT_EQ(nullptr, asked);

    // The program's own text table is in place for the whole life of the navigation form and is
    // exchanged back only after the block has destroyed the form.
    std::unique_ptr<QVLanguage> savedTexts = std::move(TextTable);
    TextTable =
        std::make_unique<QVLanguage>("Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    {
        TNavigationForm navigation(nullptr);
        // Declared after the form and therefore destroyed before it, so the global does not point
        // to a dead form.
        ScopedValue<TNavigationForm*> shown(NavigationForm, &navigation);
        TElTree& tree = *navigation.ElTree1;
        // Three levels are built, patient, study and series, and each item gets its own record.
        // Only the lowest one is marked as a series.
        TElTreeItem* patient = tree.Items().AddChild(nullptr, "PATIENT");
        TElTreeItem* study = tree.Items().AddChild(patient, "");
        TElTreeItem* seriesItem = tree.Items().AddChild(study, "");
        for (TElTreeItem* item : {patient, study, seriesItem})
            item->Data = new TItemData(new QVDicomDataset);
        auto* seriesRecord = static_cast<TItemData*>(seriesItem->Data);
        seriesRecord->SetSeries(true);
        SerieBilder* record = DataMan->GetSerieBilder(Slot);
        // Links the loaded series to its place in the tree; this is how the send gets from the
        // slot to the row it asks about.
        record->ItemData = seriesRecord;
        record->TreeItem = seriesItem;

        recordedCaptures.clear();
        capture->btnSendClick();
        EXPECT_EQ((std::vector<std::string>{"256x256#5", "256x256#6", "256x256#7"}), recordedCaptures);
        EXPECT_EQ(seriesRecord->GetDataset(), asked);
        // The series record outlives the navigation form, so both links are cleared before the
        // tree items go away.
        record->ItemData = nullptr;
        record->TreeItem = nullptr;
    }
    TextTable = std::move(savedTexts);
}


// "Text Overlay exportieren" paints the overlay texts into the capture though
// the viewport shows none, and the viewport keeps its flags, frame and pan.
TEST_F(CaptureSend, TheOverlayChoicePaintsTextTheViewportDoesNotShow)
{
    ShowCtSmall(256, 256);
    // The program's own overlay layouts, CT_small's CT texts among them.
    ASSERT_EQ(0, form->ReadOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()));
    // Repeated on purpose: ShowCtSmall built the overlay texts before the layouts were read, so
    // they have to be made again.
    form->AddOverlayInfoToStruct(Slot, 1, false);
    // The program's text colour (the settings' default; unset, it is black).
    ScopedValue<uint32_t> textColour(colTextAnnotation, 15128749u);
    AddNode(104);
    ScopedValue<TQVString> tool(StoreTool, "true");
    form->ImagingEntries.P_MakeSecondaryCapture = &keepingCapture;
    capture->ElRadioButton1->setChecked(true);
    capture->ElRadioButton3->setChecked(true);
    // Both flags are set against what a capture needs, text off and buttons on, so a send that
    // failed to put them back would be noticed.
    viewer->OverlayTextOn = false;
    viewer->SwitchButtonsOn = true;
    DataChange* change = DataMan->GetDataChange(Slot, 1);
    change->PanX = 5;
    change->PanY = -3;

    keptPictures.clear();
    // The first send, without the overlay, gives picture 0 and the second, with it, picture 1.
    capture->zcCheckBox1->setChecked(false);
    capture->btnSendClick();
    capture->zcCheckBox1->setChecked(true);
    capture->btnSendClick();
    ASSERT_EQ(2u, keptPictures.size());
    // CT_small's patient name and the other top-left lines in the text
    // colour, and nothing of them without.
    EXPECT_EQ(0, TextPixelsTopLeft(keptPictures[0]));
    EXPECT_GT(TextPixelsTopLeft(keptPictures[1]), 50);

    EXPECT_FALSE(viewer->OverlayTextOn);
    EXPECT_TRUE(viewer->SwitchButtonsOn);
    EXPECT_TRUE(change->ActiveImage);
    EXPECT_EQ(5, change->PanX);
    EXPECT_EQ(-3, change->PanY);
    EXPECT_EQ(0, change->CurrentFrame.load());
}

// A reconstructed series sends its reload question for the source series it
// was made of, when that is still loaded.
TEST_F(CaptureSend, AReconstructedSeriesReloadsThroughItsLoadedSource)
{
    ShowCtSmall(256, 256);
    AddNode(104);
    auto dataset = std::make_unique<QVDicomDataset>();
    QVDicomDataElement patient(QVTagAddress(0x9913, 0x1031, 0), "23");
    dataset->insertElement(&patient);
    // Only the source series in slot 0 carries the number, so a reload for 23 proves the way led
    // through SourceSeries.
    DataMan->GetDataChange(Slot, 1)->ServerDataset = std::move(dataset);
    // Slot 1: a reconstruction of slot 0 whose own images carry no patient number.
    constexpr int32_t Reconstruction = 1;
    allocate(Reconstruction, 1);
    ASSERT_EQ(0, form->Loader->BildInSpeicher(ctPath, false, Reconstruction, 1, false));
    SerieBilder* record = DataMan->GetSerieBilder(Reconstruction);
    record->IsReconstructed = true;
    record->SourceSeries = Slot;
    viewer->SeriesSlot = Reconstruction;
    viewer->UpdateScrollRange();
    // With no marked image the list is empty. Nothing is captured or stored, and only the reload
    // question is left to check.
    DataMan->GetDataChange(Reconstruction, 1)->Marked = false;
    capture->ElRadioButton4->setChecked(true);
    capture->btnSendClick();
    EXPECT_EQ(std::vector<int32_t>{23}, reloads);
    // Gives the viewer its first series back before the fixture is torn down.
    viewer->SeriesSlot = Slot;
}


// "Alle annotierten Bilder" over a multi-frame image captures each annotated
// frame as that frame is painted, and the viewport goes back to its frame.
TEST_F(CaptureSend, AnnotatedFramesAreCapturedAsEachFrameIsPainted)
{
    // A dose grid of 15 frames whose doses differ from frame to frame.
    ShowPydicomFile("rtdose.dcm", 256, 256);
    DataChange* change = DataMan->GetDataChange(Slot, 1);
    // Frames 0 and 2 are annotated below, so at least three frames are needed.
    ASSERT_GE(change->FrameCount, 3);
    for (int32_t f : {0, 2})
        DataMan->GetFrameData(Slot, 1, f)->Annotations.push_back(std::make_unique<QVAnnotationFloat>(AnnotationDensity));
    // Frame 1 has no annotation and is not captured, so finding it current after the send proves
    // that it was put back.
    change->CurrentFrame = 1;
    AddNode(104);
    ScopedValue<TQVString> tool(StoreTool, "true");
    form->ImagingEntries.P_MakeSecondaryCapture = &keepingCapture;
    capture->ElRadioButton1->setChecked(true);
    capture->ElRadioButton6->setChecked(true);
    keptPictures.clear();
    capture->btnSendClick();
    ASSERT_EQ(2u, keptPictures.size());
    // Two equal pictures would mean that the same frame had been painted twice.
    EXPECT_NE(keptPictures[0], keptPictures[1]);
    EXPECT_EQ(1, change->CurrentFrame.load());
    EXPECT_EQ("Übertragung abgeschlossen!", status->StatusText()) << status->ErrorText();
}

} // namespace
