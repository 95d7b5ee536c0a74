/*
 * Builds the loading overlay and keeps its two miniature viewport grids. A layout code becomes
 * rows and columns, and rebuildGrid turns these into black cells, each holding one image. State
 * pictures reach a cell through its object name, which is composed the same way when the cell is
 * made and when it is looked up. Every rebuild, including the one in ShowOnMonitor, replaces the
 * cells and drops their pictures, so states have to be set after the layout is set and the overlay
 * is shown.
 */
#include "TTopLoad.h"

#include "GlyphResources.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TImage.h"
#include "TNavigationForm.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <string>

TTopLoad* TopLoad = nullptr;

namespace {

constexpr int TopLoadWidth = 539;
constexpr int TopLoadHeight = 286;
constexpr int TopLoadCornerRadius = 20;

// A black panel with a lowered outer bevel: shadow along the top and left
// edges, highlight along the bottom and right, so that black cells on a
// black grid stay apart.
class TopLoadBevelPanel : public TPanel
{
public:
    explicit TopLoadBevelPanel(QWidget* parent) : TPanel(parent) { SetColor(Qt::black); }

protected:
    // The white lines come last, so they own the shared corner pixels at top right and bottom
    // left. The panel's own painting has to run first or it would cover the bevel.
    void paintEvent(QPaintEvent* event) override
    {
        TPanel::paintEvent(event);
        QPainter painter(this);
        const int right = width() - 1;
        const int bottom = height() - 1;
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(0, 0, right, 0);
        painter.drawLine(0, 0, 0, bottom);
        painter.setPen(QColor(255, 255, 255));
        painter.drawLine(0, bottom, right, bottom);
        painter.drawLine(right, 0, right, bottom);
    }
};

// With the left edges used below, the panels span 16 to 265 and 271 to 520, which leaves a gap of
// 6 pixels.
TPanel* newMonitorPanel(QWidget* parent, const char* name, int left)
{
    auto* panel = new TopLoadBevelPanel(parent);
    panel->setObjectName(name);
    panel->setGeometry(left, 64, 249, 193);
    return panel;
}

// Gives for example "MON_0_VP_3" for viewport 3 of monitor 0. rebuildGrid and SetViewportState
// must build the same string, as it is their only link.
QString cellName(const char* kind, int32_t monitor, int32_t viewport)
{
    return QString::fromStdString(std::string(kind) + "_" + std::to_string(monitor) + "_VP_" +
                                  std::to_string(viewport));
}

} // namespace

// The parent is ignored and the form is always top-level, so no parent widget deletes it.
TTopLoad::TTopLoad(QWidget* /*parent*/) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(TopLoadWidth, TopLoadHeight);
    SetCaption("TopLoad");
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(11);
    setFont(formFont);

    Label1 = new QLabel(QStringLiteral("Ladevorgang ..."), this);
    Label1->setObjectName("Label1");
    QFont labelFont = Label1->font();
    labelFont.setPointSize(18);
    Label1->setFont(labelFont);
    QPalette colours = Label1->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(colours);
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->move(24, 24);
    Label1->adjustSize();

    Mon1 = newMonitorPanel(this, "Mon1", 16);
    Mon2 = newMonitorPanel(this, "Mon2", 271);

    // The state indexes both arrays below, so their order must stay the same. NavigationForm is
    // read at each call, so it may be created after this overlay.
    StatePicture = [](int32_t state) -> QImage {
        static const char* const names[] = {"NavHangOK", "NavHangNOK", "NavHangEmpty"};
        if (state < 0 || state > 2)
            return QImage();
        if (NavigationForm != nullptr) {
            TElGraphicButton* const buttons[] = {NavigationForm->btnHangOK, NavigationForm->btnHangNOK,
                                                 NavigationForm->btnHangEmpty};
            const QImage glyph = TNavigationForm::GlyphOf(buttons[state]);
            if (!glyph.isNull())
                return glyph;
        }
        return LoadNamedPicture(names[state]);
    };

    new TVistaOptik(this, 0, false, true, false, true, false, 0, 0);

    // No cells exist yet; the codes take effect at the first rebuildGrid.
    LayoutCode0 = 1;
    LayoutCode1 = 1;
    // One monitor: only its grid, on a narrower overlay.
    if (MonitorCount == 1) {
        // 280 is the first panel's right edge, 265, plus a margin of 15.
        resize(280, height());
        Mon2->hide();
    }
    m_handle = RegisterToolFormWindow(this, "TTopLoad", nullptr);
}

TTopLoad::~TTopLoad()
{
    ForgetToolFormWindow(this);
}

// Both outputs are set for every code. Code 6, for example, gives two rows of three cells, while 4
// and 5 take the default of one cell.
void TTopLoad::GridOf(int32_t code, int32_t& rows, int32_t& columns)
{
    switch (code) {
    case 0: rows = 1; columns = 1; break;
    case 1: rows = 1; columns = 2; break;
    case 2: rows = 2; columns = 1; break;
    case 3: rows = 2; columns = 2; break;
    case 6: rows = 2; columns = 3; break;
    case 7: rows = 3; columns = 2; break;
    case 8: rows = 3; columns = 3; break;
    case 9: rows = 2; columns = 4; break;
    default: rows = 1; columns = 1; break;
    }
}

void TTopLoad::rebuildGrid(int32_t monitor)
{
    if (monitor != 0 && monitor != 1)
        return;
    TPanel* panel = monitor == 0 ? Mon1 : Mon2;
    const int32_t code = monitor == 0 ? LayoutCode0 : LayoutCode1;
    // The old cells are deleted at once, images included, because the new ones reuse their names
    // and a lookup could otherwise find a stale cell. The list is a copy, so deleting does not
    // disturb the loop.
    const QList<TPanel*> cells = panel->findChildren<TPanel*>(Qt::FindDirectChildrenOnly);
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        delete *it;
    int32_t rows = 1;
    int32_t columns = 1;
    GridOf(code, rows, columns);
    // Two pixels are kept for the panel's bevel, and the division drops the remainder: four
    // columns in a panel 249 wide get 247 / 4 = 61 pixels each, leaving 3 unused at the right.
    const int32_t width = (panel->width() - 2) / columns;
    const int32_t height = (panel->height() - 2) / rows;
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            // In a grid of three columns, the first cell of the second row is 1 * 3 + 0 + 1 = 4.
            const int32_t number = i * columns + j + 1;
            auto* cell = new TopLoadBevelPanel(panel);
            cell->setObjectName(cellName("MON", monitor, number));
            cell->setGeometry(j * width + 1, i * height + 1, width, height);
            auto* image = new TImage(cell);
            image->setObjectName(cellName("IMG", monitor, number));
            image->Center = true;
            // The client area inside the cell's bevel.
            image->setGeometry(1, 1, width - 2, height - 2);
            // Qt keeps a child hidden if it is added to a parent that is already visible, so a
            // rebuild under a visible overlay needs this call.
            cell->show();
        }
    }
}

void TTopLoad::SetMonitorLayout(int32_t monitor, int32_t code)
{
    if (monitor == 0)
        LayoutCode0 = code;
    else if (monitor == 1)
        LayoutCode1 = code;
    else
        return;
    rebuildGrid(monitor);
}

// A viewport number beyond the current grid finds no cell and is ignored: with layout code 1, only
// 1 and 2 exist.
void TTopLoad::SetViewportState(int32_t monitor, int32_t viewport, int32_t state)
{
    TPanel* panel = monitor == 0 ? Mon1 : monitor == 1 ? Mon2 : nullptr;
    if (panel == nullptr || state < 0 || state > 2)
        return;
    auto* cell = panel->findChild<TPanel*>(cellName("MON", monitor, viewport), Qt::FindDirectChildrenOnly);
    if (cell == nullptr)
        return;
    auto* image = cell->findChild<TImage*>(cellName("IMG", monitor, viewport), Qt::FindDirectChildrenOnly);
    if (image == nullptr || !StatePicture)
        return;
    image->SetPicture(StatePicture(state));
}

void TTopLoad::ShowOnMonitor(int32_t monitor)
{
    if (!EnableLoadScreen)
        return;
    // Resolved before the range check, so a configured default outside the monitors also falls
    // back to the first one.
    if (monitor == -1)
        monitor = DefaultLoadScreen;
    if (monitor < 0 || monitor >= MonitorCount)
        monitor = 0;
    if (isVisible())
        return;
    rebuildGrid(0);
    rebuildGrid(1);
    const MonitorRecord* area =
        monitor < MaxMonitors ? MonitorTable[static_cast<size_t>(monitor)].get() : nullptr;
    if (area == nullptr)
        return;
    // The rounded region is set before the window first shows, so the square
    // window never appears.
    FormActivate(this);
    // On an area starting at 1920 and 1920 wide, the 539 wide overlay lands at 1920 + 1381 / 2 =
    // 2610.
    move(area->Left + (area->Width - width()) / 2, area->Top + (area->Height - height()) / 2);
    Show();
    // Painted before the caller starts loading.
    if (Application != nullptr)
        Application->ProcessMessages();
}

// Cuts a square of side r out of each corner, then adds a circle of diameter 2r there, whose outer
// quarter forms the rounding. For width 539 the right circles start at 499.
QRegion TTopLoad::RoundedRegion(int32_t width, int32_t height)
{
    const int32_t r = TopLoadCornerRadius;
    QRegion region(0, 0, width, height);
    region -= QRegion(0, 0, r, r);
    region -= QRegion(width - r, 0, r, r);
    region -= QRegion(0, height - r, r, r);
    region -= QRegion(width - r, height - r, r, r);
    region += QRegion(0, 0, 2 * r, 2 * r, QRegion::Ellipse);
    region += QRegion(width - 2 * r, 0, 2 * r, 2 * r, QRegion::Ellipse);
    region += QRegion(0, height - 2 * r, 2 * r, 2 * r, QRegion::Ellipse);
    region += QRegion(width - 2 * r, height - 2 * r, 2 * r, 2 * r, QRegion::Ellipse);
    return region;
}

// The mask is computed from the current size, so it must be renewed after each resize; resizeEvent
// does that.
void TTopLoad::FormActivate(QObject*)
{
    if (width() <= 1 || height() <= 1)
        return;
    setMask(RoundedRegion(width(), height()));
    update();
}

void TTopLoad::FormClick(QObject*)
{
    Close();
}

void TTopLoad::mousePressEvent(QMouseEvent* event)
{
    // Only the form's own background counts; the label lets clicks through
    // to the form, so it is left out here.
    m_backgroundPressed = event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr;
    TForm::mousePressEvent(event);
}

// A click needs both press and release on the bare background. The flag is cleared on every
// release so that it cannot carry over to a later one, and the form closes only after the base
// class has handled the event.
void TTopLoad::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_backgroundPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
                       childAt(event->position().toPoint()) == nullptr;
    m_backgroundPressed = false;
    TForm::mouseReleaseEvent(event);
    if (click)
        FormClick(this);
}

void TTopLoad::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    FormActivate(this);
}
