#include "MonitorSetupForm.h"

#include "EscapeAction.h"
#include "GlyphResources.h"
#include "LayoutMetrics.h"
#include "MonitorSetup.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TVistaOptik.h"

#include <QEventLoop>
#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int SetupFormWidth = 600;
constexpr int SetupFormHeight = 392;
constexpr int MapWidth = 560;
constexpr int MapHeight = 300;
constexpr int MapMargin = 20;
// Below the second line of text, above the form's lower edge.
constexpr int FormBottomGap = 2;
// Room between the save button's caption and its sides.
constexpr int ButtonCaptionMargin = 8;

void FillColour(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, colour);
    widget->setPalette(colours);
}

QLabel* NewLabel(QWidget* parent, int32_t text, int top)
{
    auto* label = new QLabel(QString::fromStdString(GetUiText(text)), parent);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->move(MapMargin, top);
    label->adjustSize();
    return label;
}

// Count - 1 passes over neighbouring pairs, swapping a pair when the right
// one lies further left; equal Left keeps the order.
template <class Less>
void BubbleSort(std::vector<std::unique_ptr<MonitorRecord>>& records, Less less)
{
    for (size_t pass = 0; pass + 1 < records.size(); ++pass)
        for (size_t i = 0; i + 1 < records.size(); ++i)
            if (less(*records[i + 1], *records[i]))
                std::swap(records[i], records[i + 1]);
}

} // namespace

TNXVMonitorForm::TNXVMonitorForm(QWidget* /*owner*/, bool startUp)
    : TForm(nullptr), ScreenWalk([] { return WalkScreens(); }), m_startUp(startUp)
{
    // Built without a stored form description: everything is made here.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetCaption(GetUiText(34));
    setFixedSize(SetupFormWidth, SetupFormHeight);
    FillColour(this, QColor(28, 55, 55));

    // The form's events come before its skin, which calls them first. The
    // dialog's own 20-px corners follow the skin's on every show. The work of
    // the first show runs once the dialog is on the screen (and inside the
    // modal loop), so that a dialog that confirms itself closes after it was
    // shown.
    OnShow = [this] {
        ApplyWindowShape();
        if (!m_shownOnce)
            QMetaObject::invokeMethod(this, [this] { FirstShow(); }, Qt::QueuedConnection);
    };

    // 2. The skin: glyph 390, every option off.
    Skin = new TVistaOptik(this, 390, false, false, false, false, false, 0, 0);

    ViewerPicture = LoadNamedPicture("StartScreenViewer");
    RisPicture = LoadNamedPicture("StartScreenRis");

    MonitorMap = new QFrame(this);
    MonitorMap->setObjectName(QStringLiteral("MonitorMap"));
    MonitorMap->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    MonitorMap->setLineWidth(2);
    FillColour(MonitorMap, QColor(128, 128, 128));
    MonitorMap->setGeometry(SetupFormWidth / 2 - MapWidth / 2, SkinTitleSize + 20, MapWidth, MapHeight);

    OkButton = new QPushButton(QString::fromStdString(GetUiText(26)), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setFocusPolicy(Qt::NoFocus);
    Skin->ThemeColorButton(OkButton);
    // As wide as its caption needs in the skin's font (a larger text size
    // cut "Speichern" to "Speicherr"), its right edge where the design has it.
    const int buttonWidth = std::max(120, OkButton->sizeHint().width() + 2 * ButtonCaptionMargin);
    const int buttonHeight = std::max(32, OkButton->sizeHint().height());
    OkButton->setGeometry(SetupFormWidth - 19 - buttonWidth, SetupFormHeight - buttonHeight - 6, buttonWidth,
                          buttonHeight);
    QObject::connect(OkButton, &QPushButton::clicked, this, [this] { Confirm(); });

    const int mapBottom = MonitorMap->geometry().y() + MapHeight;
    ChooseLabel = NewLabel(this, 716, mapBottom + 5);
    RestartLabel = NewLabel(this, 717, mapBottom + 20);
    // A larger text size raises the skin's caption and pushes the map and
    // its two lines down: the form grows below them rather than cutting the
    // last line, and the button keeps its place at the bottom.
    const int height = std::max(SetupFormHeight, RestartLabel->geometry().bottom() + 1 + FormBottomGap);
    if (height != SetupFormHeight) {
        setFixedSize(SetupFormWidth, height);
        OkButton->move(OkButton->x(), height - OkButton->height() - 6);
    }

    // Esc leaves the dialog as every dialog of the program, without taking
    // a choice; at the start the program needs the monitors confirmed.
    if (!m_startUp)
        SetEscapeAction(this, [this] { Close(); });

    // 6. After the skin's corners.
    ApplyWindowShape();
}

TNXVMonitorForm::~TNXVMonitorForm() = default;

void TNXVMonitorForm::SetResultTarget(RecordTable* records, int32_t capacity, int32_t* count)
{
    m_records = records;
    m_capacity = std::clamp(capacity, 0, MaxMonitors);
    m_count = count;
}

void TNXVMonitorForm::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    Show();
    if (!isVisible())
        return;
    QEventLoop loop;
    m_modalLoop = &loop;
    loop.exec();
    m_modalLoop = nullptr;
}

void TNXVMonitorForm::hideEvent(QHideEvent* event)
{
    TForm::hideEvent(event);
    if (m_modalLoop != nullptr)
        m_modalLoop->quit();
}

void TNXVMonitorForm::ApplyWindowShape()
{
    const int w = width();
    const int h = height();
    QRegion shape(0, 0, w, h);
    shape -= QRegion(0, 0, 20, 20);
    shape -= QRegion(w - 20, 0, 20, 20);
    shape += QRegion(0, 0, 40, 40, QRegion::Ellipse);
    shape += QRegion(w - 40, 0, 41, 40, QRegion::Ellipse);
    setMask(shape);
}

void TNXVMonitorForm::FirstShow()
{
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    move(StoredPosition);
    ReadScreens();
    DrawMonitorMap();
    if (DiscMode || (m_startUp && m_screens.Count == 1)) {
        Confirm();
        QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
    }
}

void TNXVMonitorForm::ReadScreens()
{
    ::ReadScreens(m_screens, m_capacity, ScreenWalk ? ScreenWalk() : std::vector<MonitorRecord>());
}

std::vector<TNXVMonitor*> TNXVMonitorForm::MonitorPanels() const
{
    std::vector<TNXVMonitor*> panels;
    for (QObject* child : MonitorMap->children())
        if (auto* panel = dynamic_cast<TNXVMonitor*>(child))
            panels.push_back(panel);
    return panels;
}

void TNXVMonitorForm::DrawMonitorMap()
{
    m_drawing = m_screens;
    const int32_t count = std::clamp(m_drawing.Count, 0, ScreenTableSize);
    if (count == 0)
        return;

    // The box around all screens always holds the origin.
    int32_t minLeft = 0;
    int32_t minTop = 0;
    int32_t maxRight = 0;
    int32_t maxBottom = 0;
    for (int32_t p = 0; p < count; ++p) {
        const MonitorRecord& e = m_drawing.Entries[p];
        minLeft = std::min(minLeft, e.Left);
        minTop = std::min(minTop, e.Top);
        maxRight = std::max(maxRight, e.Right);
        maxBottom = std::max(maxBottom, e.Bottom);
    }
    const int64_t totalWidth = std::llabs(maxRight) + std::llabs(minLeft);
    const int64_t totalHeight = std::llabs(maxBottom) + std::llabs(minTop);
    if (totalWidth <= 0 || totalHeight <= 0)
        return;
    for (int32_t p = 0; p < count; ++p) {
        m_drawing.Entries[p].Left += std::abs(minLeft);
        m_drawing.Entries[p].Top += std::abs(minTop);
    }

    const int mapWidth = MonitorMap->width();
    const int mapHeight = MonitorMap->height();
    float scale = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    const float byHeight = static_cast<float>(mapHeight - 2 * MapMargin) / static_cast<float>(totalHeight);
    const float byWidth = static_cast<float>(mapWidth - 2 * MapMargin) / static_cast<float>(totalWidth);
    if (byHeight >= byWidth) {
        scale = byWidth;
        yOffset = static_cast<int32_t>(
            (static_cast<float>(mapHeight) - (static_cast<float>(totalHeight) * scale + 2 * MapMargin)) / 2);
    } else {
        scale = byHeight;
        xOffset = static_cast<int32_t>(
            (static_cast<float>(mapWidth) - (static_cast<float>(totalWidth) * scale + 2 * MapMargin)) / 2);
    }

    MonitorMap->hide();
    std::vector<TNXVMonitor*> made;
    for (int32_t p = 0; p < count; ++p) {
        const MonitorRecord& e = m_drawing.Entries[p];
        auto* panel = new TNXVMonitor(MonitorMap);
        panel->ViewerPicture = ViewerPicture;
        panel->DisabledPicture = RisPicture;
        panel->setGeometry(static_cast<int>(static_cast<float>(xOffset + MapMargin) + static_cast<float>(e.Left) * scale),
                           static_cast<int>(static_cast<float>(yOffset + MapMargin) + static_cast<float>(e.Top) * scale),
                           static_cast<int>(static_cast<float>(e.Width) * scale),
                           static_cast<int>(static_cast<float>(e.Height) * scale));
        panel->Caption = QString::number(p + 1);
        panel->Tag = e.MonitorID;
        panel->Dialog = this;
        panel->SetUsed(e.Used);
        panel->show();
        panel->BuildLook();
        made.push_back(panel);
    }
    for (int32_t p = 0; p < count; ++p) {
        int32_t kind = p % 2 == 0 ? 1 : 2;
        if (count == 2) {
            const MonitorRecord& first = m_drawing.Entries[0];
            const MonitorRecord& second = m_drawing.Entries[1];
            const bool firstLeft = first.Left < second.Left;
            kind = (p == 0) == firstLeft ? 1 : 2;
        }
        made[static_cast<size_t>(p)]->SetKind(kind);
    }
    MonitorMap->show();
}

int32_t TNXVMonitorForm::ScreenKind(int32_t id) const
{
    for (TNXVMonitor* panel : MonitorPanels())
        if (panel->Tag == id)
            return panel->Kind();
    return 0;
}

bool TNXVMonitorForm::ScreenUsed(int32_t id) const
{
    for (TNXVMonitor* panel : MonitorPanels())
        if (panel->Tag == id)
            return panel->Used();
    return false;
}

int32_t TNXVMonitorForm::NextScreenId() const
{
    int32_t largest = -1;
    for (int32_t i = 0; i < m_capacity && i < ScreenTableSize; ++i)
        largest = std::max(largest, m_screens.Entries[i].MonitorID);
    return largest + 1;
}

void TNXVMonitorForm::SplitScreen(int32_t id)
{
    const int32_t limit = std::min(m_capacity, ScreenTableSize);
    if (m_screens.Count >= limit)
        return;
    int32_t i = -1;
    for (int32_t n = 0; n < limit; ++n) {
        if (m_screens.Entries[n].MonitorID == id) {
            i = n;
            break;
        }
    }
    if (i < 0 || i >= m_screens.Count)
        return;

    MonitorRecord& left = m_screens.Entries[i];
    left.Width = left.Width / 2;
    left.Right -= left.Width;
    left.Used = true;

    for (int32_t n = m_screens.Count - 1; n > i; --n) {
        m_screens.Entries[n + 1] = m_screens.Entries[n];
        m_screens.Entries[n + 1].Used = ScreenUsed(m_screens.Entries[n + 1].MonitorID);
    }
    for (int32_t n = 0; n < i; ++n)
        m_screens.Entries[n].Used = ScreenUsed(m_screens.Entries[n].MonitorID);

    MonitorRecord right;
    right.Left = left.Right;
    right.Top = left.Top;
    right.Bottom = left.Bottom;
    right.Height = left.Height;
    right.Width = left.Width;
    right.Right = right.Left + right.Width;
    right.Used = true;
    right.MonitorID = NextScreenId();
    m_screens.Entries[i + 1] = right;
    ++m_screens.Count;

    // Every panel is made again from the table. The panel whose press led
    // here is still handling it, so panels leave the map now and are freed
    // once the event loop runs again.
    MonitorMap->hide();
    const std::vector<TNXVMonitor*> panels = MonitorPanels();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        (*it)->hide();
        (*it)->setParent(nullptr);
        (*it)->deleteLater();
    }
    MonitorMap->show();
    DrawMonitorMap();
}

void TNXVMonitorForm::Confirm()
{
    std::vector<std::unique_ptr<MonitorRecord>> chosen;
    for (int32_t j = 0; j < m_screens.Count && j < m_capacity && j < ScreenTableSize; ++j) {
        const MonitorRecord& entry = m_screens.Entries[j];
        if (!ScreenUsed(entry.MonitorID))
            continue;
        auto record = std::make_unique<MonitorRecord>();
        record->Left = entry.Left;
        record->Top = entry.Top;
        record->Right = entry.Right;
        record->Bottom = entry.Bottom;
        record->Width = entry.Width;
        record->Height = entry.Height;
        record->MonitorID = static_cast<int32_t>(chosen.size());
        record->Used = true;
        record->Menu = ScreenKind(entry.MonitorID);
        chosen.push_back(std::move(record));
    }
    BubbleSort(chosen, [](const MonitorRecord& a, const MonitorRecord& b) { return a.Left < b.Left; });
    for (size_t n = 0; n < chosen.size(); ++n)
        chosen[n]->MonitorID = static_cast<int32_t>(n);

    const auto count = static_cast<int32_t>(chosen.size());
    if (m_records != nullptr) {
        for (size_t n = 0; n < m_records->size(); ++n)
            (*m_records)[n] = n < chosen.size() ? std::move(chosen[n]) : nullptr;
    }
    if (m_count != nullptr)
        *m_count = count;
    Close();
}

void OpenMonitorSetupAtStartUp(QWidget* owner)
{
    auto dialog = std::make_unique<TNXVMonitorForm>(owner, true);
    dialog->SetResultTarget(&MonitorTable, MaxMonitors, &MonitorCount);
    dialog->ShowModal();
    dialog->Close();
}
