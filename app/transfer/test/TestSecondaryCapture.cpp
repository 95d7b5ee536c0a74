// The secondary capture window and its send status window: the remembered
// choices, the capture file names, the store run of one file against a real
// storescp, and what the status window shows.

#include "TransferTestSupport.h"

#include "DicomTestPeers.h"
#include "StoreToolRun.h"
#include "TElMemo.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TSCSendStatus.h"
#include "TSecCapture.h"
#include "TzGauge.h"

#include <QCheckBox>
#include <QRadioButton>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using transfertest::FileGone;
using transfertest::ScopedValue;

// Exercises the capture window piece by piece: seeding or reading its settings file, asking it for
// file names, and running the store tool on one file without a viewport. The fixture makes a
// TSCSendStatus and a TSecCapture and puts the status window into the global SCSendStatus for the
// length of a test. Settings go to a temporary folder through KV_CFG_PATH, and capture files
// belong under the work folder of the base class. SecCaptureFileCounter starts at 0 in each test,
// since the expected file names depend on it.
class SecondaryCaptureWindow : public transfertest::TransferJobs
{
protected:
    // KV_CFG_PATH is set in the initialiser list, before either window is made, so a setting read
    // or written by the windows comes from the temporary folder and not from the user's own.
    SecondaryCaptureWindow()
        : config("devodir-capture-config"), configEnv("KV_CFG_PATH", config.path()),
          counter(SecCaptureFileCounter, 0)
    {
        status = std::make_unique<TSCSendStatus>(nullptr);
        capture = std::make_unique<TSecCapture>(nullptr);
        savedStatus = SCSendStatus;
        SCSendStatus = status.get();
    }
    // The body runs before the members are destroyed, so the global is back to its old value
    // before the status window it pointed to goes away.
    ~SecondaryCaptureWindow() override { SCSendStatus = savedStatus; }

    // The description becomes the row text, which is what SCNodeSelection is compared with. The
    // row is neither selected nor focused here, and the tests rely on that.
    void AddNode(const std::string& description, const std::string& aeTitle, const std::string& host, int32_t port)
    {
        TElTreeItem* row = capture->ElTree1->Items().AddItem(nullptr);
        row->SetText(description);
        row->SetColumnText(0, aeTitle);
        row->SetColumnText(1, host);
        row->SetColumnText(2, std::to_string(port));
    }
    // Opens the same file the window uses, so a test can write choices before LoadSettings or read
    // back what a send has saved.
    TIniFile Settings() { return TIniFile(config.path() + "/zuvor.ini"); }
    std::string Folder() { return work.path() + "/Devodir"; }

    // Declared before configEnv, because members are initialised in declaration order and
    // configEnv takes its path from this folder.
    devodirtest::TempFolder config;
    devodirtest::ScopedEnv configEnv;
    ScopedValue<int32_t> counter;
    std::unique_ptr<TSCSendStatus> status;
    std::unique_ptr<TSecCapture> capture;
    TSCSendStatus* savedStatus = nullptr;
};

TEST_F(SecondaryCaptureWindow, RemembersTheFourChoices)
{
    AddNode("Archiv", "IODSERVER", "127.0.0.2", 104);
    AddNode("Befund", "BEFUND", "127.0.0.2", 105);
    struct Case
    {
        int32_t viewportSize;
        int32_t textOverlay;
        int32_t selection;
        const char* node;
        // Pointers to members let one table name the button that must be checked; they are applied
        // to the window in the loop.
        QRadioButton* TSecCapture::*size;
        QRadioButton* TSecCapture::*choice;
        const char* selectedRow;   // nullptr: the selection stays as it was (none)
    };
    // SCViewportSize 1 checks ElRadioButton1 and 0 checks ElRadioButton2; SCImageSelection 0 to 3
    // checks ElRadioButton3 to ElRadioButton6. The second case, 0 and 1, therefore expects
    // ElRadioButton2 and ElRadioButton4, with the overlay box checked.
    const std::vector<Case> cases{
        {1, 0, 0, "Befund", &TSecCapture::ElRadioButton1, &TSecCapture::ElRadioButton3, "Befund"},
        {0, 1, 1, "Archiv", &TSecCapture::ElRadioButton2, &TSecCapture::ElRadioButton4, "Archiv"},
        {1, 0, 2, "Archiv", &TSecCapture::ElRadioButton1, &TSecCapture::ElRadioButton5, "Archiv"},
        {1, 0, 3, "Archiv", &TSecCapture::ElRadioButton1, &TSecCapture::ElRadioButton6, "Archiv"},
        // Any other selection reads as the active image; case counts in the node.
        {1, 0, 7, "befund", &TSecCapture::ElRadioButton1, &TSecCapture::ElRadioButton3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        {
            // The block ends the life of this writer before LoadSettings reads the file.
            TIniFile ini = Settings();
            ini.WriteInteger("ViewerSettings", "SCViewportSize", c.viewportSize);
            ini.WriteInteger("ViewerSettings", "SCTextOverlayExport", c.textOverlay);
            ini.WriteInteger("ViewerSettings", "SCImageSelection", c.selection);
            ini.WriteString("ViewerSettings", "SCNodeSelection", c.node);
        }
        // Clears what the case before selected. Without this the last case, which expects no
        // selection, would still find the Archiv row of the fourth.
        capture->ElTree1->SetSelected(nullptr);
        capture->ElTree1->SetItemFocused(nullptr);
        capture->LoadSettings();
        EXPECT_TRUE((capture.get()->*c.size)->isChecked());
        EXPECT_TRUE((capture.get()->*c.choice)->isChecked());
        EXPECT_EQ(c.textOverlay != 0, capture->zcCheckBox1->isChecked());
        TElTreeItem* selected = capture->ElTree1->Selected();
        if (c.selectedRow == nullptr) {
            EXPECT_EQ(nullptr, selected);
            EXPECT_EQ(nullptr, capture->ElTree1->ItemFocused());
        } else {
            ASSERT_NE(nullptr, selected);
            EXPECT_EQ(c.selectedRow, selected->Text());
            EXPECT_EQ(selected, capture->ElTree1->ItemFocused());
        }
    }
}

TEST_F(SecondaryCaptureWindow, SendSavesTheChoicesFirstAndWithoutAFocusedRowDoesNothingMore)
{
    AddNode("Archiv", "IODSERVER", "127.0.0.2", 104);
    capture->ElRadioButton2->setChecked(true);
    capture->ElRadioButton6->setChecked(true);
    capture->zcCheckBox1->setChecked(true);
    capture->btnSendClick();
    TIniFile ini = Settings();
    // The default of -1 is no value the window saves here, so a key that was not written fails the
    // check.
    EXPECT_EQ(0, ini.ReadInteger("ViewerSettings", "SCViewportSize", -1));
    EXPECT_EQ(3, ini.ReadInteger("ViewerSettings", "SCImageSelection", -1));
    EXPECT_EQ(1, ini.ReadInteger("ViewerSettings", "SCTextOverlayExport", -1));
    // No row was selected: the node key is not written.
    EXPECT_EQ("none", ini.ReadString("ViewerSettings", "SCNodeSelection", "none"));
    // A hidden window with its text still at the dash shows that the send stopped before it
    // reported any step.
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ("-", status->StatusText());
}

TEST_F(SecondaryCaptureWindow, CaptureFileNamesSkipTakenNamesAndCountOn)
{
    const std::string first = capture->NextCaptureFileName();
    EXPECT_EQ(Folder() + "/Secondary1.dcm", first);
    EXPECT_EQ(1, SecCaptureFileCounter);

    // A new run: Secondary1.dcm is there, so the counter goes on from 2.
    SecCaptureFileCounter = 0;
    devodirtest::writeFile(first, "taken");
    EXPECT_EQ(Folder() + "/Secondary2.dcm", capture->NextCaptureFileName());
    EXPECT_EQ(2, SecCaptureFileCounter);
    // The test wrote no Secondary2.dcm, yet the name moves on to 3: the counter advances with each
    // call, not only when a file is in the way.
    EXPECT_EQ(Folder() + "/Secondary3.dcm", capture->NextCaptureFileName());
    EXPECT_EQ("taken", devodirtest::readFile(first));
}

TEST_F(SecondaryCaptureWindow, StoreRunsOfOneFile)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    const std::filesystem::path ct = devodirtest::pydicomFile("CT_small.dcm");
    ASSERT_TRUE(devodirtest::SetupPydicomFile(ct));
    transfertest::StoreScpPeer accepting("STORESCP");
    transfertest::StoreScpPeer refusing("STORESCP", true);
    // The script exits with 0 but prints a failed association, so only a look at the output can
    // tell that the store failed.
    const std::string failedScript =
        Script("failed.sh", "echo 'E: Association Request Failed: 0006:0317 Peer aborted Association'\nexit 0\n");
    struct Case
    {
        const char* name;
        std::string tool;
        uint16_t port;
        int32_t result;
        // An empty string is found at position 0 of any output, so such a case checks only the
        // ending.
        const char* outputHolds;
        const char* end;
    };
    // The ending shows the code in decimal after a fixed 0x0: exit code 61 reads 0x061. The script
    // that exits with 0 is reported as 9 because of its failure text, and a tool that cannot be
    // started gives the system's message instead of a code.
    const std::vector<Case> cases{
        {"stored", DefaultDicomToolSetting("StoreTool"), accepting.port(), 0, "",
         "\r\nExit Code returned: 0x00    ( SUCCESSFUL )"},
        {"refused", DefaultDicomToolSetting("StoreTool"), refusing.port(), -1, "",
         "\r\nExit Code returned: 0x061    (   FAILED   )"},
        {"failure word", failedScript, accepting.port(), -1, "Association Request Failed",
         "\r\nExit Code returned: 0x09    (   FAILED   )"},
        {"missing tool", work.file("no-such-storescu"), accepting.port(), -1, "", "\r\nNo such file or directory"},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedValue<TQVString> tool(StoreTool, c.tool);
        // Each run needs a fresh copy, because the file is gone after the run, whether it was
        // stored or not.
        const std::string file = work.file("Capture" + std::to_string(++n) + ".dcm");
        std::filesystem::copy_file(ct, file);
        TQVString output;
        EXPECT_EQ(c.result, capture->RunStoreTool("127.0.0.1", c.port, "STORESCP", "DEVODIR", file, output));
        EXPECT_NE(std::string::npos, output.find(c.outputHolds)) << output;
        // Guards the substr below: with an output shorter than the ending, the unsigned
        // subtraction would wrap and substr would throw.
        ASSERT_GE(output.size(), std::string(c.end).size());
        EXPECT_EQ(c.end, output.substr(output.size() - std::string(c.end).size())) << output;
        EXPECT_TRUE(FileGone(file));
    }
    // Three cases use the accepting peer's port, but only the first delivers: the script makes no
    // connection and the missing tool does not start.
    EXPECT_EQ(1u, accepting.received().size()) << accepting.log();
    EXPECT_TRUE(refusing.received().empty());
}

TEST_F(SecondaryCaptureWindow, TheStatusWindowShowsProgressAndEveryFailure)
{
    status->SetHeight(TSCSendStatus::ShortHeight);
    EXPECT_EQ(117, status->Height());
    EXPECT_EQ(502, status->width());
    // The doubled percent sign is shown as a single one, so callers must escape it in the caption.
    status->SetProgress(33, "33 %%");
    EXPECT_EQ(33, status->GAU_COMPL->Position());
    EXPECT_EQ("33 %", status->GAU_COMPL->ShownCaption());
    status->SetErrorText("first\r\nExit Code returned: 0x01    (   FAILED   )");
    // An empty line appended here ends the current line. Without it "second" would be joined to
    // the exit code line. ErrorText also returns the line break of the first text as a plain
    // newline.
    status->AppendErrorLine("");
    status->SetErrorText(status->ErrorText() + "second");
    status->AppendErrorLine("");
    EXPECT_EQ("first\nExit Code returned: 0x01    (   FAILED   )\nsecond\n", status->ErrorText());
    status->SetHeight(TSCSendStatus::FullHeight);
    EXPECT_EQ(400, status->Height());
    status->Show();
    status->btnClose->OnClick();
    EXPECT_FALSE(status->isVisible());
}

} // namespace
