#pragma once
// What the grab and developer-form tests share: python3-pydicom's CT_small
// (128 x 128) read through the real imaging library and shown fitted at
// 400 % in a single tile of 512 pixels, so that image pixel (x, y) lies at
// tile pixel (4x, 4y); annotations in frame 0 of image 1; the marker image a
// viewer fills black for one click; the drawing settings at known values.

#include "../../viewer/test/DragTestSupport.h"

#include "AnnotationGrab.h"
#include "AnnotationRenderers.h"
#include "DevodirTestSupport.h"
#include "ImageStoreState.h"

#include <QImage>

#include <memory>
#include <string>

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
    CtSmallTile() : savedRenderers(AnnotationRendererTable()) {}
    ~CtSmallTile() override { AnnotationRendererTable() = savedRenderers; }

    static std::string ctSmall() { return devodirtest::pydicomFile("CT_small.dcm").string(); }

    // CT_small in a shown viewer, its first tile painted, with the geometry
    // (pixel spacing) the loading chain gives the image's record.
    TFORM_MAIN* open()
    {
        readFile(ctSmall());
        form->AddScanlineInfoToStruct(Slot, 1);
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
    ScopedGlobal<std::array<float, 7>> last{LastMeasurement, std::array<float, 7>{}};
};

} // namespace grabtest
