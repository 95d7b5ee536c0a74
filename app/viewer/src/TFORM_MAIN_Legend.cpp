// The measurement legend and the presentation-state layer names at the right
// edge of a tile, as passes of the text overlay: gathered once per call, then
// written in black at every shadow offset and once more in colour.

#include "TFORM_MAIN.h"

#include "AnnotationTextBox.h"
#include "GdiText.h"
#include "MeasurementLegend.h"
#include "OverlayTextWriter.h"
#include "SettingsGlobals.h"
#include "ShadowText.h"
#include "TDataMan.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"

#include <QEvent>
#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace {

// "HU" when image 1 of the series is a CT image, else no unit.
TQVString densityUnit(TDataMan* store, int32_t series)
{
    if (store == nullptr || !store->IsImageLoaded(series, 1))
        return TQVString();
    const tagData* header = store->HasDataStruct(series, 1);
    if (header == nullptr)
        return TQVString();
    TQVString modality(std::string(header->Modality, strnlen(header->Modality, sizeof(header->Modality))));
    modality.toUpper();
    return modality == "CT" ? "HU" : "";
}

} // namespace

QRect TFORM_MAIN::TileCoveredByToolWindow(int32_t image)
{
    // Only the screen's tiles lie under a window; the pictures made for the
    // printer, the magnifier and the drag image are seen by themselves.
    if (PrintViewport || ThumbnailFonts || MagnifierDrag || DragImagePainting)
        return QRect();
    const int32_t shown = TileOfImage(image);
    TImage* tile = shown > 0 ? FindTile(shown) : nullptr;
    QWidget* navigation = NavigationWindowCall ? NavigationWindowCall()
                          : ViewerUpCalls.NavigationWindow ? ViewerUpCalls.NavigationWindow()
                                                           : nullptr;
    if (tile == nullptr || !tile->isVisible() || navigation == nullptr || !navigation->isVisible() ||
        navigation->isMinimized())
        return QRect();
    const QRect onScreen = navigation->frameGeometry();
    const QRect covered =
        onScreen.translated(-tile->mapToGlobal(QPoint(0, 0))) & QRect(QPoint(0, 0), tile->size());
    if (!covered.isEmpty() && !LegendBesideToolWindow) {
        LegendBesideToolWindow = true;
        navigation->installEventFilter(this);
    }
    return covered;
}

bool TFORM_MAIN::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && LegendBesideToolWindow && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        LegendBesideToolWindow = false;
        watched->removeEventFilter(this);
        // After the hide has run its course, when the window no longer
        // counts as shown: the paint then finds nothing over the tiles.
        QMetaObject::invokeMethod(
            this,
            [this] {
                FreePaintDC();
                RepaintTiles(0, true);
            },
            Qt::QueuedConnection);
    }
    return TForm::eventFilter(watched, event);
}

TQVString TFORM_MAIN::MeasurementReading(const BQVAnnotation* annotation, int32_t series, int32_t image)
{
    const QVAnnotationFloat* result = AsMeasurementResult(annotation);
    const DataChange* change = LoadedDataChange(Store(), series, image);
    if (result == nullptr)
        return TQVString();
    TQVString reading;
    for (const TQVString& text :
         MeasurementTexts(*result, densityUnit(Store(), series), CalibrationOf(change)))
        reading += (reading.empty() ? "" : ", ") + text;
    return reading;
}

OverlayLegend TFORM_MAIN::GatherOverlayLegend(HDC dc, int32_t series, int32_t image)
{
    OverlayLegend legend;
    TQVString fontName;
    int32_t fontHeight = 0;
    GetOverlayFont(dc, series, 1, fontName, fontHeight);
    legend.Font = CreateFont(fontHeight, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, fontName);
    legend.LineHeight = TextHeightInFont("Aq", legend.Font.get());

    const DataChange* change = LoadedDataChange(Store(), series, image);
    const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(series) : nullptr;
    if (change == nullptr || record == nullptr)
        return legend;
    const int32_t frameCount = std::max(change->FrameCount, 1);
    int32_t frame = change->CurrentFrame.load();
    if (frame < 0 || frame >= frameCount)
        frame = 0;
    const tagFrameDataEx* frameData = Store()->GetFrameData(series, image, frame);
    if (frameData == nullptr)
        return legend;

    // The annotation drag image leaves the legend out: the lines of the
    // annotation being drawn would stand still in the rubber band.
    if (record->ShowAnnotationLegend && !DragImagePainting) {
        const TQVString unit = densityUnit(Store(), series);
        // Each result's values are formatted once, for its lines and for the
        // width the legend is placed by.
        std::vector<TQVString> widthTexts;
        legend.Lines = MeasurementLegendLines(frameData->Annotations, unit, CalibrationOf(change), &widthTexts);
        for (const TQVString& text : widthTexts)
            legend.Width = std::max(legend.Width, TextWidthInFont(text, legend.Font.get()));
        for (const LegendLine& line : legend.Lines)
            legend.LinesWidth = std::max(legend.LinesWidth, TextWidthInFont(line.Text, legend.Font.get()));
    }

    if (!legend.Lines.empty())
        legend.Covered = TileCoveredByToolWindow(image);

    if (!frameData->PRGraphics.empty() && record->ShowPRGraphics && !PrintViewport && !ThumbnailFonts) {
        for (const std::unique_ptr<BQVAnnotation>& graphic : frameData->PRGraphics) {
            if (graphic == nullptr)
                continue;
            const TQVString name = graphic->GetLayer();
            if (std::find(legend.Names.begin(), legend.Names.end(), name) != legend.Names.end())
                continue;
            legend.Names.push_back(name);
            legend.NamesWidth = std::max(legend.NamesWidth, AnnotationTextBoxWidth(this, dc, name));
        }
    }
    return legend;
}

void TFORM_MAIN::DrawLegendPass(HDC dc, OverlayLegend& legend, bool colourPass)
{
    const FontSelection selection(dc, legend.Font.get());
    dc->State.TextAlign = TA_LEFT | TA_TOP;
    dc->State.TextColor = colourPass ? colTextAnnotation : RGB(0, 0, 0);
    if (OverlayShapes == nullptr)
        OverlayShapes = std::make_shared<OverlayTextShapes>();
    OverlayTextWriter writer(dc, OverlayShapes.get());
    // The lines stand at the same places in every pass: placed once.
    if (legend.Placed.size() != legend.Lines.size()) {
        const int32_t lh = legend.LineHeight;
        const int32_t x = legend.Origin.x();
        int32_t y = legend.Origin.y();
        legend.Placed.clear();
        for (const LegendLine& line : legend.Lines) {
            legend.Placed.push_back(writer.Prepare(line.Text, x, y));
            y += lh;
        }
        writer.MakeShadows(legend.Placed, ShadowCopyCount(PrintViewport));
    }
    for (size_t i = 0; i < legend.Lines.size(); ++i) {
        if (!colourPass) {
            writer.WriteShadow(legend.Placed[i]);
            continue;
        }
        if (LegendAnnotationColor)
            dc->State.TextColor = legend.Lines[i].Result == CurrentAnnotation ? colAnnotationMove : colAnnotation;
        writer.Write(legend.Placed[i], dc->State.TextColor);
    }
    if (!colourPass)
        legend.LinesWritten = static_cast<int32_t>(legend.Lines.size());
}

void TFORM_MAIN::DrawLayerNamePass(HDC dc, const OverlayLegend& legend, int32_t tileWidth, int32_t dx, int32_t dy,
                                   bool colourPass)
{
    if (legend.Names.empty())
        return;
    const int32_t lh = legend.LineHeight;
    const int32_t x = LayerNamesLeft(legend, tileWidth) + dx;
    // The text-box renderer draws for an annotation; the names have none of
    // their own, so a temporary one stands in.
    QVAnnotationPointList stand(AnnotationTemporary);
    for (size_t i = 0; i < legend.Names.size(); ++i) {
        const TQVString& name = legend.Names[i];
        const int32_t y =
            (AnnotationLegendStartLine + legend.LinesWritten + 2 + static_cast<int32_t>(i)) * lh + dy;
        COLORREF colour = RGB(0, 0, 0);
        if (colourPass) {
            const bool selected =
                AnnotationNameSelectedCall ? AnnotationNameSelectedCall(name) : IsAnnotationNameSelected(name);
            colour = selected ? colPRAnnotation : colPRAnnotationFill;
        }
        if (AnnotationTextBoxCall)
            AnnotationTextBoxCall(&stand, this, dc, x, y, x, y, colour, colour, name, false, true);
        else
            DrawAnnotationTextBox(&stand, this, dc, x, y, x, y, colour, colour, name, false, true);
    }
}
