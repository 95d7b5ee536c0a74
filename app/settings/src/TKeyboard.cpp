// The assignment form's construction, its category trees and its buttons.

#include "TKeyboard.h"

#include "EscapeAction.h"
#include "LayoutMetrics.h"
#include "QVLanguage.h"
#include "TElHotKey.h"
#include "TElTree.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "ToolFormWindow.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

TKeyboard* Keyboard = nullptr;

namespace {

constexpr int32_t KeyboardClientWidth = 726;
constexpr int32_t KeyboardClientHeight = 584;
constexpr int32_t KeyboardSkinGlyph = 620;
constexpr int32_t KeyboardCaptionText = 555;
constexpr int32_t DefaultButtonText = 721;
constexpr int32_t SaveButtonText = 26;
constexpr int32_t CloseButtonText = 182;
constexpr int32_t KeyboardStartDelay = 500;

// The category trees' least width; the trees widen to their longest name.
constexpr int32_t CategoryTreeWidth = 155;
constexpr int32_t CategoryTextPadding = 4;

// Every panel stands at one place.
constexpr int32_t PanelLeft = 159;
constexpr int32_t PanelTop = 34;
constexpr int32_t PanelWidth = 539;
constexpr int32_t PanelHeight = 571;

// Rows of a keyboard panel: the label at x 27, the hot key at x 360, lines
// from y 19 on, 27 or 28 pixels apart; hidden rows lie below the buttons.
constexpr int32_t RowLabelX = 27;
constexpr int32_t HotKeyX = 360;
constexpr int32_t HotKeyWidth = 168;
constexpr int32_t HotKeyHeight = 21;
constexpr int32_t HiddenRowTop = 600;
// The least distance of two rows' tops on a keyboard panel, and the room
// kept between a row's text and the control right of it.
constexpr int32_t RowPitch = 27;
constexpr int32_t TextGap = 4;
// A hot key's text stands within its margins and the line edit's own
// (2 pixels at each side).
constexpr int32_t HotKeyTextPadding = 8;
// And a pixel above and below it.
constexpr int32_t HotKeyTextMargins = 2;

// The buttons of every panel: "Schließen" and "Standard Werte" end 6
// pixels before the panel's right edge, "Speichern" 6 pixels before
// "Schließen".
constexpr int32_t ButtonWidth = 145;
constexpr int32_t ButtonHeight = 36;
constexpr int32_t ButtonRight = 533;
constexpr int32_t ButtonGap = 6;
// Room kept at the sides of a button's caption.
constexpr int32_t ButtonTextPadding = 16;

// Rows of a mouse panel.
constexpr int32_t MouseLabelX = 24;
constexpr std::array<int32_t, MouseSlotCount> MouseLabelY{24, 50, 76, 102, 198, 224, 250, 276};
// The least distance of two rows' tops on a mouse panel.
constexpr int32_t MouseRowPitch = 26;
constexpr int32_t MouseHeadingY = 170;
constexpr int32_t MouseBoxX = 277;
constexpr int32_t MouseBoxWidth = 251;
constexpr int32_t MouseBoxHeight = 21;
constexpr std::array<int32_t, MouseSlotCount> MouseBoxY{20, 47, 74, 101, 194, 221, 248, 275};
constexpr std::array<const char*, 4> MouseButtonCaptions{"Linke Maustaste", "Rechte Maustaste", "Mittlere Maustaste",
                                                          "Beide Maustasten"};

int32_t rowTop(int32_t line)
{
    return line <= 0 ? HiddenRowTop : 19 + ((line - 1) * 55) / 2;
}

QString labelText(const TQVString& caption)
{
    return QString::fromStdString(CaptionAsShown(caption));
}

QLabel* makeLabel(QWidget* parent, const TQVString& caption, int32_t x, int32_t y)
{
    // Sized to its text once every text is set (the constructor's last step).
    auto* label = new QLabel(labelText(caption), parent);
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

TzColorBtn* makeButton(QWidget* parent, const TQVString& name, const TQVString& caption, int32_t x, int32_t y)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(QString::fromStdString(name));
    button->SetCaption(caption);
    button->setGeometry(x, y, ButtonWidth, ButtonHeight);
    return button;
}

// The separator above the lower buttons.
void makeSeparator(QWidget* parent)
{
    auto* line = new TPanel(parent);
    line->setGeometry(9, 492, 531, 2);
}

// The numbered text, when there is a text table.
TQVString textOr(int32_t number, const TQVString& fallback)
{
    const TQVString text = GetUiText(number);
    return text.empty() ? fallback : text;
}

} // namespace

TKeyboard::TKeyboard(QWidget*) : TForm(nullptr), Calls(ProgramActions())
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(KeyboardClientWidth, KeyboardClientHeight);
    // The skin gives the form the program's font: taken before the controls
    // are made, so that they are made in it (and the labels sized in it).
    setFont(TVistaOptik::FormFont());
    SetCaption("Tastaturbelegung");
    // Esc leaves the form as its "Schließen" does, unsaved.
    SetEscapeAction(this, [this] { btnCloseHClick(); });

    KeyboardTitle = makeLabel(this, "Tastatur:", 8, 39);
    m_labels.push_back(KeyboardTitle);
    ElTree1 = new TElTree(this);
    ElTree1->setObjectName("ElTree1");
    ElTree1->setGeometry(0, 58, CategoryTreeWidth, 226);
    MouseTitle = makeLabel(this, "Maus:", 8, 291);
    m_labels.push_back(MouseTitle);
    ElTree2 = new TElTree(this);
    ElTree2->setObjectName("ElTree2");
    ElTree2->setGeometry(0, 310, CategoryTreeWidth, 236);
    for (TElTree* tree : {ElTree1, ElTree2}) {
        tree->SetShowColumns(false);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setRootIsDecorated(false);
        QObject::connect(tree, &QTreeWidget::itemSelectionChanged,
                         [this, tree] { ElTree1ItemSelectedChange(tree, tree->Selected()); });
    }
    Splitter = new TPanel(this);
    Splitter->setObjectName("Splitter");
    Splitter->setGeometry(154, 38, 2, 531);

    for (size_t p = 0; p < KeyboardPanelCount; ++p)
        buildKeyboardPanel(p);
    for (size_t p = 0; p < MousePanelCount; ++p)
        buildMousePanel(p);

    OnShow = [this] { FormShow(); };
    auto* skin = new TVistaOptik(this, KeyboardSkinGlyph, false, false, false, false, false, 0, 0);
    skin->ThemeTree(ElTree1, false);
    skin->ThemeTree(ElTree2, false);
    for (TPanel* panel : KeyboardPanel)
        skin->ThemePanel(panel);
    for (TPanel* panel : MousePanel)
        skin->ThemePanel(panel);
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        const TQVString name = ShortcutFunctions[i].Name;
        if (name != "ANNOSIM" && name != "PALANZ" && name != "MESSANZ")
            skin->ThemeHotKey(HotKeys[i]);
    }
    for (size_t p = 0; p < KeyboardPanelCount; ++p) {
        skin->ThemeColorButton(DefaultButtons[p]);
        skin->ThemeColorButton(SaveButtons[p]);
        skin->ThemeColorButton(CloseButtons[p]);
    }
    for (auto& boxes : MouseBoxes) {
        for (TzComboBox* box : boxes) {
            skin->ThemeComboBox(box);
            FillMouseBox(box);
        }
    }

    // Numbered texts: the caption, the keyboard panels' buttons and rows
    // (labels marked kept, the mouse panels and the titles stay).
    skin->SetCaption(textOr(KeyboardCaptionText, "Tastaturbelegung"));
    for (size_t p = 0; p < KeyboardPanelCount; ++p) {
        DefaultButtons[p]->SetCaption(textOr(DefaultButtonText, DefaultButtons[p]->Caption()));
        CloseButtons[p]->SetCaption(textOr(CloseButtonText, CloseButtons[p]->Caption()));
        SaveButtons[p]->SetCaption(textOr(SaveButtonText, SaveButtons[p]->Caption()));
    }
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        const ShortcutFunction& function = ShortcutFunctions[i];
        if (function.TextNumber != 0)
            HotKeyLabels[i]->setText(labelText(textOr(function.TextNumber, function.Label)));
    }
    // The labels size themselves to their text in the skin's font.
    for (QLabel* label : m_labels)
        label->adjustSize();

    ApplyAllDefaults();
    fitToTexts();

    for (const KeyboardPanelInfo& panel : KeyboardPanels)
        ElTree1->Items().AddChild(nullptr, GetUiText(panel.CategoryText));
    for (const MousePanelInfo& panel : MousePanels)
        ElTree2->Items().AddChild(nullptr, GetUiText(panel.CategoryText));
    widenMouseBoxes();
    widenCategoryTrees();

    m_handle = RegisterToolFormWindow(this, "TKeyboard", nullptr);

    StartTimer = std::make_unique<TTimer>(this);
    StartTimer->SetEnabled(false);
    StartTimer->SetInterval(KeyboardStartDelay);
    StartTimer->OnTimer = [this] { StartTimerTimer(); };
    StartTimer->SetEnabled(true);
}

TKeyboard::~TKeyboard()
{
    ForgetToolFormWindow(this);
    if (Keyboard == this)
        Keyboard = nullptr;
}

void TKeyboard::buildKeyboardPanel(size_t p)
{
    auto* panel = new TPanel(this);
    panel->setObjectName(QString("CFG_%1").arg(p + 1));
    panel->setGeometry(PanelLeft, PanelTop, PanelWidth, PanelHeight);
    panel->hide();
    KeyboardPanel[p] = panel;
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        const ShortcutFunction& function = ShortcutFunctions[i];
        if (function.Panel != static_cast<int32_t>(p + 1))
            continue;
        const int32_t y = rowTop(function.Line);
        QLabel* label = makeLabel(panel, function.Label, RowLabelX, y + 3);
        m_labels.push_back(label);
        auto* hotKey = new TElHotKey(panel);
        hotKey->setGeometry(HotKeyX, y, HotKeyWidth, HotKeyHeight);
        hotKey->SetHint(function.Name);
        hotKey->Tag = static_cast<intptr_t>(i);
        hotKey->OnChange = [this, hotKey] { ElHotKey1Change(hotKey); };
        hotKey->installEventFilter(this);
        if (function.Line <= 0) {
            label->hide();
            hotKey->hide();
        }
        HotKeyLabels[i] = label;
        HotKeys[i] = hotKey;
        m_panelHotKeys[p].push_back(hotKey);
    }
    makeSeparator(panel);
    const TQVString letters = KeyboardPanels[p].ButtonLetters;
    DefaultButtons[p] = makeButton(panel, "btnDefault" + letters, "Standard Werte", 388, 442);
    SaveButtons[p] = makeButton(panel, "btnSave" + letters, "Speichern", 237, 506);
    CloseButtons[p] = makeButton(panel, "btnClose" + letters, "Schließen", 388, 506);
    using Handler = void (TKeyboard::*)();
    static constexpr std::array<Handler, KeyboardPanelCount> DefaultHandlers{
        &TKeyboard::btnDefaultHClick, &TKeyboard::btnDefaultBClick, &TKeyboard::btnDefaultMClick,
        &TKeyboard::btnDefaultAClick, &TKeyboard::btnDefaultZClick, &TKeyboard::btnDefaultVClick,
        &TKeyboard::btnDefaultOClick, &TKeyboard::btnDefaultTClick, &TKeyboard::btnDefaultCWClick,
        &TKeyboard::btnDefaultMaClick};
    DefaultButtons[p]->OnClick = [this, handler = DefaultHandlers[p]] { (this->*handler)(); };
    SaveButtons[p]->OnClick = [this] { btnSaveHClick(); };
    CloseButtons[p]->OnClick = [this] { btnCloseHClick(); };
}

void TKeyboard::buildMousePanel(size_t p)
{
    const MousePanelInfo& info = MousePanels[p];
    auto* panel = new TPanel(this);
    panel->setObjectName(QString("CFG_M_%1").arg(p + 1));
    panel->setGeometry(PanelLeft, PanelTop, PanelWidth, PanelHeight);
    panel->hide();
    MousePanel[p] = panel;
    m_labels.push_back(makeLabel(panel, "Bei lange gedrückter Taste:", MouseLabelX, MouseHeadingY));
    for (size_t s = 0; s < MouseSlotCount; ++s) {
        m_mouseLabels[p][s] =
            makeLabel(panel, TQVString(info.CaptionPrefix) + MouseButtonCaptions[s % 4], MouseLabelX, MouseLabelY[s]);
        m_labels.push_back(m_mouseLabels[p][s]);
        auto* box = new TzComboBox(panel);
        box->setObjectName(QString::fromStdString(TQVString(info.BoxPrefix) + std::to_string(s + 1)));
        box->setGeometry(MouseBoxX, MouseBoxY[s], MouseBoxWidth, MouseBoxHeight);
        box->SetDropDownCount(p == 0 ? 12 : 10);
        box->OnChange = [this] { ApplyMouseBoxValues(); };
        MouseBoxes[p][s] = box;
    }
    makeSeparator(panel);
    const auto number = [p](int32_t k) { return "zColorBtn" + std::to_string(3 * p + static_cast<size_t>(k)); };
    TzColorBtn* defaults = makeButton(panel, number(1), "Standard Werte", 388, 442);
    TzColorBtn* close = makeButton(panel, number(2), "Schließen", 388, 506);
    TzColorBtn* save = makeButton(panel, number(3), "Speichern", 237, 506);
    defaults->OnClick = [this, p] { applyMouseGroupDefaults(p); };
    close->OnClick = [this] { btnCloseHClick(); };
    save->OnClick = [this] { btnSaveHClick(); };
    MouseButtons[3 * p] = defaults;
    MouseButtons[3 * p + 1] = close;
    MouseButtons[3 * p + 2] = save;
}

double TKeyboard::rowHeightFactor() const
{
    double factor = 1.0;
    const auto need = [&factor](int32_t needed, int32_t room) {
        factor = std::max(factor, static_cast<double>(needed) / room);
    };
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        if (ShortcutFunctions[i].Line <= 0)
            continue;
        need(HotKeyLabels[i]->height(), RowPitch);
        need(QFontMetrics(HotKeys[i]->font()).height(), HotKeyHeight);
    }
    for (size_t p = 0; p < MousePanelCount; ++p) {
        for (size_t s = 0; s < MouseSlotCount; ++s) {
            need(m_mouseLabels[p][s]->height(), MouseRowPitch);
            need(QFontMetrics(MouseBoxes[p][s]->font()).height(), MouseBoxHeight);
        }
    }
    for (const TzColorBtn* button : allButtons())
        need(QFontMetrics(button->font()).height(), ButtonHeight);
    return factor;
}

std::vector<TzColorBtn*> TKeyboard::allButtons() const
{
    std::vector<TzColorBtn*> buttons(MouseButtons.begin(), MouseButtons.end());
    for (const auto* row : {&DefaultButtons, &SaveButtons, &CloseButtons})
        buttons.insert(buttons.end(), row->begin(), row->end());
    return buttons;
}

void TKeyboard::fitToTexts()
{
    // The columns: the hot keys right of the longest row text and as wide
    // as the widest key text, the mouse boxes right of the longest slot
    // text, the buttons as wide as the longest caption.
    int32_t keyX = HotKeyX;
    int32_t keyWidth = HotKeyWidth;
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        if (ShortcutFunctions[i].Line <= 0)
            continue;
        keyX = std::max(keyX, RowLabelX + HotKeyLabels[i]->width() + TextGap);
        keyWidth = std::max(keyWidth, QFontMetrics(HotKeys[i]->font()).horizontalAdvance(HotKeys[i]->text()) +
                                          HotKeyTextPadding);
    }
    int32_t boxX = MouseBoxX;
    for (const auto& labels : m_mouseLabels)
        for (const QLabel* label : labels)
            boxX = std::max(boxX, MouseLabelX + label->width() + TextGap);
    int32_t buttonWidth = ButtonWidth;
    for (const TzColorBtn* button : allButtons())
        buttonWidth = std::max(buttonWidth, QFontMetrics(button->font()).horizontalAdvance(
                                                QString::fromStdString(button->Caption())) +
                                                ButtonTextPadding);
    // Every panel has one size: as wide as its widest column needs.
    const int32_t extra = std::max({0, keyX + keyWidth - (HotKeyX + HotKeyWidth),
                                    boxX + MouseBoxWidth - (MouseBoxX + MouseBoxWidth),
                                    2 * (buttonWidth - ButtonWidth)});
    const double factor = rowHeightFactor();
    // The skin's caption grows with the text: everything below it moves
    // down by as much as it reaches over the panels' top.
    const int32_t down = std::max(0, SkinTitleSize - PanelTop);
    const auto by = [factor](int32_t value) { return static_cast<int32_t>(std::lround(value * factor)); };
    const int32_t panelWidth = PanelWidth + extra;
    // The rows grow higher by the factor; each row's text stands in the
    // middle of its control's height.
    const QString skinImage = QString::fromLatin1(SkinPanelImageName);
    const auto spread = [&](TPanel* panel) {
        for (QWidget* control : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (control->objectName() == skinImage)
                continue;
            const QRect place = control->geometry();
            if (qobject_cast<QLabel*>(control) != nullptr)
                control->move(place.x(), by(place.y()));
            else if (place.height() <= 2)   // the separating line
                control->setGeometry(place.x(), by(place.y()), place.width() + extra, place.height());
            else
                control->setGeometry(place.x(), by(place.y()), place.width(), by(place.height()));
        }
        panel->setGeometry(panel->x(), PanelTop + down, panelWidth, by(panel->height()));
    };
    std::for_each(KeyboardPanel.begin(), KeyboardPanel.end(), spread);
    std::for_each(MousePanel.begin(), MousePanel.end(), spread);
    const auto besideOf = [](QLabel* label, const QWidget* control) {
        label->move(label->x(), control->y() + (control->height() - label->height()) / 2);
    };
    // Where the rows grow, a hot key holds its text's line and its margins
    // (the design's height holds the line alone).
    const int32_t keyHeight =
        factor > 1.0 ? std::max(by(HotKeyHeight), QFontMetrics(font()).height() + HotKeyTextMargins) : HotKeyHeight;
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        HotKeys[i]->setGeometry(keyX, HotKeys[i]->y(), keyWidth, keyHeight);
        if (ShortcutFunctions[i].Line > 0)
            besideOf(HotKeyLabels[i], HotKeys[i]);
    }
    for (size_t p = 0; p < MousePanelCount; ++p) {
        for (size_t s = 0; s < MouseSlotCount; ++s) {
            MouseBoxes[p][s]->move(boxX, MouseBoxes[p][s]->y());
            besideOf(m_mouseLabels[p][s], MouseBoxes[p][s]);
        }
    }
    // The buttons keep their gaps to one another and to the panel's right
    // edge.
    const int32_t closeX = panelWidth - (PanelWidth - ButtonRight) - buttonWidth;
    const int32_t saveX = closeX - ButtonGap - buttonWidth;
    for (size_t p = 0; p < KeyboardPanelCount; ++p) {
        for (TzColorBtn* button : {DefaultButtons[p], CloseButtons[p]})
            button->setGeometry(closeX, button->y(), buttonWidth, button->height());
        SaveButtons[p]->setGeometry(saveX, SaveButtons[p]->y(), buttonWidth, SaveButtons[p]->height());
    }
    for (size_t b = 0; b < MouseButtons.size(); ++b) {
        TzColorBtn* button = MouseButtons[b];
        // default, close, save of each mouse panel
        button->setGeometry(b % 3 == 2 ? saveX : closeX, button->y(), buttonWidth, button->height());
    }
    // The category column grows as high as the panels; each tree's title
    // stands above it.
    for (QWidget* control : {static_cast<QWidget*>(ElTree1), static_cast<QWidget*>(ElTree2),
                             static_cast<QWidget*>(Splitter)})
        control->setGeometry(control->x(), by(control->y()) + down, control->width(), by(control->height()));
    for (const auto& [title, tree] : {std::pair{KeyboardTitle, ElTree1}, std::pair{MouseTitle, ElTree2}})
        title->move(title->x(), std::min(by(title->y()) + down, tree->y() - title->height()));
    setFixedSize(width() + extra, height() + by(PanelHeight) - PanelHeight + down);
    rethemeColumnAndPanels();
}

void TKeyboard::rethemeColumnAndPanels()
{
    if (TVistaOptik* skin = SkinOf(this)) {
        for (TElTree* tree : {ElTree1, ElTree2})
            skin->ThemeTree(tree, false);
        for (TPanel* panel : KeyboardPanel)
            skin->ThemePanel(panel);
        for (TPanel* panel : MousePanel)
            skin->ThemePanel(panel);
    }
}

void TKeyboard::widenMouseBoxes()
{
    const int32_t designed = MouseBoxes[0][0]->width();
    int32_t needed = designed;
    for (const auto& boxes : MouseBoxes)
        for (TzComboBox* box : boxes)
            needed = std::max(needed, box->sizeHint().width());
    const int32_t extra = needed - designed;
    if (extra <= 0)
        return;
    for (const auto& boxes : MouseBoxes)
        for (TzComboBox* box : boxes)
            box->resize(needed, box->height());
    // Every panel stands at one place and has one size; the skin's
    // background is cut again at the new size.
    TVistaOptik* skin = SkinOf(this);
    const auto widen = [skin, extra](TPanel* panel) {
        panel->resize(panel->width() + extra, panel->height());
        if (skin != nullptr)
            skin->ThemePanel(panel);
    };
    std::for_each(KeyboardPanel.begin(), KeyboardPanel.end(), widen);
    std::for_each(MousePanel.begin(), MousePanel.end(), widen);
    setFixedSize(width() + extra, height());
}

void TKeyboard::widenCategoryTrees()
{
    const int32_t designed = ElTree1->width();
    int32_t needed = designed;
    for (TElTree* tree : {ElTree1, ElTree2}) {
        // A tree whose rows are higher than it has a scroll bar beside them
        // (at the largest text sizes).
        const int32_t rows = tree->Items().RootCount();
        const bool scrolls =
            rows > 0 && tree->sizeHintForRow(0) * rows > tree->height() - 2 * tree->frameWidth();
        needed = std::max(needed, tree->CaptionsWidth() + CategoryTextPadding + 2 * tree->frameWidth() +
                                      (scrolls ? tree->verticalScrollBar()->sizeHint().width() : 0));
    }
    const int32_t extra = needed - designed;
    if (extra <= 0)
        return;
    for (TElTree* tree : {ElTree1, ElTree2})
        tree->resize(needed, tree->height());
    Splitter->move(Splitter->x() + extra, Splitter->y());
    for (TPanel* panel : KeyboardPanel)
        panel->move(panel->x() + extra, panel->y());
    for (TPanel* panel : MousePanel)
        panel->move(panel->x() + extra, panel->y());
    setFixedSize(width() + extra, height());
    // The skin's background is cut again for the trees' width and the
    // panels' new place.
    rethemeColumnAndPanels();
}

void TKeyboard::ElTree1ItemSelectedChange(TElTree* sender, TElTreeItem* item)
{
    if (sender == nullptr || item == nullptr || sender->Selected() != item)
        return;
    TElTree* other = sender == ElTree1 ? ElTree2 : ElTree1;
    other->clearSelection();
    other->viewport()->update();
    for (TPanel* panel : KeyboardPanel)
        panel->hide();
    for (TPanel* panel : MousePanel)
        panel->hide();
    const int32_t index = item->Index();
    if (sender == ElTree1 && index >= 0 && index < static_cast<int32_t>(KeyboardPanelCount))
        KeyboardPanel[static_cast<size_t>(index)]->show();
    else if (sender == ElTree2 && index >= 0 && index < static_cast<int32_t>(MousePanelCount))
        MousePanel[static_cast<size_t>(index)]->show();
}

void TKeyboard::FormShow()
{
    if (ElTree1->Selected() == nullptr)
        ElTree1->SetSelected(ElTree1->Items().GetFirstNode());
}

void TKeyboard::btnCloseHClick()
{
    Close();
}

void TKeyboard::btnSaveHClick()
{
    if (SaveAll())
        Close();
}
