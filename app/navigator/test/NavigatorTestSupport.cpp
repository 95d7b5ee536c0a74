/*
 * Gives each study tree test a controller form and a tree in a known state, and undoes its changes
 * to the settings afterwards. The fixture's members first point the environment at temporary
 * folders and set the default settings; only then does its body prepare the process and make the
 * form and the tree. Tests build row datasets from tag tables, insert them through the form, and
 * compare the resulting tree as a short text. The application object and the data dictionary are
 * shared by all tests of the process, while form, tree and settings are renewed for each.
 */
#include "NavigatorTestSupport.h"

#include "LayoutMetrics.h"
#include "QVDataDictionary.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TInsertOptions.h"
#include "TItemData.h"
#include "WinGuiThread.h"

#include <cstdlib>

namespace navtest {

namespace {

// Runs its work once per process, however many fixtures are made.
void Prepare()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    // Qt allows one application object per process, so an existing one is used as it is.
    if (Application == nullptr) {
        // Qt picks its platform when the application object is made, so the default must be in the
        // environment before that. A platform chosen by the caller is kept.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        // Qt keeps references to argc and argv for the application's whole life, so they are
        // static and not locals of this call.
        static int argc = 1;
        static char name[] = "app_navigator_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv); // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    // The dictionary is loaded even when the application object already existed.
    QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
}

} // namespace

std::unique_ptr<QVDicomDataset> Row(const std::vector<Tag>& tags)
{
    auto row = std::make_unique<QVDicomDataset>();
    for (const Tag& tag : tags) {
        rowvalues::Put(row.get(), tag.group, tag.element, tag.value);
    }
    return row;
}

std::unique_ptr<QVDicomDataset> SeriesRow(const std::string& seriesUid, const std::vector<Tag>& more)
{
    std::vector<Tag> tags = {
        {0x0010, 0x0010, "DOE^JOHN"}, {0x0010, 0x0030, "19500102"}, {0x0010, 0x0020, "123"},
        {0x0020, 0x000D, "1.2.3"},    {0x0008, 0x0060, "CT"},       {0x0008, 0x0020, "20200301"},
        {0x0008, 0x0030, "101500"},   {0x0008, 0x0050, "A1"},       {0x0020, 0x000E, seriesUid},
        {0x9911, 0x10B2, "0"},        {0x0020, 0x0011, "1"},
    };
    auto row = Row(tags);
    for (const Tag& tag : more) {
        if (tag.value == "<none>") {
            row->removeElement(QVTagAddress(tag.group, tag.element, 0));
        } else {
            rowvalues::Put(row.get(), tag.group, tag.element, tag.value);
        }
    }
    return row;
}

struct SavedSettings::Impl
{
    // One slot for each entry of kFlags, at the same index. A flag added to that table needs this
    // size raised too.
    bool flags[24];
    // These initialisers copy the globals at the moment Impl is made, so it has to be made before
    // any setting is changed.
    int32_t added = AddedQueryCount;
    TQVString accession = CalledAccessionNumber;
    TQVString studyId = CalledStudyId;
    TQVString blank = BlankItemCaption;
    std::vector<TQVString> mammoWords = MammographyKeywords;
    int32_t rows[2] = {NaviRowHeight, NaviSeriesRowHeight};
};

namespace {

// Saving and restoring both walk this table. A boolean that the constructor sets but that is
// missing here would carry over into later tests.
bool* const kFlags[] = {
    &MergeOnPatientFamilyName, &MergeOnPatientGivenName, &MergeOnPatientBirthDate, &MergeOnPatientSex,
    &MergeOnPatientID,         &StudyCheckModality,      &StudyCheckStudyDate,     &StudyCheckStudyTime,
    &StudyCheckAccession,      &StudyCheckDescription,   &OldSeriesSeparation,     &QuerySRReports,
    &QueryPDFReports,          &QueryPR,                 &QueryRTDOSE,             &QueryRTSTRUCT,
    &QueryRTPLAN,              &MammoEnabled,            &EarlyThumbLoad,          &UseDatabase,
    &UseSOPInstanceOnSeriesLevel, &SelectedStudyOnTop,   &SortOnDate,              &CalledOrderApplied,
};

} // namespace

// Impl is made in the initialiser list and the flags are copied first in the body, so the old
// values are held before the assignments below overwrite them.
SavedSettings::SavedSettings() : m_impl(std::make_unique<Impl>())
{
    for (size_t i = 0; i < std::size(kFlags); ++i) {
        m_impl->flags[i] = *kFlags[i];
    }
    // The defaults of the settings files.
    MergeOnPatientFamilyName = MergeOnPatientGivenName = MergeOnPatientBirthDate = false;
    MergeOnPatientSex = MergeOnPatientID = true;
    StudyCheckModality = StudyCheckStudyDate = StudyCheckAccession = true;
    StudyCheckStudyTime = StudyCheckDescription = false;
    OldSeriesSeparation = false;
    QuerySRReports = QueryPDFReports = QueryPR = QueryRTDOSE = QueryRTSTRUCT = QueryRTPLAN = false;
    MammoEnabled = true;
    EarlyThumbLoad = false;
    UseDatabase = true;
    UseSOPInstanceOnSeriesLevel = false;
    SelectedStudyOnTop = SortOnDate = true;
    CalledOrderApplied = false;
    AddedQueryCount = 0;
    CalledAccessionNumber.clear();
    CalledStudyId.clear();
    BlankItemCaption.clear();
    MammographyKeywords = {"MAMMO"};
    // Fixed heights keep row geometry independent of earlier tests; the window fixture puts its
    // own values over them.
    NaviRowHeight = 67;
    NaviSeriesRowHeight = 41;
}

SavedSettings::~SavedSettings()
{
    for (size_t i = 0; i < std::size(kFlags); ++i) {
        *kFlags[i] = m_impl->flags[i];
    }
    AddedQueryCount = m_impl->added;
    CalledAccessionNumber = m_impl->accession;
    CalledStudyId = m_impl->studyId;
    BlankItemCaption = m_impl->blank;
    MammographyKeywords = m_impl->mammoWords;
    NaviRowHeight = m_impl->rows[0];
    NaviSeriesRowHeight = m_impl->rows[1];
}

// Members are built in declaration order, so the folders, the environment variables and the
// default settings are in place before the form is made.
StudyTreeTest::StudyTreeTest()
    : config("devodir-navigator"), temp("devodir-navigator"), runtime("devodir-navigator"),
      configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
      runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
{
    Prepare();
    form = std::make_unique<TNEWDATAFORM>();
    tree = std::make_unique<TElTree>();
    // The handlers hold this plain pointer, so the form must outlive the tree.
    TNEWDATAFORM* f = form.get();
    tree->OnItemDeletion = [f](TElTree*, TElTreeItem* item) { f->FreeItemData(item); };
    // The comparison result comes back through r, which stands between the two items in the
    // argument list.
    tree->OnCompareItems = [f](TElTree* sender, TElTreeItem* a, int32_t& r, TElTreeItem* b) {
        f->CompareTreeItems(sender, a, r, b);
    };
}

StudyTreeTest::~StudyTreeTest()
{
    // Deleting the tree's items calls FreeItemData on the form, so the tree must go first.
    tree.reset();
    form.reset();
}

// The row is deleted on return, so a test must not use a pointer to it afterwards.
void StudyTreeTest::Insert(std::unique_ptr<QVDicomDataset> row, TInsertOptions* options)
{
    form->InsertSeriesRow(row.get(), tree.get(), options);
}

TItemData* StudyTreeTest::Record(TElTreeItem* item) const
{
    // Gives null both for a null item and for an item without a record.
    return item ? static_cast<TItemData*>(item->Data) : nullptr;
}

namespace {

// Appends one letter for the item, then its children in brackets, depth first. A patient with one
// study holding a series and an image-range item adds P, S, s and r in turn and gives "P(S(s,r))".
// An item without a record shows as "?".
void ShapeOf(const TElTreeItem* item, std::string& out)
{
    const auto* data = static_cast<const TItemData*>(item->Data);
    if (data == nullptr) {
        out += "?";
    } else if (data->IsPatient()) {
        out += "P";
    } else if (data->IsStudy()) {
        out += "S";
    } else {
        // Everything that is neither patient nor study ends here, so a report without an image
        // range also reads "s".
        out += data->HasImageRange() ? "r" : "s";
    }
    if (item->HasChildren()) {
        out += "(";
        for (int32_t i = 0; i < item->Count(); ++i) {
            if (i > 0) {
                out += ",";
            }
            ShapeOf(item->Child(i), out);
        }
        out += ")";
    }
}

} // namespace

// Top-level items are joined by commas without outer brackets; an empty tree gives an empty
// string.
std::string StudyTreeTest::Shape() const
{
    std::string out;
    for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
        if (i > 0) {
            out += ",";
        }
        ShapeOf(tree->Items().RootItem(i), out);
    }
    return out;
}

} // namespace navtest
