#pragma once
// What the annotation gesture tests share: python3-pydicom's CT_small in one
// selected tile of 512 pixels at 400 % (image pixel (x, y) at tile pixel
// (4x, 4y)), the mouse state reset around each test, real mouse events with
// modifiers and real key events, and what the file itself says (spacing and
// modality values) read with DCMTK.

#include "../../annotations/test/GrabTestSupport.h"
#include "MouseTestSupport.h"

#include "MouseToolState.h"
#include "ScreenCursors.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN_Repaint.h"
#include "WinTime.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace gesturetest {

using viewertest::ScopedGlobal;

// Spacing and modality values (slope x stored + intercept) of a file.
struct FileValues {
    int32_t columns = 0;
    int32_t rows = 0;
    double rowSpacing = 0.0;
    double columnSpacing = 0.0;
    std::vector<double> values;

    static FileValues read(const std::string& path)
    {
        FileValues file;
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

class GestureTile : public grabtest::CtSmallTile
{
protected:
    GestureTile() { resetMouseState(); }
    ~GestureTile() override
    {
        EXPECT_FALSE(ScreenPointerHidden());
        SetScreenWideCursor(crDefault);
        if (viewer != nullptr)
            viewer->FreeDrawingBackground();
        resetMouseState();
    }

    static void resetMouseState() { mousetest::ResetMouseState(); }

    // CT_small open in the selected viewer, the tool current.
    TFORM_MAIN* openWith(int32_t tool)
    {
        viewer = open();
        form->SelectViewport(viewer, nullptr, false, false);
        viewer->RepaintTiles(0, true);
        viewer->ExportMessageCall = [this](int32_t kind, const TQVString& text, const TQVString& detail) {
            messages.push_back({kind, text, detail});
        };
        CurrentMouseTool = tool;
        return viewer;
    }

    static void sendMouse(QWidget* tile, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                          QPoint at, Qt::KeyboardModifiers keys)
    {
        QMouseEvent event(type, QPointF(at), tile->mapToGlobal(QPointF(at)), button, buttons, keys);
        QCoreApplication::sendEvent(tile, &event);
    }
    void down(QPoint at, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        sendMouse(viewer->PAN_TEMP_1, QEvent::MouseButtonPress, button, button, at, keys);
    }
    void move(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        sendMouse(viewer->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at, keys);
    }
    void up(QPoint at, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        sendMouse(viewer->PAN_TEMP_1, QEvent::MouseButtonRelease, button, Qt::NoButton, at, keys);
    }
    void over(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        sendMouse(viewer->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at, keys);
    }
    // Press, a drag through the points, release.
    void stroke(QPoint from, const std::vector<QPoint>& through, Qt::KeyboardModifiers keys = {})
    {
        down(from, keys);
        for (const QPoint& at : through)
            move(at, keys);
        up(through.empty() ? from : through.back(), keys);
    }
    void click(QPoint at) { stroke(at, {}); }
    void key(int code, const QString& text = {}, Qt::KeyboardModifiers keys = {})
    {
        QKeyEvent event(QEvent::KeyPress, code, keys, text);
        QCoreApplication::sendEvent(viewer->PAN_TEMP_1, &event);
    }

    std::vector<std::unique_ptr<BQVAnnotation>>& annotations()
    {
        return store.GetFrameData(Slot, 1, 0)->Annotations;
    }
    template <class T = QVAnnotationFloat>
    T* last()
    {
        return annotations().empty() ? nullptr : dynamic_cast<T*>(annotations().back().get());
    }
    static QPoint input(const QVAnnotationPointList* a, int32_t n)
    {
        return QPoint(a->GetPoint(n)->x, a->GetPoint(n)->y);
    }
    bool drawingClosed() const
    {
        return CurrentAnnotation == nullptr && LastDrawPoint.X == -1 && LastDrawPoint.Y == -1;
    }

    struct Message {
        int32_t kind;
        TQVString text;
        TQVString detail;
    };
    std::vector<Message> messages;
    TFORM_MAIN* viewer = nullptr;
    FileValues file = FileValues::read(ctSmall());
    ScopedGlobal<bool> focused{MeasureOnFocusedOnly, true};
    ScopedGlobal<bool> fast{FastVPChange, true};
    ScopedGlobal<bool> autoSelect{AutoChangeSelectTool, true};
    ScopedGlobal<bool> remove3d{Setting3DNaviRemoveOnMouseUp, true};
    ScopedGlobal<TQVString> exportPath{SCExportPath, TQVString()};
};

} // namespace gesturetest
