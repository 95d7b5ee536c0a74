// The window presets form: construction, layout, the built-in presets and
// applying a row. Storing and the popup: TChangeCWFormStore.cpp.

#include "TChangeCWForm.h"

#include "CWPresetRowCalls.h"
#include "LayoutMetrics.h"
#include "ModalShow.h"
#include "QVDicomDataset.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsControllerCalls.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStringList>

#include <algorithm>
#include <array>
#include <exception>
#include <numeric>
#include <string>
#include <string_view>

TChangeCWForm* ChangeCWForm = nullptr;

namespace {

constexpr int32_t PresetsFormWidth = 391;
constexpr int32_t PresetsFormHeight = 589;
constexpr int32_t PresetsSkinGlyph = 250;

// Margins and places of the global form (below the skin's caption).
constexpr int32_t PresetsMargin = 12;
constexpr int32_t ImageListHeight = 205;
constexpr int32_t PresetButtonWidth = 100;
constexpr int32_t PresetButtonHeight = 36;
constexpr int32_t PresetButtonGap = 8;
// The standard list ends this far above the form's bottom: room for the
// buttons (200 pixels of list at the designed height).
constexpr int32_t StandardListBottomGap = 98;

// The side panel's page.
constexpr int32_t SideListHeight = 120;
constexpr int32_t SideImageLabelTop = 17;
constexpr int32_t SideImageListTop = 43;
constexpr int32_t SideStandardLabelTop = 170;
constexpr int32_t SideStandardListTop = 200;
// Least room between a label and the list below it, and between the first
// list and the second label, where a large text moves them down.
constexpr int32_t SideLabelGap = 4;
constexpr int32_t SideListGap = 7;

struct BuiltInPreset
{
    const char* Description;
    const char* Width;
    const char* Centre;
};
constexpr std::array<BuiltInPreset, 5> BuiltInPresets{{
    {"Abdomen / Brust", "350", "40"},
    {"Gehirn", "80", "40"},
    {"Knochen", "2500", "480"},
    {"Kopf / Hals", "350", "90"},
    {"Lunge", "1500", "-600"},
}};

// The numbered text, when there is a text table.
TQVString presetText(int32_t number, const TQVString& fallback)
{
    const TQVString text = GetUiText(number);
    return text.empty() ? fallback : text;
}

QLabel* presetLabel(QWidget* parent, const char* name, const TQVString& text)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->adjustSize();
    return label;
}

TzColorBtn* presetButton(QWidget* parent, const char* name, const TQVString& caption)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->resize(PresetButtonWidth, PresetButtonHeight);
    return button;
}

void setPresetHeaders(TElTree* tree)
{
    tree->SetHeaderSectionCount(3);
    tree->SetHeaderSectionText(0, presetText(701, "Beschreibung"));
    tree->SetHeaderSectionText(1, presetText(702, "WW"));
    tree->SetHeaderSectionText(2, presetText(703, "WL"));
    tree->SetShowColumns(true);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
}

// The lists' columns: description, width, centre; their shares of the
// list's width in hundredths.
constexpr int32_t PresetColumns = 3;
constexpr std::array<int32_t, PresetColumns> PresetColumnShares = {59, 19, 19};
// Room beside a cell's text.
constexpr int32_t PresetCellMargin = 8;

// The columns' widths: their shares of the list, except that a caption our
// wider font cuts in its share takes what it lacks from the other columns,
// first from their room beyond their own captions, then, for the
// description, down to the room their values need.
std::array<int32_t, PresetColumns> presetColumnWidths(TElTree& tree)
{
    const int32_t w = tree.width();
    std::array<int32_t, PresetColumns> widths{};
    std::array<int32_t, PresetColumns> captions{};
    std::array<int32_t, PresetColumns> values{};
    const QFontMetrics metrics(tree.font());
    for (size_t i = 0; i < widths.size(); ++i) {
        widths[i] = w * PresetColumnShares[i] / 100;
        captions[i] = tree.header()->sectionSizeHint(static_cast<int>(i));
        values[i] = PresetCellMargin;
    }
    for (int32_t r = 0; r < tree.Items().RootCount(); ++r)
        for (size_t i = 1; i < values.size(); ++i)
            values[i] = std::max<int32_t>(
                values[i], metrics.horizontalAdvance(QString::fromStdString(
                               tree.Items().RootItem(r)->ColumnText(i - 1))) + PresetCellMargin);
    // Moves up to `lack` pixels to column i from the others, each kept at
    // its floor at least.
    const auto take = [&widths](size_t i, int32_t lack, const std::array<int32_t, PresetColumns>& floors) {
        for (size_t j = 0; j < widths.size() && lack > 0; ++j) {
            if (j == i)
                continue;
            const int32_t given = std::clamp(widths[j] - floors[j], 0, lack);
            widths[j] -= given;
            widths[i] += given;
            lack -= given;
        }
    };
    for (size_t i = 0; i < widths.size(); ++i)
        take(i, captions[i] - widths[i], captions);
    take(0, captions[0] - widths[0], values);
    return widths;
}

// The rows a side panel's list shows whole: the five built-in presets.
constexpr int32_t SideListRows = 5;

// A side panel's list as high as its heading and its rows whole, in the
// list's present font.
int32_t sidePanelListHeight(TElTree& tree)
{
    const int32_t row = tree.Items().RootCount() > 0 ? tree.sizeHintForRow(0) : tree.fontMetrics().height() + 4;
    return 2 * tree.frameWidth() + tree.header()->sizeHint().height() + SideListRows * row;
}

// The width a list needs for every column's caption and values whole, in
// their shares of the list.
int32_t presetListWidthNeed(TElTree& tree)
{
    const QFontMetrics metrics(tree.font());
    int32_t columns = 0;
    for (int32_t i = 0; i < PresetColumns; ++i) {
        int32_t need = tree.header()->sectionSizeHint(i);
        for (int32_t r = 0; r < tree.Items().RootCount(); ++r) {
            const TElTreeItem* row = tree.Items().RootItem(r);
            const TQVString text = i == 0 ? row->Text() : row->ColumnText(static_cast<size_t>(i - 1));
            need = std::max<int32_t>(need, metrics.horizontalAdvance(QString::fromStdString(text)) + PresetCellMargin);
        }
        columns += need;
    }
    const int32_t shares = std::accumulate(PresetColumnShares.begin(), PresetColumnShares.end(), 0);
    return (columns * 100 + shares - 1) / shares + 2 * tree.frameWidth();
}

// A row's width and centre as whole numbers (atoi: "-600" is -600, text
// without digits 0); false for a row without both column texts.
bool rowWindow(TElTreeItem* row, int32_t& width, int32_t& centre)
{
    if (row == nullptr)
        return false;
    const TQVString widthText = row->ColumnText(0);
    const TQVString centreText = row->ColumnText(1);
    if (widthText.empty() || centreText.empty())
        return false;
    width = QVAtoi(widthText);
    centre = QVAtoi(centreText);
    return true;
}

} // namespace

TChangeCWForm::TChangeCWForm(QWidget*, int32_t skin) : TForm(nullptr), m_skinned(skin != 0)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(PresetsFormWidth, PresetsFormHeight);
    SetCaption(presetText(700, "Fensterung"));
    ApplyWindowValuesCall = [](int32_t width, int32_t centre) {
        CallIfSet(SettingsCalls.ApplyManualWindow, width, centre);
    };
    ApplyImageWindowPresetCall = [](int32_t index) { CallIfSet(SettingsCalls.ApplyImageWindowPreset, index); };
    ShowSavePopupCall = [](TChangeCWFormSave& popup) { ShowModalUntilHidden(&popup); };

    Label1 = presetLabel(this, "Label1", presetText(704, "Original Fensterungen:"));
    ElTree2 = new TElTree(this);
    ElTree2->setObjectName("ElTree2");
    Label2 = presetLabel(this, "Label2", presetText(705, "Standard Fensterungen:"));
    ElTree1 = new TElTree(this);
    ElTree1->setObjectName("ElTree1");
    for (TElTree* tree : {ElTree1, ElTree2})
        setPresetHeaders(tree);
    btnNewCW = presetButton(this, "btnNewCW", presetText(706, "Neu"));
    btnChangeCW = presetButton(this, "btnChangeCW", presetText(707, "\xc3\x84ndern"));
    btnDeleteCW = presetButton(this, "btnDeleteCW", presetText(708, "L\xc3\xb6schen"));
    btnNewCW->OnClick = [this] { btnNewCWClick(); };
    btnChangeCW->OnClick = [this] { btnChangeCWClick(); };
    btnDeleteCW->OnClick = [this] { btnDeleteCWClick(); };
    QObject::connect(ElTree1, &QTreeWidget::itemSelectionChanged,
                     [this] { ElTree1ItemSelectedChange(ElTree1->Selected()); });
    QObject::connect(ElTree2, &QTreeWidget::itemSelectionChanged,
                     [this] { ElTree2ItemSelectedChange(ElTree2->Selected()); });

    // The skin calls the form's own resize handler first.
    OnResize = [this] { FormResize(); };
    if (m_skinned) {
        Skin = new TVistaOptik(this, PresetsSkinGlyph, false, false, false, false, false, 0, 0);
        Skin->CreateResizeBorders();
        Skin->ThemeTree(ElTree1, true);
        Skin->ThemeTree(ElTree2, true);
        Skin->ThemeColorButton(btnNewCW);
        Skin->ThemeColorButton(btnChangeCW);
        Skin->ThemeColorButton(btnDeleteCW);
        Skin->SetCaption(Caption());
        // The labels take the skin's font.
        Label1->adjustSize();
        Label2->adjustSize();
        m_handle = RegisterToolFormWindow(this, "TChangeCWForm", nullptr);
    }
    layOut();
    setColumnWidths();
    m_built = true;
}

TChangeCWForm::~TChangeCWForm()
{
    if (m_handle != nullptr)
        ForgetToolFormWindow(this);
    if (ChangeCWForm == this)
        ChangeCWForm = nullptr;
}

void TChangeCWForm::layOut()
{
    const int32_t w = width();
    const int32_t h = height();
    const int32_t listWidth = std::max(w - 2 * PresetsMargin + 1, 0);
    if (m_sidePanel) {
        // The page's font may have changed since the labels were made.
        Label1->adjustSize();
        Label2->adjustSize();
        // Each list below its label, further down where the label is
        // higher than designed.
        Label1->move(PresetsMargin, SideImageLabelTop);
        const int32_t listHeight = std::max(SideListHeight, sidePanelListHeight(*ElTree1));
        const int32_t imageTop = std::max(SideImageListTop, Label1->geometry().bottom() + 1 + SideLabelGap);
        ElTree2->setGeometry(PresetsMargin, imageTop, listWidth, listHeight);
        Label2->move(PresetsMargin, std::max(SideStandardLabelTop, ElTree2->geometry().bottom() + 1 + SideListGap));
        const int32_t standardTop = std::max(SideStandardListTop, Label2->geometry().bottom() + 1 + SideLabelGap);
        ElTree1->setGeometry(PresetsMargin, standardTop, listWidth, listHeight);
        const int32_t needWidth = std::max({Label1->width(), Label2->width(), presetListWidthNeed(*ElTree1),
                                            presetListWidthNeed(*ElTree2)});
        m_sidePanelNeed = QSize(needWidth + 2 * PresetsMargin, ElTree1->geometry().bottom() + 1 + PresetsMargin);
        return;
    }
    const int32_t top = m_skinned ? SkinTitleSize : 0;
    Label1->move(PresetsMargin, top + 8);
    ElTree2->setGeometry(PresetsMargin, top + 28, listWidth, ImageListHeight);
    const int32_t standardTop = top + 28 + ImageListHeight + 30;
    Label2->move(PresetsMargin, standardTop - 20);
    ElTree1->setGeometry(PresetsMargin, standardTop, listWidth, std::max(h - standardTop - StandardListBottomGap, 40));
    const int32_t buttonTop = h - PresetButtonHeight - PresetsMargin;
    int32_t x = w - PresetsMargin - PresetButtonWidth;
    for (TzColorBtn* button : {btnDeleteCW, btnChangeCW, btnNewCW}) {
        button->move(x, buttonTop);
        x -= PresetButtonWidth + PresetButtonGap;
    }
}

void TChangeCWForm::setColumnWidths()
{
    for (TElTree* tree : {ElTree1, ElTree2}) {
        const std::array<int32_t, PresetColumns> widths = presetColumnWidths(*tree);
        for (int32_t i = 0; i < PresetColumns; ++i)
            tree->SetHeaderSectionWidth(i, widths[static_cast<size_t>(i)]);
    }
}

void TChangeCWForm::FormResize()
{
    try {
        layOut();
        if (Skin != nullptr) {
            Skin->ThemeTree(ElTree1, true);
            Skin->ThemeTree(ElTree2, true);
        }
        setColumnWidths();
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "Window presets layout: " << e.what());
    }
    if (!m_skinned || !m_built)
        return;
    const TQVString zuvor = GetConfigDir() + "zuvor.ini";
    try {
        TIniFile ini(zuvor);
        ini.WriteInteger("ViewerSettings", "frmCenWinWidth", width());
        ini.WriteInteger("ViewerSettings", "frmCenWinHeight", height());
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Window presets size not stored in " << zuvor << ": " << e.what());
    }
}

void TChangeCWForm::FillStandardPresets()
{
    TElTreeItems& items = ElTree1->Items();
    items.Clear();
    for (const BuiltInPreset& preset : BuiltInPresets) {
        TElTreeItem* row = items.AddChild(nullptr, preset.Description);
        row->SetColumnText(0, preset.Width);
        row->SetColumnText(1, preset.Centre);
    }
}

void TChangeCWForm::ArrangeForSidePanel()
{
    m_sidePanel = true;
    for (TzColorBtn* button : {btnNewCW, btnChangeCW, btnDeleteCW})
        button->hide();
    // The rows first: the lists' heights follow theirs.
    FillStandardPresets();
    layOut();
    setColumnWidths();
}

void TChangeCWForm::LoadLocalPresets()
{
    const TIniFile ini(GetConfigDir() + "vwCWPresets.ini");
    for (const TQVString& section : ini.ReadSections()) {
        QVDicomDataset row;
        rowvalues::Put(&row, 0x9913, 0x1040, "0");
        rowvalues::Put(&row, 0x9913, 0x1045, section);
        rowvalues::Put(&row, 0x9913, 0x1046, std::to_string(ini.ReadInteger(section, "Window", 0)));
        rowvalues::Put(&row, 0x9913, 0x1047, std::to_string(ini.ReadInteger(section, "Center", 0)));
        AddCWPresetRow(&row);
    }
}

void TChangeCWForm::ApplyStandardPreset(int32_t index)
{
    if (index < 0 || index >= ElTree1->Items().RootCount())
        return;
    int32_t width = 0;
    int32_t centre = 0;
    if (!rowWindow(ElTree1->Items().RootItem(index), width, centre))
        return;
    // A preset of no window changes nothing.
    if (width == 0 && centre == 0)
        return;
    QV_LOG(QV_LOG_INFO, "Window preset applied: \"" << ElTree1->Items().RootItem(index)->Text() << "\" (width "
                                                     << width << ", centre " << centre << ")");
    if (ApplyWindowValuesCall)
        ApplyWindowValuesCall(width, centre);
}

namespace {

// An image's own window for the log: the name its row shows ("CW: Lunge  #1"
// gives "Lunge"), else its place among the image's windows, as a window
// without a name shows only the row's marks.
std::string OwnWindowLogName(const std::string& rowText, int32_t index)
{
    std::string name = rowText;
    for (const std::string_view kind : {std::string_view("CW: "), std::string_view("LUT: ")})
        if (name.compare(0, kind.size(), kind) == 0)
            name.erase(0, kind.size());
    const size_t number = name.rfind("  #");
    if (number != std::string::npos)
        name.erase(number);
    const size_t last = name.find_last_not_of(' ');
    name.erase(last == std::string::npos ? 0 : last + 1);
    if (name.empty())
        return "window " + std::to_string(index + 1) + " of the image";
    return "\"" + name + "\"";
}

} // namespace

void TChangeCWForm::ApplyOriginalWindow(int32_t index)
{
    if (index < 0 || index >= ElTree2->Items().RootCount())
        return;
    TElTreeItem* row = ElTree2->Items().RootItem(index);
    if (row->ColumnText(0).empty() || row->ColumnText(1).empty())
        return;
    QV_LOG(QV_LOG_INFO, "Image's own window applied: " << OwnWindowLogName(row->Text(), index) << " (width "
                                                        << row->ColumnText(0) << ", centre " << row->ColumnText(1)
                                                        << ")");
    if (ApplyImageWindowPresetCall)
        ApplyImageWindowPresetCall(index);
}

void TChangeCWForm::ElTree1ItemSelectedChange(TElTreeItem* item)
{
    if (item != nullptr && ElTree1->Selected() == item && item->Parent() == nullptr)
        ApplyStandardPreset(item->Index());
}

void TChangeCWForm::ElTree2ItemSelectedChange(TElTreeItem* item)
{
    if (item != nullptr && ElTree2->Selected() == item && item->Parent() == nullptr)
        ApplyOriginalWindow(item->Index());
}
