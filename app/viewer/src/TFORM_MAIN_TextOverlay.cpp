// The text overlay of a tile: the header texts of the image's layout copy,
// gathered towards the four corners on the layout's grid, with the measurement
// legend and the presentation-state layer names at the right edge. Every text
// gets its black shadow copies first, so that it stays readable on any image.

#include "TFORM_MAIN.h"

#include "ControllerGlobals.h"
#include "GdiText.h"
#include "MeasurementLegend.h"
#include "OverlayLayers.h"
#include "OverlayTextWriter.h"
#include "SettingsGlobals.h"
#include "ShadowOffsets.h"
#include "ShadowText.h"
#include "TDataMan.h"
#include "TFORM_MAIN_Repaint.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "ViewerTruncation.h"
#include "WindowValues.h"

#include <QRect>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace {

// Distance of the texts from the tile's edges, in pixels.
constexpr int32_t OverlayMargin = 3;
// Entries of one corner and line lying within this many grid columns of
// their edge are written as one line.
constexpr int32_t MergingColumns = 6;
// The size of the drag picture and the magnifier pictures, whose overlay is
// always written in small characters.
constexpr int32_t PictureSide = 216;
constexpr int32_t SmallCharacterHeight = -8;

constexpr int32_t WindowCentreElement = 0x1050;
constexpr int32_t WindowWidthElement = 0x1051;
constexpr int32_t WindowGroup = 0x0028;

// The entries in use: those before the first with group or element 0.
int32_t overlayEntryCount(const OverlayLayout& layout)
{
    int32_t count = 0;
    while (count < OverlayLayout::MaxEntries && layout.Entries[count].Group != 0 &&
           layout.Entries[count].Element != 0)
        ++count;
    return count;
}

// "+13" for 13, "-2" for -2, "0" for 0.
TQVString signedPercent(int32_t value)
{
    return value > 0 ? "+" + TQVString(value) : TQVString(value);
}

// Brightness and contrast of a window record in tenths: B is the centre
// negated, C the width.
TQVString brightnessContrastText(const tagCW* window)
{
    const int32_t centre = window != nullptr ? TruncateToInt(std::round(window->Centre)) : 0;
    const int32_t width = window != nullptr ? TruncateToInt(std::round(window->Width)) : 0;
    return "B: " + signedPercent(-(centre / 10)) + "%  C: " + signedPercent(width / 10) + "%";
}

// One header entry's font: the layout's face in the entry's style.
struct HeaderFont {
    std::unique_ptr<GdiFont> Font;
    int32_t LineHeight = 0;
};

// A header entry as the layout places it: its text, the font of its style,
// its reference point and alignment. Shaping and measuring it waits until
// the overlay is drawn rather than laid from its kept picture.
struct HeaderEntry {
    TQVString Text;
    size_t Style = 0;
    int32_t X = 0;
    int32_t Y = 0;
    uint32_t Align = 0;
};

// Numbers appended to a key, each after a field separator.
void appendNumbers(std::string& key, std::initializer_list<int64_t> values)
{
    for (const int64_t value : values) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
        key += '\x1f';
        key.append(digits, end);
    }
}

// Everything the overlay's picture depends on: the tile's size, the shadow
// copies, the header's font, each text with its style, place and alignment
// (which fix where its shaped glyphs stand), the legend's lines and colours.
// Built on every paint, so appended into one string rather than joined from
// temporary pieces.
std::string textOverlayKey(HDC dc, OverlayLayers& layers, const std::vector<HeaderEntry>& header, int32_t fontHeight,
                           const std::string& face, const OverlayLegend& legend, int32_t tileHeight,
                           int32_t tileWidth, int32_t copies)
{
    const int32_t dpi = dc->Device() != nullptr ? dc->Device()->logicalDpiY() : 0;
    size_t length = 96 + face.size();
    for (const HeaderEntry& entry : header)
        length += 32 + entry.Text.size();
    for (const LegendLine& line : legend.Lines)
        length += 16 + line.Text.size();
    std::string key;
    key.reserve(length);
    key += "text";
    appendNumbers(key, {tileWidth, tileHeight, copies, dc->ResolveColor(colTextAnnotation).rgba(), dpi, fontHeight,
                        FontQuality});
    key += '\x1f';
    key += face;
    for (const HeaderEntry& entry : header) {
        key += '\x1e';
        appendNumbers(key, {static_cast<int64_t>(entry.Style), entry.X, entry.Y, entry.Align});
        key += '\x1f';
        key += entry.Text;
    }
    if (legend.Lines.empty())
        return key;
    key += "\x1dlegend\x1f";
    if (legend.Font != nullptr)
        key += layers.FontKey(legend.Font->Font);
    appendNumbers(key, {legend.LineHeight, legend.Origin.x(), legend.Origin.y()});
    for (const LegendLine& line : legend.Lines) {
        COLORREF colour = colTextAnnotation;
        if (LegendAnnotationColor)
            colour = line.Result == CurrentAnnotation ? colAnnotationMove : colAnnotation;
        key += '\x1e';
        appendNumbers(key, {dc->ResolveColor(colour).rgba()});
        key += '\x1f';
        key += line.Text;
    }
    return key;
}

} // namespace

TQVString TFORM_MAIN::WindowInfoText(const OverlayLayout& layout, int32_t entry, int32_t, int32_t, int32_t image,
                                     int32_t series)
{
    if (entry < 0 || entry >= OverlayLayout::MaxEntries)
        return TQVString();
    const OverlayLayoutEntry& e = layout.Entries[entry];
    const TQVString composed(std::string(LayoutText(e.ValueText)));
    const bool centre = e.Group == WindowGroup && e.Element == WindowCentreElement;
    const bool width = e.Group == WindowGroup && e.Element == WindowWidthElement;
    if (!centre && !width)
        return composed;
    const DataChange* change = LoadedDataChange(Store(), series, image);
    if (change == nullptr)
        return composed;

    if (change->ColorImage) {
        if (centre)
            return brightnessContrastText(Store()->HasCWStruct(series, image));
        // The control record's depth is the header's: bits stored times
        // samples, so an 8-bit RGB image says 24 already.
        const tagCtrl* control = Store()->HasControlStruct(series, image);
        const int32_t depth = control != nullptr ? control->BitDepth : 0;
        return TQVString(depth) + "-Bit " + change->Photometric;
    }
    const VoiLutParam* current = change->CurrentVoiLut;
    if (current == nullptr)
        return composed;
    if (current->Kind == 1 || current->Kind == 6) {
        if (centre)
            return brightnessContrastText(Store()->HasCWStruct(series, image));
        return "C/W: " + TQVString(std::string(LayoutText(current->Name)));
    }
    if (current->Centre == 0 && current->Width == 0)
        return composed;
    const TQVString value(WindowValueText(centre ? current->Centre : current->Width));
    const std::string_view label = LayoutText(e.Label);
    return label.empty() ? value : TQVString(std::string(label)) + " " + value;
}

TQVString TFORM_MAIN::ComposeOverlayEntryText(const OverlayLayout& layout, int32_t entry, int32_t tileHeight,
                                              int32_t tileWidth, int32_t image, int32_t series)
{
    const int32_t count = overlayEntryCount(layout);
    if (entry < 0 || entry >= count)
        return TQVString();
    const OverlayLayoutEntry& n = layout.Entries[entry];
    const bool leftHalf = n.Left == 1;
    auto nearEdge = [&](const OverlayLayoutEntry& e) {
        return leftHalf ? e.Column < MergingColumns : layout.Cols - e.Column < MergingColumns;
    };
    bool merging = false;
    std::vector<int32_t> appended;
    for (int32_t p = 0; p < count; ++p) {
        const OverlayLayoutEntry& other = layout.Entries[p];
        if (p == entry || other.Left != n.Left || other.Top != n.Top || other.Row != n.Row || !nearEdge(other))
            continue;
        merging = true;
        const bool further = leftHalf ? other.Column > n.Column : other.Column < n.Column;
        if (further)
            appended.push_back(p);
        else if (nearEdge(n))
            return TQVString();   // an entry nearer the edge carries the line
    }
    const TQVString own = WindowInfoText(layout, entry, tileHeight, tileWidth, image, series);
    if (!merging)
        return own;
    TQVString line;
    if (leftHalf) {
        line = own;
        for (const int32_t p : appended)
            line += WindowInfoText(layout, p, tileHeight, tileWidth, image, series);
    } else {
        for (auto p = appended.rbegin(); p != appended.rend(); ++p)
            line += WindowInfoText(layout, *p, tileHeight, tileWidth, image, series);
        line += own;
    }
    return line;
}

void TFORM_MAIN::RemoveRepeatedOverlayTexts(OverlayLayout& layout)
{
    if (RemoveRepeatedOverlayTextsCall) {
        RemoveRepeatedOverlayTextsCall(*this, layout);
        return;
    }
    if (ViewerUpCalls.RemoveSameOverlayTags)
        ViewerUpCalls.RemoveSameOverlayTags(*this, layout);
}

void TFORM_MAIN::DrawTextOverlay(HDC dc, int32_t series, bool legendOnly, int32_t tileHeight, int32_t tileWidth,
                                 int32_t image, std::vector<QRect>* textBoxes, const LegendSurroundings* surroundings)
{
    if (dc == nullptr || !dc->IsValid())
        return;
    const bool picture = tileWidth == PictureSide && tileHeight == PictureSide;
    const bool paperOrPage = PrintViewport || ThumbnailFonts;
    if (!picture && !paperOrPage && (tileWidth < 250 || tileHeight < 300) && TileRows() * TileCols() > 1)
        return;
    const DataChange* change = LoadedDataChange(Store(), series, image);
    if (change == nullptr)
        return;

    // The image's own copy is never changed: the repeated texts of a page
    // are removed from a copy of it.
    const OverlayLayout* source = paperOrPage ? change->PrintOverlay.get() : change->ScreenOverlay.get();
    std::unique_ptr<OverlayLayout> copy;
    if (source == nullptr || (paperOrPage && PrintOnlyDifferentText)) {
        copy = std::make_unique<OverlayLayout>();
        if (source != nullptr)
            *copy = *source;
        if (paperOrPage && PrintOnlyDifferentText)
            RemoveRepeatedOverlayTexts(*copy);
    }
    const OverlayLayout* layout = copy != nullptr ? copy.get() : source;

    dc->State.TextColor = RGB(0, 0, 0);
    dc->State.BkMode = TRANSPARENT;
    const int32_t copies = ShadowCopyCount(PrintViewport);

    OverlayLegend legend = GatherOverlayLegend(dc, series, image);

    // The header entries: their texts, fonts and places are the same in
    // every pass, so each is prepared once, and only when the overlay is
    // drawn: a kept picture needs no shaping.
    const int32_t count = (layout->Cols > 0 && layout->Rows > 0) ? overlayEntryCount(*layout) : 0;
    int32_t fontHeight = 0;
    if (PrintViewport)
        fontHeight = PrintTextHeight;
    else if (ThumbnailFonts || picture)
        fontHeight = SmallCharacterHeight;
    else
        fontHeight = -MulDiv(layout->FontSize, ScreenPixelsPerInchY, 72);
    const std::string face(LayoutText(layout->FontName));
    std::array<HeaderFont, 16> fonts;
    std::vector<HeaderEntry> entries;
    std::vector<TQVString> texts;
    std::vector<QRect> placedBoxes;
    if (!legendOnly) {
        for (int32_t k = 0; k < count; ++k)
            texts.push_back(ComposeOverlayEntryText(*layout, k, tileHeight, tileWidth, image, series));
    }
    // On paper the tiles lie edge to edge and the texts come at the printer's
    // resolution, where the screen's three pixels are a fraction of a
    // millimetre: one tile's right-hand texts would run into its neighbour's
    // left-hand ones. Half a line keeps them as far apart as the small
    // characters of the screen page are.
    const int32_t margin = PrintViewport ? std::max(OverlayMargin, std::abs(fontHeight) / 2) : OverlayMargin;
    // Places the entries in fonts of `height`; true when two of them would
    // cover each other.
    const auto place = [&](int32_t height) {
        fonts = {};
        entries.clear();
        placedBoxes.clear();
        bool overlapping = false;
        for (int32_t k = 0; k < static_cast<int32_t>(texts.size()); ++k) {
            const TQVString& text = texts[static_cast<size_t>(k)];
            if (text.empty())
                continue;
            const OverlayLayoutEntry& e = layout->Entries[k];
            const size_t style = (e.Bold != 0) | (e.Italic != 0) << 1 | (e.Underline != 0) << 2 |
                                 (e.StrikeOut != 0) << 3;
            HeaderFont& font = fonts[style];
            if (font.Font == nullptr) {
                font.Font = CreateFont(height, 0, 0, 0, e.Bold != 0 ? 700 : 100, e.Italic, e.Underline,
                                       e.StrikeOut, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                       static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, face);
                font.LineHeight = TextHeightInFont("A", font.Font.get());
            }
            const int32_t x = static_cast<int32_t>(static_cast<double>(e.Column) / layout->Cols *
                                                       (tileWidth - 2 * margin) +
                                                   margin);
            const bool top = e.Top == 1;
            const int32_t y = top ? margin + e.Row * font.LineHeight
                                  : tileHeight - margin - (layout->Rows - e.Row) * font.LineHeight;
            const uint32_t align = (e.Left == 1 ? TA_LEFT : TA_RIGHT) | (top ? TA_TOP : TA_BOTTOM);
            const int32_t width = TextWidthInFont(text, font.Font.get());
            const QRect box(e.Left == 1 ? x : x - width, top ? y : y - font.LineHeight, width, font.LineHeight);
            for (const QRect& other : placedBoxes)
                overlapping = overlapping || other.intersects(box);
            placedBoxes.push_back(box);
            entries.push_back(HeaderEntry{text, style, x, y, align});
        }
        return overlapping;
    };
    // A tile too small for the texts in the layout's size gets the small
    // characters of the other small pictures rather than texts written
    // over each other.
    if (place(fontHeight) && !PrintViewport && fontHeight != SmallCharacterHeight) {
        fontHeight = SmallCharacterHeight;
        place(fontHeight);
    }
    if (textBoxes != nullptr)
        *textBoxes = placedBoxes;
    if (!legend.Lines.empty()) {
        // The legend is the one text free to move: it keeps clear of the
        // corner texts, of what the tile shows besides them, and of the
        // layer names below its place.
        legend.Around.Texts = placedBoxes;
        if (surroundings != nullptr) {
            legend.Around.Texts.insert(legend.Around.Texts.end(), surroundings->Texts.begin(),
                                       surroundings->Texts.end());
            legend.Around.Strokes = surroundings->Strokes;
        }
        if (!legend.Names.empty()) {
            const int32_t lh = legend.LineHeight;
            const int32_t first = AnnotationLegendStartLine + static_cast<int32_t>(legend.Lines.size()) + 2;
            legend.Around.Texts.emplace_back(LayerNamesLeft(legend, tileWidth), first * lh, legend.NamesWidth,
                                             static_cast<int32_t>(legend.Names.size()) * lh);
        }
        legend.Origin = LegendOrigin(legend, tileWidth, tileHeight);
    }
    if (OverlayShapes == nullptr)
        OverlayShapes = std::make_shared<OverlayTextShapes>();
    std::vector<OverlayTextWriter::Prepared> header;
    bool prepared = false;
    const auto prepare = [&] {
        if (prepared)
            return;
        prepared = true;
        OverlayTextWriter writer(dc, OverlayShapes.get());
        header.reserve(entries.size());
        for (const HeaderEntry& entry : entries) {
            const FontSelection selection(dc, fonts[entry.Style].Font.get());
            dc->State.TextAlign = entry.Align;
            header.push_back(writer.Prepare(entry.Text, entry.X, entry.Y));
        }
    };

    // Header shadows, legend shadows, layer-name shadows, then the texts.
    const auto write = [&](HDC surface) {
        prepare();
        OverlayTextWriter on(surface, OverlayShapes.get());
        on.MakeShadows(header, copies);
        for (const OverlayTextWriter::Prepared& text : header)
            on.WriteShadow(text);
        DrawLegendPass(surface, legend, false);
        int32_t dx = 0;
        int32_t dy = 0;
        for (int32_t n = 0; n < copies; ++n) {
            GetShadowOffset(n, dx, dy);
            DrawLayerNamePass(surface, legend, tileWidth, dx, dy, false);
        }
        surface->State.TextColor = colTextAnnotation;
        for (const OverlayTextWriter::Prepared& text : header)
            on.Write(text, colTextAnnotation);
        DrawLegendPass(surface, legend, true);
        DrawLayerNamePass(surface, legend, tileWidth, 0, 0, true);
        surface->State.TextAlign = TA_LEFT | TA_TOP;
    };
    // The layer names are written by the text-box renderer, whose looks
    // the key below does not name: with names the overlay is drawn anew.
    if (!KeepOverlayPictures || !legend.Names.empty() || PrintViewport) {
        write(dc);
        return;
    }
    if (KeptOverlays == nullptr)
        KeptOverlays = std::make_shared<OverlayLayers>();
    KeptOverlays->Draw(dc, textOverlayKey(dc, *KeptOverlays, entries, fontHeight, face, legend, tileHeight, tileWidth, copies), write);
}
