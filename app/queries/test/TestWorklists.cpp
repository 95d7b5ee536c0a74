// The worklists against the real image server: the user's lists into the
// combo, a chosen list's studies into the list tree (per study or merged per
// patient), and a list entry opened into the patient tree and the viewers.

#include "WorklistTestSupport.h"

#include "QVTextHelpers.h"
#include "TIniFile.h"
#include "QVEnvironment.h"

namespace {

using worklisttest::WorklistServer;

TEST_F(WorklistServer, TheListsFillTheComboInAnswerOrderAndASecondRunStartsAfresh)
{
    startServer();
    seedList(7, "Befunde Montag", {});
    seedList(12, "Befund CT", {});
    // A leftover row and a foreign caption are planted first, so the checks after the query prove
    // that it clears the tree and resets the caption. Without them both checks could pass on a
    // window nobody touched.
    window->ElTree2->Items().AddChild(nullptr, "stale");
    window->_Page2->SetCaption("alt");

    queryIODWPLists();
    EXPECT_EQ(entries(), (std::vector<std::string>{"#7 Befunde Montag", "#12 Befund CT"}));
    EXPECT_EQ(window->_Page2->Caption(), "- keine Liste -");
    EXPECT_EQ(window->ElTree2->Items().Count(), 0);
    EXPECT_EQ(form->WorklistDatasets.size(), 2u);
    EXPECT_EQ(controller.count("Befundungslisten ...."), 1u);
    const auto asked = requests(zaz);
    ASSERT_EQ(asked.size(), 1u);
    // The keys go out with empty values, so the request names what to return and restricts
    // nothing.
    EXPECT_EQ(asked[0], (Keys{{"9913,1050", ""}, {"9913,1051", ""}, {"9913,1052", ""}}));

    // The first run's datasets go (the sanitizer build sees them freed).
    queryIODWPLists();
    // Two entries, not four: a second run replaces the first one's result and does not append to
    // it.
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_EQ(form->WorklistDatasets.size(), 2u);

    // Without the database nothing changes and nothing is asked.
    NoDatabase = true;
    queryIODWPLists();
    // The flag is global and WorklistServer does not put it back, so it is cleared right after the
    // call that needs it.
    NoDatabase = false;
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_EQ(requests(zaz).size(), 2u);

    // An empty answer differs from a missing database: here the query is sent and the combo and
    // its datasets are emptied, while above the old entries stayed.
    sql("DELETE FROM ZazWorklist");
    queryIODWPLists();
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(form->WorklistDatasets.empty());
    EXPECT_EQ(window->_Page2->Caption(), "- keine Liste -");
}

TEST_F(WorklistServer, AChosenListShowsItsStudiesAndAsksForTheirNumbersInOneText)
{
    startServer();
    const std::string mr = studyNumber("2.25.501");
    const std::string ct = studyNumber("2.25.502");
    // The "0" is stored as NULL. It stands between two real numbers so that a gap or a doubled
    // separator would show in the joined text.
    seedList(7, "Befunde Montag", {mr, "0", ct});
    TIODStatusForm status(nullptr);
    // The global pointer is borrowed for a form that lives on this test's stack. It is restored
    // before the first ASSERT in this body, since leaving early would let it dangle.
    TIODStatusForm* const savedStatus = IODStatusForm;
    IODStatusForm = &status;
    status.Show();
    // The combo must be filled first, because choose() looks its entry up by text.
    queryIODWPLists();
    choose("#7 Befunde Montag");
    // The lists' and the studies' queries are shown in the status log, the
    // entries' query is not.
    std::vector<std::string> shown;
    for (int32_t i = 0; i < status.ElTree1->Items().Count(); ++i)
        shown.push_back(status.ElTree1->Items().Item(i)->Text());
    IODStatusForm = savedStatus;
    EXPECT_EQ(shown, (std::vector<std::string>{"Query WP Lists", "Query WP Lists"}));

    EXPECT_EQ(window->GAU_COMPL->Caption(), "#7 Befunde Montag");
    EXPECT_EQ(window->GAU_COMPL->Position(), 0);
    EXPECT_EQ(window->_Page2->Caption(), " #7 Befunde Montag ");
    const auto asked = requests(zaz);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], (Keys{{"9913,1053", ""}, {"9913,1054", "7"}, {"9913,1055", ""}}));
    // The entry without a study number is left out.
    Keys studies = asked[2];
    // Only this key holds the separator, so it alone is normalised before the whole request is
    // compared.
    studies["9913,1032"] = worklisttest::RawBars(studies["9913,1032"]);
    EXPECT_EQ(studies, (Keys{{"9913,1032", mr + "\xA6" + ct}, {"0010,0010", ""}, {"0010,0030", ""},
                            {"0008,0060", ""}, {"0008,1030", ""}, {"0008,0020", ""}}));
    EXPECT_EQ(listRows(), (std::vector<std::string>{"Muster, Hans|MR|02.01.2024|", "Muster, Hans|CT|02.01.2024|"}));
    EXPECT_EQ(log.count("queryIODWPStudies -> query: "), 1u);

    // One row per patient: the modalities joined, the date gone.
    WPListStudyLevel = false;
    // The same entry is chosen again: choose() calls the change handler itself, so the list is
    // loaded anew under the changed setting.
    choose("#7 Befunde Montag");
    EXPECT_EQ(listRows(), (std::vector<std::string>{"Muster, Hans|MR, CT||"}));
}

TEST_F(WorklistServer, EntryNumbersGoOutJoinedAndAListWithoutNumbersAsksNoFurther)
{
    startServer();
    struct Case
    {
        std::vector<std::string> studies;
        // The (9913,1032) of the second query, none when it is not sent.
        std::optional<std::string> joined;
    };
    // The literals are split after \xA6 because a hex escape takes in all hex digits that follow:
    // "\xA623" would be one oversized character.
    const std::vector<Case> cases = {
        {{"17", "23", "40"}, "17\xA6" "23\xA6" "40"},
        {{"17"}, "17"},
        {{"0", "0"}, std::nullopt},
        {{}, std::nullopt},
    };
    // The counter is also the list's number, so the cases get separate lists and none has to be
    // deleted.
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        seedList(id, "Liste", c.studies);
        window->ElTree2->Items().AddChild(nullptr, "stale");
        const size_t before = requests(zaz).size();
        queryIODWPStudies(id);
        const auto asked = requests(zaz);
        // The journal grows over the cases, hence the count relative to `before`: two requests
        // when numbers were found, one when the entries held none or the list was empty.
        ASSERT_EQ(asked.size(), before + (c.joined ? 2u : 1u));
        if (c.joined) {
            EXPECT_EQ(worklisttest::RawBars(asked.back().at("9913,1032")), *c.joined);
        }
        // The server knows none of these studies: the tree ends empty.
        EXPECT_EQ(window->ElTree2->Items().Count(), 0);
        ++id;
    }
}

TEST_F(WorklistServer, StudyRowsNameThePatientAndLeaveOutReportObjects)
{
    startServer();
    struct Case
    {
        std::vector<std::vector<std::tuple<uint16_t, uint16_t, std::string>>> rows;
        bool studyLevel;
        std::vector<std::string> shown;
    };
    // The rows share study number 5, so one request matches all rows of a case.
    auto row = [](std::string name, std::string modality, std::string date = "20240131") {
        return std::vector<std::tuple<uint16_t, uint16_t, std::string>>{
            {0x9913, 0x1032, "5"}, {0x0010, 0x0010, name}, {0x0008, 0x0060, modality}, {0x0008, 0x0020, date},
            {0x0008, 0x1030, "Thorax"}};
    };
    // Trailing carets vanish but an empty middle part stays, as in "Muster, , Hans". A name of
    // carets alone still gives a row, a row without the name element gives none. The modality
    // filter is case-sensitive ("sr" stays), while merging ignores case in names and keeps the
    // first spelling.
    const std::vector<Case> cases = {
        {{row("Muster^Hans^^^", "CT")}, true, {"Muster, Hans|CT|31.01.2024|Thorax"}},
        {{row("Muster^^Hans", "CT")}, true, {"Muster, , Hans|CT|31.01.2024|Thorax"}},
        {{row("^^^", "CT", "")}, true, {"|CT||Thorax"}},
        {{{{0x9913, 0x1032, "5"}, {0x0008, 0x0060, "CT"}}}, true, {}},
        {{row("A", "SR"), row("B", "PR"), row("C", "RTDOSE"), row("D", "RTSTRUCT"), row("E", "RTPLAN"),
          row("F", "sr")},
         true,
         {"F|sr|31.01.2024|Thorax"}},
        {{row("MUSTER^HANS", "CT"), row("Muster^Hans", "MR")}, false, {"MUSTER, HANS|CT, MR||Thorax"}},
        {{row("MUSTER^HANS", "CT"), row("Muster^Hans", "MR")},
         true,
         {"MUSTER, HANS|CT|31.01.2024|Thorax", "Muster, Hans|MR|31.01.2024|Thorax"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        std::string files;
        // Case and row number form the file name, so the second row of case 5 becomes wl5_1.dcm
        // and no earlier file is overwritten.
        int k = 0;
        for (const auto& values : c.rows)
            files += " " + seriesquery::writeRow(zaz.root().parent_path() /
                                                     ("wl" + std::to_string(n) + "_" + std::to_string(k++) + ".dcm"),
                                                 values);
        ASSERT_EQ(zaz.command("rows" + files), "ok rows " + std::to_string(c.rows.size()));
        WPListStudyLevel = c.studyLevel;
        // listRows() reads the whole tree, so rows of the case before must be gone.
        window->ElTree2->Items().Clear();
        QVDicomDataset request;
        rowvalues::Put(&request, 0x9913, 0x1032, "5");
        queryIODWPListsfromStudyIDs(request);
        EXPECT_EQ(listRows(), c.shown);
        ++n;
    }
}

TEST_F(WorklistServer, PatientTextsAndListIds)
{
    // A run of blanks shrinks to one, and umlauts pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Muster^Hans^^^", "Muster, Hans"}, {"Muster^^Hans", "Muster, , Hans"}, {"^^^", ""},
        {"Muster^Hans  Peter", "Muster, Hans Peter"}, {"Müller^Jörg", "Müller, Jörg"}, {"", ""},
    };
    for (const auto& [name, text] : names)
        EXPECT_EQ(WorklistPatientText(name), text) << name;
    // The number must follow the # directly and end at a blank: "#12Befund" and "# 3 x" give 0,
    // the same as an empty text. A minus sign is accepted.
    const std::vector<std::pair<std::string, int32_t>> ids = {
        {"#12 Befund CT", 12}, {"#7 Befunde Montag", 7}, {"#12Befund", 0}, {"# 3 x", 0}, {"#-4 x", -4}, {"", 0},
    };
    for (const auto& [text, id] : ids)
        EXPECT_EQ(form->GetWPListID(text), id) << text;
}

} // namespace
