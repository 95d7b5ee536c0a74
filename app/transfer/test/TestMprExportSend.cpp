// Sending reconstructed series from the export dialog to a real storescp
// with the real dcmodify and dcmsend: what arrives (description, UIDs,
// pixels), the progress, the settings and work files after a send, the
// failures that stop it, and the store run's own results.

#include "MprExportTestSupport.h"
#include "ReceivedPlanesSupport.h"

#include "ClosedPort.h"
#include "GlobalMemory.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVSpawn.h"
#include "TzGauge.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using mprtest::Source;

// The status of the lookup is not passed on: a missing element gives an empty text. Several values
// come back joined by backslashes, as DICOM writes them.
std::string mprElementText(DcmDataset& ds, const DcmTagKey& key)
{
    OFString value;
    ds.findAndGetOFStringArray(key, value);
    return value.c_str();
}

// Copies the pixels, because the pointer DCMTK hands out belongs to the dataset and ends with it.
// A failed read gives an empty list, so callers must check for that before comparing two results.
std::vector<Uint16> mprPixels(DcmDataset& ds)
{
    const Uint16* pixels = nullptr;
    unsigned long count = 0;
    if (ds.findAndGetUint16Array(DCM_PixelData, pixels, &count).bad() || pixels == nullptr)
        return {};
    return std::vector<Uint16>(pixels, pixels + count);
}

// A key pressed and released on the widget.
void pressMprKey(QWidget* widget, int key)
{
    // sendEvent delivers the key at once to this widget, without the window system having a say in
    // who has the focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// The fixture for sending. A test reconstructs a series, adds a node, shows the dialog and clicks
// Send. By the time Click() returns the send is over, so the status window, settings and recorded
// calls can be read directly.
class MprExportSend : public mprtest::MprExportForm
{
protected:
    // An oblique series of `count` images of the source, listed, ticked.
    TFORM_MAIN* oblique(int32_t count)
    {
        // The slice count is changed only for the reconstruction itself and falls back when the
        // function returns.
        viewertest::ScopedGlobal<int32_t> images(MPRSliceCount, count);
        return reconstruct(&TNEWTOPFORM_R::SpeedButton134Click);
    }

    // The in-memory file of an image, read by DCMTK from a copy.
    bool readInMemory(int32_t series, int32_t image, DcmFileFormat& object)
    {
        // The slot may hold a marker, such as that of a failed load, instead of memory. Locking
        // such a value would not give image bytes, so it is sorted out first.
        HGLOBAL block = store.PeekHDO(series, image);
        if (!IsRealHdo(block))
            return false;
        // The name depends on the image number alone, so reading the same image of another series
        // overwrites the copy.
        const std::string copy = folder.file("memory" + std::to_string(image) + ".dcm");
        const auto* bytes = static_cast<const char*>(GlobalLockForReading(block));
        // The bytes are copied into a string and written out before the unlock, after which the
        // pointer must not be used.
        devodirtest::writeFile(copy, std::string(bytes, GlobalSize(block)));
        GlobalUnlockForReading(block);
        return object.loadFile(copy.c_str()).good();
    }

    // The archive's patient number on the source's first image.
    void givePatientNumber(const char* number)
    {
        // This replaces the image's whole server dataset, which then holds the patient number
        // alone. A test that needs other elements of it has to read them earlier.
        auto dataset = std::make_unique<QVDicomDataset>();
        QVDicomDataElement patient(QVTagAddress(0x9913, 0x1031, 0), number);
        dataset->insertElement(&patient);
        store.GetDataChange(Source, 1)->ServerDataset = std::move(dataset);
    }

    // The gauge's captions as shown, each change once.
    std::vector<std::string> recordGauge()
    {
        // The dialog calls this hook while it sends, which lets the test see the steps in between.
        // The hook must still process the events itself, or the windows would stand still during
        // the send.
        dialog->ProcessMessages = [this] {
            const std::string shown = status->GAU_COMPL->ShownCaption();
            // Equal captions in a row are kept once, so the list does not depend on how often the
            // hook is called.
            if (gauge.empty() || gauge.back() != shown)
                gauge.push_back(shown);
            QCoreApplication::processEvents();
        };
        return gauge;
    }

    // Filled by the hook during the send; tests compare it after the click.
    std::vector<std::string> gauge;
};

TEST_F(MprExportSend, ARenamedObliqueSeriesArrivesWithItsDescriptionUidsAndPixels)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupProgram("dcmodify", "dcmtk"));
    transfertest::StoreScpPeer peer("STORESCP");
    ASSERT_TRUE(showSource(10, 64, 1));
    TFORM_MAIN* view = oblique(3);
    ASSERT_NE(view, nullptr);
    // The slot is kept now, because the images in memory are read again after the send.
    const int32_t series = view->SeriesSlot;
    givePatientNumber("17");
    addNode("Archiv", "STORESCP", peer.port());
    recordGauge();
    dialog->Show();
    ASSERT_EQ(rows().size(), 1u);

    // Renamed in place: F2 and the caption's editor.
    dialog->ElTree2->setCurrentItem(dialog->ElTree2->topLevelItem(0), 0);
    // The F2 key goes to the tree, which opens its editor on the current item, so the item is set
    // before this.
    dialog->ElTree2->setFocus();
    pressMprKey(dialog->ElTree2, Qt::Key_F2);
    // The editor is a child of the tree's viewport and exists only while a caption is being
    // edited.
    auto* editor = dialog->ElTree2->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("MPR Sagittal");
    pressMprKey(editor, Qt::Key_Return);
    // The editor hands its text over once the key is done.
    QCoreApplication::processEvents();
    ASSERT_EQ(row(0)->Text(), "MPR Sagittal");

    // Captured at INFO, where the file names logged at DEBUG must not turn up.
    devodirtest::LogCapture log(QV_LOG_INFO);
    dialog->btnSend->Click();
    // One line of where the series went and how, no line per file.
    EXPECT_EQ(log.count("MPR export of \"MPR Sagittal\" to Archiv: 3 of 3 images sent"), 1u) << log.text();
    EXPECT_EQ(log.count("Filename for MPR Dataset"), 0u);

    const std::vector<std::string> received = peer.received();
    // Stops the test on a wrong count and prints the peer's log and the status window's error
    // text, which tell which side failed.
    ASSERT_EQ(received.size(), 3u) << peer.log() << status->ErrorText();
    std::vector<std::string> sentUids;
    std::vector<std::string> memoryUids;
    for (int32_t k = 1; k <= 3; ++k) {
        DcmFileFormat memory;
        ASSERT_TRUE(readInMemory(series, k, memory)) << k;
        memoryUids.push_back(mprElementText(*memory.getDataset(), DCM_SOPInstanceUID));
    }
    // The files may be listed in another order than the images, so each one is matched to its
    // image by its SOP Instance UID.
    for (const std::string& file : received) {
        DcmFileFormat sent;
        ASSERT_TRUE(sent.loadFile(file.c_str()).good()) << file;
        DcmDataset& ds = *sent.getDataset();
        EXPECT_EQ(mprElementText(ds, DCM_SeriesDescription), "MPR Sagittal");
        const std::string uid = mprElementText(ds, DCM_SOPInstanceUID);
        sentUids.push_back(uid);
        // The same pixels as the image in memory with that UID.
        for (int32_t k = 1; k <= 3; ++k) {
            if (memoryUids[size_t(k - 1)] != uid)
                continue;
            DcmFileFormat memory;
            ASSERT_TRUE(readInMemory(series, k, memory));
            const std::vector<Uint16> pixels = mprPixels(ds);
            // Two failed reads would both give an empty list and compare equal, so an empty one is
            // ruled out first.
            EXPECT_FALSE(pixels.empty());
            EXPECT_EQ(pixels, mprPixels(*memory.getDataset())) << k;
        }
    }
    std::sort(sentUids.begin(), sentUids.end());
    std::sort(memoryUids.begin(), memoryUids.end());
    // Sorted and compared whole, the lists show that no image is missing, doubled or sent under a
    // new UID. This also makes sure the loop above found a match for each file.
    EXPECT_EQ(sentUids, memoryUids);

    // The percentages are cut, not rounded: 2 of 3 images make 66.
    EXPECT_EQ(gauge, (std::vector<std::string>{"0 %", "33 %", "66 %", "100 %"}));
    // Caption() gives the raw format text, in which a percent sign is doubled; ShownCaption()
    // gives what the user reads.
    EXPECT_EQ(status->GAU_COMPL->Caption(), "100 %%");
    EXPECT_EQ(status->StatusText(), "Export abgeschlossen");
    EXPECT_EQ(status->Height(), TSCSendStatus::ShortHeight);
    EXPECT_EQ(viewerSetting("MPRImageSelection"), "0");
    EXPECT_EQ(viewerSetting("MPRNodeSelection"), "Archiv");
    EXPECT_TRUE(workFiles().empty()) << testing::PrintToString(workFiles());
    // After a success the status window stays for one wait of 1000 ms before it closes. The
    // fixture records the wait.
    EXPECT_EQ(waits, std::vector<int32_t>{1000});
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(dialog->isVisible());
    // The number given to the source's first image comes back as the patient to reload, exactly
    // once.
    EXPECT_EQ(reloads, std::vector<int32_t>{17});
}

// The coronal, sagittal and oblique planes of one source sent to a DICOM
// node, read back from the received files with dcmdump: each plane a series
// number of its own from 8001 on, and its Image Orientation (Patient) two
// unit vectors at right angles, the same for all its images. The source's
// slices lie 13.86 mm apart under 0.5 mm pixels, so the 250 rows of the
// first two planes do not fall on the slices.
TEST_F(MprExportSend, ThePlanesArriveWithNumbersOfTheirOwnAndUnitCosines)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupProgram("dcmdump", "dcmtk"));
    transfertest::StoreScpPeer peer("STORESCP");
    ASSERT_TRUE(showSource(10, 64, 3));
    TFORM_MAIN* coronal = reconstruct(&TNEWTOPFORM_R::SpeedButton132Click);
    TFORM_MAIN* sagittal = reconstruct(&TNEWTOPFORM_R::SpeedButton133Click);
    // The cut line for the oblique series runs through the centre of the 64 by 64 image at 30
    // degrees, so its plane is not along the source's axes.
    addControl(Source, 32, 32, 30.0f);
    TFORM_MAIN* slab = oblique(3);
    ASSERT_TRUE(coronal && sagittal && slab);
    // The images sent: those wider than the two columns of an empty cut.
    auto sentOf = [&](TFORM_MAIN* view) {
        size_t count = 0;
        for (int32_t k = 1; k <= store.HasSerieBilder(view->SeriesSlot)->ImageCount; ++k)
            count += store.HasControlStruct(view->SeriesSlot, k)->Width > 2 ? 1 : 0;
        return count;
    };
    // With a single image the check that all images of a plane share one orientation would prove
    // nothing.
    ASSERT_GE(sentOf(slab), 2u) << "the oblique plane has less than two images to compare";
    // The expected total is worked out before the send, from the store and not from what arrived.
    const size_t images = sentOf(coronal) + sentOf(sagittal) + sentOf(slab);
    addNode("Archiv", "STORESCP", peer.port());
    dialog->Show();
    ASSERT_EQ(rows().size(), 3u);
    // The coronal and sagittal series are not ticked when listed, and only ticked rows are sent.
    for (int32_t i = 0; i < 3; ++i)
        row(i)->SetChecked(true);
    dialog->btnSend->Click();
    // Waits for the last files to show up in the peer's folder, and on a timeout reports how many
    // came.
    ASSERT_TRUE(devodirtest::WaitUntil([&] { return peer.received().size() >= images; }))
        << "only " << peer.received().size() << " of " << images << " images arrived\n"
        << peer.log() << status->ErrorText();

    mprtest::ExpectPlanesWithNumbersOfTheirOwnAndUnitCosines(peer.received());
}

TEST_F(MprExportSend, QuotesAndUmlautsArriveIntactInTheImagesCharacterSet)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    transfertest::StoreScpPeer peer("STORESCP");
    ASSERT_TRUE(showSource(10, 64, 1));
    ASSERT_NE(oblique(1), nullptr);
    addNode("Archiv", "STORESCP", peer.port());
    dialog->Show();
    // Set directly on the row, as the in-place editor is covered by another test. The quotes would
    // be lost or split the text if they were not carried through to the modify tool intact.
    row(0)->SetText("Kopf \"axial\" Ü");
    dialog->btnSend->Click();
    const std::vector<std::string> received = peer.received();
    ASSERT_EQ(received.size(), 1u) << peer.log() << status->ErrorText();
    DcmFileFormat sent;
    ASSERT_TRUE(sent.loadFile(received[0].c_str()).good());
    EXPECT_EQ(mprElementText(*sent.getDataset(), DCM_SpecificCharacterSet), "ISO_IR 100");
    // In ISO_IR 100, which is Latin-1, the umlaut is the single byte DC, while the text in the
    // program takes two bytes in UTF-8.
    EXPECT_EQ(mprElementText(*sent.getDataset(), DCM_SeriesDescription), "Kopf \"axial\" \xDC");
}

TEST_F(MprExportSend, AFailedStoreStopsTheSendAndKeepsTheStatusWindowOpen)
{
    ASSERT_TRUE(showSource(10, 64, 2));
    // Two series of three images each, so that the test can tell a stop after one image from a
    // stop after one series.
    ASSERT_NE(oblique(3), nullptr);
    ASSERT_NE(oblique(3), nullptr);
    addNode("Archiv", "STORESCP", 104);
    const std::string calls = folder.file("store-calls");
    StoreTool = script("store.sh", "echo \"$@\" >> '" + calls + "'\necho 'E: Store Failed'\nexit 1\n");
    dialog->Show();
    ASSERT_EQ(rows().size(), 2u);
    devodirtest::LogCapture log(QV_LOG_INFO);
    dialog->btnSend->Click();
    // The summary line is written for a failed series too, with the count of images sent before
    // the failure.
    EXPECT_EQ(log.count(" to Archiv: 0 of "), 1u) << log.text();
    EXPECT_EQ(log.count(" images sent, then failed: E: Store Failed"), 1u) << log.text();

    // One store, of the first series' first image; nothing of the second.
    EXPECT_EQ(devodirtest::splitLines(devodirtest::readFile(calls)).size(), 1u);
    EXPECT_EQ(status->StatusText(), "Fehler beim Senden");
    // The window grows to its full height on a failure to show the error text; after a success it
    // keeps the short one.
    EXPECT_EQ(status->Height(), TSCSendStatus::FullHeight);
    // The tool's own output comes first, then a blank line and the exit code in hex.
    EXPECT_EQ(status->ErrorText(), "E: Store Failed\n\nExit Code returned: 0x01    (   FAILED   )\n");
    EXPECT_TRUE(status->isVisible());
    // There is no closing wait after a failure: the status window stays until the user closes it,
    // while the export dialog itself goes away.
    EXPECT_TRUE(waits.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(workFiles().empty()) << testing::PrintToString(workFiles());
}

TEST_F(MprExportSend, AFailingModifyToolFailsTheSeriesAndNothingIsStored)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    transfertest::StoreScpPeer peer("STORESCP");
    ASSERT_TRUE(showSource(10, 64, 1));
    ASSERT_NE(oblique(3), nullptr);
    addNode("Archiv", "STORESCP", peer.port());
    // Only the modify tool is replaced. The peer is real and reachable, so an empty result means
    // that no store was tried.
    ModifyTool = script("modify.sh", "echo 'E: cannot modify'\nexit 1\n");
    dialog->Show();
    dialog->btnSend->Click();
    EXPECT_TRUE(peer.received().empty());
    EXPECT_EQ(status->StatusText(), "Fehler beim Senden");
    EXPECT_EQ(status->ErrorText(), "E: cannot modify\n\nExit Code returned: 0x01    (   FAILED   )\n");
    EXPECT_TRUE(status->isVisible());
    // The work file written for the modify tool has to be cleaned up on this path as well.
    EXPECT_TRUE(workFiles().empty()) << testing::PrintToString(workFiles());
}

TEST_F(MprExportSend, ImagesOfTwoColumnsAreNotSentAndTheGaugeStillCompletes)
{
    // The coronal images of a source 2 columns wide are 2 columns wide.
    ctstudy::VolumeSpec narrow = axialSource(10, 64);
    // The volume and the viewers are set up by hand here, because the column count has to be
    // changed before loading.
    narrow.Columns = 2;
    ASSERT_TRUE(loadVolume(narrow, Source));
    addViewer(0, 0, Source)->Selected = true;
    addViewer(0, 1, NO_SERIES_SLOT);
    TFORM_MAIN* view = reconstruct(&TNEWTOPFORM_R::SpeedButton132Click);
    ASSERT_NE(view, nullptr);
    // Two images are what gives the gauge its steps of 50 percent below.
    ASSERT_EQ(store.HasSerieBilder(view->SeriesSlot)->ImageCount, 2);
    addNode("Archiv", "STORESCP", 104);
    const std::string calls = folder.file("store-calls");
    // Both tools would succeed if they were called, so a wrongly sent image would show up as a
    // line in the calls file and not as an error.
    StoreTool = script("store.sh", "echo \"$@\" >> '" + calls + "'\nexit 0\n");
    ModifyTool = script("modify.sh", "exit 0\n");
    // With a patient number present and the send succeeding, the switched-off reload setting is
    // the only thing left that keeps the reload list empty.
    givePatientNumber("17");
    ReloadTreeAfterSend = false;
    recordGauge();
    dialog->Show();
    row(0)->SetChecked(true);
    dialog->btnSend->Click();
    EXPECT_EQ(store.HasControlStruct(view->SeriesSlot, 1)->Width, 2);
    // The script creates this file on its first call, so its absence means the store tool never
    // ran.
    EXPECT_FALSE(std::filesystem::exists(calls));
    // Skipped images count as done: 1 of 2 makes 50 percent, 2 of 2 makes 100.
    EXPECT_EQ(gauge, (std::vector<std::string>{"0 %", "50 %", "100 %"}));
    // A series without a single image to send still counts as a success.
    EXPECT_EQ(status->StatusText(), "Export abgeschlossen");
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(reloads.empty());
}

TEST_F(MprExportSend, AnImageThatStaysOutOfMemoryFailsTheSeries)
{
    ASSERT_TRUE(showSource(10, 64, 1));
    TFORM_MAIN* view = oblique(3);
    ASSERT_NE(view, nullptr);
    addNode("Archiv", "STORESCP", 104);
    const std::string calls = folder.file("store-calls");
    StoreTool = script("store.sh", "echo \"$@\" >> '" + calls + "'\nexit 0\n");
    ModifyTool = script("modify.sh", "exit 0\n");
    // Image 2 could not be read: image 1 goes, then the series fails.
    store.SetHDO(view->SeriesSlot, 2, HdoMarker(HDO_FAILED), true);
    recordGauge();
    dialog->Show();
    dialog->btnSend->Click();
    // Images are sent one at a time, so image 1 has already gone out when image 2 turns out to be
    // missing.
    EXPECT_EQ(devodirtest::splitLines(devodirtest::readFile(calls)).size(), 1u);
    // The gauge stops at 1 of 3 and is not moved on to the end by the failure.
    EXPECT_EQ(gauge, (std::vector<std::string>{"0 %", "33 %"}));
    EXPECT_EQ(status->StatusText(), "Fehler beim Senden");
    EXPECT_EQ(status->ErrorText(), "Das Bild 2 konnte nicht geladen werden.\n");
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(waits.empty());
}

TEST_F(MprExportSend, NoFreeWorkFileNameFailsTheSeries)
{
    ASSERT_TRUE(showSource(10, 64, 1));
    ASSERT_NE(oblique(1), nullptr);
    addNode("Archiv", "STORESCP", 104);
    StoreTool = script("store.sh", "exit 0\n");
    // The next number would be 65534, which is occupied below, and the search ends before 65535.
    MprDatasetFileCounter = 65533;
    // The work folder is made by hand, as the taken file has to lie in it before the send asks for
    // its first name.
    std::filesystem::create_directory(folder.path() + "/Devodir");
    std::filesystem::permissions(folder.path() + "/Devodir", std::filesystem::perms::owner_all);
    devodirtest::writeFile(folder.path() + "/Devodir/MprDataset65534.dcm", "taken");
    dialog->Show();
    dialog->btnSend->Click();
    EXPECT_EQ(status->StatusText(), "Fehler beim Senden");
    // The message names the image and not the path, as no path could be found.
    EXPECT_EQ(status->ErrorText(), "Keine freie Datei für das Bild 1 im Arbeitsordner.\n");
}

TEST_F(MprExportSend, TheInterfaceStaysLiveWhileTheStoreToolIsSilent)
{
    ASSERT_TRUE(showSource(10, 64, 1));
    ASSERT_NE(oblique(1), nullptr);
    addNode("Archiv", "STORESCP", 104);
    ModifyTool = script("modify.sh", "exit 0\n");
    // The tool is silent for 2 seconds, so no output of its own can wake the waiting loop.
    StoreTool = script("store.sh", "sleep 2\nexit 0\n");
    int ticks = 0;
    QTimer timer;
    timer.setInterval(100);
    // The count rises only if events are processed while the click is still waiting for the tool.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    dialog->Show();
    dialog->btnSend->Click();
    EXPECT_EQ(status->StatusText(), "Export abgeschlossen") << status->ErrorText();
    // Up to 20 ticks fit into the 2 seconds; asking for 5 leaves room for a slow machine, while a
    // blocked interface would hardly get any.
    EXPECT_GE(ticks, 5);
}

// The store run through the transfer's store function: its results and the
// exit line it ends the output with.
TEST_F(MprExportSend, TheStoreRunTellsSuccessAndEachKindOfFailure)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    transfertest::StoreScpPeer peer("STORESCP");
    transfertest::StoreScpPeer refusing("STORESCP", true);
    const devodirtest::ClosedPort closed;
    // This tool reports success by its exit code but prints a failure. The run must go by the
    // output too, and then ends with code 0x09.
    const std::string saysFailed = script("says-failed.sh", "echo 'E: Association failed'\nexit 0\n");
    // Only the end of the output is compared, since the text before it depends on the tool. For
    // the refused and closed ports the code itself is left open as well.
    struct Case
    {
        const char* name;
        std::string tool;
        uint16_t port;
        int32_t result;
        std::string end;
    };
    // Taken from the defaults, because StoreTool is overwritten in each pass of the loop.
    const std::string storeTool = DefaultDicomToolSetting("StoreTool");
    const std::vector<Case> cases{
        {"stored", storeTool, peer.port(), 0, "Exit Code returned: 0x00    ( SUCCESSFUL )"},
        {"failed in the output", saysFailed, peer.port(), -1, "Exit Code returned: 0x09    (   FAILED   )"},
        {"no such program", folder.file("no-such-tool"), peer.port(), -1, "\r\nNo such file or directory"},
        {"refused", storeTool, refusing.port(), -1, "    (   FAILED   )"},
        {"closed port", storeTool, closed.port(), -1, "    (   FAILED   )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreTool = c.tool;
        const std::string file = folder.file("store.dcm");
        // Each pass needs a fresh copy, because the run removes the file it was given, after a
        // failure as after a success.
        std::filesystem::copy_file(devodirtest::pydicomFile("CT_small.dcm"), file,
                                   std::filesystem::copy_options::overwrite_existing);
        TQVString output;
        EXPECT_EQ(dialog->RunStoreTool("127.0.0.2", c.port, output, file, "DEVODIR", "STORESCP"), c.result);
        const std::string text = output;
        // Must stop the test on a short output: the subtraction below is unsigned and would wrap
        // round.
        ASSERT_GE(text.size(), c.end.size()) << text;
        EXPECT_EQ(text.substr(text.size() - c.end.size()), c.end) << text;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // Three cases name this peer's port, but only the first delivers a file; the other two never
    // reach it.
    EXPECT_EQ(peer.received().size(), 1u);
}

} // namespace
