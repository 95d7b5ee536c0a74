// The overlay font rule, the overlay line heights, the print font scale, two
// predicates about the image and the mirrored background gradient of the
// viewer window.

#include "TFORM_MAIN.h"

#include "ControllerGlobals.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "ViewerStoreAccess.h"

#include <QFontMetrics>
#include <QImage>

#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <functional>

namespace {

// Picks the overlay font for printing, small pictures or the screen and turns it into line heights
// and text extents. GetOverlayFont and GetOverlayLineHeight choose between the three cases by the
// same tests, and the case indexes the shared array of heights. Text measurements end in
// textExtentInFont, which keeps its results for later calls. Print heights come from
// PrintTextHeight, so SetPrintFontScale has to run before a print font or line height is asked
// for. The image predicates and the gradient stand apart from this.
enum FontCase : size_t { PrintCase = 0, SmallCase = 1, ScreenCase = 2 };

// Line heights per font case, measured once per process and shared by every
// viewer window (GUI thread only).
std::array<int32_t, 3> CachedLineHeights{};

// A missing layout gives an empty name here and size 0 below, so callers can pass the pointer
// unchecked.
TQVString layoutFontName(const OverlayLayout* layout)
{
    return layout != nullptr ? TQVString(layout->FontName) : TQVString();
}

int32_t layoutFontSize(const OverlayLayout* layout)
{
    return layout != nullptr ? layout->FontSize : 0;
}

bool isThumbnailSurface(HDC dc)
{
    RECT box;
    // The clip box is read only after GetClipBox succeeded, so the order of these tests matters.
    return dc != nullptr && GetClipBox(dc, &box) != ERROR_REGION && box.right - box.left == 216 &&
           box.bottom - box.top == 216;
}

} // namespace

void TFORM_MAIN::GetOverlayFont(HDC dc, int32_t series, int32_t image, TQVString& fontName, int32_t& fontHeight)
{
    // These defaults stand when the image is not loaded.
    fontName = "Arial";
    fontHeight = 24;
    const DataChange* change = LoadedDataChange(Store(), series, image);
    if (change == nullptr)
        return;
    if (PrintViewport) {
        fontHeight = PrintTextHeight;
        fontName = layoutFontName(change->PrintOverlay.get());
    } else if (ThumbnailFonts || isThumbnailSurface(dc)) {
        // In GDI a negative height means the character height, a positive one the cell height.
        fontHeight = -8;
        fontName = layoutFontName(change->ScreenOverlay.get());
    } else {
        // Points become pixels at the screen's resolution: 12 points at 96 pixels per inch give
        // -16.
        fontHeight = -MulDiv(layoutFontSize(change->ScreenOverlay.get()), ScreenPixelsPerInchY, 72);
        fontName = layoutFontName(change->ScreenOverlay.get());
    }
}

int32_t TFORM_MAIN::GetOverlayLineHeight(HDC dc, int32_t series, int32_t image)
{
    // This fallback is returned without being stored, so the first loaded image still gets
    // measured.
    if (LoadedDataChange(Store(), series, image) == nullptr)
        return 12;
    // Keep these tests in step with GetOverlayFont, or a height is stored under the wrong case.
    const FontCase fontCase = PrintViewport                               ? PrintCase
                              : (ThumbnailFonts || isThumbnailSurface(dc)) ? SmallCase
                                                                           : ScreenCase;
    // Zero marks a slot not yet measured. A filled slot is kept until ForgetOverlayLineHeights, so
    // a changed font or print height shows only after that call.
    int32_t& cached = CachedLineHeights[fontCase];
    if (cached == 0) {
        TQVString fontName;
        int32_t fontHeight = 0;
        GetOverlayFont(dc, series, image, fontName, fontHeight);
        cached = MeasureLineHeight(dc, fontHeight, fontName);
    }
    return cached;
}

void TFORM_MAIN::ForgetOverlayLineHeights()
{
    CachedLineHeights.fill(0);
}

int32_t TFORM_MAIN::LineHeightFromTextHeight(int32_t textHeight)
{
    // Two pixels of spacing, then rounded up to an even number: 14 gives 16, 15 gives 17 and so
    // 18.
    const int32_t sum = textHeight + 2;
    return sum % 2 != 0 ? sum + 1 : sum;
}

int32_t TFORM_MAIN::MeasureLineHeight(HDC dc, int32_t fontHeight, const TQVString& fontName)
{
    // Declared before the selection, so the font outlives it when both are destroyed in reverse
    // order.
    const std::unique_ptr<GdiFont> font =
        CreateFont(fontHeight, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, 6,
                   DEFAULT_PITCH | FF_DONTCARE, fontName);
    const FontSelection selection(dc, font.get());
    return LineHeightFromTextHeight(TextHeightInFont("Aq", font.get()));
}

namespace {

// The extent of a text in a font as a small picture of the tiles' kind
// measures it. The picture only lends its device metrics, so one serves
// every measurement (GUI thread only).
QSize textExtentInFont(const TQVString& text, HFONT font)
{
    static const QImage scratch = [] {
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::black);
        return picture;
    }();
    // The overlays measure the same few texts in the same fonts on every
    // paint; each is measured once.
    // Fonts hash and compare by their attributes (their key string costs
    // more to build than the measurement).
    using Key = std::pair<QFont, std::string>;
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept
        {
            // The text's hash seeds the font's hash, so both parts of the key count.
            return qHash(key.first, std::hash<std::string>()(key.second));
        }
    };
    static std::unordered_map<Key, QSize, KeyHash> measured;
    // A null font is measured as Qt's default font.
    Key key{font != nullptr ? font->Font : QFont(), text};
    const QFont& qfont = key.first;
    if (const auto found = measured.find(key); found != measured.end())
        return found->second;
    // Emptying the whole map at 1024 entries bounds its memory; dropped texts are simply measured
    // again.
    if (measured.size() >= 1024)
        measured.clear();
    const QFontMetrics metrics(qfont, &scratch);
    // The height comes from the font alone, so even an empty text has the full height with width
    // 0.
    const QSize size(metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height());
    // The key is moved only now because qfont refers into it.
    measured.emplace(std::move(key), size);
    return size;
}

} // namespace

int32_t TFORM_MAIN::TextHeightInFont(const TQVString& text, HFONT font)
{
    return textExtentInFont(text, font).height();
}

int32_t TFORM_MAIN::TextWidthInFont(const TQVString& text, HFONT font)
{
    return textExtentInFont(text, font).width();
}

namespace {

// The font annotation texts are measured in, made once for the settings it
// depends on (GUI thread only): a text box measures each of its lines.
HFONT annotationMeasuringFont(bool printViewport, int32_t printTextHeight)
{
    struct Made {
        int32_t Height = 0;
        int32_t Weight = 0;
        int32_t Quality = 0;
        std::unique_ptr<GdiFont> Font;
    };
    static Made made;
    const int32_t height = printViewport ? printTextHeight : 24;
    const int32_t weight = printViewport ? 100 : 10;
    // A changed setting replaces the font and destroys the old one, so callers must not keep the
    // returned handle.
    if (made.Font == nullptr || made.Height != height || made.Weight != weight || made.Quality != FontQuality) {
        made.Font = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               static_cast<uint32_t>(FontQuality), 0, "");
        made.Height = height;
        made.Weight = weight;
        made.Quality = FontQuality;
    }
    return made.Font.get();
}

} // namespace

int32_t TFORM_MAIN::TextWidthInAnnotationFont(const TQVString& text)
{
    return TextWidthInFont(text, annotationMeasuringFont(PrintViewport, PrintTextHeight));
}

int32_t TFORM_MAIN::TextHeightInAnnotationFont(const TQVString& text)
{
    return TextHeightInFont(text, annotationMeasuringFont(PrintViewport, PrintTextHeight));
}

int32_t TFORM_MAIN::PrintTextHeightFor(int32_t fontSizePoints, int32_t resolution)
{
    // The result is cut, not rounded: 15 points at 300 give 0.125 * 300 = 37.5, stored as 37.
    const float scale = static_cast<float>(fontSizePoints) / 120.0f;
    return static_cast<int32_t>(scale * static_cast<float>(resolution));
}

void TFORM_MAIN::SetPrintFontScale(int32_t series, int32_t image)
{
    if (!PrintViewport)
        return;
    const DataChange* change = LoadedDataChange(Store(), series, image);
    // An image that is not loaded leaves the previous print height in place.
    if (change == nullptr)
        return;
    const int32_t resolution = change->PrintValue != 0 ? change->PrintValue : 300;
    PrintTextHeight = PrintTextHeightFor(layoutFontSize(change->PrintOverlay.get()), resolution);
}

bool TFORM_MAIN::HasActiveImage()
{
    if (Store() == nullptr)
        return false;
    const SerieBilder* series = Store()->HasSerieBilder(SeriesSlot);
    if (series == nullptr || !Store()->IsSeriesLoaded(SeriesSlot))
        return false;
    // Image positions count from 1, and positions without a record are skipped.
    for (int32_t i = 1; i <= series->ImageCount; ++i) {
        const DataChange* change = Store()->HasDataChange(SeriesSlot, i);
        if (change != nullptr && change->ActiveImage)
            return true;
    }
    return false;
}

bool TFORM_MAIN::HasPixelSpacing(int32_t series, int32_t image)
{
    const DataChange* change = LoadedDataChange(Store(), series, image);
    // Zero in either direction counts as no spacing.
    return change != nullptr && change->RowSpacing != 0.0f && change->ColumnSpacing != 0.0f;
}

std::unique_ptr<GdiPalette> TFORM_MAIN::MakePalette()
{
    // The caller owns the palette and must keep it alive while it is selected.
    return BuildGradientPalette(PaletteColor1, PaletteColor2, PaletteColor3);
}

void TFORM_MAIN::DrawMirroredGradient(HDC dc, const RECT& rect, COLORREF colour1, COLORREF colour2)
{
    if (dc == nullptr || !dc->IsValid())
        return;
    // The rectangle is taken to start at 0,0, so right and bottom serve as width and height.
    const int32_t width = rect.right;
    const int32_t h = rect.bottom / 2;
    const QBrush previousBrush = dc->State.Brush;
    // Dividing by 255 makes step 255 land exactly on the end colour. Falling channels work too:
    // from 200 to 100, step 128 adds -50 and gives 150.
    auto band = [&](COLORREF from, COLORREF to, int32_t i) {
        return RGB(static_cast<uint8_t>(GetRValue(from) + MulDiv(i, GetRValue(to) - GetRValue(from), 255)),
                   static_cast<uint8_t>(GetGValue(from) + MulDiv(i, GetGValue(to) - GetGValue(from), 255)),
                   static_cast<uint8_t>(GetBValue(from) + MulDiv(i, GetBValue(to) - GetBValue(from), 255)));
    };
    for (int32_t half = 0; half < 2; ++half) {
        const int32_t origin = half == 0 ? 0 : h;
        for (int32_t i = 0; i <= 255; ++i) {
            // Each band ends where the next begins, so rounding leaves no gaps. With h = 100, band
            // 0 spans 0 to 0 and paints nothing, band 1 spans 0 to 1, and band 255 ends at 100.
            const int32_t top = MulDiv(i, h, 256);
            const int32_t bottom = MulDiv(i + 1, h, 256);
            SelectSolidBrush(dc, half == 0 ? band(colour1, colour2, i) : band(colour2, colour1, i));
            PatBlt(dc, 0, origin + top, width, bottom - top, PATCOPY);
        }
    }
    // Puts back the caller's brush, which the bands replaced.
    dc->State.Brush = previousBrush;
}
