// The ZAZ status log: entries only while it is shown, query entries under
// the current call entry, results appended, handles that die with their
// entries, and its three buttons.

#include "SupervisorTestSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"
#include "QVDicomDataset.h"
#include "ReviewPictures.h"
#include "TElMemo.h"
#include "TElTree.h"
#include "TIODStatusForm.h"
#include "TzColorBtn.h"

#include <dcmtk/dcmdata/dctk.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace {

// Drives the status log window through its own methods and button handlers and reads the outcome
// from its tree, its memo and EntryText. Call entries become roots of the tree, query entries go
// under the latest call, and the handle a query returns is the key for appending results and
// reading the text. The window has to be shown before entries are added, or nothing is recorded.
// Each test has its own log, so entries and handles do not carry over. The last test repeats the
// path in the program's skin and saves a picture.
class StatusLog : public suptest::ServerFixture
{
protected:
    // A dataset with nothing but a patient name, enough to recognise it in the entry's text. The
    // caller owns it and passes the bare pointer on.
    static std::unique_ptr<QVDicomDataset> Row(const char* patient)
    {
        auto row = std::make_unique<QVDicomDataset>();
        row->getDcmDataset()->putAndInsertString(DCM_PatientName, patient);
        return row;
    }
    // Moves on by one character after a match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    TIODStatusForm log{nullptr};
};

TEST_F(StatusLog, EntriesComeOnlyWhileItIsShownAndQueriesGoUnderTheLatestCall)
{
    // Hidden: nothing, also not later for a handle of that time.
    log.AddCallEntry("RIS", "ACC1");
    const QueryEntryHandle hidden = log.AddQueryEntry("Query Series", "(0010,0010) x");
    // 0 is the handle of no entry; appending to it later does nothing, even once the window is
    // shown.
    EXPECT_EQ(hidden, 0u);
    log.Show();
    log.AppendQueryResult(hidden, "row");
    EXPECT_EQ(log.ElTree1->Items().Count(), 0);

    log.AddCallEntry("RIS", "first");
    log.AddCallEntry("Portal", "second\nline");
    auto request = Row("REQUEST^ANNA");
    const QueryEntryHandle series = log.AddQueryEntry("Query Series", request.get());
    ASSERT_NE(series, 0u);
    ASSERT_EQ(log.ElTree1->Items().RootCount(), 2);
    // Index 1 is the second call, so the query went under the latest one and not the first.
    TElTreeItem* call = log.ElTree1->Items().RootItem(1);
    ASSERT_EQ(call->Count(), 1);
    TElTreeItem* query = call->Child(0);
    EXPECT_EQ(query->Text(), "Query Series");
    EXPECT_TRUE(call->Expanded());
    const std::string text = log.EntryText(series);
    // rfind with start 0 can only match at the beginning, which makes this a test for a prefix.
    EXPECT_EQ(text.rfind("Query:", 0), 0u);
    EXPECT_NE(text.find("REQUEST^ANNA"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');

    // Each row is destroyed at the end of its turn and the text is read only afterwards, so the
    // log must have taken over the contents during the call.
    for (const char* patient : {"ROW^ONE", "ROW^TWO"}) {
        auto row = Row(patient);
        log.AppendQueryResult(series, row.get());
    }
    // One heading per appended row: the second result is added and does not replace the first.
    EXPECT_EQ(Count(log.EntryText(series), "\n\nResult:"), 2u);
    EXPECT_NE(log.EntryText(series).find("ROW^TWO"), std::string::npos);

    // Selecting the entry shows its text.
    log.ElTree1->SetSelected(query);
    EXPECT_EQ(log.ElMemo1->toPlainText().toStdString(), log.EntryText(series));

    // "Ausblenden" hides and keeps the entries.
    log.btnHide->Click();
    EXPECT_FALSE(log.isVisible());
    // Two calls and one query; Count takes in all levels, RootCount only the top one.
    EXPECT_EQ(log.ElTree1->Items().Count(), 3);
}

TEST_F(StatusLog, ClearingKillsTheHandlesAndTheNextQueryIsTopLevel)
{
    log.Show();
    log.btnClearClick(); // an empty tree
    EXPECT_EQ(log.ElTree1->Items().Count(), 0);
    log.AddCallEntry("RIS", "x");
    const QueryEntryHandle old = log.AddQueryEntry("Query Images", "request");
    // Besides the entries this forgets the current call, which is why the next query below has no
    // parent.
    log.btnClearClick();
    EXPECT_EQ(log.ElTree1->Items().Count(), 0);
    EXPECT_EQ(log.ElMemo1->toPlainText().toStdString(), "");
    // The old handle is dead: nothing happens, nothing is read.
    log.AppendQueryResult(old, "late row");
    EXPECT_EQ(log.EntryText(old), "");
    const QueryEntryHandle next = log.AddQueryEntry("Query Keywords", "request");
    // A handle is not given out again after clearing, otherwise the late result of an old query
    // could land in a new entry.
    EXPECT_NE(next, old);
    ASSERT_EQ(log.ElTree1->Items().RootCount(), 1);
    EXPECT_EQ(log.ElTree1->Items().RootItem(0)->Text(), "Query Keywords");
}

TEST_F(StatusLog, CopyPutsTheMemosTextOnTheClipboard)
{
    log.Show();
    // Known text beforehand, so that the empty clipboard below proves that the copy replaced it.
    QGuiApplication::clipboard()->setText("vorher");
    log.btnCopyClick(); // nothing selected: the empty memo
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "");
    log.AddCallEntry("RIS", "ACC 7\nPATIENT 9");
    // The copy takes the memo's text, so the entry has to be selected first to bring it there.
    log.ElTree1->SetSelected(log.ElTree1->Items().RootItem(0));
    log.btnCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ACC 7\nPATIENT 9");
    // A cursor set for the time of the copy must be gone again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The skin's font size as the main settings give it by default, set before
// the window is themed.
struct DefaultSkinFontSize
{
    DefaultSkinFontSize() { DefaultFontSize = 14; }
    ~DefaultSkinFontSize() { DefaultFontSize = saved; }
    // Initialised before the constructor body runs, so it keeps the size from before the change.
    int32_t saved = DefaultFontSize;
};

// The order of the bases matters: skin and font size are in place before StatusLog creates its log
// window. Destruction runs the other way, so the window is gone before the old size comes back.
class StatusLogShot : private uitest::ProgramSkin, private DefaultSkinFontSize, public StatusLog
{
};

TEST_F(StatusLogShot, ACallWithASeriesQueryAndTwoResultsSelected)
{
    log.Show();
    log.AddCallEntry("RIS Aufruf", "ACCESSION 4711\nPATIENTID 0815");
    auto request = Row("MEIER^ANNA");
    const QueryEntryHandle series = log.AddQueryEntry("Query Series", request.get());
    for (const char* patient : {"MEIER^ANNA", "MEIER^ANNA"}) {
        auto row = Row(patient);
        log.AppendQueryResult(series, row.get());
    }
    // Selecting the query brings its request and both results into the memo for the picture.
    log.ElTree1->SetSelected(log.ElTree1->Items().RootItem(0)->Child(0));
    QElapsedTimer clock;
    clock.start();
    // The window needs the event loop to lay itself out and paint before it is grabbed.
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage shot = log.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromStdString(devodirtest::ReviewPicturePath("zaz-status-log")) + "-" +
                              QGuiApplication::platformName() + ".png",
                          "PNG"));
    EXPECT_EQ(shot.width(), 1007);
    log.Hide();
}

} // namespace
