// The template editor's page: the grid, the viewports drawn on it with the
// mouse, their tiles, marks and links, and the controls of the selected one.

#include "TNEWCUSTOMVIEWPORT.h"

#include "ControllerGlobals.h"
#include "DeviceContext.h"
#include "GdiDrawing.h"
#include "GdiText.h"
#include "MessageBoxFlags.h"
#include "QVTextHelpers.h"
#include "TApplication.h"
#include "TImage.h"
#include "TPanel.h"
#include "TemplateEditorControls.h"
#include "TzComboBox.h"
#include "VclControls.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QColor PageSilver(192, 192, 192);
// The selected viewport is filled with the first blue, the others and the rubber band with the
// second.
constexpr COLORREF PageSelectedColour = RGB(132, 193, 255);
constexpr COLORREF PageViewportColour = RGB(159, 207, 255);
constexpr COLORREF PageGridColour = RGB(136, 136, 136);
constexpr COLORREF PageBlack = RGB(0, 0, 0);
constexpr COLORREF PageRed = RGB(255, 0, 0);
// A template keeps viewports 1 to 49.
constexpr size_t PageMaxViewports = 49;
// Press and release this far apart (or more) along an axis draw at once.
constexpr int32_t PageDragDistance = 5;
// This is 5/7, the same ratio as the default grid of 20 x 28, so on a panel as wide as it is high
// the default cells are square apart from rounding.
constexpr double PortraitFactor = 0.7142857142857143;

int32_t pageDpi()
{
    // Falls back to 96 while the screen's value is not a positive number, so that font heights do
    // not become 0.
    return ScreenPixelsPerInchY > 0 ? ScreenPixelsPerInchY : 96;
}

std::unique_ptr<GdiFont> pageFont(int32_t points)
{
    // A negative height asks for the character height without the extra leading. At 96 dpi 8
    // points give 8 * 96 / 72 = 10.67, rounded to -11, and 24 points give -32.
    return CreateFont(-MulDiv(points, pageDpi(), 72), 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Arial");
}

void pageLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// One axis of a snapped rectangle: every cell the two points touch.
void snapAxis(int32_t p, int32_t q, double cell, int32_t& low, int32_t& high)
{
    double a = 0;
    double b = 0;
    if (p < q) {
        a = std::trunc(cell * std::floor(p / cell));
        b = std::trunc(cell * std::ceil(q / cell));
    } else {
        a = std::trunc(cell * std::ceil(p / cell));
        b = std::trunc(cell * std::floor(q / cell));
    }
    low = static_cast<int32_t>(std::min(a, b));
    high = static_cast<int32_t>(std::max(a, b));
}

} // namespace

float TNEWCUSTOMVIEWPORT::CellWidth() const
{
    // The lower bound of 1 prevents a division by zero when the draft has no columns. A page 450
    // wide with 20 columns has cells of 22.5.
    return static_cast<float>(static_cast<double>(Working.PageWidth) / std::max(1, Working.GridColumns));
}

float TNEWCUSTOMVIEWPORT::CellHeight() const
{
    return static_cast<float>(static_cast<double>(Working.PageHeight) / std::max(1, Working.GridRows));
}

void TNEWCUSTOMVIEWPORT::fillPage()
{
    // Wipes only the picture, without repainting it and without touching Working. Callers draw the
    // grid and the viewports again afterwards.
    PageImage->Picture().fill(PageSilver);
}

QRect TNEWCUSTOMVIEWPORT::pagePlace(int32_t orientation) const
{
    // The page keeps 4 pixels from the panel's edge along its long side and is centred across the
    // other. On a panel of 608 x 658 portrait gives w = 600 * 5/7 = 428 and the rectangle (90, 4)
    // with 428 x 650; landscape gives h = 650 * 5/7 = 464 and (4, 97) with 600 x 464.
    const int32_t pw = PagePanel->width();
    const int32_t ph = PagePanel->height();
    if (orientation == 1) {
        const int32_t w = static_cast<int32_t>((pw - 8) * PortraitFactor);
        return QRect(pw / 2 - w / 2, 4, w, ph - 8);
    }
    const int32_t h = static_cast<int32_t>((ph - 8) * PortraitFactor);
    return QRect(4, ph / 2 - h / 2, pw - 8, h);
}

void TNEWCUSTOMVIEWPORT::placeFirstPage()
{
    const QRect place = pagePlace(1);
    PageImage->setGeometry(place);
    // The page size and the grid must be in Working before CellWidth and CellHeight are called for
    // the picture below.
    Working.PageWidth = place.width();
    Working.PageHeight = place.height();
    clearTemplate();
    readResolution();
    // The function holds copies of the size, the grid and the cell sizes, not the form, so the
    // picture it makes shows the values of this moment whenever it runs.
    PageImage->SetPictureLater([size = place.size(), columns = Working.GridColumns, rows = Working.GridRows,
                                cellWidth = static_cast<double>(CellWidth()),
                                cellHeight = static_cast<double>(CellHeight())] {
        QImage page(size, QImage::Format_RGB32);
        page.fill(PageSilver);
        paintGrid(page, columns, rows, cellWidth, cellHeight);
        return page;
    });
}

// Lays the page out anew and ends with an empty template: rectangles in pixels of the old page
// would have no meaning on the new one. The grid is read from the fields, so callers that want
// another grid set the fields first, as turnPage does, or call ApplyResolution afterwards, as
// LoadTemplate does.
void TNEWCUSTOMVIEWPORT::SetPageOrientation(int32_t orientation)
{
    const QRect place = pagePlace(orientation);
    PageImage->setGeometry(place);
    QImage page(place.size(), QImage::Format_RGB32);
    page.fill(PageSilver);
    // The new picture goes in before ResetTemplate, which already paints into it. The page size
    // below must be set by then as well, since the grid's cell size depends on it.
    PageImage->SetPicture(std::move(page));
    Working.PageWidth = place.width();
    Working.PageHeight = place.height();
    ResetTemplate();
    ApplyResolution();
    DrawGrid();
}

// Draws the lines over whatever the picture holds and clears nothing. A full redraw is therefore
// fillPage, DrawGrid, DrawViewports in this order, so that the viewports cover the lines beneath
// them.
void TNEWCUSTOMVIEWPORT::DrawGrid()
{
    // The cell sizes are 32-bit floats; the products are taken in double, so
    // that line 7 of 22.571428 lies at 157, not at 158.
    paintGrid(PageImage->Picture(), Working.GridColumns, Working.GridRows, CellWidth(), CellHeight());
    PageImage->Repaint();
}

void TNEWCUSTOMVIEWPORT::paintGrid(QImage& page, int32_t columns, int32_t rows, double cellWidth, double cellHeight)
{
    const int32_t w = page.width();
    const int32_t h = page.height();
    DeviceContext dc(&page);
    SelectSolidPen(&dc, 1, PageGridColour);
    // One line more than there are cells, so that both edges get one. The last lies at the page
    // width or just before it: 20 cells of 22.5 end at 450, one past the last pixel of a page 450
    // wide, while a page 428 wide has 32-bit cells slightly below 21.4 and ends at 427.
    for (int32_t i = 0; i <= columns; ++i) {
        const int32_t x = static_cast<int32_t>(i * cellWidth);
        pageLine(&dc, x, 0, x, h);
    }
    for (int32_t j = 0; j <= rows; ++j) {
        const int32_t y = static_cast<int32_t>(j * cellHeight);
        pageLine(&dc, 0, y, w, y);
    }
}

QRect TNEWCUSTOMVIEWPORT::SnapRectangle(QPoint from, QPoint to, bool grow) const
{
    int32_t x1 = 0;
    int32_t x2 = 0;
    int32_t y1 = 0;
    int32_t y2 = 0;
    // Both axes are snapped independently, so a rectangle can be dragged from any corner. Callers
    // read left, top, right and bottom; QRect's width() would be one more than right minus left.
    snapAxis(from.x(), to.x(), CellWidth(), x1, x2);
    snapAxis(from.y(), to.y(), CellHeight(), y1, y2);
    if (grow) {
        ++x2;
        ++y2;
    }
    // Corners, not a size: (x1, y1) and (x2, y2).
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Adds the snapped rectangle behind the existing ones and changes neither the picture nor the
// selection. PageMouseDown selects and draws the new viewport itself; LoadTemplate replaces its
// settings by the stored ones. On false the draft is unchanged.
bool TNEWCUSTOMVIEWPORT::AddViewport(QPoint from, QPoint to)
{
    if (Working.Viewports.size() >= PageMaxViewports) {
        if (Application != nullptr)
            Application->MessageBox("Eine Vorlage kann höchstens 49 Viewports enthalten. Der Viewport wurde nicht "
                                    "hinzugefügt.",
                                    "Rerev - Viewport hinzufügen", MB_ICONINFORMATION | MB_OK);
        return false;
    }
    const QRect snapped = SnapRectangle(from, to, false);
    TemplateViewportDraft viewport;
    viewport.X1 = snapped.left();
    viewport.Y1 = snapped.top();
    viewport.X2 = snapped.right();
    viewport.Y2 = snapped.bottom();
    // The controls double as defaults for the next viewport. ShowScout has no control here and
    // stays false unless LoadTemplate sets it from a record.
    viewport.ShowScale = cbShowScale->Checked();
    viewport.ShowText = cbShowText->Checked();
    viewport.ShowOrientation = cbShowOrientation->Checked();
    viewport.Rows = ListedRows();
    viewport.Columns = ListedColumns();
    Working.Viewports.push_back(viewport);
    return true;
}

// Draws in list order, so a later viewport covers an earlier one where they overlap;
// SelectViewportAt relies on the same order. The old picture is not wiped, so after a deletion or
// a move of the rubber band fillPage must have run before.
void TNEWCUSTOMVIEWPORT::DrawViewports()
{
    QImage& page = PageImage->Picture();
    {
        DeviceContext dc(&page);
        if (!dc.IsValid())
            return;
        const std::unique_ptr<GdiFont> font = pageFont(8);
        dc.State.Font = font->Font;
        dc.State.TextColor = PageBlack;
        dc.State.BkMode = TRANSPARENT;
        dc.State.TextAlign = TA_LEFT | TA_TOP;
        for (size_t i = 0; i < Working.Viewports.size(); ++i) {
            const TemplateViewportDraft& vp = Working.Viewports[i];
            SelectSolidPen(&dc, 1, PageBlack);
            SelectSolidBrush(&dc, static_cast<int32_t>(i) == SelectedIndex ? PageSelectedColour : PageViewportColour);
            Rectangle(&dc, vp.X1, vp.Y1, vp.X2, vp.Y2);
            // A layout the viewer does not know is drawn as one tile.
            const int32_t columns = std::max(1, vp.Columns);
            const int32_t rows = std::max(1, vp.Rows);
            // The tile size is a whole number, and what is left over stays at the right and lower
            // edge: 100 pixels in 3 columns give tiles of 33, with lines at 33 and 66 and one
            // spare pixel.
            const int32_t tw = (vp.X2 - vp.X1) / columns;
            const int32_t th = (vp.Y2 - vp.Y1) / rows;
            // Starts at 1 because the outline already comes from the rectangle.
            for (int32_t j = 1; j < columns; ++j)
                pageLine(&dc, vp.X1 + j * tw, vp.Y1, vp.X1 + j * tw, vp.Y2);
            for (int32_t k = 1; k < rows; ++k)
                pageLine(&dc, vp.X1, vp.Y1 + k * th, vp.X2, vp.Y1 + k * th);
            for (int32_t r = 0; r < rows; ++r) {
                for (int32_t c = 0; c < columns; ++c) {
                    const int32_t tl = vp.X1 + c * tw;
                    const int32_t tt = vp.Y1 + r * th;
                    // A box of a third of the tile's width and height in its upper left corner,
                    // the one corner where the text marks below put nothing.
                    if (vp.ShowScout)
                        Rectangle(&dc, tl, tt, tl + tw / 3, tt + th / 3);
                    // A ruler 15 pixels from the tile's right edge, from a quarter to three
                    // quarters of its height. A tile 100 high starting at 0 gives ya = 25, yb = 75
                    // and a length of 50, hence end ticks of 12 and a middle tick of 6 at y = 50.
                    if (vp.ShowScale) {
                        const int32_t x = tl + tw - 15;
                        const int32_t ya = tt + th / 4;
                        const int32_t yb = static_cast<int32_t>(tt + th * 0.25 * 3);
                        const int32_t length = yb - ya;
                        int32_t tick = length / 4;
                        // Keeps the ticks short on high tiles: a tile 160 high has a length of 80
                        // and would get ticks of 20, so they become 10. A tick of exactly 15 is
                        // kept.
                        if (tick > 15)
                            tick = 10;
                        pageLine(&dc, x, ya, x, yb);
                        pageLine(&dc, x - tick, ya, x, ya);
                        pageLine(&dc, x - tick, yb, x, yb);
                        pageLine(&dc, x - tick / 2, ya + length / 2, x, ya + length / 2);
                    }
                    if (vp.ShowText) {
                        TextOut(&dc, tl + 3, tt + th - 12, "xyz");
                        TextOut(&dc, tl + tw - 14, tt + th - 12, "xyz");
                        TextOut(&dc, tl + tw - 14, tt + 3, "xyz");
                    }
                    // One letter at the middle of each edge of the tile, moved by fixed pixel
                    // amounts so that the text stays inside.
                    if (vp.ShowOrientation) {
                        TextOut(&dc, tl + tw / 2 - 2, tt + 3, "H");
                        TextOut(&dc, tl + tw / 2 - 2, tt + th - 12, "F");
                        TextOut(&dc, tl + 3, tt + th / 2 - 2, "R");
                        TextOut(&dc, tl + tw - 8, tt + th / 2 - 2, "L");
                    }
                }
            }
        }
        // The links lie over all viewports.
        if (!Working.Viewports.empty())
            drawLinks(&dc);
        SelectSolidPen(&dc, 1, PageBlack);
        SelectSolidBrush(&dc, PageBlack);
    }
    PageImage->Repaint();
}

void TNEWCUSTOMVIEWPORT::drawLinks(DeviceContext* dc)
{
    const int32_t count = static_cast<int32_t>(Working.Viewports.size());
    SelectSolidPen(dc, 1, PageRed);
    SelectSolidBrush(dc, PageRed);
    for (const TQVString& link : Working.Links) {
        const int32_t a = ParseLinkEnd(link, 1);
        const int32_t b = ParseLinkEnd(link, 2);
        // A link to a viewport that is not there joins nothing.
        if (a < 0 || a >= count || b < 0 || b >= count)
            continue;
        const TemplateViewportDraft& va = Working.Viewports[static_cast<size_t>(a)];
        const TemplateViewportDraft& vb = Working.Viewports[static_cast<size_t>(b)];
        // A link runs between the centres of its two viewports, each marked by a dot 8 pixels
        // across.
        const QPoint pa(va.X1 + (va.X2 - va.X1) / 2, va.Y1 + (va.Y2 - va.Y1) / 2);
        const QPoint pb(vb.X1 + (vb.X2 - vb.X1) / 2, vb.Y1 + (vb.Y2 - vb.Y1) / 2);
        Ellipse(dc, pa.x() - 4, pa.y() - 4, pa.x() + 4, pa.y() + 4);
        Ellipse(dc, pb.x() - 4, pb.y() - 4, pb.x() + 4, pb.y() + 4);
        QPoint p1;
        QPoint p2;
        // The line leaves each centre by a short step of 10 pixels across the main direction and
        // joins the two steps with a slanted piece. From (50, 100) to (250, 140) the link is
        // mainly horizontal, so it runs down to (50, 110), across to (250, 130) and down to the
        // end. At equal heights the steps point to opposite sides, to 110 and 90. Equal distances
        // on both axes take the second branch.
        if (std::abs(pb.y() - pa.y()) < std::abs(pb.x() - pa.x())) {
            const int32_t d = pb.y() >= pa.y() ? 10 : -10;
            p1 = QPoint(pa.x(), pa.y() + d);
            p2 = QPoint(pb.x(), pb.y() - d);
        } else {
            const int32_t d = pb.x() >= pa.x() ? 10 : -10;
            p1 = QPoint(pa.x() + d, pa.y());
            p2 = QPoint(pb.x() - d, pb.y());
        }
        MoveToEx(dc, pa.x(), pa.y(), nullptr);
        LineTo(dc, p1.x(), p1.y());
        LineTo(dc, p2.x(), p2.y());
        LineTo(dc, pb.x(), pb.y());
    }
}

int32_t TNEWCUSTOMVIEWPORT::ParseLinkEnd(const TQVString& link, int32_t end)
{
    // The two bytes of "¦" in UTF-8, the same ones with which PageMouseDown and btnVPDelClick
    // build a link. "0¦2" gives 0 for end 1 and 2 for any other end. The result is not compared
    // with the number of viewports; callers do that.
    static const std::string bar = "\xC2\xA6";
    const size_t at = link.rfind(bar);
    if (at == std::string::npos)
        return 0;
    if (end == 1)
        return QVAtoi(std::string_view(link).substr(0, at));
    return QVAtoi(std::string_view(link).substr(at + bar.size()));
}

TemplateViewportDraft* TNEWCUSTOMVIEWPORT::SelectedViewport()
{
    // The pointer leads into the vector and is valid only until a viewport is added or removed, so
    // it must be fetched anew after AddViewport or an erase.
    if (SelectedIndex < 0 || SelectedIndex >= static_cast<int32_t>(Working.Viewports.size()))
        return nullptr;
    return &Working.Viewports[static_cast<size_t>(SelectedIndex)];
}

int32_t TNEWCUSTOMVIEWPORT::SelectViewportAt(int32_t x, int32_t y)
{
    // Searches from the last viewport to the first, so the one drawn on top is hit. All four edges
    // belong to the rectangle: if one ends at x = 100 and its later neighbour starts there, 100
    // picks the neighbour. A miss leaves the current selection as it is.
    for (int32_t i = static_cast<int32_t>(Working.Viewports.size()) - 1; i >= 0; --i) {
        const TemplateViewportDraft& vp = Working.Viewports[static_cast<size_t>(i)];
        if (x >= vp.X1 && x <= vp.X2 && y >= vp.Y1 && y <= vp.Y2) {
            SelectViewportIndex(i);
            return i;
        }
    }
    return -1;
}

void TNEWCUSTOMVIEWPORT::SelectViewportIndex(int32_t index)
{
    // An index outside the list clears the selection, so SelectedIndex is -1 or a valid position
    // when this returns.
    SelectedIndex = index >= 0 && index < static_cast<int32_t>(Working.Viewports.size()) ? index : -1;
}

void TNEWCUSTOMVIEWPORT::readResolution()
{
    // Values below 1 become 1, so the cell size and the grid loops always have at least one column
    // and one row to work with.
    Working.GridColumns = std::max(1, QVAtoi(edSetXRes->Text()));
    Working.GridRows = std::max(1, QVAtoi(edSetYRes->Text()));
}

// Draws the viewports still in the draft at their old pixels and does not snap them to the new
// grid. For that reason each of its callers has emptied the draft beforehand.
void TNEWCUSTOMVIEWPORT::ApplyResolution()
{
    readResolution();
    fillPage();
    DrawGrid();
    DrawViewports();
}

void TNEWCUSTOMVIEWPORT::clearTemplate()
{
    // This field has no change event bound, so setting it starts nothing. The grid and the page
    // size are left alone.
    edSetName->SetText("Neue Vorlage");
    Working.Viewports.clear();
    Working.Links.clear();
    SelectedIndex = -1;
    // A pending link start is a position in the list just emptied and would otherwise tie the next
    // right click to an unrelated viewport.
    PendingLinkStart = -1;
}

void TNEWCUSTOMVIEWPORT::ResetTemplate()
{
    clearTemplate();
    fillPage();
    // Uses the grid in Working, not the numbers in the fields. Where the fields may have changed,
    // callers let ApplyResolution follow.
    DrawGrid();
    DrawViewports();
}

void TNEWCUSTOMVIEWPORT::LoadScoutLinks(const TQVString& links)
{
    // "0¦1;1¦2;" gives two links; text behind the last semicolon is dropped. The ends are not
    // checked here because the viewports are not loaded yet; LoadTemplate sorts out the bad ones
    // afterwards.
    Working.Links.clear();
    size_t start = 0;
    for (size_t semicolon = links.find(';'); semicolon != TQVString::npos; semicolon = links.find(';', start)) {
        Working.Links.push_back(links.substr(start, semicolon - start));
        start = semicolon + 1;
    }
}

int32_t TNEWCUSTOMVIEWPORT::ListedColumns() const
{
    return listedLayoutNumber(0);
}

int32_t TNEWCUSTOMVIEWPORT::ListedRows() const
{
    // In "3 x 2" the rows stand at position 4, behind the one-digit column count and " x ". The
    // places hold only for layouts with one digit on each side.
    return listedLayoutNumber(4);
}

int32_t TNEWCUSTOMVIEWPORT::listedLayoutNumber(size_t at) const
{
    // "Orientierung  C x R": the five characters from the 15th are one of the
    // list's layouts, or the layout is 1 x 1.
    const TQVString text = cbbOrientation->Text();
    // "Orientierung" and two blanks make 14 characters. The length is tested because substr throws
    // when its start lies behind the end of the text.
    if (text.compare(0, 12, "Orientierung") != 0 || text.size() < 14)
        return 1;
    const TQVString layout = text.substr(14, 5);
    for (const TQVString& entry : TemplateLayoutListEntries())
        if (entry.substr(14, 5) == layout)
            return QVAtoi(std::string_view(layout).substr(at));
    return 1;
}

void TNEWCUSTOMVIEWPORT::fillControlsFromViewport(const TemplateViewportDraft& viewport)
{
    // The viewport is already selected when its values are shown. Without the flag the first
    // changed box would run ViewportSettingsChange, which would copy the other controls, still
    // holding the previous viewport's values, into this one.
    Filling = true;
    cbShowScale->SetChecked(viewport.ShowScale);
    cbShowText->SetChecked(viewport.ShowText);
    cbShowOrientation->SetChecked(viewport.ShowOrientation);
    // The text must be built exactly as in the list. findText gives -1 for a layout that the list
    // does not offer.
    cbbOrientation->SetItemIndex(cbbOrientation->findText(QString::fromStdString(
        "Orientierung  " + std::to_string(viewport.Columns) + " x " + std::to_string(viewport.Rows))));
    Filling = false;
}

// A press means one of three things, tried in this order: with a start point waiting it is the
// opposite corner of a new viewport, even on top of an existing one; on a viewport it selects that
// one and, with the right button, handles a link; on free page it becomes the start point.
// PageMouseUp also comes here to finish a drag.
void TNEWCUSTOMVIEWPORT::PageMouseDown(Qt::MouseButton button, int32_t x, int32_t y)
{
    if (PressPoint != QPoint(-1, -1)) {
        if (AddViewport(PressPoint, QPoint(x, y)))
            SelectViewportIndex(static_cast<int32_t>(Working.Viewports.size()) - 1);
        // Removes the rubber band from the picture. This and the clearing of the start point also
        // happen when AddViewport refused, so no half-drawn rectangle stays active.
        fillPage();
        DrawGrid();
        DrawViewports();
        PressPoint = QPoint(-1, -1);
        return;
    }
    const int32_t hit = SelectViewportAt(x, y);
    if (hit >= 0) {
        fillControlsFromViewport(Working.Viewports[static_cast<size_t>(hit)]);
        if (button == Qt::RightButton) {
            // A start left behind by deleted viewports starts anew.
            if (PendingLinkStart >= static_cast<int32_t>(Working.Viewports.size()))
                PendingLinkStart = -1;
            // The first right click remembers its viewport and the second, on a different one,
            // stores the link, for instance "0¦2". A right click on the same viewport again keeps
            // waiting, and left clicks in between do not end it. Equal links are not filtered out.
            if (PendingLinkStart < 0) {
                PendingLinkStart = hit;
            } else if (PendingLinkStart != hit) {
                Working.Links.push_back(std::to_string(PendingLinkStart) + "\xC2\xA6" + std::to_string(hit));
                PendingLinkStart = -1;
            }
        }
        DrawGrid();
        DrawViewports();
        return;
    }
    // Waits for the second corner, which comes from a drag or from a second click. The selection
    // stays as it was.
    PressPoint = QPoint(x, y);
}

void TNEWCUSTOMVIEWPORT::PageMouseMove(int32_t x, int32_t y)
{
    if (PressPoint == QPoint(-1, -1))
        return;
    const QRect band = SnapRectangle(PressPoint, QPoint(x, y), true);
    // The band is snapped to cells, so most small moves give the same rectangle and need no
    // redraw.
    if (band == LastRubberBand)
        return;
    LastRubberBand = band;
    // The layers go from bottom to top: silver, the band, the grid lines over it, then the
    // existing viewports. The user can thus count cells inside the band and sees what it runs
    // under.
    fillPage();
    {
        DeviceContext dc(&PageImage->Picture());
        SelectSolidPen(&dc, 1, PageBlack);
        SelectSolidBrush(&dc, PageViewportColour);
        Rectangle(&dc, band.left(), band.top(), band.right(), band.bottom());
    }
    DrawGrid();
    DrawViewports();

    const int32_t columns = static_cast<int32_t>(std::abs(band.right() - band.left()) / static_cast<double>(CellWidth()));
    const int32_t rows = static_cast<int32_t>(std::abs(band.bottom() - band.top()) / static_cast<double>(CellHeight()));
    // The size is written only from 4 x 4 cells upwards, since the 24 point text needs room. It is
    // centred by taking off half its measured extent on each axis.
    if (columns > 3 && rows > 3) {
        DeviceContext dc(&PageImage->Picture());
        if (dc.IsValid()) {
            const std::unique_ptr<GdiFont> font = pageFont(24);
            dc.State.Font = font->Font;
            dc.State.TextColor = RGB(0, 0, 0);
            dc.State.BkMode = TRANSPARENT;
            const std::string label = std::to_string(columns) + " x " + std::to_string(rows);
            SIZE size{};
            GetTextExtentPoint32(&dc, label, &size);
            TextOut(&dc, band.left() + (band.right() - band.left()) / 2 - size.cx / 2,
                    band.top() + (band.bottom() - band.top()) / 2 - size.cy / 2, label);
        }
        // DrawViewports has already repainted, but before the label was drawn, so the picture must
        // be shown again.
        PageImage->Repaint();
    }
}

void TNEWCUSTOMVIEWPORT::PageMouseUp(Qt::MouseButton button, int32_t x, int32_t y)
{
    // A right click is done with the press. Passing on its release as well would start a new link
    // at the viewport where the last one has just ended.
    if (button == Qt::RightButton)
        return;
    const int32_t px = PressPoint.x();
    const int32_t py = PressPoint.y();
    // Tells a drag from a click. Pressed at (100, 100) and released at (105, 100), the rectangle
    // is finished at once; released at (103, 102), the start point stays and the next click sets
    // the other corner.
    if (x >= px + PageDragDistance || x <= px - PageDragDistance || y >= py + PageDragDistance ||
        y <= py - PageDragDistance)
        PageMouseDown(button, x, y);
}

void TNEWCUSTOMVIEWPORT::ViewportSettingsChange()
{
    // fillControlsFromViewport is setting the controls one by one, so they do not yet describe a
    // single viewport.
    if (Filling)
        return;
    TemplateViewportDraft* viewport = SelectedViewport();
    // Without a selection the change is not lost: AddViewport reads the controls for the next
    // viewport drawn.
    if (viewport == nullptr)
        return;
    // ShowScout is left out because no control shows it; the value loaded from a template is kept
    // and saved again.
    viewport->ShowScale = cbShowScale->Checked();
    viewport->ShowText = cbShowText->Checked();
    viewport->ShowOrientation = cbShowOrientation->Checked();
    viewport->Rows = ListedRows();
    viewport->Columns = ListedColumns();
    DrawGrid();
    DrawViewports();
}

void TNEWCUSTOMVIEWPORT::btnVPDelClick()
{
    if (SelectedViewport() == nullptr)
        return;
    // Links name viewports by position, so the position is kept for renumbering them after the
    // erase.
    const int32_t removed = SelectedIndex;
    Working.Viewports.erase(Working.Viewports.begin() + removed);
    fillPage();
    std::vector<TQVString> kept;
    for (const TQVString& link : Working.Links) {
        int32_t a = ParseLinkEnd(link, 1);
        int32_t b = ParseLinkEnd(link, 2);
        // Links to the removed viewport go, and ends behind it move down by one. With viewport 1
        // removed, "0¦1" is dropped, "0¦2" becomes "0¦1" and "2¦3" becomes "1¦2". Without this the
        // links would join the wrong viewports.
        if (a == removed || b == removed)
            continue;
        if (a > removed)
            --a;
        if (b > removed)
            --b;
        kept.push_back(std::to_string(a) + "\xC2\xA6" + std::to_string(b));
    }
    Working.Links = std::move(kept);
    // The old index would now mean the next viewport in the list or lie behind its end.
    SelectedIndex = -1;
    DrawGrid();
    DrawViewports();
}
