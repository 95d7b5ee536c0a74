#pragma once
// The reconstruction engine: a form without controls that the start-up makes
// once into mprf and never shows. It holds the handle map of the source
// objects it reads and the operations the reconstructions share: the plane
// and height of a source series, its rescaling, the read-only view of a
// source series' pixels, the position and orientation of a reconstructed
// image and its datasets. Everything here runs on the GUI thread.

#include "GlobalMemory.h"
#include "MprLoading.h"
#include "MprSourceStack.h"
#include "TForm.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IMprController;
class IQVDataset;
class MprSourceVolume;
class QVMPRAnno;
class TDataMan;
struct ProgramContext;
struct QVAnnotationPoint;
struct SerieBilder;

// The cut line of one oblique image in its source image: the shifted line's
// ends in whole pixels, and the direction of the unshifted line, unrounded,
// which every image of the slab shares.
struct MprCutLine
{
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    double DirectionX = 0.0, DirectionY = 0.0;   // a unit vector, or 0, 0
};

class Tmprf : public TForm
{
public:
    // program: whose image store the reconstructions read and write, read
    // when they run (the engine is made before the store).
    explicit Tmprf(ProgramContext& program, QWidget* parent = nullptr);
    ~Tmprf() override;

    // The image store of the program the engine was made for; null before
    // it is made.
    TDataMan* Store() const;

    // ---- plane and height of a source series
    // Rows of a reconstructed image, so that its rows lie as far apart as
    // the source's pixels: ceil(extent / pixel spacing of image 1) along the
    // axis the slices are stacked on; 0 without a spacing or an extent. The
    // plane code (60 axial, 61 coronal, 62 sagittal) goes to `plane`.
    int32_t HeightFromSource(int32_t series, int32_t image, int32_t* plane = nullptr);
    // HeightFromSource of the reconstructed series' source series.
    int32_t HeightOfReconstruction(int32_t series, int32_t image);

    // ---- the slices of a source series: its images, or the frames of its
    // one enhanced image. An enhanced image's are read from its functional
    // groups once (a refusal logged then) and kept while the image keeps its
    // object, frames and instance.
    MprSourceStack SourceStack(int32_t series);
    // Whether the series can be a reconstruction source: its slices make a
    // stack and need no Modality LUT (whose refusal is logged here).
    MprStackCheck CheckSource(int32_t series);

    // ---- the source volume
    // What one reconstruction pass reads of a source series, with every
    // usable pixel block locked until the volume ends. Never null; an
    // unloaded slot gives an empty volume and creates no record.
    std::unique_ptr<MprSourceVolume> OpenSourceVolume(int32_t series);

    // ---- rescaling
    // The one slope and intercept a reconstructed series is stored with.
    void ChooseRescale(int32_t series, float& slope, float& intercept);
    // RescaleSlope and RescaleIntercept of the series' middle image; a slope
    // that cannot be read or reads 0 counts as 1, an intercept that cannot
    // be read as 0.
    void ReadRescaleFromSource(int32_t series, float& slope, float& intercept);
    // Whether samples of the series are converted: the setting is on and the
    // series is not known to share one scale.
    bool RescaleActive(int32_t series) const;
    // Stored samples (signed or unsigned 16-bit) into modality values with
    // the image's own scale: v x slope and + intercept, each truncated toward
    // zero. While the handling is not active the samples are taken as they are.
    void ApplyRescale(int32_t series, const uint16_t* stored, int32_t* values, size_t count, bool signedSamples,
                      float intercept, float slope);
    // Modality values back into stored samples with the chosen scale, clamped
    // to the samples' range; a slope of 0 takes off only the intercept.
    void RemoveRescale(int32_t series, const int32_t* values, uint16_t* stored, size_t count, bool signedSamples,
                       float intercept, float slope);
    // first = first / 2 + second / 2, each half truncated toward zero.
    static void AverageRows(int32_t* first, const int32_t* second, size_t count);

    // ---- the handle map: each block locked once, the same address until
    // it is unlocked; the markers null, -1, -2 and -4 never lock.
    bool LockHandle(HGLOBAL handle);
    bool UnlockHandle(HGLOBAL handle);
    void* GetLockedPointer(HGLOBAL handle) const;
    bool IsHandleLocked(HGLOBAL handle) const { return m_locked.count(handle) != 0; }

    // ---- position and orientation of a reconstructed image
    // ImagePositionPatient and ImageOrientationPatient of image `image` of
    // the reconstructed series `target` made `columns` wide from `source`:
    // the orientation as two unit vectors at right angles, the same for
    // every image of the series.
    void ComputePlaneGeometry(TQVString& position, TQVString& orientation, int32_t columns, int32_t source,
                              int32_t image, int32_t target);

    // ---- datasets of a reconstructed image
    // Fills the image dataset and the series dataset and makes the memory
    // file: the image dataset as a DICOM file closed by the 12-byte header
    // of the pixel data, `fileLength` bytes in `fileBuffer`.
    void BuildMprDataset(IQVDataset* imageDataset, IQVDataset* seriesDataset, float intercept, float slope,
                         int32_t& fileLength, std::vector<uint8_t>& fileBuffer, int32_t bitsAllocated, int32_t rows,
                         int32_t columns, int32_t source, int32_t image, int32_t target);
    // One header value of an image of the store: as text " " when it cannot
    // be read, as integer (decimal) empty when it cannot be read.
    TQVString GetSourceTagValue(int32_t series, int32_t image, uint16_t group, uint16_t element, bool asText);
    // The private geometry, the instance number and the slice location of
    // the series dataset, from the image dataset.
    void WriteSeriesGeometry(IQVDataset* imageDataset, IQVDataset* seriesDataset);
    // "mpr cor 5,0mm" and the like from the plane the series dataset gives.
    TQVString MakeSeriesDescription(IQVDataset* seriesDataset);
    // The lowest free series number from 8001 of the source image's study.
    TQVString MakeSeriesNumber(IQVDataset* serverDataset);

    // ---- the reconstructions: one image of a reconstructed series from its
    // source series. Geometry-only gives the image its dataset and geometry
    // and makes no pixels. A full pass reads the source only through one
    // MprSourceVolume: images not in memory give fill, an empty volume ends
    // the pass without pixels. Row j of an image lies at slice position
    // 1 + j x (n - 1) / rows (source image g at g), as its geometry states.
    // Kind 10: row r of every source image.
    void ReconstructFromRows(int32_t series, int32_t image, bool geometryOnly);
    // Kind 11: column c of every source image; as wide as the source is high.
    void ReconstructFromColumns(int32_t series, int32_t image, bool geometryOnly);
    // Kind 12 (10 and 11 take their middle row or column as default line):
    // the plane standing on the cut line of the source's MPR control, moved
    // by the image's place in the slab.
    void ReconstructOblique(int32_t series, int32_t image, bool geometryOnly);

    // ---- reading and writing lines. Samples outside the image, and images
    // the volume marks not in memory, read as 0.
    // Row `row` of source image `image` into `destination` (Columns samples).
    int32_t ReadRow(const MprSourceVolume& volume, int32_t image, int32_t row, uint16_t* destination) const;
    // One stored sample of a source image.
    uint16_t ReadSample(const MprSourceVolume& volume, int32_t image, int32_t row, int32_t column) const;
    // Column `column` of a source image into `destination` (Rows samples).
    int32_t ReadColumn(const MprSourceVolume& volume, int32_t image, int32_t column, uint16_t* destination) const;
    // `count` samples as row `row` of the pixel rows starting at `pixels`.
    static int32_t WriteRow(uint8_t* pixels, const uint16_t* samples, size_t count, int32_t row);
    // The source along the cut line from (x1, y1) to (x2, y2) in modality
    // values: D + 1 samples, D = max(|x2 - x1|, |y2 - y1|), sample k at
    // end 0 + k / D x (end 1 - end 0), linear between the two pixels across
    // the line's main direction; 0 outside the image. False (and nothing
    // written) when the image is not in memory.
    bool SampleLine(int32_t series, const MprSourceVolume& volume, int32_t image, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2, std::vector<int32_t>& samples);
    // Whole pixels the image of an oblique slab lies off the cut line:
    // round((ceil(MPRSliceCount / 2) - image) x MPRSliceThickness / spacing).
    static float SlabShiftPixels(int32_t image, float spacing);

    // ---- calls into other subsystems (tests replace them)
    // The end (0 or 1) of the MPR control's cut line moved parallel by
    // `shift` pixels; empty: QVMPRAnno::GetCutLinePoint.
    std::function<std::unique_ptr<QVAnnotationPoint>(const QVMPRAnno* control, int32_t end, float shift)>
        CutLinePointCall;
    // The controller form whose series numbers are used; empty: the
    // program's (MprController).
    std::function<IMprController*()> ControllerCall;
    // The collaborators below the reconstructions whose loader reads a
    // reconstructed image's geometry; empty: the program's (MprCalls.Context).
    std::function<MprContext()> ContextCall;

private:
    // Values of one source image's line, false when the image gives fill.
    using MprLineReader = std::function<bool(const MprSourceVolume& volume, int32_t image, int32_t* values)>;
    void reconstructOrthogonal(int32_t series, int32_t image, bool geometryOnly, int32_t kind);
    // The datasets of the image; in geometry-only mode also its geometry,
    // and false: the pass ends there.
    bool buildImageDatasets(int32_t series, int32_t image, int32_t source, int32_t rows, int32_t width,
                            float& slope, float& intercept, int32_t& fileLength, std::vector<uint8_t>& file,
                            bool geometryOnly);
    // Datasets, then the block with the memory file and (with a reader) the
    // rows, handed to the image store.
    void reconstruct(int32_t series, int32_t image, int32_t source, int32_t rows, int32_t width,
                     const MprLineReader& lineOf, bool geometryOnly);
    // Writes the rows from row 0 on; how many it wrote.
    int64_t interpolateRows(const MprSourceVolume& volume, int32_t source, uint8_t* pixels, int32_t rows,
                            int32_t width, float slope, float intercept, const MprLineReader& lineOf);
    void registerImage(int32_t series, int32_t image, int32_t source, HGLOBAL block, int32_t width, int32_t rows);
    // Rows of image 1 once it is built, else HeightOfReconstruction.
    int32_t recordedRows(int32_t series, int32_t image);
    IMprController* controller() const;
    MprLoading loading() const;
    std::unique_ptr<QVAnnotationPoint> cutLinePoint(const QVMPRAnno* control, int32_t end, float shift) const;
    // The cut line of the source's MPR control moved by `shift` pixels;
    // false (and `line` untouched) without a control that gives both ends.
    bool obliqueCutLine(const SerieBilder* sourceRecord, float shift, MprCutLine& line) const;
    // A plain image's value as the groups of the enhanced source's middle
    // slice give it; false when the source is none or its groups hold none.
    bool frameGroupText(int32_t series, HGLOBAL object, uint16_t group, uint16_t element, std::string& text);
    // The image of the source series every copied value is read from.
    int32_t sourceImageOf(int32_t series) const;

    // The frames of an enhanced source as last read, with the object, frame
    // count and instance they were read from (a slot loaded anew may get a
    // block at the same address).
    struct ReadFrames
    {
        HGLOBAL Object = nullptr;
        int32_t Frames = 0;
        TQVString Instance;
        MprSourceStack Stack;
        // Values of the groups looked up so far, by group << 16 | element;
        // empty for one they do not hold.
        std::map<uint32_t, std::string> Texts;
    };

    ProgramContext& m_program;
    std::map<int32_t, ReadFrames> m_frameStacks;
    // Block handle to the address it is locked at.
    std::map<HGLOBAL, void*> m_locked;
};

extern Tmprf* mprf;
