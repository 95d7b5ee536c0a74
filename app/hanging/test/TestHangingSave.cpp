// The save form against the real image server: the delete and insert it
// sends for the study laid out on the monitors, what the server stores, the
// Options of each image state, the ways out that send nothing, each show's
// reset of the form, and a laid-out study that hangs again as it was saved.

#include "HangingServerSupport.h"
#include "MonitorLayoutEngines.h"
#include "ViewportServices.h"

#include "TMonitorFormular.h"
#include "TNEWTOPFORM_R.h"
#include "VclControls.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using hangingserver::HangingServerForm;

// The items of a statement's column or value list: split at the commas
// outside quotes.
std::vector<std::string> SaveListItems(const std::string& list)
{
    std::vector<std::string> items(1);
    bool quoted = false;
    for (char c : list) {
        if (c == '\'')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            items.emplace_back();
            continue;
        }
        if (!(c == ' ' && items.back().empty() && !quoted))
            items.back() += c;
    }
    return items;
}

// An insert statement's columns and values, by column name.
struct SavedInsert
{
    std::vector<std::string> columns;
    std::vector<std::string> values;

    std::string at(const std::string& column) const
    {
        for (size_t i = 0; i < columns.size() && i < values.size(); ++i)
            if (columns[i] == column)
                return values[i];
        return "(none)";
    }
};

SavedInsert ParseSavedInsert(const std::string& statement)
{
    SavedInsert insert;
    const size_t open = statement.find('(');
    const size_t middle = statement.find(") values (");
    if (open == std::string::npos || middle == std::string::npos || statement.back() != ')')
        return insert;
    insert.columns = SaveListItems(statement.substr(open + 1, middle - open - 1));
    const size_t start = middle + std::string(") values (").size();
    insert.values = SaveListItems(statement.substr(start, statement.size() - 1 - start));
    return insert;
}

class HangingSaveForm : public HangingServerForm
{
protected:
    HangingSaveForm()
    {
        study = addHangingStudy(addPatient(), "Thorax");
        // Every box the form shows is answered and kept, so that no save
        // waits for a person.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            shownBoxes.push_back({text, caption, flags});
            return IDOK;
        };
    }
    ~HangingSaveForm() override { Application->MessageBoxHook = nullptr; }

    // One monitor in layout 1: "Thorax 5mm" synchronised in viewport 1,
    // "Lunge" inverted and turned +90 with tile layout 4 in viewport 2.
    void layOutOneMonitor()
    {
        makeMonitors(1);
        TElTreeItem* thin = addHangingSeries(study, "Thorax 5mm", "3");
        TElTreeItem* lung = addHangingSeries(study, "Lunge", "4");
        form->Layouts->SetMonitorLayout(0, 1);
        show(thin, 0, 0);
        show(lung, 0, 1);
        V(0, 0)->LayoutTiles(1);
        V(0, 1)->LayoutTiles(4);
        form->ApplyViewportOptions(V(0, 0), 1);
        form->ApplyViewportOptions(V(0, 1), 34);
    }

    // Shows the form as the menu band does and presses Save; the statements
    // the server received for it.
    std::vector<std::string> save()
    {
        const size_t before = statements().size();
        saveForm->Show();
        saveForm->btnSaveClick(saveForm->btnSave);
        return statementsAfter(before, 2);
    }

    struct ShownBox
    {
        TQVString text;
        TQVString caption;
        uint32_t flags = 0;
    };
    std::vector<ShownBox> shownBoxes;
    TElTreeItem* study = nullptr;
};

TEST_F(HangingSaveForm, OneMonitorIsDeletedThenInsertedAndShownInTheManager)
{
    startServer();
    layOutOneMonitor();
    saveForm->ElCheckBox1->SetChecked(false);
    const auto sent = save();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "delete from ViewerStudyHangings where UserID = -1 and Modality = 'CT' and StudyDescription = "
                       "'Thorax' and Device = 'Alle Geräte'");
    EXPECT_EQ(sent[1],
              "insert into ViewerStudyHangings (UserID, Modality, StudyDescription, Device, Layout, UseDesc, "
              "UseNumber, S1, S1_VP1, S1_VP2, S1_VP3, S1_VP4, S1_VP5, S1_VP6, S1_VP7, S1_VP8, S1_VP9, "
              "S1_VP1_Options, S1_VP2_Options, S1_VP3_Options, S1_VP4_Options, S1_VP5_Options, S1_VP6_Options, "
              "S1_VP7_Options, S1_VP8_Options, S1_VP9_Options, S1_VP1_Value, S1_VP2_Value, S1_VP3_Value, "
              "S1_VP4_Value, S1_VP5_Value, S1_VP6_Value, S1_VP7_Value, S1_VP8_Value, S1_VP9_Value) values (-1, "
              "'CT', 'Thorax', 'Alle Geräte', 1, 1, 0, 1, 1, 4, 0, 0, 0, 0, 0, 0, 0, 1, 34, 0, 0, 0, 0, 0, 0, 0, "
              "'Thorax 5mm', 'Lunge', '', '', '', '', '', '', '')");
    EXPECT_EQ(log.count("Hanging saved: 'CT' 'Thorax', device 'Alle Geräte'"), 1u) << log.text();
    EXPECT_FALSE(saveForm->Visible());
    // The closed form is all the screen shows: a box says that it was saved.
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].text, "Die Hängung wurde gespeichert.");
    EXPECT_EQ(shownBoxes[0].caption, "Hängung speichern");
    EXPECT_EQ(shownBoxes[0].flags & MB_ICONMASK, static_cast<uint32_t>(MB_ICONINFORMATION));
    // Read again after both statements: the manager's last page is the new
    // layout, and it is the active one.
    TElPageControl* pages = manager.form->ElPageControl1;
    ASSERT_EQ(captions(), (std::vector<std::string>{"Layout 1"}));
    EXPECT_EQ(pages->ActivePage(), pages->Pages(pages->PageCount() - 1));
    QVDicomDataset* shown = THangings::PageRecord(pages->ActivePage());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(ReadMonitorLayout(*shown, 1), 1);
    EXPECT_EQ(ReadSeriesRule(*shown, 1, 2), "Lunge");
    EXPECT_EQ(ReadViewportOptions(*shown, 1, 2), 34);
    EXPECT_EQ(ReadTileLayout(*shown, 1, 2), 4);
    EXPECT_EQ(manager.form->zcDev->Text(), "Alle Geräte");
}

TEST_F(HangingSaveForm, FourMonitorsAreStoredHighestFirstWithNumbersAndTheScout)
{
    startServer();
    makeMonitors(4);
    TElTreeItem* scout = addHangingSeries(study, "Topogramm", "1");
    dataOf(scout)->SetHasImageRange(1);
    TElTreeItem* numbered = addHangingSeries(study, "Thorax 5mm", "7");
    TElTreeItem* last = addHangingSeries(study, "Lunge", "9");
    TElTreeItem* hidden = addHangingSeries(study, "Weichteil", "12");
    form->Layouts->SetMonitorLayout(0, 8);
    for (int32_t m = 1; m < 4; ++m)
        form->Layouts->SetMonitorLayout(m, 0);
    show(scout, 0, 0);
    show(numbered, 0, 4);
    show(last, 3, 0);
    // Viewport 10 of monitor 1, shown over the grid.
    V(0, 9)->Show();
    show(hidden, 0, 9);
    saveForm->ElRadioButton2->SetChecked(true);

    const auto sent = save();
    ASSERT_EQ(sent.size(), 2u);
    const SavedInsert insert = ParseSavedInsert(sent[1]);
    ASSERT_EQ(insert.columns.size(), 7u + 4u * 28u);
    ASSERT_EQ(insert.values.size(), insert.columns.size());
    // Blocks S4, S3, S2, S1, each beginning with its layout column.
    for (int32_t block = 0; block < 4; ++block)
        EXPECT_EQ(insert.columns[7 + 28 * static_cast<size_t>(block)], "S" + std::to_string(4 - block));
    EXPECT_EQ(insert.columns.back(), "S1_VP9_Value");
    EXPECT_EQ(insert.at("UseDesc"), "0");
    EXPECT_EQ(insert.at("UseNumber"), "1");
    EXPECT_EQ(insert.at("S1"), "8");
    EXPECT_EQ(insert.at("S4"), "0");
    EXPECT_EQ(insert.at("S1_VP1_Value"), "'Scout'");
    EXPECT_EQ(insert.at("S1_VP5_Value"), "'7'");
    EXPECT_EQ(insert.at("S4_VP1_Value"), "'9'");
    EXPECT_EQ(insert.at("S4_VP1"), "1");
    EXPECT_EQ(insert.at("S2_VP1_Value"), "''");
    EXPECT_EQ(sent[1].find("'12'"), std::string::npos);
    // What the server stored reads back as sent.
    const auto stored = zaz.query("SELECT S1_VP1_Value, S1_VP5_Value, S4_VP1_Value, UseNumber FROM "
                                  "ViewerStudyHangings");
    EXPECT_EQ(stored, (std::vector<std::string>{"Scout|7|9|1"}));
}

TEST_F(HangingSaveForm, AFifthMonitorLeavesTheFourBlocksOfARecord)
{
    startServer();
    makeMonitors(5, 600, 400);
    form->Layouts->SetMonitorLayout(0, 0);
    show(addHangingSeries(study, "Lunge", "2"), 0, 0);
    const auto sent = save();
    ASSERT_EQ(sent.size(), 2u);
    const SavedInsert insert = ParseSavedInsert(sent[1]);
    EXPECT_EQ(insert.columns.size(), 7u + 4u * 28u);
    EXPECT_EQ(insert.at("S1_VP1_Value"), "'Lunge'");
}

TEST_F(HangingSaveForm, TheKeyFollowsTheFormAndTheStudy)
{
    startServer();
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 0);
    show(addHangingSeries(study, "Lunge", "2"), 0, 0);
    seed({insertOf(-1, "CT", "Schädel", "Alle Geräte", 3)});
    struct Case
    {
        const char* name;
        std::string description;
        bool prior;
        std::string suffix;
        bool ownDevice;
        std::string device;
        // The key's texts as written in the statements, and as stored.
        std::string keyText;
        std::string storedDescription;
        std::string storedDevice;
        // Whether the study finds it when its protocols are read again: a
        // suffixed description is a key of its own.
        bool found;
    };
    const Case cases[] = {
        {"prior", "Thorax", true, "", false, "", "'VORAUFNAHMEN   Thorax'", "VORAUFNAHMEN   Thorax", "Alle Geräte",
         true},
        {"suffix", "Thorax", false, "b", false, "", "'Thorax b'", "Thorax b", "Alle Geräte", false},
        {"apostrophes", "Knie 'rechts'", false, "", false, "", "'Knie ''rechts'''", "Knie 'rechts'", "Alle Geräte",
         true},
        {"own device", "Hals", false, "", true, "Gerät A", "'Hals'", "Hals", "Gerät A", true},
        {"no device name", "Hand", false, "", true, "", "'Hand'", "Hand", "Alle Geräte", true},
        {"a suffix that is SQL", "Thorax", false, "x'; delete from ViewerStudyHangings; --", false, "",
         "'Thorax x''; delete from ViewerStudyHangings; --'", "Thorax x'; delete from ViewerStudyHangings; --",
         "Alle Geräte", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dataOf(study)->SetStudyDescription(c.description);
        dataOf(study)->SetPriorStudy(c.prior ? 1 : 0);
        dataOf(study)->SetDeviceName(c.device);
        const size_t rows = rowCount();
        saveForm->Show();
        saveForm->edSuffix->SetText(c.suffix);
        saveForm->ElCheckBox1->SetChecked(c.ownDevice);
        const size_t before = statements().size();
        saveForm->btnSaveClick(saveForm->btnSave);
        const auto sent = statementsAfter(before, 2);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_NE(sent[0].find("and StudyDescription = " + c.keyText + " and"), std::string::npos) << sent[0];
        const SavedInsert insert = ParseSavedInsert(sent[1]);
        EXPECT_EQ(insert.at("StudyDescription"), c.keyText);
        const std::string where = "WHERE StudyDescription = " + QuoteSqlText(c.storedDescription);
        EXPECT_EQ(zaz.query("SELECT Device FROM ViewerStudyHangings " + where),
                  (std::vector<std::string>{c.storedDevice}));
        EXPECT_EQ(rowCount(), rows + 1);
        // Read again, the protocol is found under its key as written.
        if (c.found) {
            EXPECT_EQ(manager.form->zcStudy->Text(), c.storedDescription);
            EXPECT_EQ(captions(), (std::vector<std::string>{"Layout 1"}));
        } else {
            EXPECT_EQ(captions(), (std::vector<std::string>{""}));
        }
    }
    // The seeded row outlived every statement.
    EXPECT_EQ(zaz.query("SELECT S1 FROM ViewerStudyHangings WHERE StudyDescription = 'Schädel'"),
              (std::vector<std::string>{"3"}));

    // Without the delete, a second row of the key.
    dataOf(study)->SetStudyDescription("Hals");
    dataOf(study)->SetPriorStudy(0);
    saveForm->Show();
    saveForm->ElCheckBox1->SetChecked(true);
    dataOf(study)->SetDeviceName("Gerät A");
    saveForm->ElCheckBox2->SetChecked(false);
    const size_t before = statements().size();
    saveForm->btnSaveClick(saveForm->btnSave);
    const auto sent = statementsAfter(before, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("insert", 0), 0u);
    EXPECT_EQ(zaz.query("SELECT COUNT(*) FROM ViewerStudyHangings WHERE StudyDescription = 'Hals'"),
              (std::vector<std::string>{"2"}));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Layout 1", "Layout 2"}));
}

// A control connection that keeps every statement queued and hands queries
// on to the real one.
class StalledStatements : public QVControlConnection
{
public:
    explicit StalledStatements(std::shared_ptr<QVControlConnection> real) : m_real(std::move(real)) {}
    void addSQLStatement(const TQVString& statement) override { kept.push_back(statement); }
    size_t queuedStatementCount() override { return kept.size(); }
    void addQuery(IQVDataset* query) override { m_real->addQuery(query); }
    // Connected as the real one is: only its statements stall.
    bool isConnected() override { return m_real->isConnected(); }

    std::vector<TQVString> kept;

private:
    std::shared_ptr<QVControlConnection> m_real;
};

TEST_F(HangingSaveForm, StatementsNotSentInTimeAreWarnedAboutAndTheProtocolsReadAnyway)
{
    startServer();
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 0);
    show(addHangingSeries(study, "Lunge", "2"), 0, 0);
    auto stalled = std::make_shared<StalledStatements>(pair->control);
    SetIODServerConnections(record, stalled, pair->data);
    saveForm->StatementSendLimit = std::chrono::milliseconds(100);
    const size_t before = iodlive::rowsOf(zaz.journal(), "control", 3).size();
    saveForm->Show();
    saveForm->btnSaveClick(nullptr);
    ASSERT_EQ(stalled->kept.size(), 2u);
    EXPECT_EQ(stalled->kept[0].rfind("delete", 0), 0u);
    EXPECT_EQ(stalled->kept[1].rfind("insert", 0), 0u);
    EXPECT_EQ(log.count("btnSaveClick -> the statements were not sent in time"), 1u);
    // The modality query of the re-reading reached the server.
    EXPECT_GT(iodlive::rowsOf(zaz.journal(), "control", 3).size(), before);
    EXPECT_FALSE(saveForm->Visible());
}

TEST_F(HangingSaveForm, ImageStatesGiveTheirOptions)
{
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 0);
    show(addHangingSeries(study, "Lunge", "2"), 0, 0);
    TFORM_MAIN* viewer = V(0, 0);
    SerieBilder* series = store.HasSerieBilder(viewer->SeriesSlot);
    DataChange* first = store.GetDataChange(viewer->SeriesSlot, 1);
    struct Case
    {
        bool sync;
        bool inverted;
        // The slot (1 to 4) that holds the value 1, and the value after it.
        int16_t slot;
        int16_t variant;
        const char* options;
    };
    const Case cases[] = {
        {true, false, 2, 2, "3"},   {false, true, 1, 2, "32"},  {false, false, 1, 2, "0"},
        {false, false, 1, 8, "12"}, {false, false, 2, 2, "2"},  {false, false, 2, 4, "16"},
        {false, false, 3, 2, "24"}, {false, false, 3, 6, "10"}, {false, false, 4, 2, "4"},
        {false, false, 4, 8, "8"},  {true, true, 4, 2, "37"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        series->SyncScroll = c.sync;
        first->Inverted = c.inverted;
        for (int16_t i = 1; i <= 8; ++i)
            first->Orientation[i] = 0;
        first->Orientation[2 * c.slot - 1] = 1;
        first->Orientation[2 * c.slot] = c.variant;
        EXPECT_EQ(saveForm->ViewportOptionsText(viewer), c.options);
    }
    // A hidden or empty window.
    EXPECT_EQ(saveForm->ViewportOptionsText(nullptr), "0");
    EXPECT_EQ(saveForm->ViewportValueText(V(0, 1), true), "''");
    viewer->Hide();
    EXPECT_EQ(saveForm->ViewportLayoutText(viewer), "0");
}

TEST_F(HangingSaveForm, WithoutServerOrStudyNothingIsSent)
{
    startServer();
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 0);
    const size_t before = statements().size();
    // No viewport with a series: the form closes.
    saveForm->Show();
    saveForm->btnSaveClick(nullptr);
    EXPECT_FALSE(saveForm->Visible());

    // A series whose item is in no tree: the form closes.
    show(addHangingSeries(study, "Lunge", "2"), 0, 0);
    TElTree other;
    form->NavigatorTreeCall = [&other] { return &other; };
    saveForm->Show();
    saveForm->btnSaveClick(nullptr);
    EXPECT_FALSE(saveForm->Visible());
    form->NavigatorTreeCall = [this] { return &tree; };

    // A connection missing, or no server: the form stays open, and the user
    // is told that nothing was saved and why.
    std::vector<std::pair<TQVString, TQVString>> boxes;
    Application->MessageBoxHook = [&boxes](const TQVString& text, const TQVString& caption, uint32_t) {
        boxes.emplace_back(text, caption);
        return IDOK;
    };
    SetIODServerConnections(record, pair->control, nullptr);
    saveForm->Show();
    saveForm->btnSaveClick(nullptr);
    EXPECT_TRUE(saveForm->Visible());
    RemoveIODServer("Default");
    saveForm->btnSaveClick(nullptr);
    EXPECT_TRUE(saveForm->Visible());
    saveForm->Close();
    Application->MessageBoxHook = nullptr;
    // Neither the closed forms nor the refused saves said it was saved.
    EXPECT_TRUE(shownBoxes.empty());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, "Die Hängung wurde nicht gespeichert: Hängungen werden auf dem Bildserver "
                              "gespeichert, und er ist nicht verbunden.");
    EXPECT_EQ(boxes[1].first, "Die Hängung wurde nicht gespeichert: Hängungen werden auf dem Bildserver "
                              "gespeichert, und es ist keiner eingerichtet.");
    EXPECT_EQ(boxes[1].second, "Hängung speichern");

    // Nothing was queued: the next statement is the first to arrive.
    pair->control->addSQLStatement(insertOf(-1, "MR", "Knie", "Alle Geräte"));
    const auto sent = statementsAfter(before, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("insert", 0), 0u);
}

TEST_F(HangingSaveForm, EachShowResetsTheDeleteBoxTheSuffixAndTheName)
{
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 0);
    // Nothing shown: no name.
    saveForm->Show();
    EXPECT_EQ(saveForm->Label2->text().toStdString(), "");
    saveForm->Close();

    show(addHangingSeries(study, "Lunge", "2"), 0, 0);
    for (bool prior : {false, true}) {
        dataOf(study)->SetPriorStudy(prior ? 1 : 0);
        saveForm->ElCheckBox2->SetChecked(false);
        saveForm->ElCheckBox2->setEnabled(false);
        saveForm->edSuffix->SetText("alt");
        saveForm->ElRadioButton2->SetChecked(true);
        saveForm->Show();
        EXPECT_TRUE(saveForm->ElCheckBox2->Checked());
        EXPECT_TRUE(saveForm->ElCheckBox2->isEnabled());
        EXPECT_EQ(saveForm->edSuffix->Text(), "");
        EXPECT_EQ(saveForm->Label2->text().toStdString(), prior ? "VORAUFNAHMEN   Thorax" : "Thorax");
        // The user's last choice of rules stays.
        EXPECT_TRUE(saveForm->ElRadioButton2->Checked());
        saveForm->Close();
    }
}

TEST_F(HangingSaveForm, TheShowButtonRunsTheManagersTool)
{
    std::vector<int32_t> tools;
    saveForm->ExecuteToolCall = [&tools](int32_t tool) { tools.push_back(tool); };
    saveForm->btnShow->Click();
    saveForm->btnCancel->Click();
    EXPECT_EQ(tools, (std::vector<int32_t>{1060}));
    EXPECT_EQ(saveForm->Caption(), "Hängung speichern");
    EXPECT_EQ(saveForm->btnSave->Caption(), "Speichern");
}

// Each of the eight states the band's buttons give an image (the horizontal
// mirror exchanging left and right, the vertical one top and bottom) is
// saved as Options that hang a series of the same pictures in the same
// state: the same orientation values and the same tile.
TEST_F(HangingSaveForm, EveryStateOfTheBandsButtonsHangsAgainFromItsOptions)
{
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 1);
    TNEWTOPFORM_R band(nullptr, MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
    using Button = void (TNEWTOPFORM_R::*)(QObject*);
    const Button horizontal = &TNEWTOPFORM_R::SpeedButton15Click;
    const Button vertical = &TNEWTOPFORM_R::SpeedButton24Click;
    const Button minus90 = &TNEWTOPFORM_R::SpeedButton25Click;
    const Button plus90 = &TNEWTOPFORM_R::SpeedButton26Click;
    struct Case
    {
        const char* name;
        std::vector<Button> buttons;
        const char* options;
    };
    const Case cases[] = {
        {"file", {}, "0"},
        {"horizontal", {horizontal}, "16"},
        {"vertical", {vertical}, "8"},
        {"plus 90", {plus90}, "2"},
        {"minus 90", {minus90}, "4"},
        {"half turn", {horizontal, vertical}, "24"},
        {"plus 90 then horizontal", {plus90, horizontal}, "12"},
        {"plus 90 then vertical", {plus90, vertical}, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(addHangingSeries(study, "Gedreht", "1"), 0, 0);
        show(addHangingSeries(study, "Gedreht", "1"), 0, 1);
        form->ViewerGrid->SelectViewport(V(0, 0), nullptr, true, true);
        for (const Button button : c.buttons)
            (band.*button)(nullptr);
        const TQVString options = saveForm->ViewportOptionsText(V(0, 0));
        EXPECT_EQ(options, c.options);
        form->ApplyViewportOptions(V(0, 1), std::stoi(options));
        const DataChange* turned = store.GetDataChange(V(0, 0)->SeriesSlot, 1);
        const DataChange* hung = store.GetDataChange(V(0, 1)->SeriesSlot, 1);
        ASSERT_NE(turned, nullptr);
        ASSERT_NE(hung, nullptr);
        EXPECT_EQ(std::vector<int16_t>(hung->Orientation + 1, hung->Orientation + 9),
                  std::vector<int16_t>(turned->Orientation + 1, turned->Orientation + 9));
        std::vector<QImage> tiles;
        for (TFORM_MAIN* viewer : {V(0, 0), V(0, 1)}) {
            viewer->FreePaintDC();
            viewer->RepaintTiles(0, true);
            const QImage picture = viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
            tiles.push_back(picture.copy(picture.rect().adjusted(4, 4, -4, -4)));
        }
        EXPECT_TRUE(tiles[0] == tiles[1]);
    }
}

// A study laid out by hand on two monitors, one viewport flipped then turned
// with the band's buttons, one inverted, one synchronised, is saved; opened
// again it hangs in the same state and draws the same pictures.
TEST_F(HangingSaveForm, ALaidOutStudyHangsAgainAsItWasSaved)
{
    startServer();
    makeMonitors(2);
    TNEWTOPFORM_R band(nullptr, MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
    std::vector<TElTreeItem*> series;
    for (const char* description : {"Gedreht", "Invertiert", "Synchron", "Einfach"})
        series.push_back(addHangingSeries(study, description, "1", 3));
    form->Layouts->SetMonitorLayout(0, 1);
    form->Layouts->SetMonitorLayout(1, 2);
    const std::pair<int32_t, int32_t> places[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (size_t k = 0; k < 4; ++k)
        show(series[k], places[k].first, places[k].second);
    V(1, 1)->LayoutTiles(2);
    form->ViewerGrid->SelectViewport(V(0, 0), nullptr, true, true);
    band.SpeedButton24Click(nullptr);
    band.SpeedButton26Click(nullptr);
    form->ViewerGrid->SelectViewport(V(0, 1), nullptr, true, true);
    band.SpeedButton13Click(nullptr);
    store.HasSerieBilder(V(1, 0)->SeriesSlot)->SyncScroll = true;

    struct State
    {
        TElTreeItem* item;
        int32_t tiles;
        std::vector<int16_t> orientation;
        bool inverted;
        bool sync;
        QImage picture;
    };
    auto states = [&] {
        std::vector<State> found;
        for (const auto& [monitor, j] : places) {
            TFORM_MAIN* viewer = V(monitor, j);
            viewer->FreePaintDC();
            viewer->RepaintTiles(0, true);
            const int32_t slot = viewer->SeriesSlot;
            const DataChange* first = slot != NO_SERIES_SLOT ? store.GetDataChange(slot, 1) : nullptr;
            const SerieBilder* record = slot != NO_SERIES_SLOT ? store.HasSerieBilder(slot) : nullptr;
            if (first == nullptr || record == nullptr) {
                found.push_back({nullptr, 0, {}, false, false, {}});
                continue;
            }
            // The tiles without the frame of the active viewport.
            const QImage picture = viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
            found.push_back({shownItem(monitor, j), viewer->TileLayoutCode,
                             std::vector<int16_t>(first->Orientation + 1, first->Orientation + 9), first->Inverted,
                             record->SyncScroll, picture.copy(picture.rect().adjusted(4, 4, -4, -4))});
        }
        return found;
    };
    const std::vector<State> before = states();
    for (const State& state : before)
        ASSERT_FALSE(state.picture.isNull());
    EXPECT_NE(before[0].orientation, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(before[1].inverted);
    EXPECT_TRUE(before[2].sync);
    saveForm->ElCheckBox1->SetChecked(false);
    ASSERT_EQ(save().size(), 2u);

    // The study closed and opened again.
    form->Viewports->ClearAllViewports();
    for (const auto& [monitor, j] : places)
        V(monitor, j)->SeriesSlot = NO_SERIES_SLOT;
    for (int32_t slot = 0; slot < NO_SERIES_SLOT; ++slot)
        store.UnloadSeries(slot);
    form->OpenCalls.ResetHangingSets = nullptr;
    form->OpenCalls.ApplyHangingProtocols = nullptr;
    form->OpenCalls.ImageLoadHandlerHanging = nullptr;
    form->ImageLoadHandler(study, nullptr, true);
    const std::vector<State> after = states();
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(after[k].item, before[k].item);
        EXPECT_EQ(after[k].tiles, before[k].tiles);
        EXPECT_EQ(after[k].orientation, before[k].orientation);
        EXPECT_EQ(after[k].inverted, before[k].inverted);
        EXPECT_EQ(after[k].sync, before[k].sync);
        EXPECT_TRUE(after[k].picture == before[k].picture);
    }
}

} // namespace
