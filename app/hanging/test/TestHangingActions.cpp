// The hanging manager's two page buttons: "Löschen" deletes every stored
// protocol of the chosen key on the real image server and empties the
// lists below the description; "Anwenden" hangs the study shown in the
// viewports again, found in the patient tree.

#include "HangingServerSupport.h"
#include "MonitorLayoutEngines.h"

#include "TNavigationForm.h"
#include "TOpticalDriveData.h"

#include <filesystem>

namespace {

using hangingserver::HangingServerForm;

class HangingManagerActions : public HangingServerForm
{
protected:
    HangingManagerActions()
    {
        // Which study is hung, noted instead of matching and loading.
        form->OpenCalls.ApplyHangingProtocols = [this](TElTreeItem* item) { applied.push_back(item); };
        form->OpenCalls.ImageLoadHandlerHanging = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool) {
            hung.push_back(item);
            EXPECT_EQ(viewer, nullptr);
        };
    }

    std::vector<TElTreeItem*> applied;
    std::vector<TElTreeItem*> hung;
};

TEST_F(HangingManagerActions, DeleteRemovesEveryRowOfTheChosenKey)
{
    startServer();
    seed({insertOf(-1, "CT", "Thorax", "Alle Geräte", 1), insertOf(-1, "CT", "Thorax", "Alle Geräte", 3),
          insertOf(-1, "CT", "THORAX", "Alle Geräte", 6), insertOf(-1, "CT", "Thorax", "Gerät A", 7),
          insertOf(-1, "CT", "Abdomen", "Alle Geräte", 8), insertOf(7, "CT", "Thorax", "Alle Geräte", 9),
          insertOf(7, "CT", "Thorax", "Gerät A", 0)});
    struct Case
    {
        bool single;
        std::string user;
        // The layout codes of the rows that stay.
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {false, "-1", {"7", "8", "9", "0"}},
        {true, "7", {"7", "8", "0"}},
    };
    TElTreeItem* study = addHangingStudy(addPatient(), "Thorax", "Gerät B");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        SingleUserHanging = c.single;
        CurrentRisUserID = 7;
        ASSERT_TRUE(form->ReadStudyHangings(study));
        THangings& m = *manager.form;
        ASSERT_EQ(m.zcDev->Text(), "Alle Geräte");
        const size_t before = statements().size();
        m.btnDelClick(m.ElPageControl1->Pages(0));
        const auto sent = statementsAfter(before, 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], "delete from ViewerStudyHangings where UserID = " + c.user +
                               " and Modality = 'CT' and StudyDescription = 'Thorax' and Device = 'Alle Geräte'");
        ASSERT_TRUE(iodlive::eventually([&] {
            return zaz.query("SELECT S1 FROM ViewerStudyHangings ORDER BY ID") == c.left;
        })) << zaz.query("SELECT S1 FROM ViewerStudyHangings ORDER BY ID").size();
        const auto descriptions = entries(m.zcStudy);
        EXPECT_EQ(std::count(descriptions.begin(), descriptions.end(), "Thorax"), 0);
        EXPECT_EQ(m.zcDev->count(), 0);
        EXPECT_EQ(captions(), (std::vector<std::string>{""}));
    }
}

TEST_F(HangingManagerActions, DeleteSendsNothingWithoutAKeyOrAServer)
{
    startServer();
    THangings& m = *manager.form;
    auto choose = [&](const std::string& modality, const std::string& description) {
        for (TzComboBox* list : {m.zcMod, m.zcStudy, m.zcDev})
            list->clear();
        m.zcMod->AddItem(modality);
        m.zcStudy->AddItem(description);
        m.zcDev->AddItem("Alle Geräte");
    };
    const size_t before = statements().size();
    choose("", "Thorax");
    m.btnDelClick(nullptr);
    choose("CT", "");
    m.btnDelClick(nullptr);
    EXPECT_EQ(entries(m.zcStudy), (std::vector<std::string>{""}));
    // A key, but no server, then a server without its data connection.
    choose("CT", "Thorax");
    RemoveIODServer("Default");
    m.btnDelClick(nullptr);
    AddIODServer(record);
    SetIODServerConnections(record, pair->control, nullptr);
    m.btnDelClick(nullptr);
    EXPECT_EQ(entries(m.zcStudy), (std::vector<std::string>{"Thorax"}));
    // The control connection is still there: a statement queued would have
    // gone out with this one.
    pair->control->addSQLStatement(insertOf(-1, "MR", "Knie", "Alle Geräte"));
    const auto sent = statementsAfter(before, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("insert", 0), 0u);
}

TEST_F(HangingManagerActions, ApplyHangsTheStudyShownInTheViewports)
{
    TElTreeItem* first = addHangingStudy(addPatient(), "Thorax", "", "2.25.77");
    addHangingSeries(first, "A", "1");
    TElTreeItem* second = addHangingStudy(addPatient(), "Knie", "", "2.25.78");
    TElTreeItem* shown = addHangingSeries(second, "B", "1");
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 1);
    show(shown, 0, 1);
    manager.form->btnAnwendenClick(nullptr);
    EXPECT_EQ(applied, (std::vector<TElTreeItem*>{second}));
    EXPECT_EQ(hung, (std::vector<TElTreeItem*>{second}));

    // No viewport with a series: the first study of the first patient.
    V(0, 1)->SeriesSlot = NO_SERIES_SLOT;
    manager.form->btnAnwendenClick(nullptr);
    EXPECT_EQ(applied, (std::vector<TElTreeItem*>{second, first}));

    // An empty tree: nothing.
    tree.Items().Clear();
    manager.form->btnAnwendenClick(nullptr);
    EXPECT_EQ(hung.size(), 2u);
}

// The manager walks the viewer table it was handed: a decoy window first in
// the program's table shows another study.
TEST_F(HangingManagerActions, ApplyHangsTheStudyOfTheTableTheManagerWasHanded)
{
    TElTreeItem* other = addHangingStudy(addPatient(), "Thorax", "", "2.25.77");
    TElTreeItem* otherSeries = addHangingSeries(other, "A", "1");
    TElTreeItem* handedStudy = addHangingStudy(addPatient(), "Knie", "", "2.25.78");
    TElTreeItem* handedSeries = addHangingSeries(handedStudy, "B", "1");
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 1);
    show(otherSeries, 0, 0);
    show(handedSeries, 0, 1);
    TFORM_MAIN* decoy = V(0, 0);
    ViewerTable handed{};
    handed[0][0] = V(0, 1);
    const ViewerTable savedGrid = ViewportGrid;
    ViewportGrid = {};
    ViewportGrid[0][0] = decoy;

    THangings own(nullptr, handed);
    own.btnAnwendenClick(nullptr);
    ViewportGrid = savedGrid;
    EXPECT_EQ(applied, (std::vector<TElTreeItem*>{handedStudy}));
    // Over the controller's table, whose first window is the decoy, the
    // same button finds the other study.
    manager.form->btnAnwendenClick(nullptr);
    EXPECT_EQ(applied, (std::vector<TElTreeItem*>{handedStudy, other}));
}

TEST_F(HangingManagerActions, ApplyFindsAStudyOfAFolderPageAfterThePatientTree)
{
    TNavigationForm window(nullptr);
    NavigationForm = &window;
    const TQVString studies = TQVString(folder.path()) + "/Studies";
    std::filesystem::create_directories(std::string(studies));
    window.AddDirectoryTab(studies, "");
    TOpticalDriveData* page = TNavigationForm::PageRecord(window.FindDriveTab(studies));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Tree, nullptr);
    // A study of the patient tree first, then the page's.
    addHangingSeries(addHangingStudy(addPatient(), "Thorax"), "A", "1");
    // The page's tree owns its items' records, as the program's pages do.
    auto addPageItem = [&page](TElTreeItem* parent, const char* caption) {
        TElTreeItem* item = page->Tree->Items().AddChild(parent, caption);
        auto* data = new TItemData(new QVDicomDataset());
        item->Data = data;
        return std::make_pair(item, data);
    };
    const auto [pagePatient, patientData] = addPageItem(nullptr, "Patient");
    patientData->SetPatient(1);
    const auto [pageStudy, studyData] = addPageItem(pagePatient, "Study");
    studyData->SetStudy(1);
    const auto [pageSeries, shown] = addPageItem(pageStudy, "Series");
    shown->SetSeries(1);
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 0);
    store.AllocSeries(6, 1);
    store.GetSerieBilder(6)->ItemData = shown;
    V(0, 0)->SeriesSlot = 6;

    manager.form->btnAnwendenClick(nullptr);
    EXPECT_EQ(applied, (std::vector<TElTreeItem*>{pageStudy}));
    V(0, 0)->SeriesSlot = NO_SERIES_SLOT;
    store.GetSerieBilder(6)->ItemData = nullptr;
    NavigationForm = nullptr;
}

TEST_F(HangingManagerActions, TheStudyOfAShownItemIsFoundByItsKind)
{
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addHangingStudy(patient, "Thorax");
    TElTreeItem* series = addHangingSeries(study, "A", "1");
    EXPECT_EQ(THangings::FindStudyItemInTree(&tree, dataOf(series)), study);
    EXPECT_EQ(THangings::FindStudyItemInTree(&tree, dataOf(study)), study);
    EXPECT_EQ(THangings::FindStudyItemInTree(&tree, dataOf(patient)), study);
    TItemData other(nullptr);
    EXPECT_EQ(THangings::FindStudyItemInTree(&tree, &other), nullptr);
    EXPECT_EQ(THangings::FindStudyItemInTree(nullptr, dataOf(series)), nullptr);
}

} // namespace
