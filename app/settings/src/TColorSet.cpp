#include "TColorSet.h"

#include "EscapeAction.h"
#include "MonitorLayoutCalls.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TElShellTree.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "TzcColorComboBox.h"
#include "VclControls.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>

TColorSet* frmColorSet = nullptr;
bool SettingsFilling = false;
bool DirListChanged = false;

namespace {

constexpr int32_t ColorSetGlyph = 480;
constexpr int32_t ColorSetWidth = 725;
constexpr int32_t ColorSetHeight = 525;
// Room kept after the longest caption of the page tree.
constexpr int32_t PageTreeCaptionGap = 2;

// The page tree's items: their numbered texts in tree order.
constexpr std::array<int32_t, 16> PageTreeTexts = {860, 39, 861, 862, 863, 864, 866, 867,
                                                   975, 868, 869, 870, 871, 872, 931, 1100};

struct PageOfText
{
    int32_t Text;
    int32_t Page;
};
// The page switch's table, in the order it shows pages.
constexpr std::array<PageOfText, 17> PageSwitchTable = {{{39, 2},   {860, 6},  {861, 7},  {862, 3},  {863, 4},
                                                         {864, 5},  {866, 1},  {867, 9},  {865, 10}, {868, 11},
                                                         {869, 12}, {870, 13}, {871, 14}, {872, 17}, {931, 16},
                                                         {975, 18}, {1100, 19}}};

constexpr std::array<int32_t, 17> SmoothingCodes = {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

QRect spread(const QRect& place, double factor)
{
    const auto by = [factor](int32_t value) { return static_cast<int32_t>(std::lround(value * factor)); };
    return {by(place.x()), by(place.y()), by(place.width()), by(place.height())};
}

// Spreads the controls a panel or tab sheet places by hand, and theirs. A
// page control places its sheets itself; the skin's background of a panel
// is cut again once the panel has its new size.
void spreadControls(QWidget* parent, double factor)
{
    for (QWidget* control : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool sheet = dynamic_cast<TElTabSheet*>(control) != nullptr;
        if (!sheet && control->objectName() != QString::fromLatin1(SkinPanelImageName))
            control->setGeometry(spread(control->geometry(), factor));
        if (sheet || dynamic_cast<TPanel*>(control) != nullptr || dynamic_cast<TElPageControl*>(control) != nullptr)
            spreadControls(control, factor);
    }
}

// How much more room a control needs for its own text than it has: the
// text's width in the control's font over the control's width, the text
// line's height over its height; 0 for a control without a text line.
double textRoomNeeded(QWidget* control)
{
    const QFontMetrics metrics(control->font());
    int32_t width = 0;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().isEmpty() || label->wordWrap())
            return 0.0;
        width = metrics.horizontalAdvance(label->text()) + label->width() - label->contentsRect().width();
    } else if (auto* button = dynamic_cast<TzColorBtn*>(control)) {
        width = metrics.horizontalAdvance(QString::fromStdString(button->Caption()));
    } else if (qobject_cast<QCheckBox*>(control) != nullptr || qobject_cast<QRadioButton*>(control) != nullptr) {
        width = control->sizeHint().width();
    } else {
        return 0.0;
    }
    if (control->width() <= 0 || control->height() <= 0)
        return 0.0;
    return std::max(static_cast<double>(width) / control->width(),
                    static_cast<double>(metrics.height()) / control->height());
}

} // namespace

TQVString InterpolationFilterName(uint32_t code)
{
    return TFORM_MAIN::SmoothingFilterName(code > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(code));
}

const std::array<int32_t, 17>& InterpolationFilterCodes()
{
    return SmoothingCodes;
}

TColorSet::TColorSet(QWidget* /*owner*/, const ViewerTable& viewers) : TForm(nullptr), m_viewers(viewers)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(ColorSetWidth, ColorSetHeight);
    SetCaption("Einstellungen");
    SettingsFilled = false;
    SetMonitorLayoutCall = [](int32_t monitor, int32_t layout) { ::SetMonitorLayout(monitor, layout); };

    OnShow = [this] { FormShow(); };
    Skin = new TVistaOptik(this, ColorSetGlyph, false, false, false, false, false, 0, 0);

    ElTree1 = new TElTree(this);
    ElTree1->setObjectName("ElTree1");
    ElTree1->setGeometry(3, 46, 153, 460);
    ElTree1->SetHeaderSectionCount(1);
    ElTree1->SetShowColumns(false);
    ElTree1->setSelectionMode(QAbstractItemView::SingleSelection);
    Skin->ThemeTree(ElTree1, false);

    auto* splitter = new TPanel(this);
    splitter->setObjectName("Splitter");
    splitter->setGeometry(154, 38, 2, 465);

    buildPages();
    growWithFont();

    // Captions: the form's, then the tree's items.
    SetCaption(GetUiText(37));
    Skin->SetCaption(GetUiText(37));
    for (int32_t text : PageTreeTexts)
        ElTree1->Items().AddChild(nullptr, GetUiText(text));
    connect(ElTree1, &QTreeWidget::itemSelectionChanged, this,
            [this] { ElTree1ItemSelectedChange(ElTree1->Selected()); });
    fitPageTree();

    SettingsFilling = true;
    if (auto* legend = Control<TCheckBox>("cbLegendAnnotationColor"))
        legend->SetChecked(LegendAnnotationColor);
    ElShellTree1->SetColours(ThemeColor, Qt::white, ThemeColor, Qt::white);
    for (TElTree* tree : {ElTree1, ElTree2}) {
        tree->FocusedSelectColor = ThemeColor;
        tree->FocusedSelectTextColor = Qt::white;
        tree->HideSelectColor = ThemeColor;
        tree->HideSelectTextColor = Qt::white;
        tree->ApplyLook();
    }
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, ThemeColor);
        colours.setColor(QPalette::Text, Qt::white);
        edit->setPalette(colours);
    }
    for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>()) {
        QPalette colours = memo->palette();
        colours.setColor(QPalette::Base, ThemeColor);
        colours.setColor(QPalette::Text, Qt::white);
        memo->setPalette(colours);
    }
    for (QComboBox* box : findChildren<QComboBox*>())
        Skin->ThemeComboBox(box);
    SettingsFilling = false;

    for (TzColorBtn* button : SaveButtons)
        button->OnClick = [this] { SaveAll(); };
    for (TzColorBtn* button : CloseButtons)
        button->OnClick = [this] { CloseWindow(); };
    bindActions();

    SetEscapeAction(this, [this] { CloseWindow(); });
    m_handle = RegisterToolFormWindow(this, "TColorSet", nullptr);
}

void TColorSet::fitPageTree()
{
    // The tree's width was chosen for a narrower font than ours: it grows to
    // its longest caption (where the row paint starts it, plus the frame and a
    // scroll bar when the rows do not fit the height), never below its
    // design width; everything right of it moves by as much.
    const int32_t rows = ElTree1->Items().RootCount();
    const bool scrolls = rows > 0 && ElTree1->sizeHintForRow(0) * rows > ElTree1->height() - 2 * ElTree1->frameWidth();
    const int32_t needed = 2 * ElTree1->frameWidth() + ElTree1->CaptionsWidth() + PageTreeCaptionGap +
                           (scrolls ? ElTree1->verticalScrollBar()->sizeHint().width() : 0);
    const int32_t grow = std::max(0, needed - ElTree1->width());
    if (grow == 0)
        return;
    ElTree1->resize(ElTree1->width() + grow, ElTree1->height());
    resize(width() + grow, height());
    if (QWidget* splitter = findChild<QWidget*>("Splitter", Qt::FindDirectChildrenOnly))
        splitter->move(splitter->x() + grow, splitter->y());
    // The skin's background is cut for each control at its place.
    Skin->ThemeTree(ElTree1, false);
    for (TPanel* page : m_pages) {
        if (page == nullptr)
            continue;
        page->move(page->x() + grow, page->y());
        Skin->ThemePanel(page);
    }
}

void TColorSet::growWithFont()
{
    // The pages keep their design while it holds their texts; one that holds
    // a text too long or too high for its control in the program's font
    // spreads them all by as much as that text needs.
    double factor = 1.0;
    for (const PageOfText& shown : PageSwitchTable) {
        if (std::find(PageTreeTexts.begin(), PageTreeTexts.end(), shown.Text) == PageTreeTexts.end() ||
            m_pages[static_cast<size_t>(shown.Page)] == nullptr)
            continue;
        for (QWidget* control : m_pages[static_cast<size_t>(shown.Page)]->findChildren<QWidget*>())
            if (!control->isHidden())
                factor = std::max(factor, textRoomNeeded(control));
    }
    if (factor <= 1.0)
        return;
    // Every page has one size: the form grows by as much as they do.
    QSize grow;
    for (TPanel* page : m_pages) {
        if (page == nullptr)
            continue;
        spreadControls(page, factor);
        const QSize size = spread(QRect(QPoint(0, 0), page->size()), factor).size();
        grow = size - page->size();
        page->resize(size);
    }
    resize(size() + grow);
    ElTree1->resize(ElTree1->width(), ElTree1->height() + grow.height());
    if (QWidget* splitter = findChild<QWidget*>("Splitter", Qt::FindDirectChildrenOnly))
        splitter->resize(splitter->width(), splitter->height() + grow.height());
    // The skin's backgrounds are cut for each panel at its new place and size.
    const QString skinImage = QString::fromLatin1(SkinPanelImageName);
    for (QWidget* control : findChildren<QWidget*>()) {
        if (auto* panel = dynamic_cast<TPanel*>(control);
            panel != nullptr && panel->findChild<QWidget*>(skinImage, Qt::FindDirectChildrenOnly) != nullptr)
            Skin->ThemePanel(panel);
        if (auto* tabs = dynamic_cast<TElPageControl*>(control))
            Skin->ThemePageControl(tabs);
    }
}

TColorSet::~TColorSet()
{
    ForgetToolFormWindow(this);
    if (frmColorSet == this)
        frmColorSet = nullptr;
}

TPanel* TColorSet::Page(const char* name) const
{
    if (name == nullptr || std::strncmp(name, "CFG_", 4) != 0)
        return nullptr;
    const int n = std::atoi(name + 4);
    return n > 0 && n < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(n)] : nullptr;
}

TElTreeItem* TColorSet::PageItem(const char* name) const
{
    const TPanel* page = Page(name);
    if (page == nullptr)
        return nullptr;
    for (const PageOfText& entry : PageSwitchTable) {
        if (m_pages[static_cast<size_t>(entry.Page)] != page)
            continue;
        // Without its text the item cannot be told from the others.
        const TQVString text = GetUiText(entry.Text);
        for (int32_t i = 0; !text.empty() && i < ElTree1->Items().RootCount(); ++i)
            if (ElTree1->Items().RootItem(i)->Text() == text)
                return ElTree1->Items().RootItem(i);
    }
    return nullptr;
}

void TColorSet::FormShow()
{
    if (ElTree1->Selected() == nullptr && ElTree1->Items().RootCount() > 0)
        ElTree1->SetSelected(ElTree1->Items().RootItem(0));
    if (SettingsFilled)
        return;
    SettingsFilled = true;
    SettingsFilling = true;
    fillControls();
    SettingsFilling = false;
}

void TColorSet::CloseWindow()
{
    Close();
}

void TColorSet::ElTree1ItemSelectedChange(TElTreeItem* item)
{
    if (item == nullptr)
        return;
    const TQVString text = item->Text();
    for (TPanel* page : m_pages)
        if (page != nullptr)
            page->hide();
    for (const PageOfText& entry : PageSwitchTable)
        if (GetUiText(entry.Text) == text && m_pages[static_cast<size_t>(entry.Page)] != nullptr)
            m_pages[static_cast<size_t>(entry.Page)]->show();
}
