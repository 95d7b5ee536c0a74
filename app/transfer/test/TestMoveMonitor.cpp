// The transfer monitor: its window, the rows the jobs report, the one-at-a-
// time start of the jobs, cancel and clear, the log, and the send-originals
// tool window.

#include "TransferTestSupport.h"
#include "../../ui/test/SkinFontSupport.h"

#include "QVSingleMoveData.h"
#include "TElMemo.h"
#include "TMoveLogger.h"
#include "TOriginalSenden.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QImage>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

using transfertest::FileGone;
using transfertest::ServeUntil;
using transfertest::TransferJobs;

// The window with the program's text table.
class MoveMonitorForm : public TransferJobs
{
protected:
    MoveMonitorForm()
    {
        // The text table is global, so the old one is kept here and handed back in the destructor
        // for the tests that follow.
        saved = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        // Built only after the table has been replaced, because the window takes its captions from
        // it.
        texted = std::make_unique<TMoveMonitor>(nullptr);
    }
    ~MoveMonitorForm() override
    {
        // Reverse order of the constructor: the window goes first, while the table it was built
        // with still exists.
        texted.reset();
        TextTable = std::move(saved);
    }
    std::unique_ptr<QVLanguage> saved;
    std::unique_ptr<TMoveMonitor> texted;
};

TEST_F(MoveMonitorForm, TheWindowCarriesTheTextTablesCaptionsAndTheSkin)
{
    TMoveMonitor& form = *texted;
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QSize(944, 563), form.size());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ("Übertragungsmonitor", form.Caption());
    EXPECT_EQ(QRect(16, 40, 905, 452), form.ElTree1->geometry());
    const std::array<std::pair<const char*, int32_t>, 5> columns{
        {{"Patient", 177}, {"Untersuchung", 194}, {"Fortschritt", 204}, {"Ziel", 153}, {"Kommentar", 150}}};
    // Ends the test on a wrong column count, before the loop asks for five sections.
    ASSERT_EQ(5, form.ElTree1->HeaderSectionCount());
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(columns[size_t(i)].first, form.ElTree1->HeaderSectionText(i));
        EXPECT_EQ(columns[size_t(i)].second, form.ElTree1->HeaderSectionWidth(i));
    }
    EXPECT_EQ("Lösche fertige Übertragungen", form.btnClear->Caption());
    EXPECT_EQ("Übertragung Abbrechen", form.btnCancel->Caption());
    EXPECT_EQ(QRect(360, 498, 281, 36), form.btnClear->geometry());
    EXPECT_EQ(QRect(664, 498, 257, 36), form.btnCancel->geometry());
    ASSERT_NE(nullptr, SkinOf(&form));
    EXPECT_EQ(710, SkinOf(&form)->GlyphNumber());
    // This timer starts the waiting jobs, looking every 100 milliseconds.
    EXPECT_EQ(100u, form.ThreadStarter->Interval());
    EXPECT_TRUE(form.ThreadStarter->Enabled());
    EXPECT_NE(nullptr, form.Handle());

    // Hidden by the unused hide handler; the timer runs on while hidden.
    form.Show();
    form.btnHideClick(nullptr);
    EXPECT_FALSE(form.isVisible());
    // Were the timer to stop with the window, jobs entered while the monitor is hidden would never
    // start.
    EXPECT_TRUE(form.ThreadStarter->Enabled());
}

// At the program's font size the skin's tree font is far taller than the
// design's 8 points: the header shows its captions whole (their descenders
// too), never lower than its designed 19 pixels.
TEST_F(MoveMonitorForm, TheHeaderShowsItsCaptionsWholeAtTheProgramsFontSize)
{
    // 1 point tests the lower limit, where the font needs less than 19 pixels. 14 and 20 points
    // test that the header grows with its font.
    for (const int32_t points : {1, 14, 20}) {
        SCOPED_TRACE(points);
        const std::unique_ptr<TMoveMonitor> form = uitest::MakeAtFontSize<TMoveMonitor>(points);
        QHeaderView* header = form->ElTree1->header();
        EXPECT_GE(header->height(), 19);
        EXPECT_GE(header->height(), header->sizeHint().height());
        // Strictly greater, so that some room is left around the text's full height, descenders
        // included.
        EXPECT_GT(header->height(), QFontMetrics(header->font()).height());
    }
}

// A row's progress and state show whole: a store job's count with its
// refusals and decoded files, a failure with its reason. The columns keep
// to the tree's inside, at the design's font and at the program's own size
// (14 points, where the window grows for them within its screen). Run on a
// Full HD screen by the case below.
TEST_F(TransferJobs, DISABLED_TheProgressAndStateOfARowShowWholeChild)
{
    // The needed width depends on the screen, so this stops at once on a smaller one. The case is
    // disabled in a normal run and started by the one below in a process with a screen of its own.
    ASSERT_GE(QGuiApplication::primaryScreen()->availableGeometry().width(), 1920);
    QVSingleMoveData failed("MUSTERMANN^MAX", "Serie Nr: 3", "25 von 50 Bildern, 25 abgelehnt, 3 dekomprimiert",
                            "ARCHIV", "Fehler", 7);
    failed.SetReason("Das Ziel antwortet nicht");
    const QVSingleMoveData done("MUSTERMANN^MAX", "Serie Nr: 4", "50 von 50 Bildern", "BEFUND", "Fertig", 8);
    // 0 stands for the fixture's own window at the design's font; any other value builds a second
    // window at that size.
    for (const int32_t points : {0, 14}) {
        SCOPED_TRACE(std::to_string(points) + " points");
        std::unique_ptr<TMoveMonitor> sized;
        if (points != 0) {
            sized = uitest::MakeAtFontSize<TMoveMonitor>(points);
            // ShowMoveStatusRow writes to the window this global points to, so it has to be
            // switched before the rows are shown.
            frmMoveMonitor = sized.get();
        }
        TElTree& tree = *frmMoveMonitor->ElTree1;
        ShowMoveStatusRow(done.ToText());
        ShowMoveStatusRow(failed.ToText());
        ASSERT_EQ(tree.Items().RootCount(), 2);
        const QFontMetrics metrics(tree.font());
        int32_t total = 0;
        for (int32_t c = 0; c < tree.HeaderSectionCount(); ++c)
            total += tree.HeaderSectionWidth(c);
        // The columns together may not be wider than the tree's inside, so widening one for its
        // text must not push another out of view.
        EXPECT_LE(total, tree.maximumViewportSize().width());
        // The buttons stay inside the window.
        for (QWidget* button : {static_cast<QWidget*>(frmMoveMonitor->btnClear),
                                static_cast<QWidget*>(frmMoveMonitor->btnCancel)})
            EXPECT_TRUE(frmMoveMonitor->rect().contains(QRect(button->pos(), button->size())));
        for (int32_t i = 0; i < 2; ++i) {
            TElTreeItem* row = tree.Items().RootItem(i);
            // Columns 2 and 4: the progress and the state; a column's text
            // is drawn 2 pixels in from each side.
            for (const int32_t c : {2, 4}) {
                // ColumnText does not count the first column, whose text is Text(). Header section
                // 2 is therefore ColumnText(1), and section 4 is ColumnText(3).
                const QString text = QString::fromStdString(row->ColumnText(size_t(c - 1)));
                // Takes off the 2 pixels on each side, so a section of 204 pixels leaves 200 for
                // the text, which must fit with one pixel to spare.
                EXPECT_GE(tree.HeaderSectionWidth(c) - 4, metrics.horizontalAdvance(text) + 1) << text.toStdString();
            }
        }
        // Points the global back to the fixture's window before sized is destroyed at the end of
        // this pass; otherwise it would point to a deleted window.
        frmMoveMonitor = monitor.get();
    }
}

// Qt reads the screen layout when the application starts, so a Full HD screen cannot be set up
// inside this process. The case runs the disabled one in a child process whose platform setting
// names the file written here.
TEST(MoveMonitorRows, TheProgressAndStateOfARowShowWholeOnAFullHdScreen)
{
    devodirtest::TempFolder folder("devodir-monitor-screen");
    const std::string screens = folder.file("screens.json");
    devodirtest::writeFile(screens,
                           R"({"screens":[{"name":"A","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})");
    std::string output;
    EXPECT_EQ(devodirtest::RunTestsInChild("TransferJobs.DISABLED_TheProgressAndStateOfARowShowWholeChild",
                                           {"QT_QPA_PLATFORM=offscreen:configfile=" + screens}, output),
              0)
        << output;
}

TEST_F(TransferJobs, TheFocusedRowIsFramedInWhite)
{
    Enter(1, work.file("a.txt"));
    Enter(2, work.file("b.txt"));
    TElTree& tree = *monitor->ElTree1;
    tree.resize(905, 452);
    // Job 2 was entered last and is on top, so it gets the focus, and job 1 in Row(1) serves as
    // the comparison.
    tree.SetItemFocused(Row(0));
    const QImage focused = tree.PaintRow(Row(0), true);
    const QImage other = tree.PaintRow(Row(1), false);
    // The pixel reads below need a real image.
    ASSERT_FALSE(focused.isNull());
    const QRect rect = tree.ItemRect(Row(0));
    // The frame starts at the text cell of the first column and not at the image's left edge, so
    // the left side is checked there.
    const int32_t left = tree.TextCellLeft(0);
    const int32_t middle = focused.width() / 2;
    // One pixel on each side of the frame: top, bottom, left and right. The row without focus must
    // not be white at the top and left spots.
    EXPECT_EQ(QColor(Qt::white), focused.pixelColor(middle, 0));
    EXPECT_EQ(QColor(Qt::white), focused.pixelColor(middle, rect.height() - 1));
    EXPECT_EQ(QColor(Qt::white), focused.pixelColor(left, rect.height() / 2));
    EXPECT_EQ(QColor(Qt::white), focused.pixelColor(focused.width() - 1, rect.height() / 2));
    EXPECT_NE(QColor(Qt::white), other.pixelColor(middle, 0));
    EXPECT_NE(QColor(Qt::white), other.pixelColor(left, rect.height() / 2));
}

// A store tool for the queue tests: a list named "quick..." ends at once,
// "fail..." ends with 3, any other waits until "<list>.go" exists; each
// leaves "<list>.started".
std::string QueueTool(TransferJobs& test, const std::function<std::string(const std::string&, const std::string&)>&
                                              script)
{
    (void)test;
    // The loop leaves the last argument in "last", which for a store job is the list with "@" in
    // front; "${last#@}" takes that off. The marker is written before the name is looked at, so
    // even a list that ends at once leaves its trace. The wait gives up after about a minute.
    return script("queue.sh", "for a; do last=$a; done\n"
                              "f=${last#@}\n"
                              "echo started > \"$f.started\"\n"
                              "case \"$f\" in\n"
                              "*quick*) exit 0 ;;\n"
                              "*fail*) exit 3 ;;\n"
                              "esac\n"
                              "n=0; while [ ! -e \"$f.go\" ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n");
}

class MonitorQueue : public TransferJobs
{
protected:
    MonitorQueue()
    {
        // Set in the constructor, so the tool is in place before a test enters its first job.
        StoreTool = QueueTool(*this, [this](const std::string& name, const std::string& body) {
            return Script(name, body);
        });
    }
    bool Started(const std::string& list) { return !FileGone(list + ".started"); }
};

// Calls the timer's handler by hand, one tick at a time, to show that a tick starts at most one
// job, takes the oldest one and starts nothing while another is running.
TEST_F(MonitorQueue, TheOldestJobStartsFirstAndTheNextOnlyAfterItFinished)
{
    const std::string first = File("Send1.txt"), second = File("Send2.txt"), third = File("Send3.txt");
    QVSingleMoveHandler* job1 = Enter(1, first, "ONE");
    QVSingleMoveHandler* job2 = Enter(2, second, "TWO");
    QVSingleMoveHandler* job3 = Enter(3, third, "THREE");
    ASSERT_EQ(3u, Rows().size());
    // New rows go on top, so the oldest job is the last row, although it is the first to start.
    EXPECT_EQ("THREE", Row(0)->Text());
    EXPECT_EQ("ONE", Row(2)->Text());

    EXPECT_FALSE(monitor->AnyJobRunning());
    monitor->ThreadStarterTimer(nullptr);
    EXPECT_TRUE(job1->IsRunning());
    // Waits for the marker, so the next tick really meets a running tool and not one that is still
    // starting.
    ASSERT_TRUE(ServeUntil([&] { return Started(first); }));
    // This tick finds job 1 running and must leave the other two suspended.
    monitor->ThreadStarterTimer(nullptr);
    EXPECT_TRUE(job2->Suspended());
    EXPECT_TRUE(job3->Suspended());

    // The name is the list's own with ".go" added, which is what the script waits for.
    File("Send1.txt.go");
    ASSERT_TRUE(ServeUntil([&] { return job1->Finished(); }));
    EXPECT_EQ("Fertig", Row(2)->ColumnText(3));
    monitor->ThreadStarterTimer(nullptr);
    EXPECT_TRUE(job2->IsRunning());
    EXPECT_TRUE(job3->Suspended());
    ASSERT_TRUE(ServeUntil([&] { return Started(second); }));
    // The second tool has left its marker by now, so if the tick had started the third job as
    // well, its state above would already show it.
    EXPECT_FALSE(Started(third));
}

TEST_F(MonitorQueue, AFailedJobDoesNotBlockAndClearingRemovesOnlyFinishedJobs)
{
    const std::string quick = File("quick1.txt"), fail = File("fail2.txt");
    const std::string running = File("wait3.txt"), waiting = File("wait4.txt");
    QVSingleMoveHandler* done = Enter(1, quick, "DONE");
    QVSingleMoveHandler* failed = Enter(2, fail, "FAILED");
    QVSingleMoveHandler* runs = Enter(3, running, "RUNS");
    Enter(4, waiting, "WAITS");
    // A row of a job its creator did not enter stays as well.
    form->UpdateMoveMonitorRow("ORPHAN|||S|||0%|||D|||Fertig|||9|||");

    // Each job needs a tick of its own, since the next one is started by the timer and not by the
    // end of the job before.
    monitor->ThreadStarterTimer(nullptr);
    ASSERT_TRUE(ServeUntil([&] { return done->Finished(); }));
    monitor->ThreadStarterTimer(nullptr);
    ASSERT_TRUE(ServeUntil([&] { return failed->Finished(); }));
    // The script ends with 3 for this list. The job counts as finished all the same, so it lets
    // the next one start and can be cleared.
    EXPECT_EQ("Fehler", failed->GetRecord().GetStatus());
    monitor->ThreadStarterTimer(nullptr);
    EXPECT_TRUE(runs->IsRunning());
    ASSERT_TRUE(ServeUntil([&] { return Started(running); }));

    monitor->btnClearClick(nullptr);
    // The rows are listed from newest to oldest. ORPHAN stays although its state is "Fertig",
    // because no job is entered under 9. RUNS still reads "Warten..." while its tool works, since
    // a store row changes only when a file is reported sent.
    EXPECT_EQ((std::vector<std::string>{"ORPHAN|S|0%|D|Fertig", "WAITS|Serie Nr: 3|0%|IODSERVER|Warten...",
                                        "RUNS|Serie Nr: 3|0%|IODSERVER|Warten..."}),
              Rows());
    // Clearing frees the finished jobs along with their rows.
    EXPECT_EQ(nullptr, MoveJobTable[1]);
    EXPECT_EQ(nullptr, MoveJobTable[2]);
    EXPECT_TRUE(FileGone(quick));
    EXPECT_TRUE(FileGone(fail));
    EXPECT_TRUE(runs->IsRunning());
}

// Whether a process is gone (or only waits to be reaped).
bool ProcessGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string line;
    std::getline(stat, line);
    // The program's name stands in parentheses and may itself contain blanks or ")", so the search
    // runs from the end. In "123 (sh) Z" the state letter is two characters after the last ")".
    const size_t close = line.rfind(')');
    // "Z" is a process that has ended but was not yet collected by its parent. A line without ")"
    // counts as still running.
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST_F(TransferJobs, CancellingASilentRunningJobEndsItsProcessGroupItsFileAndItsRow)
{
    // The shell writes its own process number, starts a child in the background and writes that
    // number too. Then it waits without printing, so a cancel cannot count on new output to wake
    // the job.
    StoreTool = Script("silent.sh", "echo $$ > '" + work.file("tool.pid") + "'\n"
                                    "sleep 1000 &\n"
                                    "echo $! > '" + work.file("child.pid") + "'\n"
                                    "wait\n");
    const std::string list = File("Send1.txt");
    QVSingleMoveHandler* job = Enter(1, list);
    monitor->ThreadStarterTimer(nullptr);
    ASSERT_TRUE(ServeUntil([&] { return !FileGone(work.file("child.pid")); }));
    // The file exists before its content does, so the newline is what shows that the number is
    // complete. The tool's own number was written earlier and needs no wait.
    ASSERT_TRUE(ServeUntil([&] { return devodirtest::readFile(work.file("child.pid")).find('\n') != std::string::npos; }));
    const pid_t tool = std::stoi(devodirtest::readFile(work.file("tool.pid")));
    const pid_t child = std::stoi(devodirtest::readFile(work.file("child.pid")));
    EXPECT_TRUE(job->IsRunning());

    // The cancel button acts on the selected row, so one has to be selected first.
    monitor->ElTree1->SetSelected(Row(0));
    monitor->btnCancelClick(nullptr);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(nullptr, MoveJobTable[1]);
    EXPECT_TRUE(FileGone(list));
    // Checked without waiting: the cancel returns only once the tool has ended.
    EXPECT_TRUE(ProcessGone(tool));
    // The tool's own child went with its group (the system reaps it).
    EXPECT_TRUE(devodirtest::WaitUntil([&] { return ProcessGone(child); }));
}

// A job that is still suspended has no process to end. Cancelling it must still remove the row,
// the job and its list, and must not let the tool run even briefly.
TEST_F(TransferJobs, CancellingAJobThatNeverStartedRunsNoToolAndReturnsAtOnce)
{
    StoreTool = Script("marker.sh", "echo ran > '" + work.file("ran") + "'\n");
    const std::string list = File("Send1.txt");
    Enter(1, list);
    monitor->CancelJob(Row(0));
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(nullptr, MoveJobTable[1]);
    EXPECT_TRUE(FileGone(list));
    // The script would have left this file, so its absence shows that the tool was not started.
    EXPECT_TRUE(FileGone(work.file("ran")));
    // Nothing without a row.
    monitor->CancelJob(nullptr);
}

TEST_F(TransferJobs, ACancelWhileTheJobReportsEndsWithoutDeadlock)
{
    // Progress without a pause: each read reports to the GUI thread, which
    // waits for the job meanwhile.
    MoveTool = Script("busy.sh", "i=0\nwhile true; do\n"
                                 "echo \"NumberOfCompletedSubOperations: $i\"\n"
                                 "echo \"NumberOfRemainingSubOperations: 5\"\n"
                                 "i=$((i+1))\ndone\n");
    MoveParams = "";
    QVSingleMoveHandler* job = Enter(1, work.file("OMoveDataset1.dcm"));
    monitor->ThreadStarterTimer(nullptr);
    // The state changes only with a report that has reached the window, so from here on the job is
    // known to be reporting.
    ASSERT_TRUE(ServeUntil([&] { return Row(0)->ColumnText(3) == "Senden..."; }));
    EXPECT_TRUE(job->IsRunning());
    // If the job waited for the window while the window waits for the job, this call would never
    // return, and the test would hang instead of failing at a check.
    monitor->CancelJob(Row(0));
    EXPECT_TRUE(Rows().empty());
}

// Rows are matched by number alone. The second job under 7 takes over the first one's row, and a
// later report of the first one takes it back.
TEST_F(TransferJobs, TwoJobsUnderOneNumberShareARow)
{
    // Created directly and not put into the table, so the table's entry for 7 belongs to the
    // second job only.
    auto first = std::make_unique<QVSingleMoveHandler>("127.0.0.1", 104, "IODSERVER", "DEVODIR", "", "/none/a.txt",
                                                       7, "FIRST", "S", false, "");
    Enter(7, "/none/b.txt", "SECOND");
    ASSERT_EQ(1u, Rows().size());
    EXPECT_EQ("SECOND", Row(0)->Text());
    ASSERT_TRUE(first->ParseProgress("NumberOfCompletedSubOperations: 1\nNumberOfRemainingSubOperations: 1\n"));
    ASSERT_EQ(1u, Rows().size());
    // 1 completed and 1 remaining give "1 von 2", and the patient is FIRST again because a report
    // rewrites the whole row.
    EXPECT_EQ("FIRST|S|1 von 2 Bildern|IODSERVER|Senden...", Rows()[0]);
}

// Number 0 means that no job can be matched: A and B both carry it and still get a row each. The
// two reports for 5 share one row, which is updated in place.
TEST_F(TransferJobs, StatusesOfNumberZeroAlwaysMakeANewRowOnTop)
{
    form->UpdateMoveMonitorRow("A|||S|||0%|||D|||Warten...|||0|||");
    form->UpdateMoveMonitorRow("B|||S|||0%|||D|||Warten...|||0|||");
    form->UpdateMoveMonitorRow("C|||S|||0%|||D|||Warten...|||5|||");
    form->UpdateMoveMonitorRow("C|||S|||1 von 2 Bildern|||D|||Senden...|||5|||");
    EXPECT_EQ((std::vector<std::string>{"C|S|1 von 2 Bildern|D|Senden...", "B|S|0%|D|Warten...", "A|S|0%|D|Warten..."}),
              Rows());
}

TEST_F(TransferJobs, TheLogShowsTheJobsOutputOrThatTheMoveHasEnded)
{
    // No job is entered under 99, so there is no output to show for this row.
    form->UpdateMoveMonitorRow("GONE|||S|||0%|||D|||Fertig|||99|||");
    monitor->ElTree1->SetSelected(Row(0));
    monitor->ElTree1DblClick(nullptr);
    // The second double-click opens another log window and does not reuse the first, hence the two
    // loggers expected below.
    monitor->ElTree1DblClick(nullptr);
    std::vector<TMoveLogger*> loggers;
    for (QWidget* child : monitor->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* logger = dynamic_cast<TMoveLogger*>(child))
            loggers.push_back(logger);
    ASSERT_EQ(2u, loggers.size());
    EXPECT_EQ(QStringLiteral("DICOM Move ist schon beendet."), loggers[0]->ElMemo1->toPlainText());
    EXPECT_TRUE(loggers[0]->isVisible());

    StoreTool = Script("says.sh", "echo 'I: sending'\n");
    QVSingleMoveHandler* job = Enter(1, File("Send1.txt"));
    RunToEnd(job);
    monitor->ElTree1->SetSelected(Row(0));
    TQVString text, caption;
    // Catches the message box, which would otherwise wait for a click, and keeps what it was asked
    // to show.
    Application->MessageBoxHook = [&](const TQVString& t, const TQVString& c, uint32_t) {
        text = t;
        caption = c;
        return 1;
    };
    monitor->btnLogClick(nullptr);
    // The hook refers to local variables of this test, so it has to be removed before they go out
    // of scope.
    Application->MessageBoxHook = nullptr;
    EXPECT_EQ("Dicom Move", caption);
    EXPECT_EQ(job->GetOutput(), text);
    // The tool's own line comes first, and the job's closing line with the exit code is added
    // behind it.
    EXPECT_EQ(0u, text.find("I: sending\n")) << text;
}

TEST_F(TransferJobs, AJobWithACommandPostsNothingButFinishesWithItsStatus)
{
    TQVString output, status;
    bool finished = false;
    // Hands the job over and returns when it has ended, so the three results can be read right
    // away. The job has number 0 and a given command, and its job file does not exist, which must
    // not disturb the run.
    RunToolCommand(std::make_unique<QVSingleMoveHandler>(
                       "", 0, "", "", "", work.file("no-such-file"), 0, "", "", false, "",
                       QVToolCommand{{"/bin/sh", "-c", "echo hello"}, "sh -c \"echo hello\""}),
                   &output, &status, &finished);
    // Such a job makes no row at all, unlike a report with number 0, which would add a new one.
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(finished);
    EXPECT_EQ("Fertig", status);
    // The tool's "hello" with its newline, then the closing line, which starts with a line break
    // of its own.
    EXPECT_EQ("hello\n\r\nExit Code returned: 0x00    ( SUCCESSFUL )", output);
}

// Just building the window must not show it, and it has no controls inside.
TEST_F(TransferJobs, TheSendOriginalsWindowIsAnEmptyHiddenBorderlessToolWindow)
{
    TOriginalSenden window(nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_NE(nullptr, window.Handle());
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

} // namespace
