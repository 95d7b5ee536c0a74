/*
 * Works out what a reconstruction needs to know of its source series: its slices and whether they
 * are usable, the plane and height of the result, and the cut line of an oblique image. The source
 * check and the height both take their slices from one method, which keeps the frames of a
 * multi-frame image per series slot. The store is fetched from the program context anew in each
 * operation and may be null, which gives an empty or zero result. Replacement functions, where
 * set, take the place of the calls to the controller, the loading context and the cut line.
 */
#include "Tmprf.h"

#include "IMprController.h"
#include "ProgramContext.h"
#include "ImageStoreRecords.h"
#include "QVAnnotationPointList.h"
#include "QVLog.h"
#include "TDataMan.h"

#include <algorithm>
#include <cmath>

Tmprf* mprf = nullptr;

// Only a reference is kept, so the program context has to outlive the form.
Tmprf::Tmprf(ProgramContext& program, QWidget* parent) : TForm(parent), m_program(program)
{
    setObjectName("mprf");
    resize(481, 310);
}

// Blocks still in the map are not unlocked: the form lives until the process
// ends, and every pass unlocks what it locked.
Tmprf::~Tmprf() = default;

TDataMan* Tmprf::Store() const
{
    return m_program.Store;
}

IMprController* Tmprf::controller() const
{
    return ControllerCall ? ControllerCall() : MprController();
}

MprLoading Tmprf::loading() const
{
    return ContextCall ? MprLoading(ContextCall()) : ProgramMprLoading();
}

std::unique_ptr<QVAnnotationPoint> Tmprf::cutLinePoint(const QVMPRAnno* control, int32_t end, float shift) const
{
    if (CutLinePointCall)
        return CutLinePointCall(control, end, shift);
    return control != nullptr ? control->GetCutLinePoint(end, shift) : nullptr;
}

// Reads the cut line from the series' first annotation, which has to be the MPR control. The
// unshifted ends are fetched first, and the refusals all come before anything is written to the
// line.
bool Tmprf::obliqueCutLine(const SerieBilder* sourceRecord, float shift, MprCutLine& line) const
{
    if (sourceRecord == nullptr || sourceRecord->SeriesAnnotations.empty())
        return false;
    const auto* control = dynamic_cast<const QVMPRAnno*>(sourceRecord->SeriesAnnotations.front().get());
    if (control == nullptr)
        return false;
    const std::unique_ptr<QVAnnotationPoint> centreA = cutLinePoint(control, 0, 0.0f);
    const std::unique_ptr<QVAnnotationPoint> centreB = cutLinePoint(control, 1, 0.0f);
    if (centreA == nullptr || centreB == nullptr)
        return false;
    const std::unique_ptr<QVAnnotationPoint> a = cutLinePoint(control, 0, shift);
    const std::unique_ptr<QVAnnotationPoint> b = cutLinePoint(control, 1, shift);
    if (a != nullptr && b != nullptr) {
        // Control points count in hundredths of a pixel: 12345 becomes pixel 123, the fraction
        // being dropped.
        line.X1 = a->imageX / 100;
        line.Y1 = a->imageY / 100;
        line.X2 = b->imageX / 100;
        line.Y2 = b->imageY / 100;
    }
    // The ends of a shifted line fall on whole pixels, each line's a little
    // differently: the direction comes from the unshifted ends in hundredths,
    // or from the whole-pixel ends when those give none.
    double dx = static_cast<double>(centreB->imageX) - static_cast<double>(centreA->imageX);
    double dy = static_cast<double>(centreB->imageY) - static_cast<double>(centreA->imageY);
    if (dx == 0.0 && dy == 0.0) {
        dx = line.X2 - line.X1;
        dy = line.Y2 - line.Y1;
    }
    const double length = std::hypot(dx, dy);
    // Ends 300 and 400 hundredths apart give length 500 and direction 0.6, 0.8. Ends that coincide
    // would divide by zero, so the direction then keeps the value it came with.
    if (length > 0.0 && std::isfinite(length)) {
        line.DirectionX = dx / length;
        line.DirectionY = dy / length;
    }
    return true;
}

int32_t Tmprf::sourceImageOf(int32_t series) const
{
    const TDataMan* store = Store();
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    const int32_t count = record != nullptr ? record->ImageCount : 0;
    // Images count from 1: 21 images give image 10, while a single image or a missing record gives
    // 1.
    return std::max(count / 2, 1);
}

MprSourceStack Tmprf::SourceStack(int32_t series)
{
    TDataMan* store = Store();
    if (store == nullptr)
        return {};
    const SerieBilder* record = store->HasSerieBilder(series);
    const DataChange* change = record != nullptr ? store->HasDataChange(series, 1) : nullptr;
    // Only a single image with several frames is kept. For anything else the slot's old entry is
    // dropped, because the slot may now hold another series, and the stack is read afresh.
    if (record == nullptr || record->ImageCount != 1 || change == nullptr || change->FrameCount <= 1) {
        m_frameStacks.erase(series);
        return ReadMprSourceStack(*store, series);
    }
    const HGLOBAL object = store->PeekHDO(series, 1);
    const auto kept = m_frameStacks.find(series);
    // The entry counts only if handle, frame count and instance all agree; the handle alone could
    // belong to a newer object.
    if (kept != m_frameStacks.end() && kept->second.Object == object && kept->second.Frames == change->FrameCount &&
        kept->second.Instance == change->SOPInstanceUID)
        return kept->second.Stack;
    MprSourceStack stack = ReadMprSourceStack(*store, series);
    // A refused stack is kept like a usable one, so repeated calls for the same image neither read
    // nor log it again.
    if (stack.Check != MprStackCheck::Usable)
        QV_LOG(QV_LOG_WARN, "MPR source: series " << series << " refused, " << MprStackCheckText(stack.Check));
    // Read again, the object may have come back into memory under another handle.
    ReadFrames& read = m_frameStacks[series];
    read.Object = store->PeekHDO(series, 1);
    read.Frames = change->FrameCount;
    read.Instance = change->SOPInstanceUID;
    read.Stack = stack;
    // The entry may be an old one being refilled, and its looked-up texts belong to the former
    // frames.
    read.Texts.clear();
    return stack;
}

MprStackCheck Tmprf::CheckSource(int32_t series)
{
    TDataMan* store = Store();
    if (store == nullptr)
        return MprStackCheck::NoSlices;
    // The frames of an enhanced source told their refusal when read.
    const MprStackCheck check = SourceStack(series).Check;
    if (check != MprStackCheck::Usable)
        return check;
    // Asked only once the slices have passed, so a series failing both checks reports its stack's
    // refusal.
    if (!MprSourceNeedsModalityLut(*store, series))
        return MprStackCheck::Usable;
    QV_LOG(QV_LOG_WARN, "MPR source: series " << series << " refused, "
                                              << MprStackCheckText(MprStackCheck::ModalityLut));
    return MprStackCheck::ModalityLut;
}

// The image number is not used. Without a store, a record or a first image the result is height 0
// with plane code 60.
int32_t Tmprf::HeightFromSource(int32_t series, int32_t, int32_t* plane)
{
    int32_t code = 60;
    int32_t height = 0;
    TDataMan* store = Store();
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    const DataChange* first = record != nullptr ? store->HasDataChange(series, 1) : nullptr;
    if (first != nullptr) {
        float low[3] = {};
        float high[3] = {};
        bool any = false;
        const MprSourceStack stack = SourceStack(series);
        for (const MprSourceSlice& slice : stack.Slices) {
            // Slices of a plain series count only while their image has a record; frames of an
            // enhanced image are not looked up this way.
            if (!stack.Enhanced && store->HasDataChange(series, slice.Image) == nullptr)
                continue;
            for (int axis = 0; axis < 3; ++axis) {
                const float p = slice.Position[axis];
                // The first slice sets both bounds. Starting from 0 instead would stretch slices
                // lying between 100 and 200 to an extent of 200.
                low[axis] = any ? std::min(low[axis], p) : p;
                high[axis] = any ? std::max(high[axis], p) : p;
            }
            any = true;
        }
        // The axis with the smallest sum is taken as the stacking axis. Row (1, 0, 0) and column
        // (0, 1, 0) give 1, 1, 0, so z and code 60; row (0, 1, 0) and column (0, 0, -1) give 0, 1,
        // 1, so x and code 62. The comparisons are strict, so a tie for the smallest stays at 60.
        const float sx = std::fabs(first->RowCosines[0] + first->ColumnCosines[0]);
        const float sy = std::fabs(first->RowCosines[1] + first->ColumnCosines[1]);
        const float sz = std::fabs(first->RowCosines[2] + first->ColumnCosines[2]);
        int axis = 2;
        if (sx < sy && sx < sz) {
            code = 62;
            axis = 0;
        } else if (sy < sx && sy < sz) {
            code = 61;
            axis = 1;
        }
        const float extent = high[axis] - low[axis];
        const float spacing = first->PixelSpacing;
        // An extent of 150 at spacing 0.7 gives 214.3 and thus 215 rows. Zero spacing and
        // quotients that are not finite leave the height at 0.
        if (spacing != 0.0f && std::isfinite(extent / spacing)) {
            const double rows = std::ceil(static_cast<double>(extent / spacing));
            // The upper bound keeps the value within 32 bits before the cast; a negative spacing
            // ends up as 0 here.
            height = rows > 0 && rows < 1e9 ? static_cast<int32_t>(rows) : 0;
        }
    }
    if (plane != nullptr)
        *plane = code;
    return height;
}

int32_t Tmprf::HeightOfReconstruction(int32_t series, int32_t image)
{
    const TDataMan* store = Store();
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    if (record == nullptr)
        return 0;
    // The plane code is not asked for, so only the height comes back.
    return HeightFromSource(record->SourceSeries, image);
}
