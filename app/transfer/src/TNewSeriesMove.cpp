#include "TNewSeriesMove.h"


#include "DicomNodeList.h"
#include "EscapeAction.h"
#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "SkinTreeFont.h"
#include "StudyTreeGlobals.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TElShellTree.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TIniFile.h"
#include "TItemData.h"
#include "TNavigationForm.h"
#include "ToolFormWindow.h"
#include "TOpticalDriveData.h"
#include "TransferProgramCalls.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "ViewerControllerCalls.h"


#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

TNewSeriesMove* NewSeriesMove = nullptr;

namespace {

constexpr int32_t ButtonWidth = 110;
constexpr int32_t ButtonHeight = 30;
constexpr int32_t ButtonPadding = 8;
// The rows measured for the tree's width: the patients, studies and series
// a person sees first; each is painted once to be measured, and a tree of
// thousands of series would hold the dialog's opening for seconds.
constexpr int32_t MeasuredRowsAtMost = 500;

TzColorBtn* sendDialogButton(QWidget* parent, const char* name, const TQVString& text, std::function<void()> click)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(name);
    button->SetCaption(text);
    // The designed size, or the caption's in the form's font where a larger
    // text size needs more.
    const QFontMetrics metrics(button->font());
    button->setMinimumSize(
        std::max(ButtonWidth, metrics.horizontalAdvance(QString::fromStdString(text)) + 2 * ButtonPadding),
        std::max(ButtonHeight, metrics.height() + ButtonPadding));
    button->OnClick = std::move(click);
    return button;
}

// A numbered text, or the form's own default while none is loaded.
TQVString textOr(int32_t number, const char* fallback)
{
    const TQVString text = GetUiText(number);
    return text.empty() ? TQVString(fallback) : text;
}

QComboBox* optionBox(QWidget* parent, const std::vector<const char*>& entries)
{
    auto* box = new QComboBox(parent);
    for (const char* entry : entries)
        box->addItem(QString::fromUtf8(entry));
    box->setCurrentIndex(-1);
    box->setMaxVisibleItems(static_cast<int>(entries.size()));
    return box;
}

const std::vector<const char*> SizeEntries = {"Originale Größe", " 500x500 Pixel", " 800x800 Pixel", "1000x1000 Pixel"};
const std::vector<const char*> ColourEntries = {"24 Bit Farbe", "32 Bit Farbe"};
const std::vector<const char*> QualityEntries = {"Qualität 100%", "Qualität  90%", "Qualität  80%", "Qualität  70%",
                                                 "Qualität  60%", "Qualität  50%", "Qualität  40%", "Qualität  30%",
                                                 "Qualität  20%", "Qualität  10%"};

// The boxes of one page control's three format tabs.
struct FormatTabBoxes
{
    QCheckBox*& subdirDicom;
    QCheckBox*& indexDicom;
    QCheckBox*& subdirBitmap;
    QCheckBox*& annoBitmap;
    QComboBox*& colour;
    QComboBox*& size;
    QCheckBox*& subdirJpeg;
    QCheckBox*& annoJpeg;
    QComboBox*& quality;
    QComboBox*& jpegSize;
};

// The three format tabs of a page control; the "_2" twins on the device panel.
TElPageControl* formatTabs(QWidget* parent, const FormatTabBoxes& boxes, const std::string& suffix)
{
    auto* tabs = new TElPageControl(parent);
    auto page = [&](const char* caption) {
        QWidget* widget = tabs->AddPage(caption);
        widget->setLayout(new QVBoxLayout);
        return widget;
    };
    auto tick = [&](QWidget* page_, const char* name, const char* text) {
        auto* box = new QCheckBox(QString::fromUtf8(text), page_);
        box->setObjectName(QString::fromStdString(name + suffix));
        box->setChecked(true);
        page_->layout()->addWidget(box);
        return box;
    };
    auto choice = [&](QWidget* page_, const char* name, const std::vector<const char*>& entries) {
        QComboBox* box = optionBox(page_, entries);
        box->setObjectName(QString::fromStdString(name + suffix));
        page_->layout()->addWidget(box);
        return box;
    };
    QWidget* dicom = page("Original DICOM");
    boxes.subdirDicom = tick(dicom, "Subdir_DI", "Neues Unterverzeichnis anlegen");
    boxes.indexDicom = tick(dicom, "Index_DI", "Index erzeugen");
    QWidget* bitmap = page("Windows Bitmap");
    boxes.subdirBitmap = tick(bitmap, "Subdir_BI", "Neues Unterverzeichnis anlegen");
    boxes.annoBitmap = tick(bitmap, "Anno_BI", "Annotations anzeigen (Name, ...)");
    boxes.colour = choice(bitmap, "Color_BI", ColourEntries);
    boxes.size = choice(bitmap, "Size_BI", SizeEntries);
    QWidget* jpeg = page(" JPEG ");
    boxes.subdirJpeg = tick(jpeg, "Subdir_JP", "Neues Unterverzeichnis anlegen");
    boxes.annoJpeg = tick(jpeg, "Anno_JP", "Annotations anzeigen (Name, ...)");
    boxes.quality = choice(jpeg, "Quality_JP", QualityEntries);
    boxes.jpegSize = choice(jpeg, "Size_JP", SizeEntries);
    for (QWidget* p : {dicom, bitmap, jpeg})
        static_cast<QVBoxLayout*>(p->layout())->addStretch(1);
    tabs->SetActivePage(tabs->Pages(0));
    return tabs;
}

// A page control offers its layout no size of its own: the folder panel's
// tree, which takes the spare height, would squeeze the format tabs to
// nothing. Each control asks for its tab row and its tallest page at the
// panel's width.
void fitFormatTabs(TElPageControl* tabs, int32_t width)
{
    tabs->resize(width, tabs->height());
    int32_t tallest = 0;
    for (int32_t i = 0; i < tabs->PageCount(); ++i) {
        if (QLayout* pageLayout = tabs->Pages(i)->layout())
            tallest = std::max(tallest, pageLayout->sizeHint().height());
    }
    tabs->setMinimumHeight(tabs->TabAreaHeight() + tallest);
}

// Study date followed by study time of the item's row; "" with the log
// lines when the row or an element is missing.
TQVString studyDateTime(TElTreeItem* item)
{
    auto* data = static_cast<TItemData*>(item->Data);
    IQVDataset* row = data != nullptr ? data->GetDataset() : nullptr;
    if (row == nullptr) {
        QV_LOG(QV_LOG_ERROR, "Invalid TreeItem. No Dicom Dataset in Tag.");
        return TQVString();
    }
    TQVString text;
    for (uint16_t element : {uint16_t(0x0020), uint16_t(0x0030)}) {
        std::unique_ptr<IQVDataElement> found = row->getElement(QVTagAddress(0x0008, element, 0));
        if (!found)
            QV_LOG(QV_LOG_WARN, "Tag not found in Dataset.");
        else
            text += found->getString();
    }
    return text;
}

// A UID without the padding a file or an answer may carry after it.
TQVString unpaddedUid(TQVString uid)
{
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' '))
        uid.pop_back();
    return uid;
}

// The Study Instance UID of a study item's row; "" without one.
TQVString rowStudyUid(TElTreeItem* item)
{
    auto* data = static_cast<TItemData*>(item->Data);
    IQVDataset* row = data != nullptr ? data->GetDataset() : nullptr;
    std::unique_ptr<IQVDataElement> uid = row != nullptr ? row->getElement(QVTagAddress(0x0020, 0x000D, 0)) : nullptr;
    return uid ? unpaddedUid(uid->getString()) : TQVString();
}

void tickSubtree(TElTreeItem* item)
{
    item->SetChecked(true);
    for (int32_t i = 0; i < item->Count(); ++i)
        item->Child(i)->SetChecked(true);
}

bool allChildrenTicked(TElTreeItem* item)
{
    for (int32_t i = 0; i < item->Count(); ++i) {
        if (!item->Child(i)->Checked())
            return false;
    }
    return true;
}

void copyItems(TElTree* target, TElTreeItem* targetParent, TElTreeItem* source)
{
    TElTreeItem* copy = target->Items().AddChild(targetParent, source->Text());
    copy->SetShowCheckBox(true);
    copy->SetChecked(source->Checked());
    // The row drawing is the navigator's and lays its lines and thumbnail
    // out in the navigator's row heights: a row of the tree's own height
    // cuts the study's second line and squeezes the thumbnails.
    copy->SetOwnerHeight(source->OwnerHeight());
    copy->SetHeight(source->Height());
    copy->SetHint(source->Hint());
    copy->SetItalic(source->Italic());
    copy->ImageIndex = source->ImageIndex;
    copy->Data = source->Data;
    copy->AddStyle();
    if (auto* data = static_cast<TItemData*>(source->Data))
        data->SetThumbnailRequested(0);
    for (int32_t i = 0; i < source->Count(); ++i)
        copyItems(target, copy, source->Child(i));
    if (source->Expanded())
        copy->Expand(false);
    else
        copy->Collapse(false);
}

// Only the cell style's picture is the dialog's own; the record is the
// navigator's.
void freeCellPicture(TElTreeItem* item)
{
    if (item != nullptr && item->StylesCount() > 0 && item->Styles(0) != nullptr)
        item->Styles(0)->SetPicture(nullptr);
}

} // namespace

TNewSeriesMove::TNewSeriesMove(QWidget*, ProgramContext& context) : TForm(nullptr), m_context(context)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(988, 578);
    // The designed font, which the headings below keep in bold; the form
    // itself and its other controls show the skin's font, taken before they
    // are made.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(TVistaOptik::FormFont());
    SetCaption(textOr(560, "Move"));
    auto* layout = new QHBoxLayout(this);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    auto* sourceStrip = new QHBoxLayout;
    sourceStrip->addWidget(new QLabel(QString::fromStdString(textOr(794, "Quelle:")), left));
    TreeSelection = new QComboBox(left);
    sourceStrip->addWidget(TreeSelection, 1);
    leftLayout->addLayout(sourceStrip);
    ElTree1 = new TElTree(left);
    leftLayout->addWidget(ElTree1, 1);
    layout->addWidget(left, 1);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    auto* destinationStrip = new QHBoxLayout;
    destinationStrip->addWidget(new QLabel(QString::fromStdString(textOr(795, "Ziel:")), right));
    DestSelection = new QComboBox(right);
    destinationStrip->addWidget(DestSelection, 1);
    rightLayout->addLayout(destinationStrip);

    // The DICOM panel: nodes, "Anonymisieren", "Abbrechen", "Senden".
    panDICOM = new QWidget(right);
    auto* dicomLayout = new QVBoxLayout(panDICOM);
    ElTree2 = MakeDestinationTree(panDICOM, true);
    dicomLayout->addWidget(ElTree2, 1);
    auto* dicomBar = new QHBoxLayout;
    cbEnhanced = new QCheckBox(QStringLiteral("Anonymisieren"), panDICOM);
    dicomBar->addWidget(cbEnhanced);
    dicomBar->addStretch(1);
    dicomBar->addWidget(btnCancel = sendDialogButton(panDICOM, "btnCancel", textOr(27, "Abbrechen"), [this] { btnCancelClick(); }));
    dicomBar->addWidget(btnSend = sendDialogButton(panDICOM, "btnSend", textOr(933, "Senden"), [this] { btnSendClick(); }));
    dicomLayout->addLayout(dicomBar);

    // The device panel.
    panExport = new QWidget(right);
    auto* exportLayout = new QVBoxLayout(panExport);
    labDev = new QLabel(QStringLiteral("Device"), panExport);
    labDev->setObjectName("labDev");
    QFont bold = font;
    bold.setBold(true);
    labDev->setFont(bold);
    exportLayout->addWidget(labDev);
    auto* details = new QGridLayout;
    auto detail = [&](int row, const char* caption, QLabel*& value, const char* name) {
        details->addWidget(new QLabel(QString::fromUtf8(caption), panExport), row, 0);
        value = new QLabel(panExport);
        value->setObjectName(name);
        details->addWidget(value, row, 1);
    };
    detail(0, "Größe:", labSize, "labSize");
    detail(1, "Frei:", labFree, "labFree");
    detail(2, "Typ:", labTyp, "labTyp");
    details->setColumnStretch(1, 1);
    exportLayout->addLayout(details);
    Image1 = new QLabel(panExport);
    Image1->setObjectName("Image1");
    Image1->hide();
    ElPageControl2 = formatTabs(panExport,
                                {Subdir_DI_2, Index_DI_2, Subdir_BI_2, Anno_BI_2, Color_BI_2, Size_BI_2, Subdir_JP_2,
                                 Anno_JP_2, Quality_JP_2, Size_JP_2},
                                "_2");
    exportLayout->addWidget(ElPageControl2, 1);
    auto* exportBar = new QHBoxLayout;
    zColorBtn3 = sendDialogButton(panExport, "zColorBtn3", "Datenträger Löschen", [] {});
    zColorBtn3->hide();
    exportBar->addWidget(zColorBtn3);
    exportBar->addStretch(1);
    exportBar->addWidget(btnAbort = sendDialogButton(panExport, "btnAbort", "Abbrechen", [this] { btnCancelClick(); }));
    exportBar->addWidget(btnCopy = sendDialogButton(panExport, "btnCopy", "Kopieren", [this] { btnCopyClick(); }));
    exportLayout->addLayout(exportBar);

    // The folder panel: any folder below "/", hidden ones left out.
    panDirectory = new QWidget(right);
    auto* directoryLayout = new QVBoxLayout(panDirectory);
    auto* choose = new QLabel(QString::fromUtf8("Verzeichnis auswählen:"), panDirectory);
    choose->setFont(bold);
    directoryLayout->addWidget(choose);
    ElShellTree1 = new TElShellTree(panDirectory);
    ElShellTree1->setHeaderHidden(true);
    directoryLayout->addWidget(ElShellTree1, 1);
    edPath = new QLineEdit(panDirectory);
    directoryLayout->addWidget(edPath);
    ElPageControl1 = formatTabs(
        panDirectory,
        {Subdir_DI, Index_DI, Subdir_BI, Anno_BI, Color_BI, Size_BI, Subdir_JP, Anno_JP, Quality_JP, Size_JP}, "");
    directoryLayout->addWidget(ElPageControl1);
    auto* directoryBar = new QHBoxLayout;
    directoryBar->addStretch(1);
    directoryBar->addWidget(btnCancel2 = sendDialogButton(panDirectory, "btnCancel2", "Abbrechen", [this] { btnCancelClick(); }));
    directoryBar->addWidget(btnCopy2 = sendDialogButton(panDirectory, "btnCopy2", "Kopieren", [this] { btnCopyClick(); }));
    directoryLayout->addLayout(directoryBar);
    ElShellTree1->OnAfterSelectionChange = [this] { ElShellTree1AfterSelectionChange(); };

    for (QWidget* panel : {panDICOM, panExport, panDirectory})
        rightLayout->addWidget(panel, 1);
    panExport->hide();
    panDirectory->hide();
    layout->addWidget(right, 1);

    QObject::connect(TreeSelection, QOverload<int>::of(&QComboBox::activated), this,
                     [this] { TreeSelectionChange(TreeSelection); });
    QObject::connect(DestSelection, QOverload<int>::of(&QComboBox::activated), this,
                     [this] { DestSelectionChange(DestSelection); });

    ElTree1->OnItemChecked = [this](TElTree* sender, TElTreeItem* item) { ElTree1ItemChecked(sender, item); };
    // Runs also while the tree goes with the form: it needs nothing of it.
    // The navigator's row drawing paints these rows and may have armed a
    // retry for a missing thumbnail of one: it goes with the row, or its
    // timer would read the freed row.
    ElTree1->OnItemDeletion = [](TElTree*, TElTreeItem* item) {
        freeCellPicture(item);
        if (NavigationForm != nullptr)
            NavigationForm->CancelThumbnailRetry(item);
    };
    ElTree1->OnCompareItems = [](TElTree* sender, TElTreeItem* item1, int32_t& result, TElTreeItem* item2) {
        if (TransferCalls.CompareTreeItems)
            TransferCalls.CompareTreeItems(sender, item1, result, item2);
    };
    ElTree1->OnSortBegin = [](TElTree*) { CalledOrderApplied = false; };
    ElTree1->OnSortEnd = [](TElTree* sender) {
        if (!CalledOrderApplied && TransferCalls.MoveNewestStudyPatientToTop)
            TransferCalls.MoveNewestStudyPatientToTop(sender);
    };
    // Rows look exactly as in the navigator's patient tree.
    ElTree1->OnItemPostDraw = [](TElTree* sender, TElRowCanvas& canvas, const QRect& rect, TElTreeItem* item) {
        if (NavigationForm != nullptr)
            NavigationForm->ElTree1ItemPostDraw_(sender, canvas, false, rect, item);
    };
    ElTree1->OnMouseDown = [this](TElTree*, Qt::MouseButton button, Qt::KeyboardModifiers, int32_t, int32_t) {
        ElTree1MouseDown(button);
    };
    ElTree1->setObjectName("ElTree1");
    ElTree1->SetShowColumns(false);

    // Skin 710, all options off.
    auto* skin = new TVistaOptik(this, 710, false, false, false, false, false, 0, 0);
    // The skin cuts each control's background out of its picture at the
    // control's place, so the places are set first: the layout lays the
    // controls out below the skin's caption, and the hidden destination
    // panels take the place of the shown one, which is theirs when they show.
    // A hidden form's inner layouts wait for their widgets' events: each is
    // laid out here, outer before inner.
    // The destination list shows every heading whole in the font the skin
    // gives it, and the form grows to what its controls need: at a large
    // text size the designed size would cut the buttons and the headings.
    ElTree2->header()->setFont(SkinTreeFont(ElTree2->font(), false));
    FitDestinationHeadings(ElTree2);
    ElTree2->setMinimumWidth(ElTree2->header()->length() + 2 * ElTree2->frameWidth() +
                             ElTree2->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    resize(size().expandedTo(minimumSizeHint()));
    for (QWidget* laidOut : {static_cast<QWidget*>(this), left, right, panDICOM})
        laidOut->layout()->activate();
    panExport->setGeometry(panDICOM->geometry());
    panDirectory->setGeometry(panDICOM->geometry());
    skin->ThemeTree(ElTree1, false);
    skin->ThemeTree(ElTree2, false);
    FitDestinationHeadings(ElTree2);
    for (TzColorBtn* button : {btnCancel, btnSend, btnAbort, btnCopy, btnCancel2, btnCopy2})
        skin->ThemeColorButton(button);
    for (QWidget* panel : {left, right, panDICOM, panExport, panDirectory})
        skin->ThemePanel(panel);
    for (QComboBox* box : {TreeSelection, DestSelection, Color_BI, Size_BI, Quality_JP, Size_JP, Color_BI_2, Size_BI_2,
                           Quality_JP_2, Size_JP_2})
        skin->ThemeComboBox(box);
    skin->ThemePageControl(ElPageControl1);
    skin->ThemePageControl(ElPageControl2);
    for (TElPageControl* tabs : {ElPageControl1, ElPageControl2})
        fitFormatTabs(tabs, panDICOM->width());
    // The folder tree in the skin's colour, its texts white.
    const QColor skinColour(0x4B, 0x93, 0xA7); // TColor 10982219 (BGR)
    ElShellTree1->SetColours(skinColour, Qt::white, skinColour, Qt::white);

    OnShow = [this] { FormShow(); };
    SetEscapeAction(this, [this] { btnCancelClick(); });
    RegisterToolFormWindow(this, "TNewSeriesMove", nullptr);
}

TNewSeriesMove::~TNewSeriesMove()
{
    // The items share the navigator's records; they go with the tree without
    // touching them.
    ForgetToolFormWindow(this);
}

void TNewSeriesMove::FormShow()
{
    RestoreNodeSelection();
    FillSourcesAndDestinations();
    fitStudyTreeToRows();
    for (QComboBox* box : {Color_BI, Size_BI, Size_JP, Quality_JP, Color_BI_2, Size_BI_2, Size_JP_2, Quality_JP_2}) {
        if (box->currentIndex() < 0)
            box->setCurrentIndex(0);
    }
    cbEnhanced->setChecked(false);
}

void TNewSeriesMove::fitStudyTreeToRows()
{
    // The rows are drawn by the navigator's row drawing, which lays out a
    // row's lines, its eye and its layout marks from the tree's right edge.
    // Narrower, as at a large text size where the destination list's
    // headings take the dialog's right half, the lines ran under the marks
    // and were cut: the tree takes the navigator tree's width and at least
    // the width its rows need whole (a patient ID was cut at the largest text
    // size even at the navigator's), and the dialog grows for it about its
    // middle, its left edge kept on its screen; a row wider than the whole
    // screen stays cut.
    const QScreen* screenShown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const QRect room = screenShown != nullptr ? screenShown->availableGeometry() : QRect();
    int32_t wanted = ElTree1->RowsWidthNeeded(MeasuredRowsAtMost);
    if (room.isValid())
        wanted = std::min(wanted, room.width());
    // The tree the rows came from, or the patient tree; one not shown on the
    // screen has no width of its own yet.
    if (NavigationForm != nullptr) {
        const TElTree* shown = nullptr;
        for (const TElTree* tree :
             {reinterpret_cast<const TElTree*>(ElTree1->Tag), static_cast<const TElTree*>(NavigationForm->ElTree1)})
            if (shown == nullptr && tree != nullptr && tree->isVisible())
                shown = tree;
        if (shown != nullptr)
            wanted = std::max(wanted, shown->width());
    }
    if (wanted <= ElTree1->width())
        return;
    ElTree1->setMinimumWidth(wanted);
    layout()->activate();
    const QSize needed = size().expandedTo(minimumSizeHint());
    if (needed == size())
        return;
    const QRect before = geometry();
    QRect grown(QPoint(before.center().x() - needed.width() / 2, before.y()), needed);
    if (room.isValid())
        grown.moveLeft(
            std::clamp(grown.left(), room.left(), std::max(room.left(), room.right() + 1 - grown.width())));
    setGeometry(grown);
}

void TNewSeriesMove::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    if (!isVisible())
        return;
    // The panels laid out at once at their new places, the hidden
    // destination panels on the shown one's, and their and the tree's skin
    // pictures cut out there again (they showed the old places' picture).
    QWidget* left = ElTree1->parentWidget();
    QWidget* right = panDICOM->parentWidget();
    for (QWidget* laidOut : {static_cast<QWidget*>(this), left, right, panDICOM})
        laidOut->layout()->activate();
    panExport->setGeometry(panDICOM->geometry());
    panDirectory->setGeometry(panDICOM->geometry());
    if (TVistaOptik* skin = SkinOf(this)) {
        for (QWidget* panel : {left, right, panDICOM, panExport, panDirectory})
            skin->ThemePanel(panel);
        skin->ThemeTree(ElTree1, false);
    }
}

void TNewSeriesMove::FillSourcesAndDestinations()
{
    TElPageControl* pages = NavigationForm != nullptr ? NavigationForm->ElPageControl1 : nullptr;
    const int32_t count = pages != nullptr ? pages->PageCount() : 0;
    const int32_t active = pages != nullptr ? pages->ActivePageIndex() : -1;
    TreeSelection->clear();
    for (int32_t i = 0; i < count; ++i) {
        if (i == 1)
            continue;
        TreeSelection->addItem(QString::fromStdString(pages->Pages(i)->Caption()), i);
        if (i == active) {
            TreeSelection->setCurrentIndex(TreeSelection->count() - 1);
            TreeSelectionChange(TreeSelection);
        }
    }
    if (TreeSelection->currentIndex() < 0 && TreeSelection->count() > 0) {
        TreeSelection->setCurrentIndex(0);
        TreeSelectionChange(TreeSelection);
    }

    DestSelection->clear();
    DestSelection->addItem(QStringLiteral("DICOM Knoten"));
    for (int32_t i = 0; i < count; ++i) {
        if (i == 1 || i == 2)
            continue;
        const TOpticalDriveData* record = TNavigationForm::PageRecord(pages->Pages(i));
        if (record != nullptr && record->Kind != "CD")
            DestSelection->addItem(QString::fromStdString(pages->Pages(i)->Caption()));
    }
    DestSelection->addItem(QStringLiteral("Verzeichnis Export"));
    DestSelection->setCurrentIndex(0);
    DestSelectionChange(DestSelection);
}

void TNewSeriesMove::TreeSelectionChange(QObject*)
{
    ElTree1->Items().Clear();
    ElTree1->Tag = 0;
    if (NavigationForm == nullptr || TreeSelection->currentIndex() < 0)
        return;
    if (TreeSelection->currentIndex() == 0) {
        CopyTree(NavigationForm->ElTree1, ElTree1);
        PreselectCurrentStudy(ElTree1);
        return;
    }
    // A study opened from a folder or a download stands on that page, which
    // the dialog starts on: its study is ticked there as on the archive's.
    TElPageControl* pages = NavigationForm->ElPageControl1;
    const TQVString caption = TreeSelection->currentText().toStdString();
    for (int32_t i = 0; pages != nullptr && i < pages->PageCount(); ++i) {
        if (i == 1 || pages->Pages(i)->Caption() != caption)
            continue;
        if (const TOpticalDriveData* record = TNavigationForm::PageRecord(pages->Pages(i))) {
            CopyTree(record->Tree, ElTree1);
            PreselectCurrentStudy(ElTree1);
        }
        return;
    }
}

void TNewSeriesMove::CopyTree(TElTree* source, TElTree* target)
{
    if (target == nullptr)
        return;
    target->Items().BeginUpdate();
    target->Items().Clear();
    target->Tag = reinterpret_cast<intptr_t>(source);
    for (int32_t i = 0; source != nullptr && i < source->Items().RootCount(); ++i)
        copyItems(target, nullptr, source->Items().RootItem(i));
    auto prune = [target](const std::function<bool(TItemData*)>& gone) {
        for (int32_t i = target->Items().Count() - 1; i >= 0; --i) {
            if (i >= target->Items().Count())
                continue;
            TElTreeItem* item = target->Items().Item(i);
            auto* data = static_cast<TItemData*>(item->Data);
            if (data != nullptr && gone(data))
                target->Items().DeleteItem(item);
        }
    };
    prune([](TItemData* data) { return data != nullptr && data->IsReport(); });
    prune([](TItemData* data) { return !data->GetServerName().empty(); });
    if (TransferCalls.RemoveChildlessItems)
        TransferCalls.RemoveChildlessItems(target);
    target->Items().EndUpdate();
}

TQVString TNewSeriesMove::ShownStudyUid()
{
    TFORM_MAIN* viewer = ControllerActiveViewport();
    TDataMan* store = viewer != nullptr ? viewer->Store() : nullptr;
    if (store == nullptr)
        return TQVString();
    const int32_t series = viewer->SeriesSlot;
    auto studyOf = [store, series](int32_t image) {
        const DataChange* change = store->HasDataChange(series, image);
        return change != nullptr ? unpaddedUid(change->StudyInstanceUID) : TQVString();
    };
    TQVString uid = studyOf(viewer->CurrentImage);
    // Not painted yet: any read image of the series names its study.
    const SerieBilder* record = store->HasSerieBilder(series);
    for (int32_t image = 1; uid.empty() && record != nullptr && image <= record->ImageCount; ++image)
        uid = studyOf(image);
    return uid;
}

void TNewSeriesMove::PreselectCurrentStudy(TElTree* tree)
{
    // The study the user looks at, found by its UID: the navigator puts the
    // opened study at the top only while its setting says so, else the
    // newest study comes first, and ticking the first row would send a study
    // the user has not seen.
    const TQVString shown = ShownStudyUid();
    if (tree == nullptr || shown.empty())
        return;
    for (int32_t p = 0; p < tree->Items().RootCount(); ++p) {
        TElTreeItem* patient = tree->Items().RootItem(p);
        for (int32_t s = 0; s < patient->Count(); ++s) {
            TElTreeItem* study = patient->Child(s);
            if (rowStudyUid(study) != shown)
                continue;
            tickSubtree(study);
            const TQVString reference = studyDateTime(study);
            for (int32_t i = 0; i < patient->Count(); ++i) {
                TElTreeItem* other = patient->Child(i);
                if (other != study && studyDateTime(other) == reference && !reference.empty())
                    tickSubtree(other);
            }
            return;
        }
    }
}

void TNewSeriesMove::ElTree1ItemChecked(TElTree* sender, TElTreeItem* item)
{
    if (item == nullptr)
        return;
    const bool checked = item->Checked();
    for (int32_t i = 0; i < item->Count(); ++i) {
        item->Child(i)->SetChecked(checked);
        ElTree1ItemChecked(sender, item->Child(i));
    }
    if (!checked) {
        for (TElTreeItem* up = item->Parent(); up != nullptr; up = up->Parent())
            up->SetChecked(false);
        return;
    }
    TElTreeItem* parent = item->Parent();
    if (parent != nullptr && allChildrenTicked(parent)) {
        parent->SetChecked(true);
        TElTreeItem* grandparent = parent->Parent();
        if (grandparent != nullptr && allChildrenTicked(grandparent))
            grandparent->SetChecked(true);
    }
}

void TNewSeriesMove::ElTree1MouseDown(Qt::MouseButton button)
{
    if (button != Qt::RightButton)
        return;
    if (TElTreeItem* item = ElTree1->ItemFocused()) {
        if (item->Expanded())
            item->Collapse(false);
        else
            item->Expand(false);
    }
}

void TNewSeriesMove::ElTree1ItemDeletion(TElTree*, TElTreeItem* item)
{
    freeCellPicture(item);
}

void TNewSeriesMove::DestSelectionChange(QObject*)
{
    const int32_t entry = DestSelection->currentIndex();
    const bool device = entry > 0 && entry < DestSelection->count() - 1;
    const std::pair<QWidget*, bool> panels[] = {{panDICOM, entry == 0},
                                                {panDirectory, entry > 0 && entry == DestSelection->count() - 1},
                                                {panExport, device}};
    // The panels share one place: the others go before the chosen one shows,
    // or the layout would ask for room for two and stretch the window.
    for (const auto& [panel, chosen] : panels) {
        if (!chosen)
            panel->hide();
    }
    for (const auto& [panel, chosen] : panels) {
        if (chosen)
            panel->show();
    }
    // The folder tree holds every folder from "/"; until the user chose one
    // it starts at the user's home, where the user's own files are, instead
    // of "/", which the tree would otherwise take as chosen once it has the
    // keyboard.
    if (panDirectory->isVisibleTo(this)) {
        const TQVString chosen = ElShellTree1->SelectedPath();
        const TQVString home = QDir::homePath().toStdString();
        if ((chosen.empty() || chosen == "/") && ElShellTree1->ShowFolder(home))
            ElShellTree1->SetSelectedPath(home);
    }
    if (device)
        ShowDeviceDetails();
}

void TNewSeriesMove::RestoreNodeSelection()
{
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    const TQVString remembered = ini.ReadString("ViewerSettings", "ONodeSelection", "Archiv");
    ini.ReadInteger("ViewerSettings", "OSendSelection", 1);
    for (int32_t i = 0; i < ElTree2->Items().RootCount(); ++i) {
        TElTreeItem* row = ElTree2->Items().RootItem(i);
        if (row->Text() == remembered) {
            ElTree2->SetItemFocused(row);
            ElTree2->SetSelected(row);
            return;
        }
    }
}

void TNewSeriesMove::SaveNodeSelection()
{
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    ini.WriteInteger("ViewerSettings", "OSendSelection", 0);
    if (TElTreeItem* row = ElTree2->Selected())
        ini.WriteString("ViewerSettings", "ONodeSelection", row->Text());
}

void TNewSeriesMove::ElShellTree1AfterSelectionChange()
{
    edPath->setText(QString::fromStdString(ElShellTree1->SelectedPath()));
}

void TNewSeriesMove::btnCancelClick()
{
    Close();
}

void TNewSeriesMove::DeleteFolder(const TQVString& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(static_cast<const std::string&>(folder));
    if (folder.empty() || !fs::is_directory(fs::symlink_status(path, error)))
        return;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code kind;
        if (entry->is_directory(kind) && !entry->is_symlink(kind))
            continue;
        std::error_code removed;
        if (!fs::remove(entry->path(), removed))
            QV_LOG(QV_LOG_WARN, "Cannot delete " << entry->path().string() << ": " << removed.message());
    }
    std::error_code removed;
    if (!fs::remove(path, removed))
        QV_LOG(QV_LOG_WARN, "Cannot remove the folder " << folder << ": " << removed.message());
}
