// The send dialog: the copied selection tree and its check marks, the C-MOVE
// identifier files by level and setting, the job numbers and their files, the
// archive lookup, and the C-STORE list of local data.

#include "ShownStudySupport.h"
#include "TransferTestSupport.h"
#include "../../ui/test/SkinFontSupport.h"
#include "../../ui/test/FormLayoutCheck.h"
#include "ReviewPictures.h"

#include "DicomTestPeers.h"
#include "DiskConditions.h"

#include "DicomNodeList.h"
#include "ImagingEntries.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "StoreListDecoding.h"
#include "TItemData.h"
#include "TImage.h"
#include "TListView.h"
#include "TVistaOptik.h"
#include "TElPageControl.h"
#include "TElShellTree.h"
#include "TFileCopy.h"
#include "TNavigationForm.h"
#include "TNewSeriesMove.h"
#include "TfrmMessage.h"
#include "TzColorBtn.h"
#include "WinDrives.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcmetinf.h>

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QLocale>
#include <QTreeWidgetItem>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <map>

namespace {

using transfertest::ScopedValue;

using Tags = std::map<std::pair<uint16_t, uint16_t>, std::string>;

// The keys every row of the test archive carries; the study date is fixed
// so that the study text is known.
Tags PatientKeys(const std::string& name = "Muster^Max")
{
    return {{{0x0010, 0x0010}, name},
            {{0x0010, 0x0030}, "19500101"},
            {{0x0010, 0x0020}, "PID1"},
            {{0x0010, 0x0040}, "M"}};
}

// A send dialog over a hand-made archive tree: the rows, records and items
// belong to the test, as the navigator's do in the program.
class SendDialog : public transfertest::TransferJobs
{
protected:
    SendDialog()
        : config("devodir-send-config"), configEnv("KV_CFG_PATH", config.path()), seriesMove(NewSeriesMove, nullptr),
          counter(TNewSeriesMove::MoveDatasetCounter, 0)
    {
        dialog = std::make_unique<TNewSeriesMove>(nullptr, form->Context);
        NewSeriesMove = dialog.get();
        source = std::make_unique<TElTree>();
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            boxes.push_back(text + "|" + caption);
            return IDOK;
        };
    }
    ~SendDialog() override
    {
        Application->MessageBoxHook = nullptr;
        dialog.reset();
        source.reset();
        NewSeriesMove = nullptr;
    }

    // The context the dialogs are made with: the controller form's.
    ProgramContext& context() { return form->Context; }

    TItemData* Record(const Tags& tags, char kind)
    {
        auto row = std::make_unique<QVDicomDataset>();
        for (const auto& [tag, value] : tags) {
            QVDicomDataElement e(QVTagAddress(tag.first, tag.second, 0), value);
            row->insertElement(&e);
        }
        auto record = std::make_unique<TItemData>(row.get());
        record->SetPatient(kind == 'P');
        record->SetStudy(kind == 'S');
        record->SetSeries(kind == 'R');
        record->SetReport(kind == 'B');
        rows.push_back(std::move(row));
        records.push_back(std::move(record));
        return records.back().get();
    }
    TElTreeItem* Add(TElTreeItem* parent, const std::string& caption, TItemData* data)
    {
        TElTreeItem* item = source->Items().AddChild(parent, caption);
        item->Data = data;
        return item;
    }
    // Study rows: the patient keys, its UID, CT, 01.02.2003 and its internal id.
    Tags StudyTags(const std::string& uid, const std::string& time = "101010")
    {
        Tags tags = PatientKeys();
        tags[{0x0020, 0x000D}] = uid;
        tags[{0x0008, 0x0060}] = "CT";
        tags[{0x0008, 0x0020}] = "20030201";
        tags[{0x0008, 0x0030}] = time;
        tags[{0x9913, 0x1031}] = "P-INT";
        tags[{0x9913, 0x1032}] = "S-INT-" + uid;
        return tags;
    }
    Tags SeriesTags(const std::string& studyUid, const std::string& number)
    {
        Tags tags = StudyTags(studyUid);
        tags[{0x0020, 0x000E}] = studyUid + "." + number;
        tags[{0x0020, 0x0011}] = number;
        tags[{0x9913, 0x1033}] = "R-INT-" + number;
        return tags;
    }
    // Patient with a study of three series (3, 4, 5) and, when asked, a
    // second study with the same patient keys and one series.
    void BuildArchive(bool secondStudy)
    {
        TElTreeItem* patient = Add(nullptr, "Muster^Max", Record(PatientKeys(), 'P'));
        TElTreeItem* study = Add(patient, "CT", Record(StudyTags("1.2.3"), 'S'));
        for (const char* number : {"3", "4", "5"})
            Add(study, number, Record(SeriesTags("1.2.3", number), 'R'));
        if (secondStudy) {
            TElTreeItem* other = Add(patient, "CT 2", Record(StudyTags("1.2.4", "111111"), 'S'));
            Add(other, "1", Record(SeriesTags("1.2.4", "1"), 'R'));
        }
        dialog->CopyTree(source.get(), dialog->ElTree1);
    }
    void Node(const std::string& caption, const std::string& aeTitle, const std::string& host, int32_t port)
    {
        TElTreeItem* row = dialog->ElTree2->Items().AddChild(nullptr, caption);
        row->SetColumnText(0, aeTitle);
        row->SetColumnText(1, host);
        row->SetColumnText(2, std::to_string(port));
    }
    // The archive row and a destination row, the destination focused.
    void Nodes(bool withArchive = true)
    {
        if (withArchive)
            Node("Archiv", "IODServer", "127.0.0.2", 5678);
        Node("Befund", "STORESCP", "127.0.0.2", 104);
        Focus("Befund");
    }
    void Focus(const std::string& caption)
    {
        for (int32_t i = 0; i < dialog->ElTree2->Items().RootCount(); ++i) {
            TElTreeItem* row = dialog->ElTree2->Items().RootItem(i);
            if (row->Text() == caption) {
                dialog->ElTree2->SetItemFocused(row);
                dialog->ElTree2->SetSelected(row);
            }
        }
    }
    // The dialog's copy of an item by its path of child indexes.
    TElTreeItem* Item(const std::vector<int32_t>& path)
    {
        TElTreeItem* item = nullptr;
        for (int32_t i : path)
            item = item == nullptr ? dialog->ElTree1->Items().RootItem(i) : item->Child(i);
        return item;
    }
    // A click on the item's check box, as Qt reports it.
    void Click(TElTreeItem* item)
    {
        QTreeWidgetItem* qt = nullptr;
        std::vector<int32_t> path;
        for (TElTreeItem* up = item; up != nullptr; up = up->Parent())
            path.insert(path.begin(), up->Index());
        for (int32_t i : path)
            qt = qt == nullptr ? dialog->ElTree1->topLevelItem(i) : qt->child(i);
        qt->setCheckState(0, qt->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    // "pattern" of check marks: patient, studies and series in tree order.
    std::string Marks()
    {
        std::string marks;
        for (int32_t i = 0; i < dialog->ElTree1->Items().Count(); ++i)
            marks += dialog->ElTree1->Items().Item(i)->Checked() ? 'x' : '.';
        return marks;
    }
    std::string Folder() { return work.path() + "/Devodir"; }
    // A local patient with one study of one series of the files, ticked.
    void LocalFiles(const std::string& name, const std::vector<std::string>& files)
    {
        source->Items().Clear();
        Tags keys = PatientKeys(name);
        TItemData* series = Record(keys, 'R');
        for (const std::string& file : files) {
            auto* image = new TListItem;
            image->SetSubItem(4, file);
            series->ImageItems.push_back(image);
        }
        Add(Add(Add(nullptr, name, Record(keys, 'P')), "S", Record(keys, 'S')), "1", series);
        dialog->CopyTree(source.get(), dialog->ElTree1);
        Click(Item({0}));
    }
    // The jobs made so far: "number|patient|study".
    std::vector<std::string> Jobs() { return JobTexts(true); }
    // The files of a local patient sent with "Senden" to a storescp on the
    // port: the one store job made, run to its end; null without one.
    QVSingleMoveHandler* SendToStoreScp(const std::vector<std::string>& files, uint16_t port)
    {
        LocalFiles("Gehirn^Daikon", files);
        Node("Befund", "STORESCP", "127.0.0.1", port);
        Focus("Befund");
        dialog->TreeSelection->addItem("Patienten");
        dialog->TreeSelection->addItem("Downloads");
        dialog->TreeSelection->setCurrentIndex(1);
        dialog->btnSendClick();
        EXPECT_EQ(1u, Jobs().size());
        if (Jobs().size() != 1)
            return nullptr;
        QVSingleMoveHandler* job = MoveJobTable.begin()->second.get();
        // The tool alone takes seconds on an idle machine, a minute on a busy one.
        RunToEnd(job, std::chrono::seconds(300));
        return job;
    }

    devodirtest::TempFolder config;
    devodirtest::ScopedEnv configEnv;
    ScopedValue<TNewSeriesMove*> seriesMove;
    ScopedValue<int32_t> counter;
    std::unique_ptr<TNewSeriesMove> dialog;
    std::unique_ptr<TElTree> source;
    std::vector<std::unique_ptr<QVDicomDataset>> rows;
    std::vector<std::unique_ptr<TItemData>> records;
    std::vector<std::string> boxes;
};

// The elements of a saved identifier file read back with DCMTK:
// "gggg,eeee=value" of each.
std::map<std::string, std::string> ReadIdentifier(const std::string& path)
{
    DcmFileFormat file;
    std::map<std::string, std::string> elements;
    if (file.loadFile(path.c_str(), EXS_LittleEndianImplicit, EGL_noChange, DCM_MaxReadLength, ERM_dataset).bad())
        return elements;
    DcmDataset* dataset = file.getDataset();
    for (unsigned long i = 0; i < dataset->card(); ++i) {
        DcmElement* element = dataset->getElement(i);
        char tag[16];
        std::snprintf(tag, sizeof tag, "%04x,%04x", element->getGTag(), element->getETag());
        OFString value;
        element->getOFStringArray(value);
        elements[tag] = value.c_str();
    }
    return elements;
}

// The dialog shows the program's font at the default size; its two
// headings keep the designed font, 11 pixels of Tahoma, in bold.
TEST_F(SendDialog, ShowsTheProgramsFontAndItsHeadingsTheDesignedBoldFont)
{
    const std::unique_ptr<TNewSeriesMove> form = uitest::MakeAtFontSize<TNewSeriesMove>(13, context());
    EXPECT_TRUE(uitest::IsProgramFont(form->font(), 13));
    int headings = 0;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().toStdString());
        const QFont font = label->font();
        if (label->objectName() == "labDev" || label->text() == QString::fromUtf8("Verzeichnis auswählen:")) {
            ++headings;
            EXPECT_EQ(font.family(), "Tahoma");
            EXPECT_EQ(font.pixelSize(), 11);
            EXPECT_TRUE(font.bold());
        } else {
            EXPECT_TRUE(uitest::IsProgramFont(font, 13));
            EXPECT_FALSE(font.bold());
        }
    }
    EXPECT_EQ(headings, 2);
}

// The skin cuts each panel's background out of its picture at the panel's
// place when the form is made: a picture cut at a control's size before the
// layout placed it covers only a corner of the shown panel.
TEST_F(SendDialog, EachPanelsSkinPictureCoversThePanelWhereItShows)
{
    const std::unique_ptr<TNewSeriesMove> form = uitest::MakeAtFontSize<TNewSeriesMove>(13, context());
    QWidget* dicom = form->panDICOM;
    // The source side, the destination side and the three destination panels.
    const std::vector<QWidget*> panels = {form->ElTree1->parentWidget(), dicom->parentWidget(), dicom,
                                          form->panExport, form->panDirectory};
    std::vector<QRect> themed;
    for (QWidget* panel : panels) {
        auto* image = panel->findChild<TImage*>(QString::fromLatin1(SkinPanelImageName), Qt::FindDirectChildrenOnly);
        ASSERT_NE(image, nullptr);
        themed.push_back(image->geometry());
    }
    form->show();
    // The panels are laid out and themed again in the events after the show.
    const auto coveredWhereShown = [&] {
        for (QWidget* panel : panels) {
            const QSize shown = panel->isVisible() ? panel->size() : dicom->size();
            auto* image =
                panel->findChild<TImage*>(QString::fromLatin1(SkinPanelImageName), Qt::FindDirectChildrenOnly);
            if (image->Picture().size() != shown)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(devodirtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return coveredWhereShown();
    })) << "a panel's skin picture was not cut for its place";
    for (size_t i = 0; i < panels.size(); ++i) {
        SCOPED_TRACE(i);
        QWidget* panel = panels[i];
        // A hidden destination panel shows in the DICOM panel's place.
        const QSize shown = panel->isVisible() ? panel->size() : dicom->size();
        EXPECT_EQ(themed[i], QRect(QPoint(0, 0), shown));
        auto* image = panel->findChild<TImage*>(QString::fromLatin1(SkinPanelImageName), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(image->Picture().size(), shown);
    }
}

// Each heading of the destination list is whole in the header's font, at
// the normal and at the largest text size.
TEST_F(SendDialog, TheDestinationHeadingsAreWholeAtEveryTextSize)
{
    // The headings are the program's texts.
    const uitest::ProgramTexts texts;
    for (int32_t points : {10, 14, 22}) {
        SCOPED_TRACE("text size " + std::to_string(points));
        const std::unique_ptr<TNewSeriesMove> form =
            uitest::MakeAtFontSize<TNewSeriesMove>(points, context());
        form->show();
        QCoreApplication::processEvents();
        QHeaderView* header = form->ElTree2->header();
        const QFontMetrics metrics(header->font());
        ASSERT_EQ(form->ElTree2->HeaderSectionText(0), "Beschreibung");
        for (int32_t i = 0; i < form->ElTree2->HeaderSectionCount(); ++i) {
            const QString heading = QString::fromStdString(form->ElTree2->HeaderSectionText(i));
            EXPECT_LE(metrics.horizontalAdvance(heading), header->sectionSize(i) - 2 * header->style()->pixelMetric(
                                                                                         QStyle::PM_HeaderMargin))
                << "\"" << heading.toStdString() << "\" is cut";
        }
    }
}

// At the largest text size the form grows to its controls: every shown
// button, label and box keeps its whole text, and the destination list
// shows every heading inside its width (the last one, "Port", was cut).
TEST_F(SendDialog, AtTheLargestTextSizeTheFormGrowsAndCutsNoText)
{
    const uitest::ProgramTexts texts;
    for (int32_t points : {14, 22}) {
        SCOPED_TRACE("text size " + std::to_string(points));
        const std::unique_ptr<TNewSeriesMove> form =
            uitest::MakeAtFontSize<TNewSeriesMove>(points, context());
        form->show();
        QCoreApplication::processEvents();
        std::vector<std::string> cut;
        for (QWidget* control : form->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(form.get()))
                continue;
            const QFontMetrics metrics(control->font());
            const std::string name = control->objectName().toStdString();
            if (auto* button = dynamic_cast<TzColorBtn*>(control)) {
                const QString caption = QString::fromStdString(button->Caption());
                if (metrics.horizontalAdvance(caption) > button->width() - 2 || metrics.height() > button->height() - 2)
                    cut.push_back(name + " \"" + caption.toStdString() + "\"");
            } else if (qobject_cast<QLabel*>(control) != nullptr || qobject_cast<QCheckBox*>(control) != nullptr) {
                if (control->width() < control->sizeHint().width() || control->height() < metrics.height())
                    cut.push_back(name + " " + uitest::ControlNameOf(control));
            }
        }
        EXPECT_THAT(cut, ::testing::IsEmpty());
        QHeaderView* header = form->ElTree2->header();
        EXPECT_LE(header->length(), form->ElTree2->viewport()->width())
            << "the destination list's last headings lie beyond its edge";
        EXPECT_TRUE(QRect(QPoint(0, 0), form->size()).contains(form->btnSend->mapTo(form.get(), form->btnSend->rect().bottomRight())));
        form->grab().save(
            QString::fromStdString(devodirtest::ReviewPicturePath("send-dialog-" + std::to_string(points) + ".png")));
    }
}

TEST_F(SendDialog, UserTicksSpreadDownAndUpTwoLevelsMarksFromCodeRunNoHandler)
{
    BuildArchive(true);
    // Tree order: patient, study 1, series 3 4 5, study 2, series 1.
    ASSERT_EQ(".......", Marks());
    struct Step
    {
        std::vector<std::vector<int32_t>> clicks;
        const char* marks;
    };
    const Step steps[] = {
        // Ticking series one by one: the last ticks the study; the patient
        // waits for its second study.
        {{{0, 0, 0}, {0, 0, 1}}, "..xx..."},
        {{{0, 0, 2}}, ".xxxx.."},
        // The only series of the second study ticks it, and then the patient.
        {{{0, 1, 0}}, "xxxxxxx"},
        // Clearing one series clears its study and the patient.
        {{{0, 0, 1}}, "..x.xxx"},
        // Ticking the patient ticks everything; clearing a study clears the rest
        // of its subtree and the patient.
        {{{0}}, "xxxxxxx"},
        {{{0, 1}}, ".xxxx.."},
    };
    for (const Step& step : steps) {
        for (const auto& path : step.clicks)
            Click(Item(path));
        EXPECT_EQ(step.marks, Marks());
    }
    // A mark set from code changes only that item.
    Item({0, 1, 0})->SetChecked(true);
    EXPECT_EQ(".xxxx.x", Marks());
}

TEST_F(SendDialog, TheCopyDropsReportsForeignServerRowsAndChildlessParentsAndSharesTheRecords)
{
    TElTreeItem* patient = Add(nullptr, "A", Record(PatientKeys(), 'P'));
    TElTreeItem* study = Add(patient, "S1", Record(StudyTags("1.1"), 'S'));
    TItemData* kept = Record(SeriesTags("1.1", "1"), 'R');
    kept->SetThumbnailRequested(1);
    Add(study, "R1", kept);
    Add(study, "Befund", Record(SeriesTags("1.1", "9"), 'B'));
    // A study only of rows of another data server goes, and so does its patient.
    TElTreeItem* foreignPatient = Add(nullptr, "B", Record(PatientKeys("B"), 'P'));
    TElTreeItem* foreignStudy = Add(foreignPatient, "S2", Record(StudyTags("2.2"), 'S'));
    TItemData* foreign = Record(SeriesTags("2.2", "1"), 'R');
    foreign->SetServerName("OTHER");
    Add(foreignStudy, "R2", foreign);
    // A study whose only child is a report goes as well.
    TElTreeItem* reportStudy = Add(patient, "S3", Record(StudyTags("3.3"), 'S'));
    Add(reportStudy, "Befund", Record(SeriesTags("3.3", "9"), 'B'));

    dialog->CopyTree(source.get(), dialog->ElTree1);
    ASSERT_EQ(3, dialog->ElTree1->Items().Count());
    EXPECT_EQ("A", Item({0})->Text());
    EXPECT_EQ("S1", Item({0, 0})->Text());
    EXPECT_EQ(kept, Item({0, 0, 0})->Data);
    EXPECT_EQ(0, kept->IsThumbnailRequested());
    EXPECT_EQ(reinterpret_cast<intptr_t>(source.get()), dialog->ElTree1->Tag);
    // Emptying the copy frees no record (the sanitizer run would see a
    // double free when the records go with the test).
    dialog->ElTree1->Items().Clear();
    EXPECT_EQ(1, kept->IsSeries());
}

// The copy is drawn by the navigator's row drawing: each row keeps the
// height, hint and fold it has in the navigator.
TEST_F(SendDialog, TheCopyKeepsEachRowsHeightHintAndFold)
{
    TElTreeItem* patient = Add(nullptr, "A", Record(PatientKeys(), 'P'));
    TElTreeItem* open = Add(patient, "S1", Record(StudyTags("1.1"), 'S'));
    TElTreeItem* folded = Add(patient, "S2", Record(StudyTags("2.2"), 'S'));
    TElTreeItem* series = Add(open, "R1", Record(SeriesTags("1.1", "1"), 'R'));
    Add(folded, "R2", Record(SeriesTags("2.2", "1"), 'R'));
    for (auto [item, height] : {std::pair{open, 41}, {folded, 37}, {series, 68}}) {
        item->SetOwnerHeight(false);
        item->SetHeight(height);
    }
    series->SetHint("Spirale");
    patient->Expand(false);
    open->Expand(false);
    folded->Collapse(false);

    dialog->CopyTree(source.get(), dialog->ElTree1);
    ASSERT_EQ(5, dialog->ElTree1->Items().Count());
    struct Case
    {
        std::vector<int32_t> path;
        bool ownerHeight;
        int32_t height;
        bool expanded;
    };
    for (const Case& c : {Case{{0}, true, 0, true}, Case{{0, 0}, false, 41, true}, Case{{0, 1}, false, 37, false},
                          Case{{0, 0, 0}, false, 68, false}}) {
        TElTreeItem* copy = Item(c.path);
        SCOPED_TRACE(copy->Text());
        EXPECT_EQ(c.ownerHeight, copy->OwnerHeight());
        if (!c.ownerHeight) {
            EXPECT_EQ(c.height, copy->Height());
        }
        EXPECT_EQ(c.expanded, copy->Expanded());
    }
    EXPECT_EQ("Spirale", Item({0, 0, 0})->Hint());
}

TEST_F(SendDialog, PreselectionTicksTheShownStudyAndStudiesOfTheSameDateAndTime)
{
    const transfertest::ShownStudy shown("1.101010");
    TElTreeItem* patient = Add(nullptr, "A", Record(PatientKeys(), 'P'));
    for (const char* time : {"101010", "090000", "101010"}) {
        TElTreeItem* study = Add(patient, time, Record(StudyTags(std::string("1.") + time, time), 'S'));
        Add(study, "1", Record(SeriesTags("1", "1"), 'R'));
    }
    Tags noDate = StudyTags("4.4");
    noDate.erase({0x0008, 0x0020});
    TElTreeItem* undated = Add(patient, "undated", Record(noDate, 'S'));
    Add(undated, "1", Record(SeriesTags("4.4", "1"), 'R'));
    TElTreeItem* noRow = Add(patient, "no row", nullptr);
    Add(noRow, "1", Record(SeriesTags("5.5", "1"), 'R'));
    dialog->CopyTree(source.get(), dialog->ElTree1);

    devodirtest::LogCapture log;
    dialog->PreselectCurrentStudy(dialog->ElTree1);
    // patient, 3 studies with series, the undated one, the one without a row.
    EXPECT_EQ(".xx..xx....", Marks());
    EXPECT_EQ(1u, log.count("Tag not found in Dataset."));
    EXPECT_EQ(1u, log.count("Invalid TreeItem. No Dicom Dataset in Tag."));
}

struct IdentifierCase
{
    const char* name;
    std::vector<std::vector<int32_t>> ticks; // marks set as the user would
    bool internalIds;
    std::vector<std::string> jobs;
    std::vector<std::string> elements; // of the first job's file
};

class SendDialogIdentifiers : public SendDialog, public ::testing::WithParamInterface<IdentifierCase>
{
};

TEST_P(SendDialogIdentifiers, EachTickedItemMakesItsIdentifierFileAndJob)
{
    const IdentifierCase& c = GetParam();
    ScopedValue<bool> internal(UseInteralIDsForMove, c.internalIds);
    BuildArchive(true);
    Nodes();
    for (const auto& path : c.ticks)
        Click(Item(path));
    dialog->TreeSelection->addItem("Patienten");
    dialog->TreeSelection->setCurrentIndex(0);
    dialog->btnSendClick();
    EXPECT_EQ(c.jobs, Jobs());
    EXPECT_TRUE(boxes.empty());
    const std::map<std::string, std::string> elements = ReadIdentifier(Folder() + "/OMoveDataset1.dcm");
    std::vector<std::string> read;
    for (const auto& [tag, value] : elements)
        read.push_back(tag + "=" + value);
    EXPECT_EQ(c.elements, read);
    struct stat st {};
    ASSERT_EQ(0, ::stat((Folder() + "/OMoveDataset1.dcm").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    // The job moves to the chosen node, asking the archive node.
    const std::string command = MoveJobTable.begin()->second->BuildCommand().Text;
    EXPECT_NE(std::string::npos, command.find("STORESCP")) << command;
    EXPECT_NE(std::string::npos, command.find("127.0.0.2")) << command;
}

const std::vector<std::string> PatientKeyElements = {"0008,0052=PATIENT", "0010,0010=Muster^Max", "0010,0020=PID1",
                                                     "0010,0030=19500101", "0010,0040=M"};

INSTANTIATE_TEST_SUITE_P(
    Levels, SendDialogIdentifiers,
    ::testing::Values(
        // Both studies carry the same patient keys: one patient job.
        IdentifierCase{"Patient", {{0}}, false, {"1|Muster^Max|Alle Bilder."}, PatientKeyElements},
        IdentifierCase{"PatientInternal",
                       {{0}},
                       true,
                       {"1|Muster^Max|Alle Bilder."},
                       {"0008,0052=PATIENT", "9913,0010=QUORVEL", "9913,1031=P-INT"}},
        IdentifierCase{"Study",
                       {{0, 0}},
                       false,
                       {"1|Muster^Max|CT vom 01.02.2003"},
                       {"0008,0052=STUDY", "0010,0010=Muster^Max", "0010,0020=PID1", "0010,0030=19500101",
                        "0020,000d=1.2.3"}},
        IdentifierCase{"StudyInternal",
                       {{0, 0}},
                       true,
                       {"1|Muster^Max|CT vom 01.02.2003"},
                       {"0008,0052=STUDY", "9913,0010=QUORVEL", "9913,1032=S-INT-1.2.3"}},
        IdentifierCase{"TwoOfThreeSeries",
                       {{0, 0, 0}, {0, 0, 1}},
                       false,
                       {"1|Muster^Max|Serie Nr: 3", "2|Muster^Max|Serie Nr: 4"},
                       {"0008,0052=SERIES", "0010,0010=Muster^Max", "0010,0020=PID1", "0010,0030=19500101",
                        "0020,000d=1.2.3", "0020,000e=1.2.3.3"}},
        IdentifierCase{"SeriesInternal",
                       {{0, 0, 0}},
                       true,
                       {"1|Muster^Max|Serie Nr: 3"},
                       {"0008,0052=SERIES", "9913,0010=QUORVEL", "9913,1033=R-INT-3"}}),
    [](const ::testing::TestParamInfo<IdentifierCase>& info) { return std::string(info.param.name); });

TEST_F(SendDialog, ARowWithoutARequiredElementMakesNoJobAndThePreselectedOnlyStudyMovesAtStudyLevel)
{
    // The only study, ticked by the pre-selection: the patient stays
    // unticked, so the study moves at STUDY level.
    TElTreeItem* patient = Add(nullptr, "A", Record(PatientKeys(), 'P'));
    TElTreeItem* study = Add(patient, "S", Record(StudyTags("1.2.3"), 'S'));
    Add(study, "3", Record(SeriesTags("1.2.3", "3"), 'R'));
    Tags broken = SeriesTags("1.2.3", "4");
    broken.erase({0x0020, 0x0011});
    Add(study, "4", Record(broken, 'R'));
    dialog->CopyTree(source.get(), dialog->ElTree1);
    const transfertest::ShownStudy shown("1.2.3");
    dialog->PreselectCurrentStudy(dialog->ElTree1);
    Nodes();
    dialog->TreeSelection->addItem("Patienten");
    dialog->TreeSelection->setCurrentIndex(0);
    dialog->btnSendClick();
    EXPECT_EQ((std::vector<std::string>{"1|Muster^Max|CT vom 01.02.2003"}), Jobs());
    EXPECT_EQ("STUDY", ReadIdentifier(Folder() + "/OMoveDataset1.dcm")["0008,0052"]);

    // A series without its number: the WARN line, no job, no file.
    MoveJobTable.clear();
    devodirtest::LogCapture log;
    dialog->MoveSeries(Item({0, 0, 1}));
    EXPECT_EQ(1u, log.count("Tag not found in Dataset."));
    EXPECT_TRUE(Jobs().empty());
    EXPECT_TRUE(transfertest::FileGone(Folder() + "/OMoveDataset2.dcm"));
}

TEST_F(SendDialog, NumbersSkipNamesTakenByEitherFileAndComeOutInOrder)
{
    BuildArchive(false);
    Nodes();
    ASSERT_EQ(0, std::system(("mkdir -p '" + Folder() + "'").c_str()));
    devodirtest::writeFile(Folder() + "/OMoveDataset1.dcm", "old");
    // Another instance's unsent list: its number is taken as well.
    devodirtest::writeFile(Folder() + "/OMoveDataset2.dcm.txt", "\"/x\"\r\n");
    devodirtest::LogCapture log;
    dialog->MoveSeries(Item({0, 0, 0}));
    dialog->MoveSeries(Item({0, 0, 1}));
    EXPECT_EQ((std::vector<std::string>{"3|Muster^Max|Serie Nr: 3", "4|Muster^Max|Serie Nr: 4"}), Jobs());
    EXPECT_EQ(1u, log.count("Filename for Move Dataset: " + Folder() + "/OMoveDataset3.dcm"));
    EXPECT_EQ("old", devodirtest::readFile(Folder() + "/OMoveDataset1.dcm"));
    EXPECT_EQ("\"/x\"\r\n", devodirtest::readFile(Folder() + "/OMoveDataset2.dcm.txt"));

    // No number left below 65535: no file, no job, an ERROR line.
    MoveJobTable.clear();
    TNewSeriesMove::MoveDatasetCounter = 65534;
    dialog->MoveSeries(Item({0, 0, 2}));
    EXPECT_TRUE(Jobs().empty());
    EXPECT_EQ(1u, log.count("No free number below 65535"));
}

TEST_F(SendDialog, WithoutArchiveNodeTheFileStaysAndTheBoxComesPerItemWithoutNodeRowNothingIsWritten)
{
    BuildArchive(false);
    Node("Befund", "STORESCP", "127.0.0.2", 104);
    Node("iodserver", "ARCHIVE", "127.0.0.2", 5678);
    Focus("Befund");
    {
        // An archive row captioned in any case is found.
        dialog->MoveSeries(Item({0, 0, 0}));
        EXPECT_EQ(1u, Jobs().size());
        EXPECT_TRUE(boxes.empty());
        MoveJobTable.clear();
    }
    dialog->ElTree2->Items().Clear();
    Nodes(false);
    devodirtest::LogCapture log;
    Click(Item({0, 0, 0}));
    Click(Item({0, 0, 1}));
    dialog->StartMoveJobs();
    EXPECT_EQ((std::vector<std::string>{"AET IODServer nicht gefunden.|", "AET IODServer nicht gefunden.|"}), boxes);
    EXPECT_EQ(2u, log.count("AET IODServer not found."));
    EXPECT_TRUE(Jobs().empty());
    EXPECT_FALSE(transfertest::FileGone(Folder() + "/OMoveDataset2.dcm"));
    EXPECT_FALSE(transfertest::FileGone(Folder() + "/OMoveDataset3.dcm"));

    // No focused node row: nothing written at all.
    dialog->ElTree2->Items().Clear();
    dialog->MoveSeries(Item({0, 0, 2}));
    dialog->StartStoreJob("/a\n", "P", "", false, "C-Store");
    EXPECT_EQ(1u, log.count("No Move Destination selected."));
    EXPECT_EQ(1u, log.count("No C-Store Destination selected."));
    EXPECT_TRUE(transfertest::FileGone(Folder() + "/OMoveDataset4.dcm"));
    EXPECT_TRUE(transfertest::FileGone(Folder() + "/OMoveDataset4.dcm.txt"));
}

TEST_F(SendDialog, LocalDataMakesOneStoreJobWithAQuotedListOfEveryImageOfTheTickedSeries)
{
    Tags patientKeys = PatientKeys("O'Neil?!");
    TElTreeItem* patient = Add(nullptr, "O'Neil", Record(patientKeys, 'P'));
    Tags study = StudyTags("1.1");
    study[{0x0010, 0x0010}] = "O'Neil?!";
    TElTreeItem* studyItem = Add(patient, "S", Record(study, 'S'));
    for (const char* number : {"1", "2", "3"}) {
        Tags series = SeriesTags("1.1", number);
        series[{0x0010, 0x0010}] = "O'Neil?!";
        TItemData* record = Record(series, 'R');
        for (const char* image : {"a", "b"}) {
            auto* row = new TListItem;
            row->SetSubItem(4, std::string("/data/") + number + image + ".dcm");
            record->ImageItems.push_back(row);
        }
        Add(studyItem, number, record);
    }
    // A path the command file cannot hold.
    records[4]->ImageItems.back()->SetSubItem(4, "/data/odd\"name.dcm");
    dialog->CopyTree(source.get(), dialog->ElTree1);
    Nodes();
    Click(Item({0, 0, 0}));
    Click(Item({0, 0, 2}));
    dialog->TreeSelection->addItem("Patienten");
    dialog->TreeSelection->addItem("Downloads");
    dialog->TreeSelection->setCurrentIndex(1);

    devodirtest::LogCapture log;
    dialog->btnSendClick();
    EXPECT_EQ((std::vector<std::string>{"1|O_Neil__|C-Store"}), Jobs());
    EXPECT_EQ("\"/data/1a.dcm\"\r\n\"/data/1b.dcm\"\r\n\"/data/3a.dcm\"\r\n",
              devodirtest::readFile(Folder() + "/OMoveDataset1.dcm.txt"));
    EXPECT_EQ(1u, log.count("double quote"));
    struct stat st {};
    ASSERT_EQ(0, ::stat((Folder() + "/OMoveDataset1.dcm.txt").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_FALSE(dialog->isVisible());

    // Nothing ticked, or ticked series whose images are not read yet (a
    // scan folder not read): no job for nobody, the user is told, and the
    // dialog stays for the choice; an anonymised send no less.
    MoveJobTable.clear();
    Click(Item({0, 0, 0}));
    Click(Item({0, 0, 2}));
    const std::string told = std::string(TNewSeriesMove::NothingChosenText) + "|Senden";
    dialog->show();
    dialog->btnSendClick();
    EXPECT_EQ(std::vector<std::string>{}, Jobs());
    EXPECT_EQ(std::vector<std::string>{told}, boxes);
    EXPECT_TRUE(dialog->isVisible());
    records[3]->ClearImageItems();
    Click(Item({0, 0, 1}));
    dialog->btnSendClick();
    dialog->cbEnhanced->setChecked(true);
    dialog->btnSendClick();
    dialog->cbEnhanced->setChecked(false);
    EXPECT_EQ(std::vector<std::string>{}, Jobs());
    EXPECT_EQ((std::vector<std::string>{told, told, told}), boxes);
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/OMoveDataset2.dcm.txt"));
}

TEST_F(SendDialog, ASendRemembersTheNodeAndTheNextShowingSelectsItExactly)
{
    Nodes();
    Node("archiv", "OTHER", "127.0.0.2", 1);
    dialog->RestoreNodeSelection();
    ASSERT_NE(nullptr, dialog->ElTree2->Selected());
    EXPECT_EQ("Archiv", dialog->ElTree2->Selected()->Text());
    Focus("archiv");
    dialog->SaveNodeSelection();
    dialog->ElTree2->SetSelected(nullptr);
    dialog->RestoreNodeSelection();
    ASSERT_NE(nullptr, dialog->ElTree2->Selected());
    EXPECT_EQ("archiv", dialog->ElTree2->Selected()->Text());
}

} // namespace

namespace {

// Every element of the source file's dataset is in the received one with
// the same tag and value (the meta header, group 0002, aside, and the
// trailing padding, which is no data and which DCMTK drops on the way).
void ExpectSameDataset(const std::string& sourcePath, const std::string& receivedPath)
{
    DcmFileFormat source;
    DcmFileFormat received;
    ASSERT_TRUE(source.loadFile(sourcePath.c_str()).good());
    ASSERT_TRUE(received.loadFile(receivedPath.c_str()).good());
    DcmDataset* a = source.getDataset();
    DcmDataset* b = received.getDataset();
    delete a->remove(DCM_DataSetTrailingPadding);
    std::vector<std::string> onlyA;
    std::vector<std::string> onlyB;
    for (unsigned long i = 0; i < a->card(); ++i) {
        if (!b->tagExists(a->getElement(i)->getTag()))
            onlyA.push_back(a->getElement(i)->getTag().toString().c_str());
    }
    for (unsigned long i = 0; i < b->card(); ++i) {
        if (!a->tagExists(b->getElement(i)->getTag()))
            onlyB.push_back(b->getElement(i)->getTag().toString().c_str());
    }
    EXPECT_EQ(onlyA, onlyB);
    ASSERT_EQ(a->card(), b->card());
    for (unsigned long i = 0; i < a->card(); ++i) {
        DcmElement* x = a->getElement(i);
        DcmElement* y = b->getElement(i);
        ASSERT_EQ(x->getTag(), y->getTag());
        OFString vx;
        OFString vy;
        const bool readX = x->getOFStringArray(vx).good();
        const bool readY = y->getOFStringArray(vy).good();
        EXPECT_EQ(readX, readY) << x->getTag().toString();
        EXPECT_EQ(vx, vy) << x->getTag().toString();
    }
}

TEST_F(SendDialog, ATickedArchiveStudyArrivesByMoveAndTickedLocalImagesByStore)
{
    ASSERT_TRUE(devodirtest::SetupProgram("dcmqrscp", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    const std::string mr = devodirtest::pydicomFile("MR_small.dcm").string();
    transfertest::StoreScpPeer destination("STORESCP");
    transfertest::ArchivePeer archive("STORESCP", destination.port());
    std::string stored;
    ASSERT_TRUE(archive.store({ct}, stored)) << stored;

    // The archive tree's rows carry CT_small's keys.
    DcmFileFormat ctFile;
    ASSERT_TRUE(ctFile.loadFile(ct.c_str()).good());
    Tags keys;
    for (const DcmTagKey& key : {DCM_PatientName, DCM_PatientBirthDate, DCM_PatientID, DCM_PatientSex,
                                 DCM_StudyInstanceUID, DCM_Modality, DCM_StudyDate, DCM_StudyTime}) {
        OFString value;
        ctFile.getDataset()->findAndGetOFString(key, value);
        keys[{key.getGroup(), key.getElement()}] = value.c_str();
    }
    keys[{0x9913, 0x1032}] = "S-INT";
    TElTreeItem* patient = Add(nullptr, "CT", Record(keys, 'P'));
    TElTreeItem* study = Add(patient, "CT", Record(keys, 'S'));
    Add(study, "1", Record(keys, 'R'));
    Add(patient, "CT 2", Record(keys, 'S'));
    Add(patient->Child(1), "2", Record(keys, 'R'));
    // Showing rebuilds the lists from the navigator, which this test has not.
    dialog->show();
    dialog->CopyTree(source.get(), dialog->ElTree1);
    Node("Archiv", transfertest::ArchivePeer::AETitle, "127.0.0.1", archive.port());
    Node("Befund", "STORESCP", "127.0.0.1", destination.port());
    Focus("Befund");
    Click(Item({0, 0}));
    dialog->TreeSelection->addItem("Patienten");
    dialog->TreeSelection->addItem("Ordner");
    dialog->TreeSelection->setCurrentIndex(0);
    dialog->btnSendClick();
    ASSERT_EQ(1u, Jobs().size());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(monitor->isVisible());
    RunToEnd(MoveJobTable.begin()->second.get());
    EXPECT_EQ("Fertig", MoveJobTable.begin()->second->GetRecord().GetStatus())
        << MoveJobTable.begin()->second->GetOutput() << archive.log();
    std::vector<std::string> received = destination.received();
    ASSERT_EQ(1u, received.size()) << archive.log();
    ExpectSameDataset(ct, received[0]);

    // Local data: a series of the folder page holding MR_small.
    MoveJobTable.clear();
    dialog->ElTree1->Items().Clear();
    source->Items().Clear();
    TItemData* series = Record(keys, 'R');
    auto* image = new TListItem;
    image->SetSubItem(4, mr);
    series->ImageItems.push_back(image);
    TElTreeItem* localPatient = Add(nullptr, "MR", Record(keys, 'P'));
    Add(Add(localPatient, "MR", Record(keys, 'S')), "1", series);
    dialog->CopyTree(source.get(), dialog->ElTree1);
    Click(Item({0}));
    dialog->TreeSelection->setCurrentIndex(1);
    dialog->btnSendClick();
    ASSERT_EQ(1u, Jobs().size());
    RunToEnd(MoveJobTable.begin()->second.get());
    EXPECT_EQ("Fertig", MoveJobTable.begin()->second->GetRecord().GetStatus())
        << MoveJobTable.begin()->second->GetOutput();
    received = destination.received();
    ASSERT_EQ(2u, received.size());
    bool found = false;
    for (const std::string& path : received) {
        DcmFileFormat file;
        OFString modality;
        if (file.loadFile(path.c_str()).good() && file.getDataset()->findAndGetOFString(DCM_Modality, modality).good() &&
            modality == "MR") {
            ExpectSameDataset(mr, path);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

// A file with 2.6 MB of zero bytes after its data set makes dcmsend warn
// about each pair of them while it reads the file (some 650,000 lines, 67 MB,
// half of them inside the association): the send dialog's store job reads
// all of it as it comes, so the tool is never held up, every file arrives
// with its pixels, and the row counts the files sent.
TEST_F(SendDialog, AFileTheStoreToolWarnsAboutMillionsOfBytesArrivesWithTheFileAfterItAndTheRowCountsThem)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupProgram("dcmsend", "dcmtk"));
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    const std::string mr = devodirtest::pydicomFile("MR_small.dcm").string();
    ASSERT_TRUE(devodirtest::SetupPydicomFile(ct));
    const std::string padded = work.file("brain_001.dcm");
    devodirtest::writeFile(padded, devodirtest::readFile(ct) + std::string(2600000, '\0'));
    transfertest::StoreScpPeer peer("STORESCP");

    QVSingleMoveHandler* job = SendToStoreScp({padded, mr}, peer.port());
    ASSERT_NE(nullptr, job);
    // The monitor's log window keeps the output's beginning and its end, not
    // the tens of megabytes between: the tool may print without end.
    const TQVString output = job->GetOutput();
    EXPECT_LT(output.size(), 3000000u);
    EXPECT_NE(output.find("Bytes der Ausgabe ausgelassen"), std::string::npos);
    // The output's end tells why a run failed.
    EXPECT_EQ("Fertig", job->GetRecord().GetStatus())
        << output.substr(output.size() - std::min<size_t>(output.size(), 2000));
    EXPECT_EQ("2 von 2 Bildern", Row(0)->ColumnText(1));
    EXPECT_EQ("Fertig", Row(0)->ColumnText(3));

    std::map<std::string, std::string> received;
    for (const std::string& path : peer.received())
        received.insert(transfertest::InstanceAndPixels(path));
    ASSERT_EQ(2u, received.size()) << peer.log();
    for (const std::string& sent : {ct, mr}) {
        SCOPED_TRACE(sent);
        const auto [uid, pixels] = transfertest::InstanceAndPixels(sent);
        ASSERT_EQ(1u, received.count(uid)) << "not received";
        EXPECT_FALSE(pixels.empty());
        EXPECT_TRUE(pixels == received[uid]) << "the pixel data differ";
    }
}

// A file's transfer syntax, and the values of its image attributes that
// decoding may change: "syntax|photometric|samples|planar|bits allocated|bits stored".
std::string SyntaxAndImage(const std::string& path)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(path.c_str()).good()) << path;
    OFString syntax;
    OFString photometric;
    Uint16 samples = 0, planar = 0, allocated = 0, stored = 0;
    file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax);
    DcmDataset& dataset = *file.getDataset();
    dataset.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    dataset.findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset.findAndGetUint16(DCM_PlanarConfiguration, planar);
    dataset.findAndGetUint16(DCM_BitsAllocated, allocated);
    dataset.findAndGetUint16(DCM_BitsStored, stored);
    return std::string(syntax.c_str()) + "|" + photometric.c_str() + "|" + std::to_string(samples) + "|" +
           std::to_string(planar) + "|" + std::to_string(allocated) + "|" + std::to_string(stored);
}

// JPEG 2000 files (a 16-bit CT and a two-frame RGB picture, made from
// uncompressed files at test time) and an uncompressed MR, sent in one job
// through the dialog to a real storescp. The store tool cannot decode JPEG
// 2000: a peer that takes only uncompressed syntaxes gets each JPEG 2000
// file as a decoded copy in Explicit VR Little Endian whose pixels are the
// program's own decode (and, the files being lossless, the uncompressed
// originals'), with the file's UIDs, and the row counts the copies; a peer
// that takes JPEG 2000 gets the files as they are.
struct Jpeg2000SendCase
{
    const char* name;
    transfertest::StoreScpSyntaxes peerTakes;
    bool decoded;
    const char* progress;
};

class SendDialogJpeg2000 : public SendDialog, public ::testing::WithParamInterface<Jpeg2000SendCase>
{
};

TEST_P(SendDialogJpeg2000, AFileInASyntaxThePeerDoesNotTakeArrivesAsTheProgramsDecodeTheOthersAsTheyAre)
{
    const Jpeg2000SendCase& c = GetParam();
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupProgram("dcmsend", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupProgram("gdcmconv", "libgdcm-tools"));
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    const std::string rgb = devodirtest::pydicomFile("SC_rgb_rle_2frame.dcm").string();
    const std::string mr = devodirtest::pydicomFile("MR_small.dcm").string();
    for (const std::string& file : {ct, rgb, mr})
        ASSERT_TRUE(devodirtest::SetupPydicomFile(file));
    const std::filesystem::path library =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "libZirivavV.so";
    ASSERT_GT(ResolveImagingEntries(form->ImagingEntries, LoadRuntimeLibrary(library.string()), nullptr), 0)
        << "libZirivavV.so was not found beside the program (build ZirivavV)";

    // Uncompressed originals and their JPEG 2000 (lossless) files.
    const auto convert = [this](const std::vector<std::string>& options, const std::string& from,
                                const std::string& name) {
        const std::string to = work.file(name);
        std::vector<std::string> command{"gdcmconv"};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {from, to});
        const std::string output = work.file(name + ".log");
        EXPECT_EQ(0, devodirtest::SpawnAndWait(command, devodirtest::EnvironmentReplacing({}, {}), output))
            << devodirtest::readFile(output);
        return to;
    };
    const std::string rgbRaw = convert({"--raw"}, rgb, "rgb_raw.dcm");
    const std::string ctJ2k = convert({"--j2k"}, ct, "ct_j2k.dcm");
    const std::string rgbJ2k = convert({"--j2k"}, rgbRaw, "rgb_j2k.dcm");
    const std::string jpeg2000 = "1.2.840.10008.1.2.4.90";
    ASSERT_EQ(jpeg2000 + "|MONOCHROME2|1|0|16|16", SyntaxAndImage(ctJ2k));
    ASSERT_EQ(jpeg2000 + "|RGB|3|0|8|8", SyntaxAndImage(rgbJ2k));
    transfertest::StoreScpPeer peer("STORESCP", false, c.peerTakes);

    QVSingleMoveHandler* job = SendToStoreScp({ctJ2k, rgbJ2k, mr}, peer.port());
    ASSERT_NE(nullptr, job);
    const TQVString output = job->GetOutput();
    EXPECT_EQ("Fertig", job->GetRecord().GetStatus()) << output;
    EXPECT_EQ(c.progress, Row(0)->ColumnText(1)) << output;
    // The output names each file sent decoded.
    for (const std::string& file : {ctJ2k, rgbJ2k})
        EXPECT_EQ(c.decoded, output.find("I: " + file + ": the peer takes no " + jpeg2000 +
                                         ", a decoded copy (Explicit VR Little Endian) goes in its place") !=
                                 std::string::npos)
            << output;
    // The decoded copies went with the job.
    for (const std::string& name : devodirtest::fileNamesIn(Folder()))
        EXPECT_EQ(std::string::npos, name.find(".decoded")) << name;

    // The files received by their SOP Instance UID (read from the file's
    // meta information, so that no compressed pixel data is read as native).
    std::map<std::string, std::string> received;
    for (const std::string& path : peer.received()) {
        DcmFileFormat file;
        OFString uid;
        if (file.loadFile(path.c_str()).good())
            file.getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPInstanceUID, uid);
        received[uid.c_str()] = path;
    }
    ASSERT_EQ(3u, received.size()) << peer.log() << output;
    const std::string explicitLittle = "1.2.840.10008.1.2.1";
    const struct
    {
        std::string sent;
        std::string original;
        std::string image;
    } files[] = {
        {ctJ2k, ct, "|MONOCHROME2|1|0|16|16"},
        {rgbJ2k, rgbRaw, "|RGB|3|0|8|8"},
        {mr, mr, "|MONOCHROME2|1|0|16|16"},
    };
    // The program's own decode of a file: its pixel data.
    const StoreFileDecoder decode = ImagingLibraryDecoder(&form->ImagingEntries);
    ASSERT_TRUE(decode);
    const auto programsDecode = [&](const std::string& path) {
        std::vector<uint8_t> decoded;
        std::string error;
        EXPECT_TRUE(decode(path, decoded, error)) << error;
        const std::string decodedFile = work.file("decoded.dcm");
        devodirtest::writeFile(decodedFile, std::string(decoded.begin(), decoded.end()));
        return transfertest::InstanceAndPixels(decodedFile).second;
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.sent);
        const std::string uid = transfertest::InstanceAndPixels(file.original).first;
        ASSERT_EQ(1u, received.count(uid)) << "not received";
        const std::string& arrived = received[uid];
        const bool compressed = file.sent != mr;
        EXPECT_EQ((compressed && !c.decoded ? jpeg2000 : explicitLittle) + file.image, SyntaxAndImage(arrived));
        // The uncompressed original the lossless file was made from.
        const std::string original = transfertest::InstanceAndPixels(file.original).second;
        ASSERT_FALSE(original.empty());
        if (compressed && !c.decoded) {
            EXPECT_TRUE(original == programsDecode(arrived)) << "the file arrived changed";
            continue;
        }
        const std::string pixels = transfertest::InstanceAndPixels(arrived).second;
        if (compressed) {
            EXPECT_TRUE(programsDecode(file.sent) == pixels) << "the pixel data differ from the program's decode";
        }
        EXPECT_TRUE(original == pixels) << "the pixel data differ from the uncompressed original";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, SendDialogJpeg2000,
    ::testing::Values(Jpeg2000SendCase{"OnlyUncompressed", transfertest::StoreScpSyntaxes::Uncompressed, true,
                                       "3 von 3 Bildern, 2 dekomprimiert"},
                      Jpeg2000SendCase{"AllSyntaxes", transfertest::StoreScpSyntaxes::All, false, "3 von 3 Bildern"}),
    [](const ::testing::TestParamInfo<Jpeg2000SendCase>& info) { return std::string(info.param.name); });

} // namespace

// The export to a folder or device: the device details, the messages, the
// patient sub-folder and the options handed to the copy window.
namespace {

// The options a copy window received: "format|index|annotations|size|quality|colour|archive".
std::string CopyOptions(const TFileCopy& window)
{
    return std::to_string(window.outputFormat) + "|" + std::to_string(window.createIndex) + "|" +
           std::to_string(window.withAnnotations) + "|" + std::to_string(window.sizeIndex) + "|" +
           std::to_string(window.qualityIndex) + "|" + std::to_string(window.colourIndex) + "|" +
           std::to_string(window.archiveSource);
}

class SendExport : public SendDialog
{
protected:
    SendExport() : exportRoot("devodir-export"), mountPoint("devodir-export-mount")
    {
        navigator = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = navigator.get();
        navigator->ProcessMessagesCall = [] {};
        navigator->Drives.DriveType = [](const std::string& drive) {
            return drive == "sdc1" ? uint32_t(DRIVE_REMOVABLE) : drive == "sdd1" ? uint32_t(DRIVE_REMOVABLE)
                                                                                  : uint32_t(DRIVE_NO_ROOT_DIR);
        };
        navigator->Drives.VolumeInformation = [](const std::string& drive, std::string& label, std::string& fs) {
            label = drive == "sdc1" ? "STICK" : "GONE";
            fs = "vfat";
            return true;
        };
        navigator->Drives.MountPoint = [this](const std::string& drive) {
            return drive == "sdc1" ? mountPoint.path() : std::string();
        };
        navigator->AddDriveTab("sdc1");
        navigator->AddDriveTab("sdd1");
        navigator->AddDirectoryTab(exportRoot.path(), "Bilder");
        dialog->RunCopyWindowCall = [this](TFileCopy& window) {
            handed.push_back(CopyOptions(window));
            targets.push_back(window.targetFolder);
            fileLists.push_back(window.fileList);
        };
        // Destinations as the dialog lists them.
        dialog->DestSelection->clear();
        for (const char* entry : {"DICOM Knoten", "sdc1: (STICK)", "sdd1: (GONE)", "Bilder", "Verzeichnis Export"})
            dialog->DestSelection->addItem(QString::fromUtf8(entry));
        dialog->TreeSelection->addItem("Patienten");
        dialog->TreeSelection->addItem("Downloads");
        dialog->TreeSelection->setCurrentIndex(1);
    }
    ~SendExport() override
    {
        CloseAllServerMessages();
        QCoreApplication::processEvents();
        dialog.reset();
        navigator.reset();
        NavigationForm = nullptr;
    }

    void Destination(const std::string& entry)
    {
        dialog->DestSelection->setCurrentIndex(dialog->DestSelection->findText(QString::fromUtf8(entry.c_str())));
        dialog->DestSelectionChange(dialog->DestSelection);
    }
    // A local patient with one study of one series of the file, ticked.
    void LocalPatient(const std::string& name, const std::string& file) { LocalFiles(name, {file}); }
    // The dialog shown for an export into `folder` of a local patient
    // "Muster^Max" with one study of one series of the files, ticked: the
    // copy window runs when the export is clicked.
    void TickLocalStudy(const std::string& folder, const std::vector<std::string>& files)
    {
        dialog->RunCopyWindowCall = nullptr;
        // Showing fills the lists from the navigator; the source is a local tab.
        dialog->show();
        dialog->TreeSelection->setCurrentIndex(dialog->TreeSelection->findText("Bilder"));
        ASSERT_GT(dialog->TreeSelection->currentIndex(), 0);
        Destination("Verzeichnis Export");
        dialog->edPath->setText(QString::fromStdString(folder));
        source->Items().Clear();
        Tags keys = PatientKeys("Muster^Max");
        TItemData* series = Record(keys, 'R');
        for (const std::string& file : files) {
            auto* image = new TListItem;
            image->SetSubItem(4, file);
            series->ImageItems.push_back(image);
        }
        Add(Add(Add(nullptr, "Muster", Record(keys, 'P')), "S", Record(keys, 'S')), "1", series);
        dialog->CopyTree(source.get(), dialog->ElTree1);
        Click(Item({0}));
    }
    // The last message window's text and details.
    std::string LastMessage()
    {
        if (MessageWindowList.empty())
            return "(none)";
        TfrmMessage* window = MessageWindowList.back();
        return window->ElMemo1->Text() + "|" + window->ElMemo2->Text();
    }

    devodirtest::TempFolder exportRoot;
    devodirtest::TempFolder mountPoint;
    std::unique_ptr<TNavigationForm> navigator;
    std::vector<std::string> handed;
    std::vector<std::string> targets;
    std::vector<std::string> fileLists;
};

TEST_F(SendExport, AMissingFolderOrSelectionGivesItsMessageAndNothingStarts)
{
    Destination("Verzeichnis Export");
    dialog->edPath->clear();
    LocalPatient("Muster^Max", "/data/a.dcm");
    dialog->btnCopyClick();
    EXPECT_EQ("Bitte wählen Sie ein Verzeichnis aus.|Keine Details.", LastMessage());
    // A drive without a mount point has no folder either.
    Destination("sdd1: (GONE)");
    dialog->btnCopyClick();
    EXPECT_EQ(1u, MessageWindowList.size());
    Destination("Verzeichnis Export");
    dialog->edPath->setText(QString::fromStdString(exportRoot.path()));
    Click(Item({0}));
    dialog->btnCopyClick();
    EXPECT_EQ("Bitte wählen Sie die Daten aus die Sie versenden möchten.|Keine Details.", LastMessage());
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(devodirtest::fileNamesIn(exportRoot.path()).empty());
}

// Each export panel shows its three format tabs whole at the program's font
// size: on the folder panel the folder tree takes the spare height, and the
// tabs must not be squeezed to nothing below it, or the sub-folder, index and
// picture choices cannot be seen or changed. Going from one destination to
// another keeps the window at its size.
TEST_F(SendExport, EachExportPanelShowsEveryFormatTabWithAllItsChoices)
{
    const std::unique_ptr<TNewSeriesMove> form = uitest::MakeAtFontSize<TNewSeriesMove>(14, context());
    form->show();
    QCoreApplication::processEvents();
    form->DestSelection->clear();
    for (const char* entry : {"DICOM Knoten", "Bilder", "Verzeichnis Export"})
        form->DestSelection->addItem(QString::fromUtf8(entry));
    const QSize designed = form->size();
    EXPECT_EQ(designed, QSize(988, 578));
    const std::vector<std::pair<int, TElPageControl*>> cases = {
        {1, form->ElPageControl2}, {2, form->ElPageControl1}, {1, form->ElPageControl2}, {2, form->ElPageControl1}};
    for (const auto& [entry, tabs] : cases) {
        SCOPED_TRACE(entry);
        form->DestSelection->setCurrentIndex(entry);
        form->DestSelectionChange(form->DestSelection);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->size(), designed);
        QWidget* panel = tabs->parentWidget();
        ASSERT_TRUE(panel->isVisible());
        ASSERT_TRUE(tabs->isVisible());
        EXPECT_TRUE(panel->rect().contains(tabs->geometry()));
        for (int32_t i = 0; i < tabs->PageCount(); ++i) {
            tabs->SetActivePage(tabs->Pages(i));
            QCoreApplication::processEvents();
            const QList<QWidget*> choices = tabs->Pages(i)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            EXPECT_FALSE(choices.isEmpty());
            for (QWidget* choice : choices) {
                SCOPED_TRACE(choice->objectName().toStdString());
                EXPECT_TRUE(choice->isVisible());
                const QRect shown(choice->mapTo(panel, QPoint(0, 0)), choice->size());
                EXPECT_GE(shown.height(), choice->sizeHint().height());
                EXPECT_TRUE(panel->rect().contains(shown));
                EXPECT_TRUE(tabs->Pages(i)->rect().contains(choice->geometry()));
            }
        }
        tabs->SetActivePage(tabs->Pages(0));
    }
}

// The folder tree holds every folder from "/"; it starts at the user's home
// (as the path too), not at "/".
TEST_F(SendExport, TheFolderTreeStartsAtTheUsersHome)
{
    devodirtest::TempFolder home;
    ASSERT_EQ(home.path().find("/."), std::string::npos) << "the tree leaves hidden folders out: " << home.path();
    std::filesystem::create_directory(std::filesystem::path(home.path()) / "Befunde");
    devodirtest::ScopedEnv homeEnv("HOME", home.path());
    const std::unique_ptr<TNewSeriesMove> form = uitest::MakeAtFontSize<TNewSeriesMove>(14, context());
    form->show();
    form->DestSelection->clear();
    for (const char* entry : {"DICOM Knoten", "Bilder", "Verzeichnis Export"})
        form->DestSelection->addItem(QString::fromUtf8(entry));
    form->DestSelection->setCurrentIndex(2);
    // The change opens the tree at once: nothing to wait for.
    form->DestSelectionChange(form->DestSelection);
    TElShellTree* tree = form->ElShellTree1;
    const QList<QTreeWidgetItem*> found = tree->findItems("Befunde", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << "the home folder was not opened; chosen: " << tree->SelectedPath();
    QTreeWidgetItem* homeItem = found[0]->parent();
    EXPECT_TRUE(homeItem->isExpanded());
    EXPECT_TRUE(tree->viewport()->rect().intersects(tree->visualItemRect(homeItem))) << "the home folder is not in view";
    EXPECT_EQ(tree->SelectedPath(), home.path());
    EXPECT_EQ(form->edPath->text().toStdString(), home.path());
    // A folder the user chose stays chosen when the panel shows again.
    ASSERT_TRUE(tree->SetSelectedPath((std::filesystem::path(home.path()) / "Befunde").string()));
    form->DestSelection->setCurrentIndex(0);
    form->DestSelectionChange(form->DestSelection);
    form->DestSelection->setCurrentIndex(2);
    form->DestSelectionChange(form->DestSelection);
    EXPECT_EQ(form->edPath->text().toStdString(), (std::filesystem::path(home.path()) / "Befunde").string());
}

TEST_F(SendExport, ThePatientSubFolderIsCleanedAndNumberedAndTheTypedPathGetsItsSlash)
{
    Destination("Verzeichnis Export");
    const std::string root = exportRoot.path();
    dialog->edPath->setText(QString::fromStdString(root));
    LocalPatient("MÜLLER^HANS", "/data/a.dcm");
    dialog->btnCopyClick();
    LocalPatient("O'Brien/Test", "/data/b.dcm");
    for (int i = 0; i < 3; ++i)
        dialog->btnCopyClick();
    // Without the box the export goes straight into the folder.
    dialog->Subdir_DI->setChecked(false);
    dialog->btnCopyClick();
    EXPECT_EQ((std::vector<std::string>{root + "/MÜLLER^HANS/", root + "/O_Brien_Test/", root + "/O_Brien_Test0/",
                                        root + "/O_Brien_Test1/", root + "/"}),
              targets);
    EXPECT_EQ("/data/b.dcm\n", fileLists.back());
    for (const char* folder : {"MÜLLER^HANS", "O_Brien_Test", "O_Brien_Test0", "O_Brien_Test1"})
        EXPECT_TRUE(std::filesystem::is_directory(root + "/" + folder)) << folder;

    // A typed target that is a regular file cannot hold the sub-folder.
    const std::string file = root + "/plain";
    devodirtest::writeFile(file, "x");
    dialog->edPath->setText(QString::fromStdString(file));
    dialog->Subdir_DI->setChecked(true);
    dialog->btnCopyClick();
    EXPECT_EQ(5u, targets.size());
    ASSERT_FALSE(MessageWindowList.empty());
    EXPECT_EQ("Das Verzeichnis kann nicht angelegt werden.\n", MessageWindowList.back()->ElMemo1->Text());
    EXPECT_EQ(0u, MessageWindowList.back()->ElMemo2->Text().rfind("Exception Meldung:\n ", 0))
        << MessageWindowList.back()->ElMemo2->Text();
}

struct TabCase
{
    bool devicePanel;
    int32_t tab;
    const char* options;
};

class SendExportTabs : public SendExport, public ::testing::WithParamInterface<TabCase>
{
};

// Every control shows something other than its first entry; each tab passes
// only its own.
TEST_P(SendExportTabs, EachFormatTabHandsOverItsOwnOptions)
{
    const TabCase& c = GetParam();
    Destination(c.devicePanel ? "sdc1: (STICK)" : "Verzeichnis Export");
    dialog->edPath->setText(QString::fromStdString(exportRoot.path()));
    for (QCheckBox* box : {dialog->Index_DI, dialog->Anno_BI, dialog->Anno_JP, dialog->Index_DI_2, dialog->Anno_BI_2,
                           dialog->Anno_JP_2, dialog->Subdir_DI, dialog->Subdir_BI, dialog->Subdir_JP,
                           dialog->Subdir_DI_2, dialog->Subdir_BI_2, dialog->Subdir_JP_2})
        box->setChecked(box->objectName().startsWith("Anno"));
    dialog->Color_BI->setCurrentIndex(1);
    dialog->Size_BI->setCurrentIndex(2);
    dialog->Quality_JP->setCurrentIndex(3);
    dialog->Size_JP->setCurrentIndex(1);
    dialog->Color_BI_2->setCurrentIndex(1);
    dialog->Size_BI_2->setCurrentIndex(3);
    dialog->Quality_JP_2->setCurrentIndex(9);
    dialog->Size_JP_2->setCurrentIndex(2);
    TElPageControl* tabs = c.devicePanel ? dialog->ElPageControl2 : dialog->ElPageControl1;
    tabs->SetActivePage(tabs->Pages(c.tab));
    LocalPatient("Muster^Max", "/data/a.dcm");
    dialog->btnCopyClick();
    EXPECT_EQ((std::vector<std::string>{c.options}), handed);
    // Sub-folders were switched off: straight into the target.
    ASSERT_EQ(1u, targets.size());
    EXPECT_EQ((c.devicePanel ? mountPoint.path() : exportRoot.path()) + "/", targets[0]);
}

INSTANTIATE_TEST_SUITE_P(Tabs, SendExportTabs,
                         ::testing::Values(TabCase{false, 0, "0|0|0|0|0|0|0"}, TabCase{false, 1, "1|0|1|2|0|1|0"},
                                           TabCase{false, 2, "2|0|1|1|3|0|0"}, TabCase{true, 0, "0|0|0|0|0|0|0"},
                                           TabCase{true, 1, "1|0|1|3|0|1|0"}, TabCase{true, 2, "2|0|1|2|9|0|0"}));

TEST_F(SendExport, DeviceDetailsNameTheTypeAndMeasureTheWholeDisk)
{
    Destination("sdc1: (STICK)");
    EXPECT_TRUE(dialog->panExport->isVisibleTo(dialog.get()));
    EXPECT_EQ("sdc1: (STICK)", dialog->labDev->text().toStdString());
    EXPECT_EQ("USB", dialog->labTyp->text().toStdString());
    struct statvfs disk {};
    ASSERT_EQ(0, ::statvfs(mountPoint.path().c_str(), &disk));
    const QLocale locale = Application->UserLocale();
    EXPECT_EQ(TNewSeriesMove::FormatByteCount(uint64_t{disk.f_blocks} * disk.f_frsize, locale),
              dialog->labSize->text().toStdString());
    EXPECT_FALSE(dialog->labFree->text().isEmpty());

    Destination("Bilder");
    EXPECT_EQ("Verzeichnis", dialog->labTyp->text().toStdString());
    EXPECT_EQ("Bilder (" + exportRoot.path() + ")", dialog->labDev->text().toStdString());
    EXPECT_FALSE(dialog->labSize->text().isEmpty());

    // Not mounted: nothing to measure.
    Destination("sdd1: (GONE)");
    EXPECT_EQ("USB", dialog->labTyp->text().toStdString());
    EXPECT_TRUE(dialog->labSize->text().isEmpty());
    EXPECT_TRUE(dialog->labFree->text().isEmpty());
    // The hidden controls are there, hidden.
    EXPECT_FALSE(dialog->Image1->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->zColorBtn3->isVisibleTo(dialog.get()));
    EXPECT_EQ("Datenträger Löschen", dialog->zColorBtn3->Caption());
}

struct ByteCase
{
    uint64_t bytes;
    const char* english;
    const char* german;
};

TEST(SendExportBytes, ByteCountsReadInTheirUnitWithTheLocalesSeparators)
{
    const std::vector<ByteCase> cases = {{1048575, "1,048,575.0 Byte", "1.048.575,0 Byte"},
                                         {1048576, "1.0 MB", "1,0 MB"},
                                         {500107862016ull, "465.8 GB", "465,8 GB"},
                                         {900ull << 20, "900.0 MB", "900,0 MB"},
                                         {2ull << 40, "2.0 TB", "2,0 TB"},
                                         {0, "0.0 Byte", "0,0 Byte"}};
    for (const ByteCase& c : cases) {
        EXPECT_EQ(c.english, TNewSeriesMove::FormatByteCount(c.bytes, QLocale(QLocale::English, QLocale::UnitedStates)));
        EXPECT_EQ(c.german, TNewSeriesMove::FormatByteCount(c.bytes, QLocale(QLocale::German, QLocale::Germany)));
    }
    EXPECT_DOUBLE_EQ(1.5, TNewSeriesMove::SizeInUnit('K', 1536));
    EXPECT_DOUBLE_EQ(1.0, TNewSeriesMove::SizeInUnit('e', 1ull << 60));
    EXPECT_DOUBLE_EQ(-1.0, TNewSeriesMove::SizeInUnit('x', 1536));
}

TEST_F(SendExport, ATickedLocalStudyExportedFromTheDialogArrivesInThePatientsFolderWithItsIndex)
{
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    const std::string mr = devodirtest::pydicomFile("MR_small.dcm").string();
    ASSERT_NO_FATAL_FAILURE(TickLocalStudy(exportRoot.path(), {ct, mr}));
    devodirtest::LogCapture log{QV_LOG_INFO};
    dialog->btnCopyClick();
    EXPECT_FALSE(dialog->isVisible());
    const std::string folder = exportRoot.path() + "/Muster^Max/";
    EXPECT_TRUE(devodirtest::readFile(ct) == devodirtest::readFile(folder + "CT_small.dcm.dcm"));
    EXPECT_TRUE(devodirtest::readFile(mr) == devodirtest::readFile(folder + "MR_small.dcm.dcm"));
    EXPECT_TRUE(std::filesystem::exists(folder + "content.inv"));
    // The export said nothing of where the images went: the log and a
    // message say where and how many, once.
    EXPECT_EQ(1u, log.count("Bilder kopieren: 2 files written to " + folder)) << log.text();
    EXPECT_EQ(1u, log.count("files written"));
    EXPECT_EQ("2 Dateien wurden nach " + folder + " geschrieben.|Keine Details.", LastMessage());
}

TEST_F(SendExport, AnExportIntoAFullFolderNamesTheFilesAndTheIndexNotWritten)
{
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    devodirtest::TempFolder sources("devodir-export-sources");
    std::vector<std::string> files;
    for (int32_t k = 1; k <= 7; ++k) {
        files.push_back(sources.file("IM" + std::to_string(k)));
        std::filesystem::copy_file(ct, files.back());
    }
    devodirtest::FullDisk disk(exportRoot.path() + "/full");
    std::cout << "[ full disk ] " << disk.How() << std::endl;
    disk.Fill();
    ASSERT_NO_FATAL_FAILURE(TickLocalStudy(disk.Path(), files));
    dialog->btnCopyClick();

    const std::string folder = disk.Path() + "/Muster^Max/";
    EXPECT_EQ(devodirtest::fileNamesIn(folder), std::vector<std::string>{});
    // The message says what is missing, not only what was written.
    const std::string full = " (kein Speicherplatz auf dem Datenträger)";
    EXPECT_EQ("0 Dateien wurden nach " + folder + " geschrieben.\n\n7 Dateien wurden nicht geschrieben:\nIM1" + full +
                  "\nIM2" + full + "\nIM3" + full + "\nIM4" + full + "\nIM5" + full +
                  "\nund 2 weitere.\n\nDas Inhaltsverzeichnis content.inv wurde nicht geschrieben.|Keine Details.",
              LastMessage());
    ASSERT_FALSE(MessageWindowList.empty());
    EXPECT_EQ(MessageWindowList.back()->kind, 3);
}

} // namespace
