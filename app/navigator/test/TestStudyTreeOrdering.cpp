// The compare operation of the study trees: the case table, antisymmetry
// of the kind rules and a strict weak ordering over random siblings.

#include "NavigatorTestSupport.h"
#include "QVTagAddress.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "StudyTreeInternal.h"
#include "TElTree.h"
#include "TItemData.h"

#include <functional>
#include <random>

using navtest::Row;
using navtest::Tag;

namespace {

// The kind of a hand-made item.
enum Kind { Patient, Study, Series };

struct ItemSpec
{
    Kind kind = Series;
    std::vector<Tag> tags;
    std::function<void(TItemData&)> flags;
    std::string caption;
};

// Builds nodes and records directly in the fixture's tree, so a test can give an item any mix of
// tags, kind and flags and ask the form's comparator about two items without a sort.
class Ordering : public navtest::StudyTreeTest
{
protected:
    // An item under `parent` (null: top level) with a record over a row of the tags.
    TElTreeItem* Make(const ItemSpec& spec, TElTreeItem* parent = nullptr)
    {
        TElTreeItem* item = tree->Items().AddChild(parent, spec.caption);
        // release() gives the row to the record as a raw pointer. Tests that later swap or drop
        // the row delete the old one themselves before calling SetDataset.
        auto* data = new TItemData(Row(spec.tags).release());
        data->SetPatient(spec.kind == Patient);
        data->SetStudy(spec.kind == Study);
        data->SetSeries(spec.kind == Series);
        // The modality is held in the record as well as in the row, so it is set here from the
        // same tags. The second row is a temporary that is gone at the end of this statement.
        data->SetModality(navtest::Row(spec.tags)->getElementValue(QVTagAddress(0x0008, 0x0060, 0)));
        // The flags run after the kind and modality are set, so they have the last word on the
        // record. An empty function leaves a plain item.
        if (spec.flags) {
            spec.flags(*data);
        }
        item->Data = data;
        return item;
    }

    int Compare(TElTreeItem* a, TElTreeItem* b)
    {
        // 99 is no valid answer: a handler that returns without writing the result shows up as 99
        // instead of passing for "equal".
        int32_t result = 99;
        form->CompareTreeItems(tree.get(), a, result, b);
        return result;
    }
};

struct PairCase
{
    // Used as the suffix of the test name, so it must be unique in the table and hold only letters
    // and digits.
    const char* name;
    // Changes global sort settings before the items are made; null keeps the settings the fixture
    // starts with.
    std::function<void()> settings;
    ItemSpec first;
    ItemSpec second;
    int expected; // sign of Compare(first, second)
};

class OrderingTable : public Ordering, public ::testing::WithParamInterface<PairCase>
{
};

// Asks for both directions of one pair. Only the signs are checked, so the handler may answer with
// any magnitude; an expected 0 must be 0 both ways.
TEST_P(OrderingTable, SignAndItsMirror)
{
    const PairCase& c = GetParam();
    if (c.settings) {
        c.settings();
    }
    TElTreeItem* a = Make(c.first);
    TElTreeItem* b = Make(c.second);
    const int ab = Compare(a, b);
    const int ba = Compare(b, a);
    EXPECT_EQ((ab > 0) - (ab < 0), c.expected);
    EXPECT_EQ((ba > 0) - (ba < 0), -c.expected) << "not antisymmetric";
}

// Without a time the time tag is still in the row, with an empty value. Make copies the modality
// into the record too, so row and record agree.
ItemSpec StudyOn(const std::string& date, const std::string& modality, const std::string& time = "")
{
    return {Study, {{0x0008, 0x0020, date}, {0x0008, 0x0030, time}, {0x0008, 0x0060, modality}}, nullptr, ""};
}

ItemSpec SeriesNo(const std::string& number, const std::string& description = "<none>",
                  std::function<void(TItemData&)> flags = nullptr)
{
    ItemSpec s{Series, {{0x0020, 0x0011, number}}, std::move(flags), ""};
    if (description != "<none>") {
        s.tags.push_back({0x0008, 0x103E, description});
    }
    return s;
}

// A series flagged as mammography, for which the content time counts before the series number. The
// mark goes into tag 9913,1077; with "1" the series sorts behind one marked "0", whatever the
// times say.
ItemSpec Mammo(const std::string& number, const std::string& contentTime, const std::string& mark = "0")
{
    return {Series,
            {{0x0020, 0x0011, number}, {0x0008, 0x0033, contentTime}, {0x9913, 0x1077, mark}},
            [](TItemData& d) { d.SetMammo(1); },
            ""};
}

const auto kPR = [](TItemData& d) { d.SetPR(1); };
const auto kSR = [](TItemData& d) { d.SetSR(1); };
const auto kReport = [](TItemData& d) { d.SetReport(1); };
const auto kRange = [](TItemData& d) { d.SetHasImageRange(1); };

// An expected -1 puts the first item above the second. Series kinds count before numbers: image
// range, then presentation state, then SR, then report, so a presentation state numbered 1 follows
// an image range numbered 99. Numbers compare as values, 9 before 10, where text order would
// reverse them. Studies run newest first, and on equal dates the modality runs backwards, MR
// before CT. With SortOnDate off the modality comes first: MR of 20200215 stands before CT of
// 20200301.
INSTANTIATE_TEST_SUITE_P(
    Table, OrderingTable,
    ::testing::Values(
        PairCase{"PatientsByCaption", nullptr, {Patient, {}, nullptr, "ADAM"}, {Patient, {}, nullptr, "BERTA"}, -1},
        PairCase{"PatientCaptionsIgnoreAsciiCase", nullptr, {Patient, {}, nullptr, "Doe"}, {Patient, {}, nullptr, "DOE"}, 0},
        PairCase{"NewerStudyFirst", nullptr, StudyOn("20200301", "CT"), StudyOn("20200215", "CT"), -1},
        // Rows from folders and media carry the date as shown, day first.
        PairCase{"NewerImportedStudyFirst", nullptr, StudyOn("01.01.2001", "CR", "000000"),
                 StudyOn("03.09.1995", "CT", "000000"), -1},
        PairCase{"ImportedAndArchiveDatesCompare", nullptr, StudyOn("20200215", "CT"),
                 StudyOn("01.03.2020", "CT", "000000"), 1},
        PairCase{"LaterTimeFirst", nullptr, StudyOn("20200301", "CT", "101500"), StudyOn("20200301", "CT", "093000"), -1},
        PairCase{"FractionalSecondsOrderCorrectly", nullptr, StudyOn("20200301", "CT", "143025.123"),
                 StudyOn("20200301", "CT", "14:30:24"), -1},
        PairCase{"SameDateModalityBackwards", nullptr, StudyOn("20200301", "CT"), StudyOn("20200301", "MR"), 1},
        PairCase{"SortOnDateOffModalityFirst", [] { SortOnDate = false; }, StudyOn("20200215", "MR"),
                 StudyOn("20200301", "CT"), -1},
        PairCase{"SortOnDateOffDatesDecideEqualModalities", [] { SortOnDate = false; },
                 StudyOn("20200215", "CT"), StudyOn("20200301", "CT"), 1},
        PairCase{"LowerCaseSrStudyAfterImageStudy", nullptr, StudyOn("20250101", "sr"), StudyOn("20200301", "CT"), 1},
        PairCase{"TwoSrStudiesByDate", nullptr, StudyOn("20200301", "SR"), StudyOn("20200215", "SR"), -1},
        PairCase{"NineBeforeTen", nullptr, SeriesNo("9"), SeriesNo("10"), -1},
        PairCase{"EqualNumbersByDescription", nullptr, SeriesNo("3", "A"), SeriesNo("3", "b"), -1},
        PairCase{"MissingDescriptionIsEmptyText", nullptr, SeriesNo("3"), SeriesNo("3", "A"), -1},
        PairCase{"BothDescriptionsMissing", nullptr, SeriesNo("3"), SeriesNo("3"), 0},
        PairCase{"ImageRangeFirst", nullptr, SeriesNo("5", "<none>", kRange), SeriesNo("1"), -1},
        PairCase{"TwoImageRangesByNumber", nullptr, SeriesNo("5", "<none>", kRange), SeriesNo("1", "<none>", kRange), 1},
        PairCase{"PresentationStateLast", nullptr, SeriesNo("1", "<none>", kPR), SeriesNo("99", "<none>", kRange), 1},
        PairCase{"TwoPresentationStatesByNumber", nullptr, SeriesNo("2", "<none>", kPR), SeriesNo("1", "<none>", kPR), 1},
        PairCase{"SrBeforeNothingElse", nullptr, SeriesNo("1", "<none>", kSR), SeriesNo("2", "<none>", kPR), 1},
        PairCase{"ReportsLast", nullptr, SeriesNo("1", "<none>", kReport), SeriesNo("2", "<none>", kSR), 1},
        PairCase{"TwoReports", nullptr, SeriesNo("1", "<none>", kReport), SeriesNo("2", "<none>", kReport), -1},
        PairCase{"MammoLaterContentTimeFirst", nullptr, Mammo("2", "101500"), Mammo("1", "093000"), -1},
        PairCase{"MammoEqualTimesByNumber", nullptr, Mammo("2", "101500"), Mammo("1", "101500"), 1},
        PairCase{"MammoEqualTimeAndNumber", nullptr, Mammo("1", "101500"), Mammo("1", "101500"), 0},
        PairCase{"MammoMarkedAfter", nullptr, Mammo("1", "101500", "1"), Mammo("2", "090000"), 1}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// By number the pair would give -1. Once one record has no row, both directions must give 0
// instead of reading through the null pointer.
TEST_F(Ordering, ItemWithoutRowComparesEqual)
{
    TElTreeItem* a = Make(SeriesNo("1"));
    TElTreeItem* b = Make(SeriesNo("2"));
    // The row is deleted here and the pointer cleared straight after, so that the record is not
    // left pointing at freed memory when Compare reads it.
    delete Record(a)->GetDataset();
    Record(a)->SetDataset(nullptr);
    EXPECT_EQ(Compare(a, b), 0);
    EXPECT_EQ(Compare(b, a), 0);
}

// By caption ZORRO comes after ADAM. The called accession turns this round because a study below
// ZORRO carries it, in another letter case, so the study has to be in the tree before the
// comparison.
TEST_F(Ordering, CalledPatientAndStudyFirst)
{
    CalledAccessionNumber = "acc7";
    TElTreeItem* first = Make({Patient, {}, nullptr, "ADAM"});
    TElTreeItem* called = Make({Patient, {}, nullptr, "ZORRO"});
    Make({Study, {{0x0008, 0x0050, "ACC7"}}, nullptr, ""}, called);
    EXPECT_EQ(Compare(called, first), -1);
    EXPECT_TRUE(CalledOrderApplied);

    // The flag is cleared by hand so that the next check shows whether this comparison raises it
    // again. With AddedQueryCount at 1 the called study no longer counts, and the captions decide:
    // ZORRO after ADAM gives 1.
    CalledOrderApplied = false;
    AddedQueryCount = 1;
    EXPECT_EQ(Compare(called, first), 1);
    EXPECT_FALSE(CalledOrderApplied);
}

TEST_F(Ordering, StudyIdWinsOverAccessionAtTheStudyLevel)
{
    CalledStudyId = "55";
    CalledAccessionNumber = "ACC";
    TElTreeItem* patient = Make({Patient, {}, nullptr, "P"});
    TElTreeItem* study = Make({Study, {{0x9913, 0x1032, "56"}, {0x0008, 0x0050, "ACC"}}, nullptr, ""}, patient);
    // The accession number matches, but the study id is 56 and not the called 55. At the study
    // level a called study id settles the question alone.
    EXPECT_FALSE(form->IsCalledStudy(study));
    // The patient level is more generous: the matching accession number of its one study is
    // enough. This must be asked before the study with id 55 is added, as that one would make the
    // answer true by itself.
    EXPECT_TRUE(form->HasCalledStudy(patient));
    TElTreeItem* other = Make({Study, {{0x9913, 0x1032, "55"}, {0x0008, 0x0020, "19990101"}}, nullptr, ""}, patient);
    EXPECT_TRUE(form->IsCalledStudy(other));
    EXPECT_EQ(Compare(other, study), -1); // called study before a newer one
}

TEST_F(Ordering, TheCalledStudyInTheTreeIsFoundByTheSortsRuleWithoutMarkingTheSort)
{
    // IsCalledStudyInTree takes no tree argument, so the form gets the test's tree through this
    // callback.
    form->NavigatorTreeCall = [this] { return tree.get(); };
    TElTreeItem* patient = Make({Patient, {}, nullptr, "P"});
    // A row without a study id.
    Make({Study, {{0x0008, 0x0050, "acc7"}}, nullptr, ""}, patient);
    Make({Study, {{0x9913, 0x1032, "55"}, {0x0008, 0x0050, "ACC9"}}, nullptr, ""}, patient);
    struct Case {
        const char* studyId;
        const char* accession;
        bool found;
    };
    // Both studies stay in the tree for the whole table and only the called keys change. With "56"
    // and "ACC9" the second study has the right accession number but id 55, so nothing is found.
    const Case cases[] = {
        {"", "ACC7", true},   // the letter case does not count
        {"", "", false},      // no key matches nothing, not the row without a study id
        {"55", "", true},
        {"55", "NONE", true}, // the study id wins
        {"56", "ACC9", false},
        {"", "ACC8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.studyId) + "/" + c.accession);
        CalledStudyId = c.studyId;
        CalledAccessionNumber = c.accession;
        // Cleared before each lookup, so that a raised flag can only come from the lookup itself.
        // Searching the tree must leave alone the flag that a comparison sets.
        CalledOrderApplied = false;
        EXPECT_EQ(form->IsCalledStudyInTree(), c.found);
        EXPECT_FALSE(CalledOrderApplied);
    }
}

// Date keys turn day, month, year into year, month, day, so that plain text comparison gives the
// order of time. A date with one-digit parts, such as 1.3.2020, comes back unchanged. Time keys
// lose their colons and the fraction, so 143025.123 and 143025 have the same key.
TEST_F(Ordering, SortKeys)
{
    EXPECT_EQ(form->DateToSortKey("20200301"), "20200301");
    // C2 A7 is the section sign in UTF-8, two bytes for one separator. The literal is split
    // because a hex escape takes in the hex digits that follow it, and "\xA703" would be read as
    // one escape.
    EXPECT_EQ(form->DateToSortKey("01\xC2\xA7" "03\xC2\xA7" "2020"), "20200301");
    EXPECT_EQ(form->DateToSortKey("01.03.2020"), "20200301");
    EXPECT_EQ(form->DateToSortKey("1.3.2020"), "1.3.2020");
    EXPECT_EQ(form->TimeToSortKey("14:30:25"), "143025");
    EXPECT_EQ(form->TimeToSortKey("143025"), "143025");
    EXPECT_EQ(form->TimeToSortKey("143025.123"), "143025");
    EXPECT_EQ(form->TimeToSortKey(""), "");
}

// The series go in as 10, 9, 2 and must come out as 2, 9, 10; sorted as text, 10 would be first.
// The study of 2021 is added second and must end up above the one of 2020, so two levels below the
// patient are checked.
TEST_F(Ordering, TreeSortUsesTheComparatorRecursively)
{
    TElTreeItem* patient = Make({Patient, {}, nullptr, "P"});
    TElTreeItem* study = Make(StudyOn("20200301", "CT"), patient);
    for (const char* number : {"10", "9", "2"}) {
        Make(SeriesNo(number), study);
    }
    Make(StudyOn("20210301", "CT"), patient);
    tree->Sort(true);
    // Sorting moves the existing nodes, so the pointers taken before the sort still name the same
    // items.
    EXPECT_EQ(patient->Child(1), study);
    EXPECT_EQ(Record(study->Child(0))->GetDataset()->getElementValue(QVTagAddress(0x0020, 0x0011, 0)), "2");
    EXPECT_EQ(Record(study->Child(2))->GetDataset()->getElementValue(QVTagAddress(0x0020, 0x0011, 0)), "10");
}

// Random siblings under one study (all with rows, one mammography flag per
// study as the series creation copies it): the comparison must be a strict
// weak ordering, that is irreflexive, antisymmetric, transitive, and
// "equal" must be transitive as well.
TEST_F(Ordering, StrictWeakOrderingOverRandomSiblings)
{
    // A fixed seed makes a failing round come back on the next run.
    std::mt19937 random(20240501);
    // Draws one of the listed values by remainder; the short lists are what make ties frequent
    // enough to test equality.
    const auto pick = [&](std::initializer_list<const char*> values) {
        return std::string(*(values.begin() + random() % values.size()));
    };
    for (int round = 0; round < 6; ++round) {
        // No mammography series, only mammography series, or a mix.
        const int mammoMode = round % 3;
        TElTreeItem* study = Make(StudyOn("20200301", "MG"));
        std::vector<TElTreeItem*> items;
        // 24 series go in first and 16 studies after them. The group starts and sizes further down
        // rely on these two counts.
        for (int i = 0; i < 24; ++i) {
            ItemSpec spec{Series, {{0x0020, 0x0011, pick({"1", "2", "10", "", "x"})}}, nullptr, ""};
            const std::string description = pick({"<none>", "a", "B", "b", ""});
            if (description != "<none>") {
                spec.tags.push_back({0x0008, 0x103E, description});
            }
            spec.tags.push_back({0x0008, 0x0033, pick({"101500", "093000", "", "101500.5"})});
            spec.tags.push_back({0x9913, 0x1077, pick({"0", "1", ""})});
            // One random number holds the flags. Bits 0 to 2 pick the kind: 1 report, 2 SR, 3
            // presentation state, 4 RT dose, the rest none. Bit 3 is the image range and bit 4 the
            // mammography flag in a mixed round. For example 26, binary 11010, is an SR with an
            // image range, and mammography in the mix.
            const unsigned kinds = random();
            spec.flags = [kinds, mammoMode](TItemData& d) {
                d.SetMammo(mammoMode == 1 || (mammoMode == 2 && ((kinds >> 4) & 1) != 0));
                d.SetReport((kinds & 7) == 1);
                d.SetSR((kinds & 7) == 2);
                d.SetPR((kinds & 7) == 3);
                d.SetRTDose((kinds & 7) == 4);
                d.SetHasImageRange((kinds >> 3) & 1);
            };
            items.push_back(Make(spec, study));
        }
        // Random studies too, under one patient.
        TElTreeItem* patient = Make({Patient, {}, nullptr, "P"});
        for (int i = 0; i < 16; ++i) {
            // C++ leaves open in which order the three draws happen, so another compiler may build
            // other studies from the same seed. The checks hold for any draw.
            items.push_back(Make(StudyOn(pick({"20200301", "20200215", ""}), pick({"CT", "MR", "SR", "pr"}),
                                         pick({"101500", "143025.123", "14:30:24", ""})),
                                 patient));
        }
        // Series and studies are checked as separate groups, since a sort compares siblings only:
        // items 0 to 23, then 24 to 39.
        for (size_t groupStart : {size_t(0), size_t(24)}) {
            const size_t n = groupStart == 0 ? 24 : 16;
            // The sign of each ordered pair is worked out once and kept. The triple loop then
            // reads the table: 576 comparisons serve the 13824 triples of the series.
            std::vector<std::vector<int>> c(n, std::vector<int>(n));
            for (size_t i = 0; i < n; ++i) {
                for (size_t j = 0; j < n; ++j) {
                    const int r = Compare(items[groupStart + i], items[groupStart + j]);
                    c[i][j] = (r > 0) - (r < 0);
                }
            }
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(c[i][i], 0) << "irreflexive, round " << round;
                for (size_t j = 0; j < n; ++j) {
                    ASSERT_EQ(c[i][j], -c[j][i]) << "antisymmetric " << i << "," << j << " round " << round;
                    for (size_t k = 0; k < n; ++k) {
                        // If i comes before j and j before k, then i must come before k. A sort
                        // fed with a cycle has no defined result.
                        if (c[i][j] < 0 && c[j][k] < 0) {
                            ASSERT_LT(c[i][k], 0) << "transitive " << i << j << k << " round " << round;
                        }
                        // Ties must carry over too: if i equals j and j equals k but i came before
                        // k, the place of j would depend on the order of the comparisons.
                        if (c[i][j] == 0 && c[j][k] == 0) {
                            ASSERT_EQ(c[i][k], 0) << "equivalence " << i << j << k << " round " << round;
                        }
                    }
                }
            }
        }
        // Empties the tree for the next round. The pointers collected in this round must not be
        // used after it.
        tree->Items().Clear();
    }
}


// Patients sorted by their keys come in exactly the order the compare
// handler gives, over random captions (folded letters, the characters
// between the two alphabets, UTF-8 bytes, prefixes, case-only differences),
// and the called study's rule still decides where it applies.
struct PatientKeyCase
{
    const char* name;
    int32_t addedQueries;
    const char* calledAccession;
    const char* calledStudyId;
    // Turns the item at index 17 of the top level into a study.
    bool strayStudy; // a study among the patients
    // True when the sort must get by on the keys without one call of the compare handler; false
    // when the handler has to be asked as well.
    bool keysDecide;
};

class PatientKeys : public Ordering, public ::testing::WithParamInterface<PatientKeyCase>
{
};

// Sorts the same start order twice, first through the compare handler alone and then with sort
// keys offered, and expects the same sequence of nodes, not just of captions. The handler stays
// set in the second sort, and the counter shows whether it was needed.
TEST_P(PatientKeys, SameOrderAsTheCompareHandler)
{
    const PatientKeyCase& c = GetParam();
    AddedQueryCount = c.addedQueries;
    CalledAccessionNumber = c.calledAccession;
    CalledStudyId = c.calledStudyId;
    int compared = 0;
    TNEWDATAFORM* f = form.get();
    tree->OnCompareItems = [f, &compared](TElTree* sender, TElTreeItem* a, int32_t& r, TElTreeItem* b) {
        ++compared;
        f->CompareTreeItems(sender, a, r, b);
    };
    std::mt19937 random(7);
    // The last two bytes form one UTF-8 letter but are drawn singly, so captions can hold half a
    // character and must still be ordered. The characters [ ^ _ ` lie between Z and a, where
    // folding to upper or to lower case gives different orders.
    const std::string alphabet = "aAzZ[_^`{ 1\xC3\xA4";
    for (int round = 0; round < 5; ++round) {
        std::vector<TElTreeItem*> made;
        for (int i = 0; i < 40; ++i) {
            std::string caption;
            // Captions of 0 to 4 characters: with 40 items many are empty or equal, which tests
            // how ties are ordered.
            const size_t length = random() % 5;
            for (size_t k = 0; k < length; ++k) {
                caption += alphabet[random() % alphabet.size()];
            }
            const Kind kind = c.strayStudy && i == 17 ? Study : Patient;
            TElTreeItem* patient = Make({kind, {{0x0010, 0x0010, "X"}}, nullptr, caption});
            // The keys repeat, so that several patients are called at once: ACC3 belongs to 8 of
            // the 40 and SID2 to 10, and their order among themselves is tested as well. One study
            // per patient leaves nothing to compare below the top level, so the counter speaks for
            // the top level.
            Make({Study,
                  {{0x0008, 0x0050, "ACC" + std::to_string(i % 5)}, {0x9913, 0x1032, "SID" + std::to_string(i % 4)}},
                  nullptr,
                  "s"},
                 patient);
            made.push_back(patient);
        }
        const auto order = [&] {
            std::vector<TElTreeItem*> out;
            for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
                out.push_back(tree->Items().RootItem(i));
            }
            return out;
        };
        CalledOrderApplied = false;
        // Without a key callback the sort has only the compare handler to go by, which gives the
        // reference order.
        tree->OnSortKey = nullptr;
        tree->Sort(true);
        const std::vector<TElTreeItem*> byHandler = order();
        const bool handlerApplied = CalledOrderApplied;

        // Puts the nodes back in the order they were made. Going upwards, the places below i are
        // already final. Equal captions could otherwise start the second sort in another order and
        // end differently.
        for (size_t i = 0; i < made.size(); ++i) {
            made[i]->MoveToIns(nullptr, static_cast<int32_t>(i));
        }
        ASSERT_EQ(order(), made);
        CalledOrderApplied = false;
        // The first sort has counted its own calls, so the counter starts again at 0 for the sort
        // with keys.
        compared = 0;
        tree->OnSortKey = [](TElTree*, TElTreeItem* item, std::string& key) {
            return studytree::PatientSortKey(item, key);
        };
        tree->Sort(true);
        EXPECT_EQ(order(), byHandler) << "round " << round;
        EXPECT_EQ(CalledOrderApplied, handlerApplied) << "round " << round;
        // Checks both ways: no handler call where the keys decide, and at least one where they do
        // not.
        EXPECT_EQ(compared == 0, c.keysDecide) << "round " << round;
        for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
            // An item's own idea of its index must match its place after the sort.
            EXPECT_EQ(tree->Items().RootItem(i)->Index(), i);
        }
        tree->Items().Clear();
    }
}

// A called accession number or study id calls for the handler, but with a query added the called
// study does not count and the keys are enough again. A study among the patients also brings the
// handler back, even with nothing called.
INSTANTIATE_TEST_SUITE_P(
    Ordering, PatientKeys,
    ::testing::Values(PatientKeyCase{"NoCalledStudy", 0, "", "", false, true},
                      PatientKeyCase{"CalledAccessionGoesFirst", 0, "acc3", "", false, false},
                      PatientKeyCase{"CalledStudyIdGoesFirst", 0, "", "sid2", false, false},
                      PatientKeyCase{"CalledButQueriesAdded", 1, "acc3", "", false, true},
                      PatientKeyCase{"StudyAmongPatients", 0, "", "", true, false}),
    [](const ::testing::TestParamInfo<PatientKeyCase>& info) { return std::string(info.param.name); });

// A study's order values are read from its row once and kept in its record:
// the values kept and the values made anew agree for every form of date and
// time, and values too long to keep are read from the row each time.
struct StudyOrderCase
{
    const char* name;
    std::string date;
    std::string time;
    std::string modality;
    // Whether the record holds the order values after they were asked for once.
    bool kept;
};

class StudyOrderValues : public Ordering, public ::testing::WithParamInterface<StudyOrderCase>
{
};

// The values are made on first demand, so a new record has none. The first pass makes them from
// the row and the second finds them kept, or makes them again if they were too long; both passes
// must give the same texts.
TEST_P(StudyOrderValues, KeptAsReadFromTheRow)
{
    const StudyOrderCase& c = GetParam();
    TElTreeItem* study = Make(StudyOn(c.date, c.modality, c.time));
    TItemData& record = *Record(study);
    EXPECT_TRUE(record.StudyOrderValues().empty());
    for (int ask = 0; ask < 2; ++ask) {
        SCOPED_TRACE(ask);
        studytree::StudyOrderTexts texts;
        const studytree::StudyOrder order = studytree::StudyOrderOf(record, texts);
        // When joins the two sort keys, while DicomWhen joins date and time as they stand in the
        // row. For 01§03§2020 and 10:15:00, When is 20200301101500 and DicomWhen keeps the
        // separators.
        EXPECT_EQ(order.When, form->DateToSortKey(c.date) + form->TimeToSortKey(c.time));
        EXPECT_EQ(order.DicomWhen, c.date + c.time);
        EXPECT_EQ(order.Modality, c.modality);
        EXPECT_EQ(record.StudyOrderValues().empty(), !c.kept);
    }
}

// The modality lengths 254 and 255 sit on either side of the limit for keeping. A date of 130
// characters is also too long, even with a two-letter modality. Odd dates and short times are kept
// like the regular ones.
INSTANTIATE_TEST_SUITE_P(
    Ordering, StudyOrderValues,
    ::testing::Values(StudyOrderCase{"DicomDateAndTime", "20200301", "101500", "CT", true},
                      StudyOrderCase{"FractionalTime", "20200301", "101500.123456", "MR", true},
                      StudyOrderCase{"SeparatedForms", "01\xC2\xA7" "03\xC2\xA7" "2020", "10:15:00", "CT", true},
                      StudyOrderCase{"NothingAtAll", "", "", "", true},
                      StudyOrderCase{"LongestKept", "20200301", "101500", std::string(254, 'M'), true},
                      StudyOrderCase{"TooLongToKeep", "20200301", "101500", std::string(255, 'M'), false},
                      StudyOrderCase{"SevenLetterModality", "20200301", "101500", "RTPLANX", true},
                      StudyOrderCase{"EightLetterModality", "20200301", "101500", "RTSTRUCT", true},
                      StudyOrderCase{"LetterAmongTheDigits", "2020030X", "101500", "CT", true},
                      StudyOrderCase{"ShortTime", "20200301", "1015", "CT", true},
                      StudyOrderCase{"DateTooLongToKeep", std::string(130, '2'), "101500", "CT", false}),
    [](const ::testing::TestParamInfo<StudyOrderCase>& info) { return std::string(info.param.name); });

// The kept values stand for the row the record holds: a record given
// another row is ordered, and moves its patient to the top, by the new row.
TEST_F(Ordering, KeptStudyOrderFollowsANewRow)
{
    // Replaces the row of a record. The old row is freed first, so nothing may read the record
    // until SetDataset has stored the new one.
    const auto give = [this](TElTreeItem* study, const std::string& date) {
        TItemData* record = Record(study);
        delete record->GetDataset();
        record->SetDataset(Row({{0x0008, 0x0020, date}, {0x0008, 0x0030, "101500"}, {0x0008, 0x0060, "CT"}}).release());
    };
    TElTreeItem* first = Make({Patient, {{0x0010, 0x0010, "A"}}, nullptr, "A"});
    TElTreeItem* older = Make(StudyOn("20200301", "CT", "101500"), first);
    TElTreeItem* newer = Make(StudyOn("20210301", "CT", "101500"), first);
    TElTreeItem* second = Make({Patient, {{0x0010, 0x0010, "B"}}, nullptr, "B"});
    TElTreeItem* other = Make(StudyOn("20200601", "CT", "101500"), second);
    tree->Sort(true);
    ASSERT_EQ(first->GetFirstChild(), newer);
    // The sort has filled the kept values. Without this check the test could pass with nothing
    // kept that might go stale.
    ASSERT_FALSE(Record(older)->StudyOrderValues().empty());
    // Patient A has the newest study, 20210301 against 20200601 for B, so A stays on top.
    form->MoveNewestStudyPatientToTop(tree.get());
    ASSERT_EQ(tree->Items().GetFirstNode(), first);

    give(older, "20220301");
    // Giving the record another row must drop the values made from the old one.
    EXPECT_TRUE(Record(older)->StudyOrderValues().empty());
    tree->Sort(true);
    EXPECT_EQ(first->GetFirstChild(), older);
    // No sort follows this change, so the move to the top has to work from the new row by itself:
    // 20230301 now beats 20220301, and B goes up.
    give(other, "20230301");
    form->MoveNewestStudyPatientToTop(tree.get());
    EXPECT_EQ(tree->Items().GetFirstNode(), second);
    // The widget's own first item must agree with the node list, so the move is also checked on
    // what is displayed.
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "B");
}

} // namespace
