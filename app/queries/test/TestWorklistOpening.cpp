// Opening a worklist entry against the real image server: the study's
// patient into the patient tree through the series, same-patient and report
// queries, the first patient opened, the add-to-tree mode, the hidden list
// tab, entries without a study number and a failing load.

#include "WorklistTestSupport.h"

#include "QVEnvironment.h"
#include "TIniFile.h"

namespace {

using worklisttest::WorklistServer;

class WorklistOpening : public WorklistServer
{
protected:
    // The list of the two generated studies and pydicom's CT, chosen.
    void chooseList()
    {
        startServer();
        mr = studyNumber("2.25.501");
        ct = studyNumber("2.25.502");
        seedList(7, "Befunde Montag", {mr, ct, studyNumber(ctSmallUid())});
        queryIODWPLists();
        choose("#7 Befunde Montag");
        ASSERT_EQ(window->ElTree2->Items().Count(), 3);
    }
    std::string ctSmallUid() const
    {
        const auto rows = zaz.query("SELECT UID FROM DcmStudy WHERE UID NOT LIKE '2.25.50%'");
        return rows.empty() ? std::string() : rows[0];
    }
    // The requests sent after the first `skip`.
    std::vector<Keys> requestsAfter(size_t skip) const
    {
        auto all = requests(zaz);
        return std::vector<Keys>(all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end());
    }
    std::string mr;
    std::string ct;
};

TEST_F(WorklistOpening, ADoubleClickedEntryFillsThePatientTreeAndOpensItsFirstPatient)
{
    chooseList();
    const std::string patient = patientNumber("Muster^Hans");
    window->ElTree1->Items().AddChild(nullptr, "from before");
    AddedQueryCount = 4;
    const size_t before = requests(zaz).size();
    window->ElTree2->SetSelected(rowOfStudy(ct));
    window->ElTree2DblClick(window->ElTree2);

    EXPECT_EQ(log.count("Call: Studylist (study:" + ct + ")"), 1u);
    const auto asked = requestsAfter(before);
    // The series of the study, then of its patient, then the reports of the
    // patient's studies by accession number.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].at("9913,1032"), ct);
    EXPECT_EQ(asked[1].at("9913,1031"), patient);
    EXPECT_EQ(worklisttest::RawBars(asked[2].at("9913,1020")), "A-501\xA6" "A-502");
    EXPECT_EQ(patients(), (std::vector<std::string>{"Muster^Hans"}));
    EXPECT_EQ(AddedQueryCount, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].item, window->ElTree1->Items().GetFirstNode());
    EXPECT_EQ(opened[0].viewer, nullptr);
    EXPECT_TRUE(opened[0].flag);
    EXPECT_TRUE(openingHeld[0]);
    // The navigator's opening mark and gauge; its flag is clear again.
    EXPECT_EQ(window->CurrentListItem, rowOfStudy(ct));
    EXPECT_EQ(window->GAU_COMPL->Caption(), "#7 Befunde Montag (1/3)");
    EXPECT_EQ(window->GAU_COMPL->Position(), 33);
    EXPECT_FALSE(ItemOpening);
    EXPECT_FALSE(AddToTreeMode);
    EXPECT_FALSE(window->LeftTop->isHidden());
}

TEST_F(WorklistOpening, AddedToTheTreeTheEntryKeepsWhatIsThereAndOpensNothing)
{
    chooseList();
    queryIODSeries(studyNumber(ctSmallUid()));
    const auto first = patients();
    ASSERT_EQ(first.size(), 1u);
    AddToTreeMode = true;
    AddedQueryCount = 2;
    window->OpenListEntry(rowOfStudy(mr));
    auto names = patients();
    std::sort(names.begin(), names.end());
    auto expected = std::vector<std::string>{first[0], "Muster^Hans"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(AddedQueryCount, 3);
    EXPECT_FALSE(AddToTreeMode);
    EXPECT_FALSE(ItemOpening);
}

TEST_F(WorklistOpening, AHiddenListTabIsShownAndAnEntryWithoutStudyOnlyShowsTheProgress)
{
    chooseList();
    ShowListTab = false;
    window->_Page2->SetTabVisible(false);
    window->LeftTop->hide();
    // An entry whose row names no study.
    TElTreeItem* bare = window->ElTree2->Items().AddChild(nullptr, TQVString());
    bare->Data = new TItemData(new QVDicomDataset());
    const size_t before = requests(zaz).size();
    window->OpenListEntry(bare);

    EXPECT_TRUE(window->_Page2->TabVisible());
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page2);
    EXPECT_TRUE(ShowListTab);
    EXPECT_EQ(TIniFile(GetConfigDir() + "zuvor.ini").ReadInteger("ViewerSettings", "ShowListTab", -1), 1);
    EXPECT_FALSE(window->LeftTop->isHidden());
    EXPECT_EQ(requests(zaz).size(), before);
    EXPECT_EQ(log.count("Call: Studylist"), 0u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(WorklistOpening, AFailingLoadIsLoggedAndTheOpeningEnds)
{
    chooseList();
    loadThrows = "kein Speicher";
    window->OpenListEntry(listRow(0));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(log.count("ImageLoadHandler qv exception: kein Speicher"), 1u);
    EXPECT_FALSE(ItemOpening);
    EXPECT_EQ(window->CurrentListItem, listRow(0));
}

} // namespace
