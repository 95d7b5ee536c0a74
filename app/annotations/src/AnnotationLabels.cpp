// What the annotation renderers share: the drawing state the hit test
// switches, the checked conversion, shadow copies and pen width, the label
// font, the shadowed label and the multi-line text box.

#include "AnnotationRenderers.h"

#include "AnnotationViewer.h"
#include "GdiPlus.h"
#include "GdiText.h"
#include "QVStringSplitter.h"
#include "SettingsGlobals.h"
#include "ShadowOffsets.h"
#include "ShadowText.h"

#include <cmath>
#include <limits>
#include <stdexcept>

int32_t MprDrawPart = 3;
bool AnnotationHitTestMode = false;

int32_t CheckedTruncate(double value)
{
    // Must come first: NaN fails both range tests below and would reach the cast, whose result is
    // then undefined.
    if (!std::isfinite(value))
        throw std::domain_error("annotation drawing: a value is not finite");
    // Converting a double outside the 32-bit range is undefined, so both ends are handled before
    // the cast. In between, the cast drops the fraction: 3.7 becomes 3 and -3.7 becomes -3.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t AnnotationShadowCopies(const IAnnotationViewer& viewer, bool suppressShadow)
{
    // With a count of 0 the callers' shadow loops do not run and just the coloured drawing is
    // left.
    if (!AnnotationShadow || suppressShadow)
        return 0;
    return ShadowCopyCount(viewer.DrawsForPrinter());
}

void DrawWithShadowCopies(const IAnnotationViewer& viewer, HDC dc, bool suppressShadow, COLORREF colour,
                          const std::function<void(GdiPlusGraphics&, COLORREF, int32_t, int32_t)>& draw)
{
    const int32_t copies = AnnotationShadowCopies(viewer, suppressShadow);
    // The shadows go first so that the coloured drawing lands on top of them. The callback runs
    // once per copy and once more at the end, so it must not change anything that its next run
    // relies on.
    for (int32_t i = 0; i < copies; ++i) {
        int32_t dx = 0;
        int32_t dy = 0;
        GetShadowOffset(i, dx, dy);
        GdiPlusGraphics graphics(dc, AntiAliasedAnnotations);
        draw(graphics, RGB(0, 0, 0), dx, dy);
    }
    GdiPlusGraphics graphics(dc, AntiAliasedAnnotations);
    draw(graphics, colour, 0, 0);
}

float AnnotationPenWidth(const BQVAnnotation* annotation, bool widen)
{
    const int32_t width = ActivePenWidth;
    // A null annotation is allowed and gives the plain width; CreateAnnotationLabelFont follows
    // the same rule.
    if (widen && annotation != nullptr && annotation->GetWidePen())
        return static_cast<float>(CheckedTruncate(static_cast<double>(width) * 1.5));
    return static_cast<float>(width);
}

std::unique_ptr<GdiFont> CreateAnnotationLabelFont(const BQVAnnotation* annotation, IAnnotationViewer& viewer,
                                                   HDC dc)
{
    TQVString face;
    int32_t height = 0;
    viewer.TextOverlayFont(dc, viewer.AnnotatedSeries(), 1, face, height);
    // The fraction is cut as for the pen, so a height of 15 becomes 22.
    if (annotation != nullptr && annotation->GetWidePen())
        height = CheckedTruncate(static_cast<double>(height) * 1.5);
    // The weight is read from the global at each call, so a change to it takes effect with the
    // next font created.
    return CreateFont(height, 0, 0, 0, iAnnotationBoldType, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, static_cast<uint32_t>(FontQuality), 0, face);
}

void WriteShadowedLabel(const IAnnotationViewer& viewer, HDC dc, int32_t x, int32_t y, const TQVString& text,
                        COLORREF colour, uint32_t align, bool suppressShadow)
{
    if (dc == nullptr || !dc->IsValid() || suppressShadow)
        return;
    // Sets the whole text state before each output, since shadow and line differ in colour. The
    // state is not put back afterwards, so later text on this surface has to set its own.
    auto write = [&](int32_t px, int32_t py, COLORREF c) {
        dc->State.BkMode = ActiveTextBackMode;
        dc->State.BkColor = ActiveColorSet[8];
        dc->State.TextColor = c;
        dc->State.TextAlign = align;
        TextOut(dc, px, py, text);
    };
    // suppressShadow has already returned above, so false is the right value to pass here.
    const int32_t copies = AnnotationShadowCopies(viewer, false);
    for (int32_t i = 0; i < copies; ++i) {
        int32_t dx = 0;
        int32_t dy = 0;
        GetShadowOffset(i, dx, dy);
        write(x + dx, y + dy, RGB(0, 0, 0));
    }
    write(x, y, colour);
}

void DrawAnnotationTextBox(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x, int32_t y, int32_t,
                           int32_t, COLORREF textColour, COLORREF, const TQVString& text, bool drawBox,
                           bool suppressShadow)
{
    auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr || dc == nullptr || !dc->IsValid())
        return;
    // The hit test's markers need the whole box, whatever the caller asked.
    if (AnnotationHitTestMode)
        drawBox = true;

    const std::unique_ptr<GdiFont> font = CreateAnnotationLabelFont(annotation, *window, dc);
    const FontSelection selection(dc, font.get());
    // Pen and brush are saved here and put back at the end, while the text colours and alignment
    // set below stay on the surface.
    const QPen previousPen = dc->State.Pen;
    const QBrush previousBrush = dc->State.Brush;
    dc->State.TextAlign = TA_LEFT;
    SelectSolidPen(dc, ActivePenWidth, RGB(0, 0, 0));
    SelectSolidBrush(dc, textColour);

    // An empty text is drawn and measured as an underscore, so it still leaves a mark and a box
    // with a width.
    const TQVString shown = text.empty() ? TQVString("_") : text;
    const QVStringSplitter lines(shown, "\n", false);
    const int32_t step = window->AnnotationFontLineHeight(shown);
    const int32_t copies = AnnotationShadowCopies(*window, suppressShadow);
    for (unsigned i = 0; i < lines.getTokenCount(); ++i) {
        const TQVString line = lines.getToken(i);
        // Lines are placed by index: with y at 100 and a step of 14, the third line is at 128.
        // Shadows are drawn line by line, each before its own coloured line.
        const int32_t lineY = y + static_cast<int32_t>(i) * step;
        for (int32_t c = 0; c < copies; ++c) {
            int32_t dx = 0;
            int32_t dy = 0;
            GetShadowOffset(c, dx, dy);
            dc->State.BkMode = ActiveTextBackMode;
            dc->State.BkColor = ActiveColorSet[8];
            dc->State.TextColor = RGB(0, 0, 0);
            TextOut(dc, x + dx, lineY + dy, line);
        }
        dc->State.BkColor = ActiveColorSet[8];
        dc->State.TextColor = textColour;
        TextOut(dc, x, lineY, line);
        if (drawBox) {
            // Measured on the whole shown text rather than on this line, so the box covers all
            // lines. It has the text's colour, so box and text merge into one solid area.
            const RECT box{x, y, x + window->AnnotationTextWidth(shown, font.get()),
                           y + window->AnnotationTextHeight(shown, font.get())};
            FillRect(dc, box, textColour);
        }
    }
    dc->State.Pen = previousPen;
    dc->State.Brush = previousBrush;
}

int32_t AnnotationTextBoxWidth(QObject* viewer, HDC dc, const TQVString& text)
{
    auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr || dc == nullptr || !dc->IsValid())
        return 0;
    // Without an annotation the font has its plain height, so the width does not include the 1.5
    // times enlargement of a wide pen. The text is measured as passed, without the underscore that
    // the drawing puts in for an empty one.
    const std::unique_ptr<GdiFont> font = CreateAnnotationLabelFont(nullptr, *window, dc);
    return window->AnnotationTextWidth(text, font.get());
}
