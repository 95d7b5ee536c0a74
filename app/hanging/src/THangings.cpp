/*
 * Runs the tool window in which a user picks modality, study description and device and sees the
 * stored hanging layouts for them, one per page. A choice clears what depends on it and asks the
 * HangingCalls callbacks for new data; the device step first queries the layout rows, then the
 * viewport records that ShowLayout draws as two monitor panels. A page owns its record through its
 * Tag. The layout generation grows with every clearing of the pages, so that a query still waiting
 * can tell that its pages are gone.
 */
#include "THangings.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "HangingCalls.h"
#include "HangingRecord.h"
#include "ImageStoreRecords.h"
#include "QVDicomDataset.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "SqlText.h"
#include "TAnchors.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TIniFile.h"
#include "TItemData.h"
#include "ToolFormWindow.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "ViewerTableWalk.h"

#include <QLabel>
#include <QVBoxLayout>

#include <string>
#include <vector>

// The hanging queries test this for null, and again when a row arrives.
THangings* Hangings = nullptr;

namespace {

// The designed client size.
constexpr int32_t ManagerFormWidth = 897;
constexpr int32_t ManagerFormHeight = 542;
constexpr int32_t TopStripHeight = 97;
constexpr int32_t CaptionGlyph = 1060;

// The places on a layout page.
constexpr int32_t PageMarginLeft = 45;
constexpr int32_t PageMarginTop = 45;
// Keeps the panels clear of the page buttons, whose top edge lies 36 + 15 = 51 above the page's
// bottom, which leaves 14 between them.
constexpr int32_t PageMarginBottom = 65;
constexpr int32_t MonitorGap = 30;
constexpr int32_t PageButtonWidth = 145;
constexpr int32_t PageButtonHeight = 36;
constexpr int32_t PageButtonBottom = 15;
constexpr int32_t PageButtonRight = 45;
constexpr int32_t PageButtonGap = 10;

// The numbered texts.
constexpr int32_t ManagerCaptionText = 584;
constexpr int32_t ModalityLabelText = 848;
constexpr int32_t StudyLabelText = 802;
constexpr int32_t DeviceLabelText = 849;
constexpr int32_t ApplyText = 934;
constexpr int32_t DeleteText = 935;

// ShowLayout and ArrangeLayoutPages find the panels again by these names, so the index here is
// also the monitor index.
const char* const MonitorPanelNames[2] = {"Mon1", "Mon2"};

// k counts from 0, row by row. Both monitors use the same names, so a cell has to be looked up
// under its own monitor panel.
QString ViewportPanelName(int32_t k)
{
    return QString::fromStdString("VP_" + std::to_string(k));
}

// A panel of a monitor or a viewport: sunk edge, a blank line inside, black.
TPanel* MakeHangingPanel(QWidget* parent, const QString& name)
{
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->SetBevelInner(bvSpace);
    panel->SetBevelOuter(bvLowered);
    panel->SetColor(Qt::black);
    return panel;
}

// The size of the two monitor panels on a page of that size.
QSize MonitorPanelSize(const QWidget* page)
{
    // A page 897 wide gives (897 - 90 - 30) / 2 = 388 for each panel; the odd pixel is dropped.
    return {(page->width() - 2 * PageMarginLeft - MonitorGap) / 2, page->height() - PageMarginTop - PageMarginBottom};
}

// With panels 388 wide, index 0 starts at 45 and index 1 at 45 + 388 + 30 = 463.
QPoint MonitorPanelPlace(int32_t index, int32_t panelWidth)
{
    return {PageMarginLeft + index * (panelWidth + MonitorGap), PageMarginTop};
}

// The panel of that name among the owner's own controls. (The class has no
// meta-object of its own: the name finds it, the type is checked.)
TPanel* FindPanel(const QWidget* owner, const QString& name)
{
    return dynamic_cast<TPanel*>(owner->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int32_t left, int32_t top)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

TzComboBox* MakeList(QWidget* parent, const char* name, const QRect& place)
{
    auto* list = new TzComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(place);
    list->SetDropDownCount(20);
    list->setFocusPolicy(Qt::ClickFocus);
    return list;
}

// The button stays hidden and serves as a model: addPageButton takes its anchors, but neither its
// caption nor its enabled state.
TzColorBtn* MakeTemplateButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setGeometry(parent->width() - PageButtonWidth, parent->height() - PageButtonHeight, PageButtonWidth,
                        PageButtonHeight);
    SetAnchors(button, akRight | akBottom);
    button->hide();
    return button;
}

} // namespace

// The parent argument is not used, so the form is a top-level window. The skin has to exist before
// the first page is added, because the page methods theme through it.
THangings::THangings(QWidget*, const ViewerTable& viewers) : TForm(nullptr), m_viewers(viewers)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(ManagerFormWidth, ManagerFormHeight);
    SetCaption("Hängungen verwalten");
    // The skin's font, which the skin would give the form once its controls
    // exist: taken now, so that they are made in it.
    setFont(TVistaOptik::FormFont());

    // The designed places first: the anchors keep their distances from them.
    auto* face = new QVBoxLayout(this);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(0);
    Panel2 = new TPanel(this);
    Panel2->setObjectName("Panel2");
    Panel2->SetColor(Qt::black);
    Panel2->setGeometry(0, 0, ManagerFormWidth, ManagerFormHeight);
    face->addWidget(Panel2);
    auto* strip = new QVBoxLayout(Panel2);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    Panel1 = new TPanel(Panel2);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, ManagerFormWidth, TopStripHeight);
    Panel1->setFixedHeight(TopStripHeight);
    strip->addWidget(Panel1);
    Label1 = MakeLabel(Panel1, "Label1", "Modalität:", 15, 22);
    Label2 = MakeLabel(Panel1, "Label2", "Untersuchung:", 272, 22);
    Label3 = MakeLabel(Panel1, "Label3", "Gerät:", 590, 22);
    SetAnchors(Label3, akTop | akRight);
    zcMod = MakeList(Panel1, "zcMod", QRect(15, 47, 178, 27));
    zcStudy = MakeList(Panel1, "zcStudy", QRect(272, 48, 256, 27));
    SetAnchors(zcStudy, akLeft | akTop | akRight | akBottom);
    zcDev = MakeList(Panel1, "zcDev", QRect(590, 48, 250, 27));
    SetAnchors(zcDev, akTop | akRight);
    // These handlers answer the user's choice. Setting an index from code does not run them, so
    // such code calls the handler itself.
    zcMod->OnChange = [this] { zcModChange(); };
    zcStudy->OnChange = [this] { Change(); };
    zcDev->OnChange = [this] { zcDevChange(); };

    ElPageControl1 = new TElPageControl(Panel2);
    ElPageControl1->setObjectName("ElPageControl1");
    ElPageControl1->setGeometry(0, TopStripHeight, ManagerFormWidth, ManagerFormHeight - TopStripHeight);
    ElPageControl1->ActiveTabColor = SkinBaseColor;
    ElPageControl1->InactiveTabColor = SkinBaseColor;
    ElPageControl1->TabBkColor = SkinBaseColor;
    strip->addWidget(ElPageControl1, 1);

    btnAnwenden = MakeTemplateButton(Panel2, "btnAnwenden", "Anwenden");
    btnAnwenden->OnClick = [this] { btnAnwendenClick(btnAnwenden); };
    btnDel = MakeTemplateButton(Panel2, "btnDel", "Löschen");
    btnDel->setEnabled(false);
    btnDel->OnClick = [this] { btnDelClick(btnDel); };

    // Before the skin, which calls the form's own OnResize first.
    OnResize = [this] { FormResize(); };
    OnShow = [this] { FormShow(); };
    // FormShow runs this on showing and on every resize, before it moves the panels.
    ThemeAfterResize = [this] {
        Skin->ThemePageControl(ElPageControl1);
        Skin->ThemePanel(Panel1);
    };
    Skin = new TVistaOptik(this, CaptionGlyph, false, false, false, false, false, 0, 0);
    Skin->CreateResizeBorders();
    // The designed size is the client's, inside the skin's caption and
    // borders; the backgrounds are cut to the controls' sizes there.
    const QMargins frame = face->contentsMargins();
    resize(ManagerFormWidth + frame.left() + frame.right(), ManagerFormHeight + frame.top() + frame.bottom());
    AlignControls();
    Skin->ThemePageControl(ElPageControl1);
    Skin->ThemePanel(Panel1);
    for (TzComboBox* list : {zcMod, zcStudy, zcDev})
        Skin->ThemeComboBox(list);
    // Until a modality is chosen the page control shows this empty page.
    AddBlankPage();
    Skin->SetCaption(GetUiText(ManagerCaptionText));
    Label1->setText(QString::fromStdString(GetUiText(ModalityLabelText)));
    Label2->setText(QString::fromStdString(GetUiText(StudyLabelText)));
    Label3->setText(QString::fromStdString(GetUiText(DeviceLabelText)));
    for (QLabel* label : {Label1, Label2, Label3})
        label->adjustSize();

    // The destructor takes the registration back through ForgetToolFormWindow.
    m_handle = RegisterToolFormWindow(this, "THangings", nullptr);
}

THangings::~THangings()
{
    ForgetToolFormWindow(this);
    // The pages own their records; the controls go with the form.
    for (int32_t i = ElPageControl1->PageCount() - 1; i >= 0; --i) {
        // Qt destroys the child controls in the base class destructor, after this body, so the
        // page control can still be walked here.
        TElTabSheet* page = ElPageControl1->Pages(i);
        delete PageRecord(page);
        page->Tag = 0;
    }
}

// The Tag holds the record's address as an integer, and 0 on a blank page gives null. The caller
// only borrows the record: ClearLayoutPages and a replacement in ShowLayout delete it.
QVDicomDataset* THangings::PageRecord(const TElTabSheet* page)
{
    return page != nullptr ? reinterpret_cast<QVDicomDataset*>(page->Tag) : nullptr;
}

// The generation grows even when there is no page to delete, so a query that waits across this
// call still notices it. Page pointers and records taken earlier are invalid afterwards.
void THangings::ClearLayoutPages()
{
    ++m_layoutGeneration;
    // Walking from the last page down keeps the remaining indexes valid while pages are deleted.
    // The record goes first, since the Tag is a plain integer and frees nothing.
    for (int32_t i = ElPageControl1->PageCount() - 1; i >= 0; --i) {
        TElTabSheet* page = ElPageControl1->Pages(i);
        delete PageRecord(page);
        page->Tag = 0;
        ElPageControl1->DeletePage(page);
    }
}

// A blank page has no record and no buttons, and ApplyHangingProtocols passes over it because
// PageRecord gives null.
TElTabSheet* THangings::AddBlankPage()
{
    TElTabSheet* page = ElPageControl1->AddPage(TQVString());
    page->SetTabVisible(true);
    page->Tag = 0;
    Skin->ThemeSheet(page, false, 0, 0);
    return page;
}

// Takes over the record, which supplies the id for the viewport query; ShowLayout later puts the
// full viewport record in its place.
TElTabSheet* THangings::AddLayoutPage(std::unique_ptr<QVDicomDataset> record)
{
    // Counted before the page is added, so the first page after a clearing becomes "Layout 1".
    const int32_t n = ElPageControl1->PageCount() + 1;
    TElTabSheet* page = ElPageControl1->AddPage("Layout " + std::to_string(n));
    page->Tag = reinterpret_cast<intptr_t>(record.release());
    Skin->ThemeSheet(page, false, 0, 0);
    // On a page 897 wide the apply button starts at 897 - 145 - 45 = 707 and the delete button at
    // 707 - 145 - 10 = 552.
    const int32_t applyLeft = page->width() - PageButtonWidth - PageButtonRight;
    addPageButton(page, btnAnwenden, applyLeft, ApplyText, true);
    addPageButton(page, btnDel, applyLeft - PageButtonWidth - PageButtonGap, DeleteText, false);
    return page;
}

void THangings::addPageButton(TElTabSheet* page, TzColorBtn* model, int32_t left, int32_t text, bool apply)
{
    auto* button = new TzColorBtn(page);
    Skin->ThemeColorButton(button);
    button->setGeometry(left, page->height() - PageButtonHeight - PageButtonBottom, PageButtonWidth,
                        PageButtonHeight);
    button->SetCaption(GetUiText(text));
    // Set after the geometry, because anchors keep the distances the button has at that moment.
    SetAnchors(button, Anchors(model));
    if (apply)
        button->OnClick = [this, button] { btnAnwendenClick(button); };
    else
        button->OnClick = [this, button] { btnDelClick(button); };
    // Qt keeps a child hidden when it is added to a parent that is already visible, so it is shown
    // explicitly.
    button->show();
}

// Takes ownership of the record and replaces the page's former one. The page must still exist: a
// caller that waited for the record compares the layout generation first. With a null page the
// record is freed on return.
void THangings::ShowLayout(TElTabSheet* page, std::unique_ptr<QVDicomDataset> record)
{
    if (page == nullptr || !record)
        return;
    const QSize size = MonitorPanelSize(page);
    QVDicomDataset* held = PageRecord(page);
    // If the page is handed the record it already holds, deleting it would leave the Tag pointing
    // at freed memory.
    if (held != record.get())
        delete held;
    page->Tag = reinterpret_cast<intptr_t>(record.release());
    // A page shows one record: the panels of the one replaced go with it.
    for (const char* name : MonitorPanelNames)
        delete FindPanel(page, QString::fromLatin1(name));
    for (int32_t index = 0; index < 2; ++index) {
        TPanel* monitor = MakeHangingPanel(page, QString::fromLatin1(MonitorPanelNames[index]));
        monitor->setGeometry(QRect(MonitorPanelPlace(index, size.width()), size));
        // The release above emptied the parameter, so the record is read back from the page.
        DrawMonitorLayout(index, monitor, *PageRecord(page));
        monitor->show();
    }
}

// Fills one monitor panel with a cell for each viewport of its layout. The index counts from 0
// while the record numbers its monitors from 1. The divisions rely on a grid of at least one row
// and one column.
void THangings::DrawMonitorLayout(int32_t monitorIndex, TPanel* monitorPanel, IQVDataset& record)
{
    if (monitorPanel == nullptr)
        return;
    const int32_t monitor = monitorIndex + 1;
    const int32_t code = ReadMonitorLayout(record, monitor);
    const HangingGrid grid = HangingGridOf(code);
    // Whole pixels only: three columns in a panel 388 wide get 129 each, and one pixel stays free
    // at the right.
    const int32_t cellWidth = monitorPanel->width() / grid.Columns;
    const int32_t cellHeight = monitorPanel->height() / grid.Rows;
    // Keeps the layout code on the panel, so ArrangeLayoutPages can work out the grid without the
    // record.
    monitorPanel->Tag = code;
    for (int32_t r = 0; r < grid.Rows; ++r)
        for (int32_t c = 0; c < grid.Columns; ++c) {
            // In a grid of three columns, row 1 and column 2 give k = 5: the panel "VP_5",
            // captioned with the rule of viewport 6.
            const int32_t k = r * grid.Columns + c;
            TPanel* cell = MakeHangingPanel(monitorPanel, ViewportPanelName(k));
            cell->setGeometry(c * cellWidth, r * cellHeight, cellWidth, cellHeight);
            // A grid may have more cells than the record has rules; the cells beyond stay without
            // a caption.
            if (k < HangingViewportCount)
                cell->SetCaption(ReadSeriesRule(record, monitor, k + 1));
            cell->show();
        }
}

// Moves existing panels to fit the current page size without creating any or reading records. The
// cell arithmetic has to match DrawMonitorLayout, or cells would shift on the first resize.
void THangings::ArrangeLayoutPages()
{
    for (int32_t i = ElPageControl1->PageCount() - 1; i >= 0; --i) {
        TElTabSheet* page = ElPageControl1->Pages(i);
        const QSize size = MonitorPanelSize(page);
        for (int32_t index = 0; index < 2; ++index) {
            TPanel* monitor = FindPanel(page, QString::fromLatin1(MonitorPanelNames[index]));
            // Blank pages, and pages whose viewport record has not come, have no monitor panels.
            if (monitor == nullptr)
                continue;
            monitor->setGeometry(QRect(MonitorPanelPlace(index, size.width()), size));
            const HangingGrid grid = HangingGridOf(static_cast<int32_t>(monitor->Tag));
            const int32_t cellWidth = monitor->width() / grid.Columns;
            const int32_t cellHeight = monitor->height() / grid.Rows;
            for (int32_t r = 0; r < grid.Rows; ++r)
                for (int32_t c = 0; c < grid.Columns; ++c)
                    if (TPanel* cell = FindPanel(monitor, ViewportPanelName(r * grid.Columns + c)))
                        cell->setGeometry(c * cellWidth, r * cellHeight, cellWidth, cellHeight);
        }
    }
}

// Themes first, then arranges. An exception from either is swallowed, and one from the theming
// also skips the arranging.
void THangings::FormShow()
{
    try {
        if (ThemeAfterResize)
            ThemeAfterResize();
        ArrangeLayoutPages();
    } catch (...) {
    }
}

void THangings::FormResize()
{
    // A failed re-theme or re-layout must not keep the size from being
    // stored.
    FormShow();
    // The stored width and height are those of the whole form, including the skin's caption and
    // borders.
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    ini.WriteInteger("ViewerSettings", "frmHangingWidth", width());
    ini.WriteInteger("ViewerSettings", "frmHangingHeight", height());
}

// An empty modality leaves lists and pages as they are. Otherwise everything below the modality is
// emptied before the query, so no study or device of the former modality remains selectable while
// it runs.
void THangings::zcModChange()
{
    if (zcMod->Text().empty())
        return;
    zcStudy->clear();
    zcDev->clear();
    ClearLayoutPages();
    AddBlankPage();
    QVDicomDataset request;
    PutHangingText(request, HangingModalityTag, zcMod->Text());
    if (HangingCalls.QueryStudies)
        HangingCalls.QueryStudies(&request);
}

// Handles a newly chosen study description: the number of devices the query lists decides whether
// the layouts are read at once or wait for the user.
void THangings::Change()
{
    if (zcMod->Text().empty() || zcStudy->Text().empty())
        return;
    zcDev->clear();
    QVDicomDataset request;
    PutHangingText(request, HangingModalityTag, zcMod->Text());
    PutHangingText(request, HangingStudyDescriptionTag, zcStudy->Text());
    if (HangingCalls.QueryDevices)
        HangingCalls.QueryDevices(&request);
    if (zcDev->count() == 0) {
        // zcDevChange does not require a device text, so the layouts are queried even when the
        // list is empty.
        zcDevChange();
    } else if (zcDev->count() == 1) {
        // The single device is chosen for the user; the handler is called by hand because setting
        // the index does not run it.
        zcDev->SetItemIndex(0);
        zcDevChange();
    } else {
        // The user chooses the device.
        ClearLayoutPages();
        AddBlankPage();
    }
}

// Reads the layouts of the current choice in two steps: the row query makes the pages, then the
// viewport query fills them. ReadStudyHangings calls this directly after setting the three lists.
void THangings::zcDevChange()
{
    if (zcMod->Text().empty() || zcStudy->Text().empty())
        return;
    ClearLayoutPages();
    QVDicomDataset request;
    PutHangingText(request, HangingModalityTag, zcMod->Text());
    PutHangingText(request, HangingStudyDescriptionTag, zcStudy->Text());
    PutHangingText(request, HangingDeviceTag, zcDev->Text());
    // Taken after this method's own clearing. If it is 5 here, the row query's clearing makes it 6
    // and work goes on; 7 or more means that another choice cleared the pages during the wait.
    const int64_t generation = m_layoutGeneration;
    if (HangingCalls.QuerySeries)
        HangingCalls.QuerySeries(&request);
    // The row query clears the pages once; a further clearing was a newer
    // choice made inside its wait, which completes its own pages.
    if (m_layoutGeneration > generation + 1)
        return;
    // No page after the row query means that no layout was delivered, so a blank page takes its
    // place.
    if (ElPageControl1->PageCount() > 0) {
        if (HangingCalls.QueryViewPorts)
            HangingCalls.QueryViewPorts();
    } else {
        AddBlankPage();
    }
}

// The clicked button is not looked at, so every page's button acts alike. The study comes from the
// viewers if possible, otherwise it is the first child of the patient tree's first node.
void THangings::btnAnwendenClick(QObject*)
{
    if (!HangingCalls.ShowStudyHangings)
        return;
    GuardedCall(GuardTexts::Standard("btnAnwendenClick"), [&] {
        TElTreeItem* study = FindLoadedStudyItem();
        if (study == nullptr) {
            TElTree* patients = HangingCalls.PatientTree ? HangingCalls.PatientTree() : nullptr;
            TElTreeItem* first = patients != nullptr ? patients->Items().GetFirstNode() : nullptr;
            if (first == nullptr)
                return;
            // Null when the first patient row has no children; nothing is shown then.
            study = first->GetFirstChild();
        }
        if (study == nullptr)
            return;
        HangingCalls.ShowStudyHangings(study);
    });
}

// Goes from a loaded series in a viewer to the tree row of its study. Viewers without a store, a
// loaded series or row data are passed over.
TElTreeItem* THangings::FindLoadedStudyItem()
{
    for (TFORM_MAIN* viewer : ViewersInUse(m_viewers)) {
        TDataMan* store = viewer->Store();
        if (store == nullptr || !store->IsSeriesLoaded(viewer->SeriesSlot))
            continue;
        const SerieBilder* series = store->HasSerieBilder(viewer->SeriesSlot);
        if (series == nullptr || series->ItemData == nullptr)
            continue;
        // The patient tree first: a study opened from there is the one
        // shown as often as one of a downloads or media page.
        TElTree* patients = HangingCalls.PatientTree ? HangingCalls.PatientTree() : nullptr;
        if (TElTreeItem* study = FindStudyItemInTree(patients, series->ItemData))
            return study;
        const std::vector<TElTree*> pageTrees =
            HangingCalls.PageTrees ? HangingCalls.PageTrees() : std::vector<TElTree*>();
        for (TElTree* tree : pageTrees)
            if (TElTreeItem* study = FindStudyItemInTree(tree, series->ItemData))
                return study;
        // The first viewer that gets this far decides: if its row is in no tree, later viewers are
        // not tried.
        return nullptr;
    }
    return nullptr;
}

// Rows are matched by the address of their data, not by content. A series leads to its parent and
// a patient to its first child, which is null for a patient without rows.
TElTreeItem* THangings::FindStudyItemInTree(TElTree* tree, TItemData* data)
{
    if (tree == nullptr || data == nullptr)
        return nullptr;
    for (TElTreeItem* item = tree->Items().GetFirstNode(); item != nullptr; item = item->GetNext()) {
        if (item->Data != data)
            continue;
        if (data->IsSeries())
            return item->Parent();
        if (data->IsStudy())
            return item;
        if (data->IsPatient())
            return item->GetFirstChild();
    }
    return nullptr;
}

// Deletes the stored layouts for the chosen modality, description and device under the current
// user key. Without both server connections, or with an empty modality or description, it returns
// with lists and pages untouched.
void THangings::btnDelClick(QObject*)
{
    QVIODServer* server = GetIODServer("DEFAULT", "");
    if (server == nullptr || !server->controlConnection || !server->dataConnection)
        return;
    const TQVString modality = zcMod->Text();
    const TQVString description = zcStudy->Text();
    if (modality.empty() || description.empty())
        return;
    // The user key stands unquoted because HangingUserKey gives a number: the current user's id
    // with SingleUserHanging, otherwise -1.
    server->controlConnection->addSQLStatement(
        "delete from ViewerStudyHangings where UserID = " + HangingUserKey() + " and Modality = " +
        QuoteSqlText(modality) + " and StudyDescription = " + QuoteSqlText(description) +
        " and Device = " + QuoteSqlText(zcDev->Text()));
    // Every layout of the key is gone, whichever page's button it was.
    if (zcStudy->ItemIndex() >= 0)
        zcStudy->removeItem(zcStudy->ItemIndex());
    zcStudy->repaint();
    zcDev->clear();
    ClearLayoutPages();
    AddBlankPage();
}
