// Warnings, sync offset, orientation letters and marks over a tile's image.
// What stays put between paints (banner texts, letters) is drawn before the
// paint-cache snapshot; what changes from paint to paint (3D cursor and its
// frame-of-reference warning, loading pie, colour bar, window start mark)
// after it, so the cache can be reused.

#include "TFORM_MAIN.h"

#include "DeviceContext.h"
#include "FormatFloat.h"
#include "GdiDrawing.h"
#include "GdiText.h"
#include "HintFilter.h"
#include "ImageCentre.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "ShadowOffsets.h"
#include "ShadowText.h"
#include "TDataMan.h"
#include "TItemData.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The red of the non-square pixel warning (COLORREF 0x3C3CFF).
constexpr COLORREF NonSquareWarningColour = RGB(255, 60, 60);

// Where the loading pie sits: a disc of 24 pixels at the tile's top left.
constexpr int32_t LoadingPieLeft = 20;
constexpr int32_t LoadingPieRight = 44;

// How far a banner's text keeps from the tile's sides: its shadow copies
// and a little air.
constexpr int32_t BannerSideMargin = 4;

// Two texts centred at the top of the tile, shadowed, one below the other;
// each wraps at blanks where it is wider than the tile, so that a narrow
// tile shows every word. Each shadow copy writes all lines at its offset,
// then all lines are written in the colour.
void drawTwoLineBanner(HDC dc, int32_t tileWidth, int32_t lineHeight, const TQVString& line1,
                       const TQVString& line2, COLORREF colour, bool printing)
{
    dc->State.TextAlign = TA_CENTER | TA_TOP;
    const QFontMetrics metrics =
        dc->Device() != nullptr ? QFontMetrics(dc->State.Font, dc->Device()) : QFontMetrics(dc->State.Font);
    const int32_t width = std::max(1, tileWidth - 2 * BannerSideMargin);
    std::vector<TQVString> lines;
    for (const TQVString& text : {line1, line2})
        for (const QString& line : WrapHintText(QString::fromStdString(text), width, metrics).split('\n'))
            lines.push_back(line.toStdString());
    const int32_t x = tileWidth / 2;
    const auto writeLines = [&](int32_t dx, int32_t dy) {
        for (size_t i = 0; i < lines.size(); ++i)
            TextOut(dc, x + dx, static_cast<int32_t>(i + 1) * lineHeight + 6 + dy, lines[i]);
    };
    dc->State.TextColor = RGB(0, 0, 0);
    const int32_t copies = ShadowCopyCount(printing);
    for (int32_t i = 0; i < copies; ++i) {
        int32_t dx = 0;
        int32_t dy = 0;
        GetShadowOffset(i, dx, dy);
        writeLines(dx, dy);
    }
    dc->State.TextColor = colour;
    writeLines(0, 0);
}

// One 8-byte label of the orientation block as a text of at most 15
// characters (a label without its terminating zero is cut at its slot).
TQVString orientationLabel(const char (&labels)[64], size_t offset)
{
    char buffer[16] = {};
    std::memcpy(buffer, labels + offset, 8);
    return TQVString(buffer);
}

// The radial point of the loading pie at an angle given in degrees, at
// radius 100 around the disc's centre; the angle goes to radians as a
// 32-bit float and the coordinates are truncated.
POINT loadingPieRay(float degrees)
{
    const int32_t centre = (LoadingPieLeft + LoadingPieRight) / 2;
    const float radians = static_cast<float>(degrees * M_PI / 180.0);
    return POINT{static_cast<int32_t>(centre + 100.0 * std::cos(radians)),
                 static_cast<int32_t>(centre - 100.0 * std::sin(radians))};
}

// How far a letter's shadow copies reach beyond its box.
constexpr int32_t LetterShadowReach = 2;

// How far a letter moves along its edge (along y for the letters at the
// left and right edges, along x for those at the top and bottom) from its
// place so that its box, shadow included, covers none of the boxes taken
// (corner texts and icons) and stays inside the tile: the least such move.
// None where it is clear already or where no place along the edge is.
QPoint letterClearOf(const QRect& letter, bool alongY, const QRect& tile, const std::vector<QRect>& taken)
{
    if (letter.isEmpty())
        return QPoint();
    const QRect reach = letter.adjusted(-LetterShadowReach, -LetterShadowReach, LetterShadowReach, LetterShadowReach);
    std::vector<int32_t> moves{0};
    for (const QRect& box : taken) {
        if (alongY) {
            moves.push_back(box.top() - 1 - reach.bottom());
            moves.push_back(box.bottom() + 1 - reach.top());
        } else {
            moves.push_back(box.left() - 1 - reach.right());
            moves.push_back(box.right() + 1 - reach.left());
        }
    }
    std::stable_sort(moves.begin(), moves.end(), [](int32_t a, int32_t b) { return std::abs(a) < std::abs(b); });
    for (const int32_t move : moves) {
        const QPoint step = alongY ? QPoint(0, move) : QPoint(move, 0);
        const QRect moved = letter.translated(step);
        const QRect movedReach = reach.translated(step);
        if (move != 0 && !tile.contains(moved))
            continue;
        if (std::none_of(taken.begin(), taken.end(), [&](const QRect& box) { return box.intersects(movedReach); }))
            return step;
    }
    return QPoint();
}

} // namespace

// ---- before the snapshot: banner texts and orientation letters ----------------

void TFORM_MAIN::PaintWarningsAndLetters(TilePaint& paint)
{
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    if (change == nullptr)
        return;
    HDC dc = paint.Dc;

    // 1. Non-square pixels: drawn whatever the window or the paint mode.
    if (!FixAsymPixelSpacing && WarnAsymPixelSpacing &&
        std::fabs(std::fabs(change->ColumnSpacing) - std::fabs(change->RowSpacing)) > AsymPixelSpacing) {
        const TQVString line1 = "Die Pixel in den Bilddaten sind nicht quadratisch skaliert.";
        const TQVString line2 = "Es können Verzerrungen in der Bilddarstellung sowie Fehler bei der "
                                "Positionierung von Scoutlinien auftreten";
        drawTwoLineBanner(dc, paint.W, TextHeightInFont(line1, paint.Font), line1, line2, NonSquareWarningColour,
                          PrintViewport);
    }

    // 2. Distance of the series' image 1 from where it stood when the
    //    synchronisation started.
    const SerieBilder* record = Store()->HasSerieBilder(paint.Series);
    if (!ScoutInsetSuppressed && !PrintPageLayout && !PrintViewport && record != nullptr && record->SyncScroll &&
        record->SyncReferenceSet) {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        GetImageCentre(Store(), paint.Series, 1, x, y, z);
        const double dx = static_cast<double>(x) - record->SyncReference[0];
        const double dy = static_cast<double>(y) - record->SyncReference[1];
        const double dz = static_cast<double>(z) - record->SyncReference[2];
        const TQVString text = "Sync Offset: " + FormatFloat("#,##0.00", std::sqrt(dx * dx + dy * dy + dz * dz));
        dc->State.TextAlign = TA_CENTER | TA_TOP;
        ShadowTextOut(dc, paint.W / 2, TextHeightInFont(text, paint.Font) + 6, text, ActiveColorSet[6],
                      PrintViewport);
    }

    // 3. Orientation letters, where the picture is big enough to carry them.
    const bool bigEnough = PrintPageLayout || PrintViewport || (paint.W > 250 && paint.H > 300) ||
                           TileRows() * TileCols() == 1;
    if (ScoutInsetSuppressed || !paint.ShowOrientation || change->DoseReport || !bigEnough)
        return;
    char labels[64];
    std::memcpy(labels, change->OrientationLabels, sizeof labels);
    SwapOrientationLetters(*change, labels);
    const TQVString top = orientationLabel(labels, 0);
    const TQVString bottom = orientationLabel(labels, 8);
    const TQVString left = orientationLabel(labels, 16);
    const TQVString right = orientationLabel(labels, 24);
    // Each letter at its place on its edge, moved along the edge where the
    // corner texts or the corner icons (both as large as the text size)
    // reach it: they never cover each other.
    struct Letter {
        const TQVString& Text;
        uint32_t Align;
        QPoint At;
        bool AlongY;
    };
    std::array<Letter, 4> letters{{{top, TA_CENTER | TA_TOP, QPoint(paint.W / 2, 0), false},
                                   {left, TA_LEFT | TA_BASELINE, QPoint(3, paint.H / 2), true},
                                   {bottom, TA_CENTER | TA_BOTTOM, QPoint(paint.W / 2, paint.H), false},
                                   {right, TA_RIGHT | TA_BASELINE, QPoint(paint.W - 4, paint.H / 2), true}}};
    const QRect tile(0, 0, paint.W, paint.H);
    std::vector<QRect> taken = paint.OverlayTextBoxes;
    for (const QRect& icon : CornerIconBoxes(paint))
        taken.push_back(icon);
    // The ruler stands at the middle of a side edge, where that edge's
    // letters stand too: they step in from the edge beside it, at their
    // height, so that neither is written through the other.
    for (Letter& letter : letters) {
        dc->State.TextAlign = letter.Align;
        for (const QRect& ruler : {paint.Ruler.Strokes, paint.Ruler.Label}) {
            const QRect box = TextBox(dc, letter.At.x(), letter.At.y(), letter.Text);
            if (!letter.AlongY || box.isEmpty() || ruler.isEmpty() ||
                !box.adjusted(-LetterShadowReach, -LetterShadowReach, LetterShadowReach, LetterShadowReach)
                     .intersects(ruler))
                continue;
            const bool rightEdge = box.center().x() > paint.W / 2;
            letter.At.rx() += rightEdge ? ruler.left() - 1 - (box.right() + LetterShadowReach)
                                        : ruler.right() + 1 - (box.left() - LetterShadowReach);
        }
        letter.At +=
            letterClearOf(TextBox(dc, letter.At.x(), letter.At.y(), letter.Text), letter.AlongY, tile, taken);
    }
    const auto writeLabels = [&](int32_t dx, int32_t dy) {
        for (const Letter& letter : letters) {
            dc->State.TextAlign = letter.Align;
            TextOut(dc, letter.At.x() + dx, letter.At.y() + dy, letter.Text);
        }
        dc->State.TextAlign = TA_LEFT | TA_TOP;
    };
    dc->State.BkMode = ActiveTextBackMode;
    dc->State.TextColor = RGB(0, 0, 0);
    const int32_t copies = ShadowCopyCount(PrintViewport);
    for (int32_t i = 0; i < copies; ++i) {
        int32_t dx = 0;
        int32_t dy = 0;
        GetShadowOffset(i, dx, dy);
        writeLabels(dx, dy);
    }
    dc->State.BkColor = ActiveColorSet[8];
    dc->State.TextColor = ActiveColorSet[6];
    writeLabels(0, 0);
}

// ---- after the snapshot: marks, warning, pie, colour bar, start mark ----------

void TFORM_MAIN::PaintTileMarks(TilePaint& paint)
{
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    const SerieBilder* record = Store()->HasSerieBilder(paint.Series);
    HDC dc = paint.Dc;

    // 8. The 3D-cursor mark. Its position counts from the picture's own
    //    origin, which lies outside the tile when the image is panned or
    //    larger than the tile; the clipped rectangle would move the mark.
    if (change != nullptr && change->CursorMarkShown && !(change->CursorMarkX == -1 && change->CursorMarkY == -1)) {
        const int32_t x = change->CursorMarkX + paint.Unclipped.left;
        const int32_t y = change->CursorMarkY + paint.Unclipped.top;
        if (Draw3DCursorCall)
            Draw3DCursorCall(dc, x, y);
        else
            Draw3DCursor(dc, x, y);
        if (!FrameOfRefStrict &&
            !SharesFrameOfReference(change->CursorMarkSeries, change->CursorMarkImage, paint.Image, paint.Series))
            paint.FrameOfReferenceMismatch = true;
    }

    // 9. Frame-of-reference warning.
    if (paint.FrameOfReferenceMismatch) {
        const TQVString line1 = FrameOfRefShort ? FrameOfRefShortString : GetUiText(1150);
        const TQVString line2 = FrameOfRefShort ? TQVString() : GetUiText(1152);
        drawTwoLineBanner(dc, paint.W, TextHeightInFont(line1, paint.Font), line1, line2, ActiveColorSet[10],
                          PrintViewport);
    }

    // 10. Loading pie.
    if (Loading && record != nullptr && record->ImageCount > 1)
        PaintLoadingPie(dc, paint.Series, *record);

    // 11. Colour bar.
    if (PaletteBarOn && !ScoutInsetSuppressed && paint.Mode != -2)
        PaintColourBar(paint);

    // 12. Window start mark.
    if (ShowCWStartPoint && !MagnifierDrag && WindowDrag && WindowDragSeries == paint.Series &&
        WindowDragImage == paint.Image && DragStartX != -1 && DragStartY != -1) {
        const GdiState saved = dc->State;
        SelectSolidPen(dc, 1, RGB(0, 0, 0));
        SelectSolidBrush(dc, ActiveColorSet[6]);
        for (const int32_t r : {15, 2, 1})
            Ellipse(dc, DragStartX - r, DragStartY - r, DragStartX + r, DragStartY + r);
        dc->State.Pen = saved.Pen;
        dc->State.Brush = saved.Brush;
    }
}

float TFORM_MAIN::LoadingPieShare(int32_t series, const SerieBilder& record)
{
    int32_t expected = record.ItemData != nullptr ? record.ItemData->GetImageCount() : 0;
    if (expected == 0)
        expected = record.ImageCount;
    if (expected <= 0)
        return 0.0f;
    float share = 0.0f;
    if (record.ImageCount == expected) {
        int32_t inMemory = 0;
        for (int32_t i = 1; i <= record.ImageCount; ++i) {
            if (Store()->PeekHDO(series, i) != nullptr)
                ++inMemory;
        }
        share = static_cast<float>(inMemory) / static_cast<float>(expected) * 100.0f;
    } else {
        share = static_cast<float>(record.ImageCount) / static_cast<float>(expected) * 100.0f;
    }
    // More records than the navigator expects would wrap the wedge round
    // past 12 o'clock and show less than was loaded.
    return std::clamp(share, 0.0f, 100.0f);
}

void TFORM_MAIN::PaintLoadingPie(HDC dc, int32_t series, const SerieBilder& record)
{
    const float share = LoadingPieShare(series, record);
    const GdiState saved = dc->State;
    SelectSolidPen(dc, 1, ActiveColorSet[10]);
    SelectSolidBrush(dc, RGB(0, 0, 0));
    Ellipse(dc, LoadingPieLeft, LoadingPieLeft, LoadingPieRight, LoadingPieRight);
    SelectSolidBrush(dc, ActiveColorSet[10]);
    SetArcDirection(dc, AD_CLOCKWISE);
    // A pie whose two rays meet is a whole disc: with nothing loaded the
    // black disc stays empty.
    if (share > 0.0f) {
        const POINT start = loadingPieRay(360.0f - (-90.0f));
        const POINT end = loadingPieRay(360.0f - (3.6f * share - 90.0f));
        Pie(dc, LoadingPieLeft, LoadingPieLeft, LoadingPieRight, LoadingPieRight, start.x, start.y, end.x, end.y);
    }
    // The arc direction stays clockwise; pen and brush go back.
    dc->State.Pen = saved.Pen;
    dc->State.Brush = saved.Brush;
}
