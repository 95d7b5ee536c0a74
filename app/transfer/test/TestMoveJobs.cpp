// Transfer jobs: the row record and its text form, the tool's arguments and
// log line, C-MOVE progress, and real store and move runs against DCMTK's
// storescp and dcmqrscp.

#include "ClosedPort.h"
#include "TransferTestSupport.h"

#include "DicomTestPeers.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <filesystem>

namespace {

using transfertest::FileGone;
using transfertest::InstanceAndPixels;
using transfertest::ScopedValue;
using transfertest::TransferJobs;

// Parses and writes the record's text form, in which "|||" ends each field: patient, series,
// progress, destination, state, number and then an optional reason. The number and the reason
// count only if their closing separator is there, so a text cut off in the middle of either gives
// 0 or an empty reason, not half a value.
TEST(MoveRecord, TextFormTable)
{
    struct Case
    {
        const char* text;
        const char* patient;
        const char* status;
        int32_t number;
        // Cases that leave the reason out expect an empty one, so a text that stops after its
        // number must not produce a reason.
        const char* reason = "";
    };
    const Case cases[] = {
        {"PATIENT^ONE|||Serie Nr: 3|||0%|||ARCHIV|||Warten...|||12|||", "PATIENT^ONE", "Warten...", 12},
        {"|||Serie Nr: 3|||0%|||ARCHIV|||Fertig|||-7|||", "", "Fertig", -7},
        // Without the final separator the number reads 0.
        {"P|||S|||0%|||ARCHIV|||Fehler|||12", "P", "Fehler", 0},
        {"P|||S", "P", "", 0},
        {"", "", "", 0},
        // A failed job's reason follows its number.
        {"P|||S|||0%|||ARCHIV|||Fehler|||12|||Refused: Move Destination unknown|||", "P", "Fehler", 12,
         "Refused: Move Destination unknown"},
        {"P|||S|||0%|||ARCHIV|||Fehler|||12|||unended", "P", "Fehler", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVSingleMoveData record;
        record.FromText(c.text);
        EXPECT_EQ(c.patient, record.GetPatient());
        EXPECT_EQ(c.status, record.GetStatus());
        EXPECT_EQ(c.number, record.GetNumber());
        EXPECT_EQ(c.reason, record.GetReason());
    }
    // The reason is written as a seventh field only when it is set. The records below without one
    // end right after the number, which is the form the first table case reads back.
    QVSingleMoveData failed("P", "S", "0%", "D", "Fehler", 3);
    failed.SetReason("No such file or directory");
    EXPECT_EQ("P|||S|||0%|||D|||Fehler|||3|||No such file or directory|||", failed.ToText());
    const QVSingleMoveData record("PATIENT^ONE", "Serie Nr: 3", "0%", "ARCHIV", "Warten...", 12);
    EXPECT_EQ("PATIENT^ONE|||Serie Nr: 3|||0%|||ARCHIV|||Warten...|||12|||", record.ToText());
    // An empty patient still writes its separator. Without it each later field would move up one
    // place when the text is read.
    EXPECT_EQ("|||S|||0%|||D|||Fertig|||0|||", QVSingleMoveData("", "S", "0%", "D", "Fertig", 0).ToText());
}

// Entering a job is enough to show its row, before any tool runs. With no destination given, the
// row falls back to the called AE title, IODSERVER.
TEST_F(TransferJobs, ANewJobShowsItsRowAtOnceWithTheCalledAETitleForAnEmptyDestination)
{
    Enter(12, work.file("list.txt"));
    ASSERT_EQ(1u, Rows().size());
    EXPECT_EQ("PATIENT^ONE|Serie Nr: 3|0%|IODSERVER|Warten...", Rows()[0]);
    // The row carries the job's number as its tag, which ties a row to its job.
    EXPECT_EQ(12, Row(0)->Tag);
    // Job 13 gets a row of its own on top, so index 0 now means this job and no longer job 12. Its
    // empty patient leaves the first column empty, and the given destination takes the place of
    // the called AE title.
    Enter(13, work.file("OMoveDataset1.dcm"), "", 104, "STORESCP");
    EXPECT_EQ("|Serie Nr: 3|0%|STORESCP|Warten...", Rows()[0]);
}

// The job file's ending picks the tool, and the command is built from the tool settings, the node
// and the job file. The argument list and the text for the log are checked separately because they
// differ.
TEST_F(TransferJobs, TheJobFileNamesTheKindAndTheArgumentsFollowTheSettings)
{
    struct Case
    {
        const char* jobFile;
        bool store;
    };
    // Upper and lower case make no difference to the ending, but the dot does: "list.TXT" is a
    // store job, while a file named just "txt" is a move job.
    for (const Case& c : {Case{"/w/list.TXT", true}, Case{"/w/OMoveDataset1.dcm", false}, Case{"abc", false},
                          Case{"txt", false}}) {
        SCOPED_TRACE(c.jobFile);
        EXPECT_EQ(c.store, QVSingleMoveHandler::IsStoreJobFile(c.jobFile));
    }
    QVSingleMoveHandler store("10.0.0.5", 11112, "ARCHIV", "DEVODIR", "", "/w/my list.TXT", 0, "P", "S", false, "");
    const QVToolCommand storeCommand = store.BuildCommand();
    // The blank in the path needs no quotes here, since each entry reaches the tool as one
    // argument. The list goes in as a single entry with "@" in front.
    EXPECT_EQ((std::vector<std::string>{"dcmsend", "+f", "-nh", "-nuc", "-to", "3", "+dly", "-v", "+v", "10.0.0.5",
                                        "11112", "+v", "-v", "-aet", "DEVODIR", "-aec", "ARCHIV", "@/w/my list.TXT"}),
              storeCommand.Arguments);
    // The text quotes the path because of its blank and leaves out the "@", so it cannot be split
    // up again to get the arguments.
    EXPECT_EQ("dcmsend +f -nh -nuc -to 3 +dly -v +v 10.0.0.5 11112 +v -v -aet DEVODIR -aec ARCHIV \"/w/my list.TXT\"",
              storeCommand.Text);

    // A quoted part of the setting must stay one argument: the quotes go and the blank inside
    // stays, giving the single entry "-k 0008,0052=STUDY" next to "-to" and "3".
    ScopedValue<TQVString> params(MoveParams, "-to 3 \"-k 0008,0052=STUDY\"");
    QVSingleMoveHandler move("10.0.0.5", 104, "IODSERVER", "DEVODIR", "STORESCP", "abc", 0, "P", "S", false, "");
    const QVToolCommand moveCommand = move.BuildCommand();
    // A move job names its destination with "-aem" and passes the identifier file as it is,
    // without "@".
    EXPECT_EQ((std::vector<std::string>{"movescu", "-to", "3", "-k 0008,0052=STUDY", "10.0.0.5", "104", "-aet",
                                        "DEVODIR", "-aec", "IODSERVER", "-aem", "STORESCP", "abc"}),
              moveCommand.Arguments);

    // A given command stands as it is.
    QVSingleMoveHandler given("", 0, "", "", "", "/nothing", 0, "", "", false, "",
                              QVToolCommand{{"dcmodify", "-ie", "a b.dcm"}, "dcmodify -ie \"a b.dcm\""});
    // Neither the job file "/nothing" nor the empty node gets into a given command, and its
    // argument with a blank stays whole.
    EXPECT_EQ((std::vector<std::string>{"dcmodify", "-ie", "a b.dcm"}), given.BuildCommand().Arguments);
    EXPECT_EQ("dcmodify -ie \"a b.dcm\"", given.BuildCommand().Text);
}

// The total is the largest completed count plus the last remaining, failed and warned counts. The
// row changes only when that total is above zero.
TEST_F(TransferJobs, ProgressTable)
{
    struct Case
    {
        const char* text;
        // What ParseProgress returns: whether both a completed and a remaining count were read. It
        // is true for the refused move as well, whose total is 0 and whose row therefore stays at
        // "0%".
        bool found;
        const char* progress;
    };
    // Worked totals: the first case keeps 5 as the largest completed count and takes 16 as the
    // last remaining one, so 5 + 16 = 21. "none" reads as 0, hence 3 + 0 = 3. In "12 x" the rest
    // after the number is ignored, so 12 + 28 = 40. With failed and warned images it is 2 + 0 + 3
    // + 1 = 6.
    const Case cases[] = {
        // Largest completed count, last remaining count.
        {"NumberOfCompletedSubOperations: 5\nNumberOfRemainingSubOperations: 15\n"
         "NumberOfCompletedSubOperations: 4\nNumberOfRemainingSubOperations: 16\n",
         true, "5 von 21 Bildern"},
        // DCMTK's debug dump of a C-MOVE response.
        {"D: Completed Suboperations       : 3\nD: Remaining Suboperations       : none\n", true, "3 von 3 Bildern"},
        {"I: NumberOfCompletedSubOperations: 12 x\nI: NumberOfRemainingSubOperations: 28\n", true, "12 von 40 Bildern"},
        // Failed and warned sub-operations are images of the move too.
        {"D: Remaining Suboperations       : none\nD: Completed Suboperations       : 2\n"
         "D: Failed Suboperations          : 3\nD: Warning Suboperations         : 1\n",
         true, "2 von 6 Bildern"},
        // Refused before any image was counted: nothing to show.
        {"D: Remaining Suboperations       : none\nD: Completed Suboperations       : 0\n", true, "0%"},
        // An unfinished last line is not read; one count alone is no progress.
        {"NumberOfCompletedSubOperations: 5\nNumberOfRemainingSubOperations: 15", false, "0%"},
        {"NumberOfCompletedSubOperations: 5\n", false, "0%"},
        {"D: Completed Suboperations : \n D: Remaining Suboperations xx: 1\n", false, "0%"},
    };
    // Each case enters a job under a new number. Counts add up over a job's whole output, so a
    // shared job would carry the largest count of one case into the next, and a new number also
    // puts the row on top, where Rows()[0] finds it.
    int32_t number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVSingleMoveHandler* job = Enter(number, work.file("m.dcm"));
        EXPECT_EQ(c.found, job->ParseProgress(c.text));
        // The row follows at once.
        EXPECT_EQ(std::string("PATIENT^ONE|Serie Nr: 3|") + c.progress + "|IODSERVER|" +
                      (std::string(c.progress) != "0%" ? "Senden..." : "Warten..."),
                  Rows()[0]);
        ++number;
    }
}

// The reasons a failed tool gives, as its row's hint shows them, and the
// files a store tool reports sent.
TEST(ToolOutput, ReasonAndSentFilesTable)
{
    struct Case
    {
        const char* name;
        const char* output;
        // Whether the output by itself marks the run as failed. This is separate from the reason:
        // a refused move gives a reason while this stays false.
        bool failure;
        const char* reason;
        // Files sent, not files accepted: the case with one Success and one Error response expects
        // 2.
        int32_t sent;
    };
    // The cases fix which line wins as the reason. The DIMSE status of the dump beats the earlier
    // "error status" line, and its code and the trailing carriage return are cut off. An error
    // response beats the "NOT sent" summary, which is used only when nothing better came. Among
    // error lines the first one wins, without its "E: " or "F: " prefix.
    const Case cases[] = {
        {"move destination unknown",
         "I: Sending Move Request\nW: Move response with error status (Refused: MoveDestinationUnknown)\n"
         "D: Failed Suboperations          : 0\n"
         "D: DIMSE Status                  : 0xa801: Refused: Move Destination unknown\r\n",
         false, "Refused: Move Destination unknown", 0},
        {"response status without the dump", "W: Move response with error status (Refused: MoveDestinationUnknown)\n",
         false, "Refused: MoveDestinationUnknown", 0},
        {"success status is no reason", "D: DIMSE Status                  : 0x0000: Success\n", false, "", 0},
        {"rejected association",
         "I: negotiating network association ...\nF: cannot negotiate network association: DUL Association Rejected\n",
         false, "cannot negotiate network association: DUL Association Rejected", 0},
        {"first error line",
         "E: Association Request Failed: 0006:0317 Peer aborted Association\nE: second\n", true,
         "Association Request Failed: 0006:0317 Peer aborted Association", 0},
        {"failure word alone", "something failed here\n", true, "something failed here", 0},
        {"unstored files counted",
         "I: Sending C-STORE Request (MsgID 1, CT)\nI: Received C-STORE Response (Success)\n"
         "I: Sending C-STORE Request (MsgID 2, MR)\nI: Received C-STORE Response (Error: Cannot understand)\n"
         "I: - NOT sent to the peer   : 1\n",
         true, "Error: Cannot understand", 2},
        {"unstored files counted without a reason", "I: - NOT sent to the peer   : 1\n", true,
         "- NOT sent to the peer   : 1", 0},
        {"storescu", "I: Sending Store Request (MsgID 1, CT)\nI: Received Store Response (Success)\n", false, "", 1},
        {"a record separator in a reason", "E: a|||b\n", false, "a///b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolOutputReader reader(true);
        std::string_view rest(c.output);
        // Feeds the reader one line at a time without the newline. Text after the last newline
        // would not be fed at all, so each case's output has to end with one.
        for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
            reader.Line(rest.substr(0, end));
            // Drops the line together with its newline, so that the next search starts at the next
            // line and not at the same newline again.
            rest.remove_prefix(end + 1);
        }
        EXPECT_EQ(c.failure, reader.TellsFailure());
        // A "|||" in the tool's words comes out as "///". The reason travels as a field of the
        // record's text, where a real separator would end it early.
        EXPECT_EQ(c.reason, reader.Reason());
        EXPECT_EQ(c.sent, reader.FilesSent());
        // The function for a whole output must reach the same verdict as the reader that got it
        // line by line.
        EXPECT_EQ(c.failure, ToolOutputTellsFailure(c.output, true));
    }
    // An overlong line is cut to LongestReason characters. The "E: " prefix is taken off first and
    // does not use up any of that length.
    ToolOutputReader reader(true);
    reader.Line("E: " + std::string(1000, 'x'));
    EXPECT_EQ(std::string(ToolOutputReader::LongestReason, 'x'), reader.Reason());
}

// The script stops at go1 and go2, so the test can look at the row between two pieces of output.
// Each wait gives up after 6000 steps of 0.01 seconds, about a minute, so the script ends even if
// the test stops early.
TEST_F(TransferJobs, ProgressLinesSplitOverReadsAreReadWholeAndTheCountsSpanTheWholeOutput)
{
    // Three pieces: the first ends in the middle of a key, the second
    // completes it, the third brings both counts.
    MoveTool = Script("chunks.sh", "cd '" + work.path() + "'\n"
                                   "printf 'NumberOfCompletedSubOperations: 2\\nNumberOfRemainingSubOperations: 8\\n"
                                   "NumberOfCompl'\n"
                                   "n=0; while [ ! -e go1 ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n"
                                   "printf 'etedSubOperations: 9\\nNumberOfRemainingSubOperations: 1\\n'\n"
                                   "n=0; while [ ! -e go2 ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n"
                                   "printf 'NumberOfCompletedSubOperations: 5\\nNumberOfRemainingSubOperations: 5\\n'\n");
    MoveParams = "";
    // A job file that does not end in ".txt" makes this a move job, so MoveTool runs.
    QVSingleMoveHandler* job = Enter(3, work.file("m.dcm"));
    job->Resume();
    // 2 completed and 8 remaining give 10. The unfinished "NumberOfCompl" at the end of this piece
    // must be kept for later and not dropped.
    ASSERT_TRUE(transfertest::ServeUntil([&] { return Row(0)->ColumnText(1) == "2 von 10 Bildern"; }));
    File("go1");
    // The line begun in the first piece is read whole once the second ends it.
    ASSERT_TRUE(transfertest::ServeUntil([&] { return Row(0)->ColumnText(1) == "9 von 10 Bildern"; }))
        << Row(0)->ColumnText(1);
    File("go2");
    ASSERT_TRUE(transfertest::ServeUntil([&] { return job->Finished(); }));
    // The largest completed count of the whole output, the last remaining one.
    EXPECT_EQ("PATIENT^ONE|Serie Nr: 3|9 von 14 Bildern|IODSERVER|Fertig", Rows()[0]);
}

// A store job of thousands of files runs for minutes: its row counts the
// files the tool reports stored while the tool still works, not at its end.
TEST_F(TransferJobs, AStoreJobCountsTheFilesSentWhileTheToolRuns)
{
    // The script reports one stored file, then waits for go1 and later for go2 before it reports
    // the next. The job can therefore not finish while the test checks the counts in between.
    ScopedValue<TQVString> tool(
        StoreTool, Script("store.sh", "cd '" + work.path() + "'\n"
                                      "echo 'I: Sending C-STORE Request (MsgID 1, CT)'\n"
                                      "echo 'I: Received C-STORE Response (Success)'\n"
                                      "n=0; while [ ! -e go1 ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n"
                                      "echo 'I: Sending C-STORE Request (MsgID 2, CT)'\n"
                                      "echo 'I: Received C-STORE Response (Success)'\n"
                                      "n=0; while [ ! -e go2 ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n"
                                      "echo 'I: Sending C-STORE Request (MsgID 3, CT)'\n"
                                      "echo 'I: Received C-STORE Response (Success)'\n"));
    // Three files listed; a blank line names none.
    const std::string list = File("Send1.txt", "\"a.dcm\"\n\n\"b.dcm\"\n\"c.dcm\"\n");
    QVSingleMoveHandler* job = Enter(1, list);
    job->Resume();
    // The total comes from the list and not from the tool, which reports no remaining count: three
    // entries, with the blank line left out.
    ASSERT_TRUE(transfertest::ServeUntil([&] { return Row(0)->ColumnText(1) == "1 von 3 Bildern"; }))
        << "the first file sent was not counted while the tool ran: " << Rows()[0];
    File("go1");
    ASSERT_TRUE(transfertest::ServeUntil([&] { return Row(0)->ColumnText(1) == "2 von 3 Bildern"; }))
        << "the second file sent was not counted while the tool ran: " << Rows()[0];
    // The script still waits for go2 here, which shows that "2 von 3" was reached during the run
    // and not worked out at its end.
    EXPECT_FALSE(job->Finished());
    File("go2");
    ASSERT_TRUE(transfertest::ServeUntil([&] { return job->Finished(); })) << Rows()[0];
    EXPECT_EQ("PATIENT^ONE|Serie Nr: 3|3 von 3 Bildern|IODSERVER|Fertig", Rows()[0]) << job->GetOutput();
}

// Sends two files with the real tool to a real receiver, then checks the row, the end of the
// output, the removal of the list and the received images themselves.
TEST_F(TransferJobs, AStoreJobSendsTheListedFilesToStorescp)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    const std::filesystem::path ct = devodirtest::pydicomFile("CT_small.dcm");
    const std::filesystem::path mr = devodirtest::pydicomFile("MR_small.dcm");
    ASSERT_TRUE(devodirtest::SetupPydicomFile(ct));
    // One of the files lies in a folder with a blank in its name.
    std::filesystem::create_directories(work.file("a folder"));
    const std::string mrCopy = work.file("a folder/MR_small.dcm");
    std::filesystem::copy_file(mr, mrCopy);
    transfertest::StoreScpPeer peer("STORESCP");
    // Each path stands in quotes on its own line, which keeps the folder name with the blank in
    // one piece.
    const std::string list = File("Send1.txt", "\"" + ct.string() + "\"\n\"" + mrCopy + "\"\n");

    QVSingleMoveHandler* job = Enter(1, list, "PATIENT^ONE", peer.port());
    RunToEnd(job);
    EXPECT_EQ("Fertig", job->GetRecord().GetStatus()) << job->GetOutput();
    const TQVString output = job->GetOutput();
    // The job adds this line after the tool's own output, so it is looked for at the very end.
    const std::string success = "\r\nExit Code returned: 0x00    ( SUCCESSFUL )";
    // Must hold before the subtraction below: the sizes are unsigned, and a shorter output would
    // wrap around to a huge start and make substr throw.
    ASSERT_GE(output.size(), success.size());
    EXPECT_EQ(success, output.substr(output.size() - success.size()));
    EXPECT_EQ("Fertig", Row(0)->ColumnText(3));
    // The files dcmsend reports stored, against the list's entries.
    EXPECT_EQ("2 von 2 Bildern", Row(0)->ColumnText(1));
    // The job removes its list when it ends, but not the images named in it: both are read again
    // below.
    EXPECT_TRUE(FileGone(list));

    const std::vector<std::string> received = peer.received();
    // Stops the test here if a file is missing, because received[0] and received[1] are read next.
    ASSERT_EQ(2u, received.size()) << peer.log();
    std::vector<std::pair<std::string, std::string>> sent{InstanceAndPixels(ct.string()), InstanceAndPixels(mrCopy)};
    std::vector<std::pair<std::string, std::string>> got{InstanceAndPixels(received[0]),
                                                         InstanceAndPixels(received[1])};
    // The receiver's files need not come back in the order they were sent, so both sides are
    // sorted before they are compared.
    std::sort(sent.begin(), sent.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(sent, got);
    // Two empty pixel values would compare as equal, so at least one sent file must really hold
    // pixels for the comparison to mean something.
    EXPECT_FALSE(sent[0].second.empty());
}

// Three ways for a store job to fail: the receiver refuses the association, the tool prints an
// error yet exits with 0, and the tool cannot be started. Each must end in "Fehler" with its
// reason in the row, in the hint and in one log line.
TEST_F(TransferJobs, StoreFailuresTable)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    const std::filesystem::path ct = devodirtest::pydicomFile("CT_small.dcm");
    transfertest::StoreScpPeer refusing("STORESCP", true);
    // Exits with 0 on purpose: the error line alone has to turn the job into a failure.
    const std::string failedScript =
        Script("failed.sh", "echo 'E: Association Request Failed: 0006:0317 Peer aborted Association'\nexit 0\n");
    struct Case
    {
        const char* name;
        std::string tool;
        const char* outputHolds;
        // How the output must end. The exit code follows "0x0" in decimal digits, so movescu's 69
        // in the move test below reads 0x069. A tool that never started has no such line, and its
        // output ends with the system's error text.
        const char* end;
        // The row's hint over its state.
        const char* reason;
    };
    const std::vector<Case> cases{
        {"refused", DefaultDicomToolSetting("StoreTool"), "", "Exit Code returned: 0x061    (   FAILED   )",
         "cannot negotiate network association: DUL Association Rejected"},
        {"failure word", failedScript, "Association Request Failed", "Exit Code returned: 0x09    (   FAILED   )",
         "Association Request Failed: 0006:0317 Peer aborted Association"},
        {"missing tool", work.file("no-such-storescu"), "No such file or directory", "No such file or directory",
         "No such file or directory"},
    };
    int32_t number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What an administrator acts on: WARN and above.
        devodirtest::LogCapture log{QV_LOG_WARN};
        ScopedValue<TQVString> tool(StoreTool, c.tool);
        // Written anew for each case, since a job removes its list even when it fails.
        const std::string list = File("Send" + std::to_string(number) + ".txt", "\"" + ct.string() + "\"\n");
        QVSingleMoveHandler* job = Enter(number, list, "PATIENT^ONE", refusing.port());
        RunToEnd(job);
        // The record's state stays the bare word "Fehler"; the reason is a separate field and is
        // joined to it only in the row's text.
        EXPECT_EQ("Fehler", job->GetRecord().GetStatus());
        // The reason stands in the row's text, not only in its hint, and
        // in one log line with the node.
        EXPECT_EQ("Fehler: " + std::string(c.reason), Row(0)->ColumnText(3));
        EXPECT_EQ(std::string(c.reason), Row(0)->ColumnHint(3)) << job->GetOutput();
        EXPECT_EQ(std::string(c.reason), Row(0)->Hint());
        // Exactly one line at WARN or above may carry this message, so a job that reported its
        // failure twice would fail here.
        EXPECT_EQ(1u, log.count("Transfer " + std::to_string(number) + " to IODSERVER failed: " + c.reason))
            << log.text();
        const TQVString output = job->GetOutput();
        EXPECT_NE(std::string::npos, output.find(c.outputHolds)) << output;
        ASSERT_GE(output.size(), std::string(c.end).size());
        EXPECT_EQ(c.end, output.substr(output.size() - std::string(c.end).size())) << output;
        EXPECT_TRUE(job->IsFinished());
        EXPECT_TRUE(FileGone(list));
        ++number;
    }
    // Checked after all the cases: none of them may have delivered a file.
    EXPECT_TRUE(refusing.received().empty());
}

// A study-level C-MOVE identifier as the send dialog writes it: no meta
// header, implicit VR little endian.
void WriteStudyIdentifier(const std::string& path, const std::string& ctFile)
{
    DcmFileFormat source;
    // The fatal assertions need a function that returns void, and they leave only this function,
    // not the test that called it.
    ASSERT_TRUE(source.loadFile(ctFile.c_str()).good());
    OFString study, patient;
    source.getDataset()->findAndGetOFString(DCM_StudyInstanceUID, study);
    source.getDataset()->findAndGetOFString(DCM_PatientID, patient);
    DcmDataset identifier;
    // The level says what is to be moved, and the study's instance UID below says which one. Both
    // values are taken from the source file, so they match what the archive was given.
    identifier.putAndInsertString(DCM_QueryRetrieveLevel, "STUDY");
    identifier.putAndInsertString(DCM_PatientID, patient.c_str());
    identifier.putAndInsertString(DCM_StudyInstanceUID, study.c_str());
    // Saving the dataset and not a DcmFileFormat is what leaves out the meta header.
    ASSERT_TRUE(identifier.saveFile(path.c_str(), EXS_LittleEndianImplicit).good());
}

// Runs three moves against a real archive: one that succeeds, one to a destination the archive
// does not know, and one to a known destination where nothing listens.
TEST_F(TransferJobs, AMoveJobMovesAStudyFromTheArchiveToStorescp)
{
    ASSERT_TRUE(devodirtest::SetupProgram("dcmqrscp", "dcmtk"));
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    // Comes before the archive, which needs the destination's port to know where to send the
    // images.
    transfertest::StoreScpPeer destination("STORESCP");
    transfertest::ArchivePeer archive("STORESCP", destination.port());
    std::string stored;
    // The study has to be in the archive before the move asks for it.
    ASSERT_TRUE(archive.store({ct}, stored)) << stored;

    devodirtest::LogCapture log;
    const std::string identifier = work.file("OMoveDataset1.dcm");
    WriteStudyIdentifier(identifier, ct);
    QVSingleMoveHandler* job = Enter(1, identifier, "PATIENT^ONE", archive.port(), "STORESCP");
    RunToEnd(job);
    EXPECT_EQ("PATIENT^ONE|Serie Nr: 3|1 von 1 Bildern|STORESCP|Fertig", Rows()[0]) << job->GetOutput();
    // The "-d" makes movescu dump the responses, and the sub-operation counts behind "1 von 1
    // Bildern" are read from that dump.
    EXPECT_EQ(1u, log.count("MoveCmd: movescu -to 3 -v -d 127.0.0.1 " + std::to_string(archive.port()) +
                            " -aet DEVODIR -aec IODSERVER -aem STORESCP \"" + identifier + "\""));
    EXPECT_TRUE(FileGone(identifier));
    const std::vector<std::string> received = destination.received();
    ASSERT_EQ(1u, received.size()) << archive.log();
    EXPECT_EQ(InstanceAndPixels(ct).first, InstanceAndPixels(received[0]).first);

    // An AE title the archive does not know: movescu ends with 69.
    const std::string unknown = work.file("OMoveDataset2.dcm");
    // A new identifier is needed for each move, because the job before it removed its own.
    WriteStudyIdentifier(unknown, ct);
    QVSingleMoveHandler* failing = Enter(2, unknown, "PATIENT^ONE", archive.port(), "NOBODY");
    RunToEnd(failing);
    EXPECT_EQ("Fehler", failing->GetRecord().GetStatus());
    EXPECT_NE(std::string::npos, failing->GetOutput().find("Exit Code returned: 0x069    (   FAILED   )"));
    // The row says why where it says "Fehler", in the user's words with the
    // archive's own after them, and so does one log line; the archive
    // counted no image, so the row shows no count.
    const std::string unknownReason =
        "Das Archiv kennt das Ziel NOBODY nicht (Refused: Move Destination unknown)";
    EXPECT_EQ("PATIENT^ONE|Serie Nr: 3|0%|NOBODY|Fehler: " + unknownReason, Rows()[0]);
    EXPECT_EQ(unknownReason, Row(0)->ColumnHint(3)) << failing->GetOutput();
    EXPECT_EQ(1u, log.count("Transfer 2 to NOBODY failed: " + unknownReason)) << log.text();
    // Still the one file of the first move: the refused one delivered nothing.
    EXPECT_EQ(1u, destination.received().size());

    // A destination the archive knows but where nothing listens: the archive
    // counts the study's image as failed, and says only that it is out of
    // resources; the row names the destination as the cause and counts the
    // image.
    const devodirtest::ClosedPort closed;
    // A second archive is set up because the first one was told only about STORESCP. This one maps
    // DEADNODE to the closed port.
    transfertest::ArchivePeer deadEnd("DEADNODE", closed.port());
    ASSERT_TRUE(deadEnd.store({ct}, stored)) << stored;
    const std::string unreachable = work.file("OMoveDataset3.dcm");
    WriteStudyIdentifier(unreachable, ct);
    QVSingleMoveHandler* silent = Enter(3, unreachable, "PATIENT^ONE", deadEnd.port(), "DEADNODE");
    RunToEnd(silent);
    const std::string silentReason = "Das Ziel DEADNODE antwortet dem Archiv nicht (Refused: Out of resources - "
                                     "Unable to perform sub-operations)";
    // 0 completed and 1 failed image give a total of 1, so a count is shown here, unlike for the
    // unknown destination, where the archive counted nothing.
    EXPECT_EQ("PATIENT^ONE|Serie Nr: 3|0 von 1 Bildern|DEADNODE|Fehler: " + silentReason, Rows()[0])
        << silent->GetOutput();
    EXPECT_EQ(1u, log.count("Transfer 3 to DEADNODE failed: " + silentReason)) << log.text();
}

// The job is given a folder to clean up that holds a file and a link to a file outside. Both
// entries must go, but the link itself has to be removed and not followed.
TEST_F(TransferJobs, TheCleanUpFolderIsEmptiedAndRemovedAtTheEndButNotWhatItsLinksPointTo)
{
    StoreTool = Script("ok.sh", "exit 0\n");
    const std::string outside = File("outside.dcm", "keep");
    const std::string folder = work.file("Send1");
    std::filesystem::create_directories(folder);
    devodirtest::writeFile(folder + "/IM1.dcm", "x");
    std::filesystem::create_symlink(outside, folder + "/link.dcm");
    const std::string list = File("Send1.txt", "\"" + folder + "/IM1.dcm\"\n");
    auto job = std::make_unique<QVSingleMoveHandler>("127.0.0.1", 104, "IODSERVER", "DEVODIR", "", list, 1, "P", "S",
                                                     true, folder);
    // Taken before the move below, which leaves job empty. The table owns the job from then on,
    // and raw stays valid as long as the entry does.
    QVSingleMoveHandler* raw = job.get();
    // The key must be the job's own number, 1, since that is how a row finds its job.
    MoveJobTable[1] = std::move(job);
    RunToEnd(raw);
    EXPECT_EQ("Fertig", raw->GetRecord().GetStatus());
    EXPECT_FALSE(std::filesystem::exists(folder));
    // The link's target keeps its content, so only the link was deleted.
    EXPECT_EQ("keep", devodirtest::readFile(outside));
    EXPECT_TRUE(transfertest::FileGone(list));
}

} // namespace
