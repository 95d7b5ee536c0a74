// The tile grid of the viewer window: layout codes, creation, placement and
// removal of the tiles, the tile index operations and the tile pictures.

#include "TFORM_MAIN.h"

#include "ControllerGlobals.h"
#include "LayoutMetrics.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TImage.h"
#include "TPanel.h"
#include "WindowPlacement.h"

#include <QColor>

namespace {

struct GridSize {
    int32_t rows;
    int32_t cols;
};

// Rows and columns of the tile layout codes; false for a code outside the
// table.
bool gridOf(int32_t code, GridSize& grid)
{
    // Codes 0, 4 and 10 have no entry and end in the default branch, which leaves grid as it was.
    // LayoutTiles turns 0 into 1 before it stores a code.
    switch (code) {
    case 1: grid = {1, 1}; return true;
    case 2: grid = {1, 2}; return true;
    case 3: grid = {2, 1}; return true;
    case 5: grid = {2, 2}; return true;
    case 6: grid = {2, 3}; return true;
    case 7: grid = {2, 4}; return true;
    case 8: grid = {3, 4}; return true;
    case 9: grid = {4, 5}; return true;
    case 11: grid = {3, 2}; return true;
    case 12: grid = {3, 3}; return true;
    case 13: grid = {4, 3}; return true;
    case 14: grid = {4, 4}; return true;
    case 15: grid = {5, 4}; return true;
    default: return false;
    }
}

// The name is the only link between a number and its tile: FindTile searches by it and
// TileImageIndex reads the digits back from character 9, so the prefix must keep its nine
// characters.
QString tileName(int32_t n)
{
    return QStringLiteral("PAN_TEMP_%1").arg(n);
}

// Width of the scroll bar: the layout font size + 2, 16 until the start-up
// has computed it.
int32_t scrollBarWidth()
{
    return ViewerTextHeight > 0 ? ViewerTextHeight : 16;
}

} // namespace

// An unknown code logs an error and counts as one row. TileCols does the same for columns, so such
// a code behaves as a 1 x 1 grid and LayoutTiles never divides by zero.
int32_t TFORM_MAIN::TileRows()
{
    GridSize grid{};
    if (!gridOf(TileLayoutCode, grid)) {
        QV_LOG(QV_LOG_ERROR, "Invalid Viewport Orientation");
        return 1;
    }
    return grid.rows;
}

int32_t TFORM_MAIN::TileCols()
{
    GridSize grid{};
    if (!gridOf(TileLayoutCode, grid)) {
        QV_LOG(QV_LOG_ERROR, "Invalid Viewport Orientation");
        return 1;
    }
    return grid.cols;
}

// Counts rows of tiles, not images: callers multiply it by TileCols() to get the number of images
// scrolled past.
int32_t TFORM_MAIN::ScrollPosition() const
{
    return ScrollBar1->Position();
}

// Gives null for a number without a tile, zero and negative numbers included. The loops over the
// tiles use that null as their end, so the numbering must have no gaps.
TImage* TFORM_MAIN::FindTile(int32_t n) const
{
    // TImage has no meta-object of its own, so Qt's cast would take any
    // widget of that name for one: check the type.
    return dynamic_cast<TImage*>(PAN_IMG_BACK->findChild<QWidget*>(tileName(n), Qt::FindDirectChildrenOnly));
}

// The new tile belongs to PAN_IMG_BACK. Its events go to the shared PAN_TEMP_1 handlers, with the
// tile itself passed as the sender so that they can tell which one was hit.
TImage* TFORM_MAIN::makeTile(int32_t n)
{
    auto* tile = new TImage(PAN_IMG_BACK);
    tile->SetName(tileName(n).toStdString());
    tile->setCursor(PAN_TEMP_1->cursor());
    tile->Stretch = true;
    tile->OnClick = [this, tile] { PAN_TEMP_1_Click(tile); };
    tile->OnDblClick = [this, tile] { PAN_TEMP_1_DblClick(tile); };
    tile->OnMouseDown = [this, tile](Qt::MouseButton b, TShiftState s, int32_t x, int32_t y) {
        PAN_TEMP_1_MouseDown(tile, b, s, x, y);
    };
    tile->OnMouseMove = [this, tile](TShiftState s, int32_t x, int32_t y) {
        PAN_TEMP_1_MouseMove(tile, s, x, y);
    };
    tile->OnMouseUp = [this, tile](Qt::MouseButton b, TShiftState s, int32_t x, int32_t y) {
        PAN_TEMP_1_MouseUp(tile, b, s, x, y);
    };
    if (VPStyleRemoveDouble)
        tile->DoubleClicks = false;
    if (VPStyleRemoveOpaque)
        tile->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The drag-image style has no counterpart: nothing to remove.
    tile->show();
    return tile;
}

// Sets the bar's geometry and tells LayoutTiles how much width to keep free and where the first
// column starts. One pixel less than the bar's width is reserved. With a bar of 16 on the left, a
// panel of 1000 and two columns, 15 are reserved, each tile is 985 / 2 = 492 wide, and the tiles
// start at 16 and 508, ending exactly at 1000.
void TFORM_MAIN::placeScrollBar(int32_t& reservedWidth, int32_t& tileOffset)
{
    const int32_t w = scrollBarWidth();
    const int32_t backWidth = PAN_IMG_BACK->width();
    const int32_t backHeight = PAN_IMG_BACK->height();
    if (!ScrollBarOnVP || PrintPageLayout) {
        // The bar gets no width but is still shown, and its position goes on counting in the image
        // numbers.
        ScrollBar1->setGeometry(ScrollBar1->x(), ScrollBar1->y(), 0, ScrollBar1->height());
        ScrollBar1->show();
        reservedWidth = 0;
        tileOffset = 0;
        return;
    }
    // A window starting less than 10 pixels from the left has its bar on the left. Where the
    // monitor's frame window is a form with Tag 0 or 2, the monitor index decides instead: left on
    // monitor 0, right on the others.
    bool rightSide = x() >= 10;
    if (MonitorFrameWindow) {
        const auto* frame = dynamic_cast<const TForm*>(MonitorFrameWindow(MonitorIndex));
        if (frame != nullptr && (frame->Tag == 0 || frame->Tag == 2))
            rightSide = MonitorIndex != 0;
    }
    if (rightSide) {
        ScrollBar1->setGeometry(backWidth - w, 0, w, backHeight);
        tileOffset = 0;
    } else {
        ScrollBar1->setGeometry(0, 0, w, backHeight);
        tileOffset = w;
    }
    ScrollBar1->show();
    reservedWidth = w - 1;
}

void TFORM_MAIN::LayoutTiles(int32_t code)
{
    if (code == 0)
        code = 1;
    TileLayoutCode = code;
    ScrollBar1->hide();
    // The code is already stored here, so TileRows() and TileCols() answer for the new grid while
    // the tiles keep their old number and places and the bar stays hidden.
    if (width() < 2 || height() < 2)
        return;
    FreePaintDC();

    int32_t reservedWidth = 0;
    int32_t tileOffset = 0;
    placeScrollBar(reservedWidth, tileOffset);

    const int32_t rows = TileRows();
    const int32_t cols = TileCols();
    const int32_t n = rows * cols;
    // Tiles that exist are kept and only missing ones are made: going from 2 x 2 to 2 x 3 adds
    // just tiles 5 and 6.
    for (int32_t k = 1; k <= n; ++k) {
        if (FindTile(k) == nullptr)
            makeTile(k);
    }
    for (int32_t k = n + 1;; ++k) {
        TImage* surplus = FindTile(k);
        if (surplus == nullptr)
            break;
        // The tile may be the sender of the event being handled: it leaves
        // the grid now and is deleted once the event loop runs again.
        surplus->hide();
        surplus->SetName("");
        surplus->setParent(nullptr);
        surplus->deleteLater();
    }

    // Whole-number division: a height of 1000 in three rows gives 333 each and leaves one pixel
    // uncovered at the bottom.
    const int32_t h = PAN_IMG_BACK->height() / rows;
    const int32_t wd = (PAN_IMG_BACK->width() - reservedWidth) / cols;
    for (int32_t k = 1; k <= n; ++k) {
        TImage* tile = FindTile(k);
        // Tiles are numbered from 1, row by row. With three columns, tile 4 is row 2, column 1;
        // tile 6 is row (6 + 2) / 3 = 2 and its remainder 0 stands for column 3.
        const int32_t r = (k + cols - 1) / cols;
        int32_t c = k - (k / cols) * cols;
        if (c == 0)
            c = cols;
        // The page layout leaves a pixel free on each side of a tile. It needs no tileOffset, as
        // placeScrollBar gives 0 here.
        if (PrintPageLayout)
            tile->setGeometry((c - 1) * wd + 1, (r - 1) * h + 1, std::max(0, wd - 2), std::max(0, h - 2));
        else
            tile->setGeometry((c - 1) * wd + tileOffset, (r - 1) * h, wd, h);
        tile->show();
    }
    // Has to follow the placement, because the pictures take their size from the tiles.
    ClearTileBitmaps();
}

void TFORM_MAIN::ClearTileBitmaps()
{
    const QColor back(GetRValue(colViewportBack), GetGValue(colViewportBack), GetBValue(colViewportBack));
    for (int32_t n = 1;; ++n) {
        TImage* tile = FindTile(n);
        if (tile == nullptr)
            break;
        // A picture of the tile's size is filled where it is (a copy someone
        // else holds is detached first and keeps its pixels); only a tile
        // whose size changed gets new memory, whose first touch costs more
        // than the fill.
        const QSize size(std::max(0, tile->width()), std::max(0, tile->height()));
        QImage& current = tile->Picture();
        if (!current.isNull() && current.size() == size && current.format() == QImage::Format_RGB32) {
            current.fill(back);
            tile->update();
            continue;
        }
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(back);
        tile->SetPicture(std::move(picture));
    }
}

// A null pointer or an object outside the grid also gives 1, so the result doesn't prove that the
// object is a tile.
int32_t TFORM_MAIN::TileNumber(const QObject* tile)
{
    const int32_t n = TileRows() * TileCols();
    for (int32_t i = 1; i <= n; ++i) {
        if (tile != nullptr && FindTile(i) == tile)
            return i;
    }
    return 1;
}

// With two columns and scroll position 3, tile 2 shows image 2 * 3 + 2 = 8.
int32_t TFORM_MAIN::TileImageIndex(const QObject* tile)
{
    int32_t number = -1;
    if (const auto* image = dynamic_cast<const TImage*>(tile)) {
        // "PAN_TEMP_" + one or two digits.
        const QString name = image->objectName();
        bool ok = false;
        const int parsed = name.mid(9, name.length() == 10 ? 1 : 2).toInt(&ok, 10);
        number = ok ? parsed : -1;
    }
    return TileCols() * ScrollPosition() + number;
}

// The reverse of TileImageIndex: with two columns at position 3, image 8 is in tile 8 - 6 = 2. An
// image scrolled out of view gives a number that no tile has, hence -1.
int32_t TFORM_MAIN::TileOfImage(int32_t image)
{
    const int32_t t = image - ScrollPosition() * TileCols();
    const TImage* tile = FindTile(t);
    return tile != nullptr && !tile->isHidden() ? t : -1;
}

// Gives the lowest-numbered image marked active, or -1 without a store, a series or such an image.
int32_t TFORM_MAIN::GetActiveImageIndex()
{
    if (Store() == nullptr)
        return -1;
    const SerieBilder* series = Store()->HasSerieBilder(SeriesSlot);
    if (series == nullptr)
        return -1;
    for (int32_t i = 1; i <= series->ImageCount; ++i) {
        const DataChange* change = Store()->HasDataChange(SeriesSlot, i);
        if (change != nullptr && change->ActiveImage)
            return i;
    }
    return -1;
}

// The image in tile 1 at that scroll position: position 3 with two columns gives 7.
int32_t TFORM_MAIN::FirstImageAtPosition(int32_t position)
{
    return position * TileCols() + 1;
}

void TFORM_MAIN::DrawTileFrames()
{
    // A selected window without a series has no active image to mark, so all its tiles get the
    // active frame.
    const bool emptyAndSelected = SeriesSlot == NO_SERIES_SLOT && Selected;
    const int32_t cols = TileCols();
    const int32_t n = TileRows() * cols;
    for (int32_t i = 1; i <= n; ++i) {
        if (TImage* tile = FindTile(i))
            DrawTileFrame(tile, SeriesSlot, emptyAndSelected, cols * ScrollPosition() + i);
    }
}

void TFORM_MAIN::DrawTileFrame(TImage* tile, int32_t series, bool emptyAndSelected, int32_t image)
{
    if (tile == nullptr)
        return;
    // The drop mark (5) goes before the active image (3); the rest get 2, as do tiles beyond the
    // last loaded image.
    int32_t type = 2;
    if (DropTargetMark) {
        type = 5;
    } else {
        const DataChange* change = Store() != nullptr && Store()->IsImageLoaded(series, image)
                                       ? Store()->HasDataChange(series, image)
                                       : nullptr;
        if ((change != nullptr && change->ActiveImage) || emptyAndSelected)
            type = 3;
    }
    if (!tile->Picture().isNull()) {
        // The frame is drawn into the picture's own pixels, so it stays there until they are
        // overwritten, for example by ClearTileBitmaps.
        DeviceContext canvas(&tile->Picture());
        const int32_t w = tile->width();
        const int32_t h = tile->height();
        DrawFrameRect(&canvas, 1, 0, type, h - 2, w - 2, 1);
        DrawFrameRect(&canvas, 0, 0, -1, h, w, 0);
    }
    tile->Repaint();
}
