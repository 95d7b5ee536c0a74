#pragma once
// What the grab and developer-form tests share: python3-pydicom's CT_small
// (128 x 128) read through the real imaging library and shown fitted at
// 400 % in a single tile of 512 pixels, so that image pixel (x, y) lies at
// tile pixel (4x, 4y); annotations in frame 0 of image 1; the marker image a
// viewer fills black for one click; the drawing settings at known values.

#include "DragTestSupport.h"

#include "AnnotationGrab.h"
#include "AnnotationRenderers.h"
#include "DevodirTestSupport.h"
#include "ImageStoreState.h"

#include <QImage>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace grabtest {

using viewertest::ScopedGlobal;

constexpr COLORREF GrabAnnotationColour = 0x2FFFAD;

inline ColorSet grabColours()
{
    ColorSet set = ScreenColorSet;
    set[3] = 0xD7FF;
    set[4] = GrabAnnotationColour;
    set[6] = 0xFFFFFF;
    set[8] = 0;
    set[10] = 0x3C3CFF;
    return set;
}

class CtSmallTile : public dragtest::RealImageDrag
{
protected:
    CtSmallTile() : RealImageDrag(viewertest::FixtureContext::Own), savedRenderers(AnnotationRendererTable())
    {
    }
    ~CtSmallTile() override { AnnotationRendererTable() = savedRenderers; }

    static std::string ctSmall() { return devodirtest::pydicomFile("CT_small.dcm").string(); }

    // CT_small in a shown viewer, its first tile painted, with the geometry
    // (pixel spacing) the loading chain gives the image's record.
    TFORM_MAIN* open()
    {
        readFile(ctSmall());
        form->Loader->AddScanlineInfoToStruct(Slot, 1);
        TFORM_MAIN* viewer = makeViewer();
        viewer->CurrentImage = 1;
        return viewer;
    }

    // An annotation of the type through image pixels, appended to frame 0
    // of image 1 (`points` pairs of x, y).
    template <class T = QVAnnotationFloat>
    T* add(int32_t type, std::initializer_list<std::pair<int32_t, int32_t>> points)
    {
        auto annotation = std::make_unique<T>(type);
        for (const auto& [x, y] : points) {
            QVAnnotationPoint* point = annotation->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
            QVAnnotationPoint::SetImagePosition(point, x, y);
        }
        T* raw = annotation.get();
        store.GetFrameData(Slot, 1, 0)->Annotations.push_back(std::move(annotation));
        return raw;
    }

    // An MPR control through image pixel (x, y) at the angle, in the
    // series' MPR list.
    QVMPRAnno* addControl(int32_t x, int32_t y, float angle)
    {
        auto control = std::make_unique<QVMPRAnno>(AnnotationMprCutLine, 128, 128);
        control->GetCenter()->imageX = x * 100;
        control->GetCenter()->imageY = y * 100;
        control->SetValue0(angle);
        QVMPRAnno* raw = control.get();
        store.GetSerieBilder(Slot)->SeriesAnnotations.push_back(std::move(control));
        return raw;
    }

    // A marker as the viewer makes it for one click: the tile's size, black.
    static std::unique_ptr<TImage> marker()
    {
        auto image = std::make_unique<TImage>();
        QImage picture(TileSide, TileSide, QImage::Format_RGB32);
        picture.fill(Qt::black);
        image->SetPicture(picture);
        return image;
    }

    // One click of the select tool on the annotation: a fresh marker.
    bool hit(BQVAnnotation* annotation, TFORM_MAIN* viewer, int32_t x, int32_t y, QVAnnotationPoint*& grabbed)
    {
        const std::unique_ptr<TImage> picture = marker();
        return annotation->HitTest(viewer, picture.get(), Slot, 1, x, y, grabbed);
    }

    AnnotationRenderers savedRenderers;
    ScopedGlobal<ColorSet> screenColours{ScreenColorSet, grabColours()};
    ScopedGlobal<ColorSet> activeColours{ActiveColorSet, grabColours()};
    ScopedGlobal<uint32_t> annotationColour{colAnnotation, GrabAnnotationColour};
    ScopedGlobal<bool> smoothing{AntiAliasedAnnotations, false};
    ScopedGlobal<bool> shadows{AnnotationShadow, true};
    ScopedGlobal<int32_t> screenPen{AnnoPenSizeScreen, 1};
    ScopedGlobal<int32_t> activePen{TFORM_MAIN::ActivePenWidth, 1};
    ScopedGlobal<int32_t> labelWeight{iAnnotationBoldType, 200};
    ScopedGlobal<bool> hitMode{AnnotationHitTestMode, false};
    ScopedGlobal<int32_t> mprPart{MprDrawPart, 3};
    ScopedGlobal<bool> centres{ShowAnnotationCenter, false};
    ScopedGlobal<bool> mprShadow{MPRShadow, true};
    ScopedGlobal<bool> mprCross{MPRCross, false};
    ScopedGlobal<bool> mprCenter{MPRCenter, false};
    ScopedGlobal<bool> mprSplit{MPRSplitLines, false};
    ScopedGlobal<int32_t> mprPen{MPRPenSize, 1};
    ScopedGlobal<bool> mprOn{MprControlOn, true};
    ScopedGlobal<int32_t> arrowWidth{AnnoPfeilBreite, 3};
    ScopedGlobal<bool> vertical{MprVerticalLineGrabbed, false};
    ScopedGlobal<bool> horizontal{MprHorizontalLineGrabbed, false};
    ScopedGlobal<decltype(LastMeasurement)> last{LastMeasurement, decltype(LastMeasurement){}};
};

// What a file says: size, Pixel Spacing (row spacing first) and the modality
// values (slope x stored + intercept) of every pixel, read with DCMTK.
struct CtSmallValues {
    int32_t columns = 0;
    int32_t rows = 0;
    double rowSpacing = 0.0;
    double columnSpacing = 0.0;
    std::vector<double> values;

    static CtSmallValues read(const std::string& path)
    {
        CtSmallValues file;
        DcmFileFormat format;
        EXPECT_TRUE(format.loadFile(path.c_str()).good());
        DcmDataset* data = format.getDataset();
        Uint16 rows = 0;
        Uint16 columns = 0;
        Uint16 representation = 0;
        data->findAndGetUint16(DCM_Rows, rows);
        data->findAndGetUint16(DCM_Columns, columns);
        data->findAndGetUint16(DCM_PixelRepresentation, representation);
        EXPECT_TRUE(data->findAndGetFloat64(DCM_PixelSpacing, file.rowSpacing, 0).good());
        EXPECT_TRUE(data->findAndGetFloat64(DCM_PixelSpacing, file.columnSpacing, 1).good());
        Float64 slope = 1.0;
        Float64 intercept = 0.0;
        data->findAndGetFloat64(DCM_RescaleSlope, slope);
        data->findAndGetFloat64(DCM_RescaleIntercept, intercept);
        const Uint16* pixels = nullptr;
        data->findAndGetUint16Array(DCM_PixelData, pixels);
        file.columns = columns;
        file.rows = rows;
        for (size_t i = 0; pixels != nullptr && i < size_t(rows) * columns; ++i) {
            const double stored = representation == 1 ? double(static_cast<int16_t>(pixels[i])) : double(pixels[i]);
            file.values.push_back(slope * stored + intercept);
        }
        return file;
    }

    // Minimum, maximum, deviation (over n) and average of the pixels whose
    // centres lie in the ellipse inscribed in the box of whole pixels, in
    // the order value0 to value3 hold them.
    std::array<double, 4> ellipseStatistics(int32_t left, int32_t top, int32_t width, int32_t height) const
    {
        double sum = 0.0;
        double squares = 0.0;
        double lo = std::numeric_limits<double>::max();
        double hi = std::numeric_limits<double>::lowest();
        int32_t n = 0;
        for (int32_t y = std::max(top, 0); y < std::min(top + height, rows); ++y)
            for (int32_t x = std::max(left, 0); x < std::min(left + width, columns); ++x) {
                const double dx = (x + 0.5 - (left + width / 2.0)) / (width / 2.0);
                const double dy = (y + 0.5 - (top + height / 2.0)) / (height / 2.0);
                if (dx * dx + dy * dy > 1.0)
                    continue;
                const double v = values[size_t(y) * size_t(columns) + size_t(x)];
                sum += v;
                squares += v * v;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                ++n;
            }
        const double mean = n > 0 ? sum / n : 0.0;
        return {lo, hi, std::sqrt(std::max(0.0, n > 0 ? squares / n - mean * mean : 0.0)), mean};
    }
};

} // namespace grabtest
