// The export dialog without sending: the reconstructions it lists from the
// viewer windows, the information window when there are none, the stored
// node and the warning without one, the description dialog of a double
// click, and the names of the work files.

#include "MprExportTestSupport.h"

#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "RowValues.h"
#include "TMPRSerChange.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using mprtest::Source;

// The tests drive the fixture's dialog by hand: they fill the store and the viewers first, then
// call Show(), and read what was listed through rows() and row().
class MprExportDialog : public mprtest::MprExportForm
{
};

// A row reads as description, image count, series number, plane, and x or - for ticked or not. The
// single oblique series comes ticked, the coronal and sagittal ones do not.
TEST_F(MprExportDialog, ListsTheReconstructionsOfTheViewersInOrderWithTheirPlanes)
{
    ASSERT_TRUE(showSource(10, 64, 3));
    TFORM_MAIN* coronal = reconstruct(&TNEWTOPFORM_R::SpeedButton132Click);
    TFORM_MAIN* sagittal = reconstruct(&TNEWTOPFORM_R::SpeedButton133Click);
    // One image on a cut line at 135 degrees through the centre: its cosine
    // sums tie, which counts as axial.
    addControl(Source, 32, 32, 135.0f);
    // One image is enough here, and it is why the oblique row's count is written as the literal 1
    // below.
    MPRSliceCount = 1;
    TFORM_MAIN* oblique = reconstruct(&TNEWTOPFORM_R::SpeedButton134Click);
    ASSERT_TRUE(coronal && sagittal && oblique);
    // The source shown in an MPR layout is its own source: not listed.
    SerieBilder* source = store.GetSerieBilder(Source);
    source->SeriesKind = 9;
    // IsReconstructed alone would make this slot look like a reconstruction. Only the source
    // pointing to its own slot tells it apart, and the three expected rows prove it stays out.
    source->SourceSeries = Source;
    source->IsReconstructed = true;
    // Reads the Series Number from the first image's dataset, since the numbers are given out at
    // reconstruction and can't be written here as literals.
    const auto number = [&](TFORM_MAIN* viewer) {
        return rowvalues::Text(store.HasDataChange(viewer->SeriesSlot, 1)->ServerDataset.get(), 0x0020, 0x0011);
    };
    const auto count = [&](TFORM_MAIN* viewer) {
        return std::to_string(store.HasSerieBilder(viewer->SeriesSlot)->ImageCount);
    };
    // The Series Description, read from the same dataset as the number.
    const auto description = [&](TFORM_MAIN* viewer) {
        return rowvalues::Text(store.HasDataChange(viewer->SeriesSlot, 1)->ServerDataset.get(), 0x0008, 0x103E);
    };

    dialog->Show();

    // The order is that of the viewers, so a list sorted by number or description could fail here.
    std::vector<std::string> expected{
        description(coronal) + "|" + count(coronal) + "|" + number(coronal) + "|coronal|-",
        description(sagittal) + "|" + count(sagittal) + "|" + number(sagittal) + "|sagittal|-",
        description(oblique) + "|1|" + number(oblique) + "|transversal|x",
    };
    EXPECT_EQ(rows(), expected);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(description(coronal).rfind("mpr cor ", 0), 0u) << description(coronal);
    // The row's Tag carries the viewer's pointer as an integer, which ties the row to its window
    // without a search by name.
    EXPECT_EQ(reinterpret_cast<TFORM_MAIN*>(row(2)->Tag), oblique);

    // A first image without a plane (no orientation) is "oblique".
    auto bare = std::make_unique<QVDicomDataset>();
    // Only description and number are carried over. The rest of the row therefore stays as it was,
    // and the missing orientation is the one cause of the changed plane.
    for (const auto& [group, element] : {std::pair<uint16_t, uint16_t>{0x0008, 0x103E}, {0x0020, 0x0011}}) {
        QVDicomDataElement copy(QVTagAddress(group, element, 0),
                                rowvalues::Text(store.HasDataChange(oblique->SeriesSlot, 1)->ServerDataset.get(),
                                                group, element));
        bare->insertElement(&copy);
    }
    // The new dataset replaces the old one whole, so the texts had to be copied out of it before
    // this.
    store.GetDataChange(oblique->SeriesSlot, 1)->ServerDataset = std::move(bare);
    // The list is built when the dialog is shown, so it takes a Hide and a Show to pick up a
    // change in the store.
    dialog->Hide();
    dialog->Show();
    expected.back() = description(oblique) + "|1|" + number(oblique) + "|oblique|x";
    EXPECT_EQ(rows(), expected);
    // With rows to list, the information window of the empty case must not appear.
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(dialog->isVisible());
    // A viewer that was hidden meanwhile is left out the next time.
    sagittal->hide();
    dialog->Hide();
    dialog->Show();
    // Three rows less the hidden sagittal one leave two, although its series is still in the
    // store.
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(MprExportDialog, WithNothingReconstructedAnInformationWindowShowsAndTheDialogClosesSoon)
{
    // Only the source is shown and nothing is reconstructed from it, which is the empty case.
    ASSERT_TRUE(showSource(10, 64, 1));
    dialog->Show();
    ASSERT_EQ(messages(), std::vector<std::string>{"Keine rekonstruierten Serien gefunden."});
    const TfrmMessage* window = MessageWindowList.front();
    // Kind 0 is the information window; the warning about a missing node further down has kind 3.
    EXPECT_EQ(window->kind, 0);
    EXPECT_EQ(window->details, "Es werden nur Serien exportiert,\ndie in einem Viewport angezeigt werden.");
    EXPECT_EQ(window->windowTitle().toStdString(), "MPR Export");
    EXPECT_TRUE(window->isVisible());
    // The dialog is still open at this point. It closes from the timer, not from within Show().
    EXPECT_TRUE(dialog->CloseTimer->Enabled());
    EXPECT_EQ(dialog->CloseTimer->Interval(), 100u);
    // The timer's tick closes the dialog once.
    QElapsedTimer clock;
    clock.start();
    // The timer needs a running event loop to tick. The 5 seconds only bound a failing run, as the
    // tick is due after 100 ms.
    while (dialog->isVisible() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(dialog->isVisible());
    // The timer must be off again, or it would close the dialog the next time it is shown.
    EXPECT_FALSE(dialog->CloseTimer->Enabled());
}

TEST_F(MprExportDialog, TheStoredNodeIsChosenAndWithoutOneSendingWarns)
{
    ASSERT_TRUE(showSource(10, 64, 1));
    reconstruct(&TNEWTOPFORM_R::SpeedButton132Click);
    // The stored node is added second, so choosing simply the first entry would fail the test.
    addNode("Befundstation", "BEFUND", 11112);
    TElTreeItem* archive = addNode("Archiv", "IODSERVER", 104);
    dialog->Show();
    EXPECT_EQ(dialog->ChosenNode(), archive);
    // The chosen node is also the focused row, so the user sees where the series will go.
    EXPECT_EQ(dialog->ElTree1->ItemFocused(), archive);
    dialog->Hide();

    // "Archiv" (the default) is no node's name: none is chosen.
    archive->SetText("Archiv 2");
    dialog->Show();
    EXPECT_EQ(dialog->ChosenNode(), nullptr);
    // Without a node the click ends in the warning: the dialog stays open and the status window
    // never appears.
    dialog->btnSend->Click();
    ASSERT_EQ(messages(), std::vector<std::string>{"Bitte wählen Sie einen Ziel Knoten aus."});
    const TfrmMessage* window = MessageWindowList.front();
    EXPECT_EQ(window->kind, 3);
    EXPECT_EQ(window->details, "Ohne Ziel Knoten kann nicht gesendet werden.");
    EXPECT_EQ(window->windowTitle().toStdString(), "MPR Export");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(viewerSetting("MPRImageSelection"), "0");
    // A dash stands for no chosen node; after a send to a node this setting holds the node's name.
    EXPECT_EQ(viewerSetting("MPRNodeSelection"), "-");
}

TEST_F(MprExportDialog, ADoubleClickEditsTheDescriptionInItsOwnDialog)
{
    ASSERT_TRUE(showSource(10, 64, 1));
    reconstruct(&TNEWTOPFORM_R::SpeedButton133Click);
    dialog->Show();
    TElTreeItem* series = row(0);
    const std::string before = series->Text();
    // Cancel runs first and must leave the text alone, so the second case also opens on the
    // original description. In the other order the check of the shown text would fail.
    struct Case
    {
        bool save;
        std::string after;
    };
    for (const Case& c : {Case{false, before}, Case{true, "MPR Sagittal"}}) {
        SCOPED_TRACE(c.save ? "Speichern" : "Abbrechen");
        dialog->ElTree2->SetSelected(series);
        std::string shown;
        std::string caption;
        // The double click does not return until its dialog is closed, so the answer has to be
        // queued beforehand. It runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* change = dynamic_cast<TMPRSerChange*>(widget);
                // Other top-level windows, the export dialog among them, are passed over.
                if (change == nullptr || !change->isVisible())
                    continue;
                shown = change->edDesc->Text();
                caption = change->Caption();
                // The new text is typed in both cases, so cancelling is shown to discard a real
                // edit.
                change->edDesc->SetText("MPR Sagittal");
                (c.save ? change->zColorBtn18 : change->zColorBtn16)->Click();
            }
        });
        dialog->ElTree2DblClick();
        // An empty text here would mean that the queued answer never found the dialog.
        EXPECT_EQ(shown, before);
        EXPECT_EQ(caption, "Serienbeschreibung");
        EXPECT_EQ(series->Text(), c.after);
    }
    // The dialog went with its double click.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<TMPRSerChange*>(widget), nullptr);
}

TEST_F(MprExportDialog, WorkFileNamesSkipTakenNumbersAndRunOutBelow65535)
{
    // The file names are details of the export, logged at DEBUG.
    devodirtest::OpenedLog log("DEBUG");
    const std::string work = folder.path() + "/Devodir/";
    EXPECT_EQ(dialog->NextDatasetPath(), work + "MprDataset1.dcm");
    // The counter is global and runs on from call to call, so it is set back to make the search
    // begin at 1 again.
    MprDatasetFileCounter = 0;
    devodirtest::writeFile(work + "MprDataset1.dcm", "taken");
    // A name whose backup stands there is taken as well.
    devodirtest::writeFile(work + "MprDataset2.dcm.bak", "taken");
    // Number 1 is taken by its file and 2 by its backup, so the search ends at 3.
    EXPECT_EQ(dialog->NextDatasetPath(), work + "MprDataset3.dcm");
    // The next number is 65534, which is taken, and 65535 is no longer handed out, so the result
    // is an empty path.
    MprDatasetFileCounter = 65533;
    devodirtest::writeFile(work + "MprDataset65534.dcm", "taken");
    EXPECT_EQ(dialog->NextDatasetPath(), "");

    std::vector<std::string> lines;
    for (const devodirtest::LogLine& line : log.entries())
        if (line.message.rfind("Filename for MPR Dataset: ", 0) == 0 || line.level == "[ERROR]")
            lines.push_back(line.level + " " + line.message);
    // An assertion that stops the test, as the lines below index the first three entries.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[DEBUG] Filename for MPR Dataset: " + work + "MprDataset1.dcm");
    EXPECT_EQ(lines[1], "[DEBUG] Filename for MPR Dataset: " + work + "MprDataset3.dcm");
    // Running out of names is logged as an error, while the names found are logged at DEBUG.
    EXPECT_EQ(lines[2].rfind("[ERROR] ", 0), 0u) << lines[2];
    EXPECT_NE(log.content().find("[ FILE:KVMPRExport.cpp"), std::string::npos);
}

} // namespace
