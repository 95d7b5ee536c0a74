// The corner icons of a tile: where each icon's cell lies, how the badges and
// the two drawn symbols look in their two states, and which of them a paint
// draws. The mouse-down handler hit-tests the same cells.

#include "TFORM_MAIN.h"

#include "FirstTileSurface.h"
#include "GdiPlus.h"
#include "GdiText.h"
#include "OverlayLayers.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TImage.h"
#include "ViewerStoreAccess.h"

#include <QPainter>

#include <cmath>
#include <iterator>

namespace {

// Width in units (c), row (d) and column from the tile's edge (e) of ids 0 to
// 10; every other id has none.
struct IconCell {
    int32_t c;
    int32_t d;
    int32_t e;
};

// The index is the id, so entries must keep their order. Id 5 is three units wide and the rest of
// the ids from 1 up take one; id 0 is an empty cell.
constexpr IconCell IconCells[] = {
    {0, 0, 0}, {1, 3, 2}, {1, 3, 3}, {1, 3, 1}, {1, 4, 1}, {3, 2, 1},
    {1, 3, 4}, {1, 4, 3}, {1, 4, 2}, {1, 5, 2}, {1, 5, 1},
};

constexpr COLORREF IconBlack = RGB(0, 0, 0);

// Gives the surface its text state (font, colours, alignment, background
// mode) back when an icon routine ends.
class SurfaceStateKeeper
{
public:
    // Dereferences the surface at once, so callers test it with drawable() before making a keeper.
    explicit SurfaceStateKeeper(HDC dc) : m_dc(dc), m_saved(dc->State) {}
    // Locals are destroyed in reverse order. A keeper declared ahead of the font and its selection
    // therefore restores the state last, after the selection has ended.
    ~SurfaceStateKeeper() { m_dc->State = m_saved; }
    SurfaceStateKeeper(const SurfaceStateKeeper&) = delete;
    SurfaceStateKeeper& operator=(const SurfaceStateKeeper&) = delete;

private:
    HDC m_dc;
    GdiState m_saved;
};

bool drawable(HDC dc)
{
    return dc != nullptr && dc->IsValid();
}

} // namespace

// ---- cells ---------------------------------------------------------------------

void TFORM_MAIN::CornerIconRectFor(int32_t iconSize, int32_t tileWidth, int32_t id, int32_t side, int32_t& height,
                                   int32_t& width, int32_t& top, int32_t& left)
{
    // An id outside the table yields a zero cell instead of reading past the array: width 0 and
    // top 0.
    const IconCell cell = id >= 0 && id < static_cast<int32_t>(std::size(IconCells)) ? IconCells[id] : IconCell{};
    // Single precision keeps the products of whole line heights whole
    // (1.1 x 20 x 2 is 44, not a hair above it).
    const float u = 1.1f * static_cast<float>(iconSize);
    // The height is one line without the 1.1 factor, while width and position use it. A size of 20
    // gives a cell 22 wide and 20 high, and the rows, 22 apart, keep a gap of 2 pixels.
    height = iconSize;
    width = static_cast<int32_t>(u * static_cast<float>(cell.c));
    top = static_cast<int32_t>(u * static_cast<float>(cell.d));
    // Side 1 counts columns from the left edge, any other value from the right. With size 20, id 5
    // on side 1 starts at 22 and, after the final shift, covers 12 to 78.
    if (side == 1) {
        left = static_cast<int32_t>(u * static_cast<float>(cell.e));
    } else {
        left = static_cast<int32_t>(static_cast<float>(tileWidth) - u * static_cast<float>(cell.e));
        // Counted from the right, a wide cell has to grow leftwards to keep its right edge in line
        // with the one-unit cells. With size 20 and a tile 500 wide, id 5 goes from 478 to 434 and
        // then 424; its width of 66 ends at 490, just as id 3 does from 468 with width 22.
        if (cell.c > 1)
            left -= static_cast<int32_t>(u * static_cast<float>(cell.c - 1));
    }
    left -= 10;
}

int32_t TFORM_MAIN::CornerIconSize()
{
    // The line height is measured on the first tile's surface, not on the one being painted, so
    // painting and box calculation get the same cells whichever surface the icons go to.
    const FirstTileSurface firstTile(PAN_TEMP_1);
    return GetOverlayLineHeight(firstTile.Dc(), SeriesSlot, 1);
}

// Measures the line height anew on each call; a caller with many ids can measure once and use
// CornerIconRectFor. The tile height plays no part because rows count down from the top.
void TFORM_MAIN::CornerIconRect(int32_t tileWidth, int32_t, int32_t id, int32_t side, int32_t& height,
                                int32_t& width, int32_t& top, int32_t& left)
{
    CornerIconRectFor(CornerIconSize(), tileWidth, id, side, height, width, top, left);
}

// ---- the icons -------------------------------------------------------------------

COLORREF TFORM_MAIN::CornerIconColour()
{
    // The text annotation colour in effect, always opaque.
    return ActiveColorSet[6] & 0x00FFFFFFu;
}

// Draws an outlined ellipse filling the cell and centres the letter on it. Normally the disc has
// the annotation colour and the letter is black; inverted swaps the two, and the outline follows
// the letter.
void TFORM_MAIN::DrawLetterBadge(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top,
                                 const TQVString& letter)
{
    if (!drawable(dc))
        return;
    const SurfaceStateKeeper keeper(dc);
    const COLORREF colour = CornerIconColour();
    const COLORREF fill = inverted ? IconBlack : colour;
    const COLORREF ink = inverted ? colour : IconBlack;
    {
        // The inner block ends the graphics object before the font is selected and the text is
        // written.
        GdiPlusGraphics graphics(dc, AntiAliasedAnnotations);
        graphics.FillEllipse(fill, left, top, width, height);
        graphics.DrawEllipse(GdiPlusPen(ink, 1.0f), left, top, width, height);
    }

    TQVString fontName;
    int32_t fontHeight = 0;
    // Just the height is taken from the overlay font; the face is fixed to Arial at weight 900, so
    // fontName goes unused here.
    GetOverlayFont(dc, SeriesSlot, 1, fontName, fontHeight);
    const std::unique_ptr<GdiFont> font =
        CreateFont(fontHeight, 0, 0, 0, 900, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                   static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, "Arial");
    // Declared after the font, so the selection ends before the font it refers to is destroyed.
    const FontSelection selection(dc, font.get());
    dc->State.BkMode = TRANSPARENT;
    dc->State.TextAlign = TA_LEFT | TA_TOP;
    dc->State.TextColor = ink;
    const double letterWidth = TextWidthInFont(letter, font.get());
    const double letterHeight = TextHeightInFont(letter, font.get());
    // The added 0.5 turns the truncation into rounding for positive positions. With left 12, width
    // 22 and a letter 10 wide, 12 + 0.5 + 11 - 5 is 18.5, so the letter starts at 18. Vertically a
    // whole pixel is added instead.
    const int32_t x = static_cast<int32_t>(left + 0.5 + width / 2.0 - letterWidth / 2.0);
    const int32_t y = static_cast<int32_t>(top + 1 + height / 2.0 - letterHeight / 2.0);
    TextOut(dc, x, y, letter);
}

void TFORM_MAIN::DrawQualityIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top)
{
    DrawLetterBadge(dc, left, inverted, height, width, top, "G");
}

void TFORM_MAIN::DrawAllAnnotationsIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width,
                                        int32_t top)
{
    DrawLetterBadge(dc, left, inverted, height, width, top, "A");
}

void TFORM_MAIN::DrawLegendIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top)
{
    DrawLetterBadge(dc, left, inverted, height, width, top, "M");
}

void TFORM_MAIN::DrawPresentationIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width,
                                      int32_t top)
{
    DrawLetterBadge(dc, left, inverted, height, width, top, "P");
}

void TFORM_MAIN::DrawLossyIcon(HDC dc, int32_t left, bool inverted, int32_t height, int32_t width, int32_t top)
{
    DrawLetterBadge(dc, left, inverted, height, width, top, "V");
}

// Has no inverted look and does not test the setting itself: the caller draws it just while
// EdgeEnhancement is set.
void TFORM_MAIN::DrawEdgeIcon(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top)
{
    DrawLetterBadge(dc, left, false, height, width, top, "K");
}

void TFORM_MAIN::DrawSyncIcon(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top)
{
    const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr;
    // Unlike the edge icon, this one tests its own state. A missing store or record counts as off,
    // and the cell then stays empty.
    if (record == nullptr || !record->SyncScroll)
        return;
    DrawLetterBadge(dc, left, false, height, width, top, "S");
}

// Draws a box divided into four by a cross: filled with the annotation colour when the series
// shares its changes, black with coloured lines when it does not or has no record. No text is
// written, so the surface's text state needs no keeper.
void TFORM_MAIN::DrawSeriesCouplingIcon(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top)
{
    if (!drawable(dc))
        return;
    const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr;
    const bool coupled = record != nullptr && record->ShareChanges;
    const COLORREF colour = CornerIconColour();
    // An even width lets the vertical line split the box into equal halves; 23 becomes 22, with 11
    // on each side.
    if (width % 2 != 0)
        --width;
    COLORREF fill = colour;
    COLORREF ink = IconBlack;
    // The black box loses one pixel on every side but keeps its centre. A cell at 12, 66 of 22 x
    // 20 becomes 13, 67 of 20 x 18, and the lines still cross at 23, 76.
    if (!coupled) {
        ++left;
        ++top;
        width -= 2;
        height -= 2;
        fill = IconBlack;
        ink = colour;
    }
    GdiPlusGraphics graphics(dc, AntiAliasedAnnotations);
    graphics.FillRectangle(fill, left, top, width, height);
    graphics.DrawRectangle(GdiPlusPen(ink, 1.0f), left, top, width, height);
    graphics.DrawLine(GdiPlusPen(ink, 1.0f), left, top + height / 2, left + width, top + height / 2);
    graphics.DrawLine(GdiPlusPen(ink, 1.0f), left + width / 2, top, left + width / 2, top + height);
}

// Draws one rising diagonal, or a hatching of parallel ones when ShowAllScoutLines is set. Each
// coloured line has a black shadow one pixel to the right and below.
void TFORM_MAIN::DrawScoutIcon(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top)
{
    if (!drawable(dc))
        return;
    const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr;
    const bool allLines = record != nullptr && record->ShowAllScoutLines;
    const COLORREF colour = CornerIconColour();
    // The inset of one pixel on each side leaves room for the shadow.
    const int32_t x = left + 1;
    const int32_t y = top + 1;
    const int32_t w = width - 2;
    const int32_t h = height - 2;
    // The hatching step is a third of the inner height: a cell 20 high has h 18 and t 6.
    const int32_t t = h / 3;
    GdiPlusGraphics graphics(dc, AntiAliasedAnnotations);
    // A cell below 5 pixels has no room for a hatching (its step would be 0
    // and never advance): it shows the single diagonal.
    if (!allLines || t < 1) {
        graphics.DrawLine(GdiPlusPen(IconBlack, 2.0f), x + 1, y + h + 1, x + w + 1, y + 1);
        graphics.DrawLine(GdiPlusPen(colour, 2.0f), x, y + h, x + w, y);
        return;
    }
    // Lines from the left edge up to the top edge. With h 18 and t 6, k runs 18, 12, 6. The
    // shadows of both halves are drawn before any coloured line, or they would cut into
    // neighbouring strokes.
    for (int32_t k = h; k >= t; k -= t)
        graphics.DrawLine(GdiPlusPen(IconBlack, 2.0f), x + 1, y + k + 1, x + k + 1, y + 1);
    // The other half, from the bottom edge to the right edge. With w 20 and t 6, k runs 6 and 12
    // and stops before 18, which would exceed w - t, that is 14.
    for (int32_t k = t; k <= w - t; k += t)
        graphics.DrawLine(GdiPlusPen(IconBlack, 2.0f), x + k + 1, y + h + 1, x + w + 1, y + k);
    for (int32_t k = h; k >= t; k -= t)
        graphics.DrawLine(GdiPlusPen(colour, 2.0f), x, y + k, x + k, y);
    for (int32_t k = t; k <= w - t; k += t)
        graphics.DrawLine(GdiPlusPen(colour, 2.0f), x + k, y + h, x + w, y + k - 1);
}

// Draws the wide label box and its word. Unlike the letter badges it uses the overlay font's own
// face, at the light weight 200, and has one look only.
void TFORM_MAIN::DrawMarkedBadge(HDC dc, int32_t left, int32_t height, int32_t width, int32_t top)
{
    if (!drawable(dc))
        return;
    const SurfaceStateKeeper keeper(dc);
    {
        GdiPlusGraphics graphics(dc, AntiAliasedAnnotations);
        graphics.FillRectangle(CornerIconColour(), left, top, width, height);
        graphics.DrawRectangle(GdiPlusPen(IconBlack, 1.0f), left, top, width, height);
    }
    TQVString fontName;
    int32_t fontHeight = 0;
    GetOverlayFont(dc, SeriesSlot, 1, fontName, fontHeight);
    const std::unique_ptr<GdiFont> font =
        CreateFont(fontHeight, 0, 0, 0, 200, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                   static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, fontName);
    const FontSelection selection(dc, font.get());
    dc->State.TextColor = IconBlack;
    dc->State.BkMode = TRANSPARENT;
    dc->State.TextAlign = TA_CENTER | TA_TOP;
    // With TA_CENTER the x passed is the middle of the text. For a cell at 12, 44 of 66 x 20 that
    // is 12 + 1 + 33 = 46, and the text's top lies a tenth of the height down, also at 46.
    TextOut(dc, static_cast<int32_t>(left + 1 + width / 2.0), static_cast<int32_t>(top + height * 0.1), "markiert");
}

// ---- the paint's step -----------------------------------------------------------

TFORM_MAIN::CornerIconGroups TFORM_MAIN::CornerIconGroupsOf(const TilePaint& paint, const DataChange& change)
{
    // Either kind of printing holds back the badges, the lossy mark and the marked label; the
    // switches do not test it.
    const bool printing = PrintPageLayout || PrintViewport;
    const bool notDragPicture = paint.Mode != -2;
    CornerIconGroups groups;
    groups.Badges = !paint.SmallTile && !ScoutInsetSuppressed && SwitchButtonsOn && !printing && !change.DoseReport &&
                    notDragPicture;
    // Does not depend on SwitchButtonsOn, so the lossy mark stays on screen when the user's
    // buttons are hidden.
    groups.Lossy = change.LossyCompressed && !paint.SmallTile && !ScoutInsetSuppressed && !printing &&
                   !change.DoseReport && notDragPicture;
    groups.Switches =
        !paint.SmallTile && !ScoutInsetSuppressed && !change.DoseReport && SwitchButtonsOn && notDragPicture;
    // Tests neither the tile size, the paint mode, the scout inset nor the dose report, so a small
    // tile can carry this label while its other icons are left out.
    groups.Marked = change.Marked && SwitchButtonsOn && !printing;
    return groups;
}

// Gives the boxes by group, not by icon actually drawn. Cell 8 is listed without a measurement,
// and cells 2 and 6 while their settings are off, so the result can cover more than the paint
// touches. It takes its groups from the same function as the paint, but the id lists here must be
// kept in step with the cells used there.
std::vector<QRect> TFORM_MAIN::CornerIconBoxes(const TilePaint& paint)
{
    if (Store() == nullptr)
        return {};
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    const SerieBilder* record = Store()->HasSerieBilder(paint.Series);
    if (change == nullptr || record == nullptr)
        return {};
    const CornerIconGroups groups = CornerIconGroupsOf(paint, *change);
    std::vector<int32_t> ids;
    if (groups.Badges)
        ids.insert(ids.end(), {1, 8});
    if (groups.Lossy)
        ids.push_back(7);
    if (groups.Switches)
        ids.insert(ids.end(), {2, 3, 4, 6});
    if (groups.Marked)
        ids.push_back(5);
    if (ids.empty())
        return {};
    // Measured once for all ids, since the size is the same for each.
    const int32_t size = CornerIconSize();
    std::vector<QRect> boxes;
    for (const int32_t id : ids) {
        int32_t height = 0;
        int32_t width = 0;
        int32_t top = 0;
        int32_t left = 0;
        CornerIconRectFor(size, paint.W, id, record->MammoSide, height, width, top, left);
        // The outlines take the pixel past the cell's right and bottom.
        boxes.emplace_back(left, top, width + 1, height + 1);
    }
    return boxes;
}

void TFORM_MAIN::PaintCornerIcons(TilePaint& paint)
{
    if (Store() == nullptr)
        return;
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    const SerieBilder* record = Store()->HasSerieBilder(paint.Series);
    if (change == nullptr || record == nullptr)
        return;
    const bool printing = PrintPageLayout || PrintViewport;
    const CornerIconGroups groups = CornerIconGroupsOf(paint, *change);
    const bool gateA = groups.Badges;
    bool measurement = false;
    // The result matters just together with the badges, which printing switches off, so the search
    // through the annotations is skipped then. One measurement is enough to end it.
    if (!printing) {
        if (const tagFrameDataEx* frame = Store()->GetFrameData(paint.Series, paint.Image, paint.Frame)) {
            for (const std::unique_ptr<BQVAnnotation>& annotation : frame->Annotations) {
                if (annotation != nullptr && IsMeasurementType(annotation->GetType())) {
                    measurement = true;
                    break;
                }
            }
        }
    }
    const bool lossy = groups.Lossy;
    const bool switches = groups.Switches;
    const bool marked = groups.Marked;
    // Leaves before any font is looked up or key built when no group is on.
    if (!gateA && !lossy && !switches && !marked)
        return;

    const int32_t side = record->MammoSide;
    // Takes the surface as a parameter because it runs either on the tile itself or through the
    // kept overlays. It captures locals by reference, so it must not be called after this method
    // has returned.
    const auto draw = [&](HDC dc) {
        int32_t height = 0;
        int32_t width = 0;
        int32_t top = 0;
        int32_t left = 0;
        // Fills the four shared variables, so it has to run before each icon. It returns height,
        // width, top, left, whereas the icon routines take left first; all are plain integers, and
        // the compiler would not notice a mix-up.
        auto cell = [&](int32_t id) { CornerIconRect(paint.W, paint.H, id, side, height, width, top, left); };
        if (gateA) {
            cell(1);
            // The badge is coloured while Smooth is on and black while it is off.
            DrawQualityIcon(dc, left, !Smooth, height, width, top);
        }
        if (measurement && gateA) {
            cell(8);
            DrawLegendIcon(dc, left, !record->ShowAnnotationLegend, height, width, top);
        }
        // Uses cell 1 again and has to come after the quality badge: its filled ellipse covers the
        // G, so a series with annotations shows the A there.
        if (paint.SeriesHasAnnotations && gateA) {
            cell(1);
            // The flag is passed as it stands, not negated as for G and M: this badge turns black
            // when AnnotationsAllImages is set.
            DrawAllAnnotationsIcon(dc, left, record->AnnotationsAllImages, height, width, top);
        }
        if (lossy) {
            cell(7);
            DrawLossyIcon(dc, left, false, height, width, top);
        }
        if (switches) {
            cell(3);
            DrawSeriesCouplingIcon(dc, left, height, width, top);
            cell(4);
            DrawScoutIcon(dc, left, height, width, top);
            cell(2);
            DrawSyncIcon(dc, left, height, width, top);
            if (record->EdgeEnhancement) {
                cell(6);
                DrawEdgeIcon(dc, left, height, width, top);
            }
        }
        if (marked) {
            cell(5);
            DrawMarkedBadge(dc, left, height, width, top);
        }
    };
    // Printing draws straight onto the target even when overlay pictures are kept.
    if (!KeepOverlayPictures || printing) {
        draw(paint.Dc);
        return;
    }

    // What the icons show: which are drawn and in which state, their cells,
    // colour and letter font.
    TQVString fontName;
    int32_t fontHeight = 0;
    GetOverlayFont(paint.Dc, SeriesSlot, 1, fontName, fontHeight);
    const int32_t dpi = paint.Dc->Device() != nullptr ? paint.Dc->Device()->logicalDpiY() : 0;
    const auto bit = [](bool on) { return on ? '1' : '0'; };
    // Everything that changes the look of draw must be in this key; a state used there but missing
    // here would give two different pictures the same key. The flags are one character each and
    // need no separator, but the numbers do: without one, 1 and 23 would read like 12 and 3.
    const std::string key = std::string("icons\x1f") + bit(gateA) + bit(measurement) + bit(paint.SeriesHasAnnotations) +
                            bit(lossy) + bit(switches) + bit(marked) + bit(Smooth) +
                            bit(record->ShowAnnotationLegend) + bit(record->AnnotationsAllImages) +
                            bit(record->ShareChanges) + bit(record->ShowAllScoutLines) + bit(record->SyncScroll) +
                            bit(record->EdgeEnhancement) + bit(AntiAliasedAnnotations) + '\x1f' +
                            std::to_string(side) + '\x1f' + std::to_string(paint.W) + 'x' + std::to_string(paint.H) +
                            '\x1f' + std::to_string(CornerIconSize()) + '\x1f' +
                            std::to_string(paint.Dc->ResolveColor(CornerIconColour()).rgba()) + '\x1f' +
                            std::to_string(fontHeight) + '\x1f' + std::to_string(FontQuality) + '\x1f' +
                            std::to_string(dpi) + '\x1f' + fontName;
    // Made at the first paint that needs it and held in the member for later ones.
    if (KeptOverlays == nullptr)
        KeptOverlays = std::make_shared<OverlayLayers>();
    KeptOverlays->Draw(paint.Dc, key, draw);
}
