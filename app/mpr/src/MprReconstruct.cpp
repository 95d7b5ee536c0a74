// One image of a reconstructed series from its source series: its dataset
// and geometry, and in a full pass its pixel rows in a block handed to the
// image store. Row j of an image lies at slice position 1 + j x (n - 1) / rows
// (source image g at g), where its dataset puts it; a row on a source image
// is that image's line unchanged, every other row blends the two images
// around it.

#include "Tmprf.h"

#include "CTGraphics.h"
#include "ControllerGlobals.h"
#include "CopyWindowSelection.h"
#include "IMprController.h"
#include "MprInterpolation.h"
#include "MprSourceVolume.h"
#include "OutputDebugString.h"
#include "QVAnnotationPointList.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Owns a new object block until the image store takes it.
class MprBlock
{
public:
    // Zeroed, or left as it comes when the caller writes every byte.
    MprBlock(size_t bytes, bool zeroed)
        : m_handle(GlobalAlloc(zeroed ? GMEM_MOVEABLE | GMEM_ZEROINIT : GMEM_MOVEABLE, bytes))
    {
    }
    ~MprBlock()
    {
        if (m_data != nullptr)
            GlobalUnlock(m_handle);
        if (m_handle != nullptr)
            GlobalFree(m_handle);
    }
    MprBlock(const MprBlock&) = delete;
    MprBlock& operator=(const MprBlock&) = delete;

    uint8_t* Lock()
    {
        if (m_data == nullptr && m_handle != nullptr)
            m_data = static_cast<uint8_t*>(GlobalLock(m_handle));
        return m_data;
    }
    HGLOBAL Release()
    {
        if (m_data != nullptr)
            GlobalUnlock(m_handle);
        m_data = nullptr;
        return std::exchange(m_handle, nullptr);
    }

private:
    HGLOBAL m_handle = nullptr;
    uint8_t* m_data = nullptr;
};

// How close to a whole number a position along the source counts as on it:
// far below any step a sample could make, far above double rounding.
constexpr double OnSliceTolerance = 1e-6;

} // namespace

// ---------------------------------------------------------------- lines

int32_t Tmprf::ReadRow(const MprSourceVolume& volume, int32_t image, int32_t row, uint16_t* destination) const
{
    const MprSourceImage* source = volume.Image(image);
    const size_t count = static_cast<size_t>(std::max(volume.Columns, 0));
    if (source == nullptr || !source->InMemory || row < 0 || row >= volume.Rows || volume.BytesPerSample != 2) {
        std::fill_n(destination, count, uint16_t{0});
        return -1;
    }
    std::memcpy(destination, source->Pixels + static_cast<size_t>(row) * static_cast<size_t>(volume.RowBytes()),
                count * 2);
    return 0;
}

uint16_t Tmprf::ReadSample(const MprSourceVolume& volume, int32_t image, int32_t row, int32_t column) const
{
    const MprSourceImage* source = volume.Image(image);
    if (source == nullptr || !source->InMemory || row < 0 || row >= volume.Rows || column < 0
        || column >= volume.Columns || volume.BytesPerSample != 2)
        return 0;
    uint16_t sample = 0;
    std::memcpy(&sample,
                source->Pixels + static_cast<size_t>(row) * static_cast<size_t>(volume.RowBytes())
                    + static_cast<size_t>(column) * 2,
                2);
    return sample;
}

int32_t Tmprf::ReadColumn(const MprSourceVolume& volume, int32_t image, int32_t column, uint16_t* destination) const
{
    const MprSourceImage* source = volume.Image(image);
    const size_t count = static_cast<size_t>(std::max(volume.Rows, 0));
    if (source == nullptr || !source->InMemory || column < 0 || column >= volume.Columns
        || volume.BytesPerSample != 2) {
        std::fill_n(destination, count, uint16_t{0});
        return -1;
    }
    const size_t stride = static_cast<size_t>(volume.RowBytes());
    const uint8_t* at = source->Pixels + static_cast<size_t>(column) * 2;
    for (size_t row = 0; row < count; ++row, at += stride)
        std::memcpy(destination + row, at, 2);
    return 0;
}

int32_t Tmprf::WriteRow(uint8_t* pixels, const uint16_t* samples, size_t count, int32_t row)
{
    if (pixels == nullptr || row < 0)
        return -1;
    std::memcpy(pixels + static_cast<size_t>(row) * count * 2, samples, count * 2);
    return 0;
}

// ---------------------------------------------------------------- the cut line

namespace {

// Where each sample of a cut line reads: the pixel before the line across
// its main direction, the one after, and their weights.
struct LineSample
{
    int32_t ColumnA = 0, RowA = 0, ColumnB = 0, RowB = 0;
    bool Whole = true;
    MprBlendWeights Weights;
};

// Splits a position along the source into its whole part and the rest; a
// position within rounding of a whole one is whole.
void wholeAndRest(double position, int64_t& whole, double& rest)
{
    const double nearest = std::round(position);
    if (std::fabs(position - nearest) < OnSliceTolerance)
        position = nearest;
    const double below = std::floor(position);
    whole = static_cast<int64_t>(below);
    rest = position - below;
}

// `steps` + 1 samples from (x1, y1) along the direction (dx, dy), which need
// not be whole: sample k lies k whole pixels along the line's main direction
// from the start, the other coordinate k x (its delta / the main delta) on.
std::vector<LineSample> planLine(int32_t x1, int32_t y1, double dx, double dy, int64_t steps)
{
    std::vector<LineSample> plan(static_cast<size_t>(std::max<int64_t>(steps, 0)) + 1);
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const double mainDelta = alongX ? dx : dy;
    const double acrossDelta = alongX ? dy : dx;
    const int32_t mainStep = mainDelta < 0.0 ? -1 : 1;
    for (int64_t k = 0; k < static_cast<int64_t>(plan.size()); ++k) {
        LineSample& s = plan[static_cast<size_t>(k)];
        if (mainDelta == 0.0) {
            s.ColumnA = s.ColumnB = x1;
            s.RowA = s.RowB = y1;
            continue;
        }
        int64_t whole = 0;
        double rest = 0.0;
        wholeAndRest(static_cast<double>(k) * acrossDelta / std::fabs(mainDelta), whole, rest);
        const int32_t main = (alongX ? x1 : y1) + static_cast<int32_t>(k) * mainStep;
        const int32_t across = (alongX ? y1 : x1) + static_cast<int32_t>(whole);
        s.ColumnA = alongX ? main : across;
        s.RowA = alongX ? across : main;
        s.ColumnB = alongX ? main : across + 1;
        s.RowB = alongX ? across + 1 : main;
        s.Whole = rest == 0.0;
        if (!s.Whole)
            s.Weights = MprBlendWeights::ForFraction(1.0 - rest);
    }
    return plan;
}

bool insideSourceImage(const MprSourceVolume& volume, int32_t column, int32_t row)
{
    return column >= 0 && row >= 0 && column < volume.Columns && row < volume.Rows;
}

// Where the pixels of a planned line lie in any source image of one size:
// the same for every image of a pass, so worked out once. Only pixels inside
// the image are read, one after the other, each from its byte offset; a
// sample takes its values by index, and a pixel outside the image (or the
// unused second one of a whole sample) points at the fill after the reads.
struct LineReads
{
    int32_t Columns = -1;
    int32_t Rows = -1;
    std::vector<size_t> Offsets;       // byte offset of each pixel read
    std::vector<uint32_t> First;       // per sample: index of its first value
    std::vector<uint32_t> Second;      // per sample: index of its second value
    MprBlendLine Blends;               // per sample: its weights, or whole
};

void planReads(LineReads& reads, const MprSourceVolume& volume, const std::vector<LineSample>& plan)
{
    reads.Columns = volume.Columns;
    reads.Rows = volume.Rows;
    reads.Offsets.clear();
    reads.First.resize(plan.size());
    reads.Second.resize(plan.size());
    reads.Blends.Clear();
    const size_t rowBytes = static_cast<size_t>(volume.RowBytes());
    auto readOf = [&](int32_t column, int32_t row) {
        reads.Offsets.push_back(static_cast<size_t>(row) * rowBytes + static_cast<size_t>(column) * 2);
        return static_cast<uint32_t>(reads.Offsets.size() - 1);
    };
    constexpr uint32_t Fill = UINT32_MAX;   // replaced by the fill index below
    for (size_t k = 0; k < plan.size(); ++k) {
        const LineSample& s = plan[k];
        reads.First[k] = insideSourceImage(volume, s.ColumnA, s.RowA) ? readOf(s.ColumnA, s.RowA) : Fill;
        reads.Second[k] = !s.Whole && insideSourceImage(volume, s.ColumnB, s.RowB) ? readOf(s.ColumnB, s.RowB) : Fill;
        if (s.Whole)
            reads.Blends.AddWhole();
        else
            reads.Blends.Add(s.Weights);
    }
    const auto fill = static_cast<uint32_t>(reads.Offsets.size());
    std::replace(reads.First.begin(), reads.First.end(), Fill, fill);
    std::replace(reads.Second.begin(), reads.Second.end(), Fill, fill);
}

// What sampleAlong reads into, kept from one source image to the next.
struct LineScratch
{
    LineReads Reads;
    std::vector<uint16_t> Stored;
    std::vector<int32_t> Values;
    std::vector<int32_t> First;
    std::vector<int32_t> Second;
};

// The samples of one source image along a planned line.
bool sampleAlong(Tmprf& engine, int32_t series, const MprSourceVolume& volume, int32_t image,
                 const std::vector<LineSample>& plan, std::vector<int32_t>& samples, LineScratch& scratch)
{
    const MprSourceImage* source = volume.Image(image);
    if (source == nullptr || !source->InMemory || volume.BytesPerSample != 2)
        return false;
    LineReads& reads = scratch.Reads;
    if (reads.Columns != volume.Columns || reads.Rows != volume.Rows || reads.First.size() != plan.size())
        planReads(reads, volume, plan);
    const size_t count = reads.Offsets.size();
    std::vector<uint16_t>& stored = scratch.Stored;
    std::vector<int32_t>& values = scratch.Values;
    stored.resize(count);
    values.resize(count + 1);
    // Each sample of a steep line lies on another row and waits on memory:
    // a loop of nothing but the reads keeps many of them under way at once.
    const uint8_t* pixels = source->Pixels;
    const size_t* offsets = reads.Offsets.data();
    uint16_t* to = stored.data();
    for (size_t i = 0; i < count; ++i)
        std::memcpy(to + i, pixels + offsets[i], 2);
    engine.ApplyRescale(series, stored.data(), values.data(), count, volume.SignedSamples,
                        static_cast<float>(source->Intercept), source->Slope);
    // Outside the image is fill, as a missing image is.
    values[count] = 0;
    const size_t length = plan.size();
    scratch.First.resize(length);
    scratch.Second.resize(length);
    for (size_t k = 0; k < length; ++k) {
        scratch.First[k] = values[reads.First[k]];
        scratch.Second[k] = values[reads.Second[k]];
    }
    samples.resize(length);
    reads.Blends.Apply(scratch.First.data(), scratch.Second.data(), samples.data());
    return true;
}

} // namespace

bool Tmprf::SampleLine(int32_t series, const MprSourceVolume& volume, int32_t image, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, std::vector<int32_t>& samples)
{
    LineScratch scratch;
    const int32_t dx = x2 - x1;
    const int32_t dy = y2 - y1;
    return sampleAlong(*this, series, volume, image,
                       planLine(x1, y1, dx, dy, std::max(IntAbs(dx), IntAbs(dy))), samples, scratch);
}

// ---------------------------------------------------------------- the pass

int32_t Tmprf::recordedRows(int32_t series, int32_t image)
{
    TDataMan* store = Store();
    // Once image 1 is built, every image keeps its height.
    const DataChange* first = store->HasDataChange(series, 1);
    if (first != nullptr && first->Rows != 0 && HoldsObject(store->PeekHDO(series, 1)))
        return first->Rows;
    return HeightOfReconstruction(series, image);
}

bool Tmprf::buildImageDatasets(int32_t series, int32_t image, int32_t source, int32_t rows, int32_t width,
                               float& slope, float& intercept, int32_t& fileLength, std::vector<uint8_t>& file,
                               bool geometryOnly)
{
    TDataMan* store = Store();
    slope = 1.0f;
    intercept = 0.0f;
    ChooseRescale(source, slope, intercept);
    QVDicomDataset imageDataset;
    QVDicomDataset seriesDataset;
    BuildMprDataset(&imageDataset, &seriesDataset, intercept, slope, fileLength, file, 16, rows, width, source,
                    image, series);
    DataChange* change = store->HasDataChange(series, image);
    if (change != nullptr)
        change->ServerDataset = seriesDataset.shareCopy();
    if (!geometryOnly)
        return true;
    if (change != nullptr)
        loading().ReadGeometryTags(change->ServerDataset.get(), series, image);
    file.clear();
    return false;
}

void Tmprf::registerImage(int32_t series, int32_t image, int32_t source, HGLOBAL block, int32_t width, int32_t rows)
{
    TDataMan* store = Store();
    store->SetHDO(series, image, block, true);
    if (DataChange* change = store->HasDataChange(series, image)) {
        change->Columns = width;
        change->Rows = rows;
    }
    if (tagCtrl* ctrl = store->HasControlStruct(series, image)) {
        ctrl->Width = width;
        ctrl->Height = rows;
        ctrl->BytesPerSample = 2;
    }
    if (tagData* header = store->HasDataStruct(series, image)) {
        header->DisplayWidth = width;
        header->DisplayHeight = rows;
        if (const tagData* from = store->HasDataStruct(source, 1))
            std::memcpy(header->Modality, from->Modality, sizeof header->Modality);
    }
    if (image == 1)
        if (SerieBilder* record = store->HasSerieBilder(series))
            record->ShowAllScoutLines = ScoutAllLines;
}

void Tmprf::reconstruct(int32_t series, int32_t image, int32_t source, int32_t rows, int32_t width,
                        const MprLineReader& lineOf, bool geometryOnly)
{
    float slope = 1.0f, intercept = 0.0f;
    int32_t fileLength = 0;
    std::vector<uint8_t> file;
    if (!buildImageDatasets(series, image, source, rows, width, slope, intercept, fileLength, file, geometryOnly))
        return;

    const std::unique_ptr<MprSourceVolume> volume = OpenSourceVolume(source);
    if (volume->Count == 0) {
        QV_LOG(QV_LOG_WARN, "Reconstruction of series " << series << ", image " << image
                                                           << ": the source series is no longer loaded");
        return;
    }
    if (volume->BytesPerSample != 2) {
        QV_LOG(QV_LOG_WARN, "Reconstruction of series " << series << ", image " << image
                                                           << ": the source has no 16-bit samples");
        return;
    }
    const int32_t n = volume->Count;
    const size_t rowBytes = static_cast<size_t>(width) * 2;
    const size_t pixelBytes = rows > 0 && n > 1 ? static_cast<size_t>(rows) * rowBytes : 0;
    // The rows are written one by one: a block that gets them needs no
    // zeroing first (a block of that size is a fresh stretch of memory to
    // clear, which cost the pass as much as a good part of its reading).
    const bool filled = pixelBytes > 0 && lineOf;
    MprBlock block(static_cast<size_t>(fileLength) + pixelBytes, !filled);
    uint8_t* base = block.Lock();
    if (base == nullptr) {
        QV_LOG(QV_LOG_ERROR, "Reconstruction of series " << series << ", image " << image << ": no memory");
        return;
    }
    std::memcpy(base, file.data(), static_cast<size_t>(fileLength));
    file = {};
    if (filled) {
        const size_t done = static_cast<size_t>(
            interpolateRows(*volume, source, base + fileLength, rows, width, slope, intercept, lineOf));
        // Rows no gap reached stay zero, as in a zeroed block.
        std::memset(base + fileLength + done * rowBytes, 0, pixelBytes - done * rowBytes);
    }
    registerImage(series, image, source, block.Release(), width, rows);
}

int64_t Tmprf::interpolateRows(const MprSourceVolume& volume, int32_t source, uint8_t* pixels, int32_t rows,
                               int32_t width, float slope, float intercept, const MprLineReader& lineOf)
{
    const int64_t n = volume.Count;
    const int64_t h = rows;
    const size_t w = static_cast<size_t>(width);
    std::vector<int32_t> previous(w, 0), next(w, 0), blended(w, 0);
    std::vector<uint16_t> stored(w, 0);
    auto readLine = [&](int32_t image, std::vector<int32_t>& line) {
        if (!lineOf(volume, image, line.data()))
            std::fill(line.begin(), line.end(), 0);
    };
    auto write = [&](const std::vector<int32_t>& line, int64_t j) {
        RemoveRescale(source, line.data(), stored.data(), w, volume.SignedSamples, intercept, slope);
        WriteRow(pixels, stored.data(), w, static_cast<int32_t>(j));
    };
    // `previous` holds image `current`; `next` image current + 1 when
    // `nextHeld`. Each image is read once, in order.
    int64_t current = 1;
    bool nextHeld = false;
    readLine(1, previous);
    int64_t written = -1;
    for (int64_t j = 0; j < h; ++j) {
        // A row within rounding of a source image is that image's line.
        int64_t whole = 0;
        double fraction = 0.0;
        wholeAndRest(volume.RowSliceOffset(j, h), whole, fraction);
        const int64_t g = 1 + whole;
        // Past image n the rows stay fill.
        if (whole < 0 || g > n || (g == n && fraction > 0.0))
            break;
        if (g != current) {
            if (nextHeld && g == current + 1)
                previous.swap(next);
            else
                readLine(static_cast<int32_t>(g), previous);
            current = g;
            nextHeld = false;
        }
        if (fraction == 0.0) {
            write(previous, j);
        } else {
            if (!nextHeld) {
                readLine(static_cast<int32_t>(g + 1), next);
                nextHeld = true;
            }
            // 1 - fraction is the share of image g.
            MprBlendWeights::ForFraction(1.0 - fraction).BlendLine(previous.data(), next.data(), blended.data(), w);
            write(blended, j);
        }
        written = j;
    }
    return written + 1;
}

// ---------------------------------------------------------------- the kinds

void Tmprf::ReconstructFromRows(int32_t series, int32_t image, bool geometryOnly)
{
    reconstructOrthogonal(series, image, geometryOnly, 10);
}

void Tmprf::ReconstructFromColumns(int32_t series, int32_t image, bool geometryOnly)
{
    reconstructOrthogonal(series, image, geometryOnly, 11);
}

void Tmprf::reconstructOrthogonal(int32_t series, int32_t image, bool geometryOnly, int32_t kind)
{
    TDataMan* store = Store();
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    const DataChange* own = record != nullptr ? store->HasDataChange(series, image) : nullptr;
    const tagCtrl* first = record != nullptr ? store->HasControlStruct(record->SourceSeries, 1) : nullptr;
    if (own == nullptr || first == nullptr)
        return;
    const int32_t source = record->SourceSeries;
    const int32_t line = own->ReconstructionValue;
    const int32_t width = kind == 10 ? first->Width : first->Height;
    const int32_t rows = recordedRows(series, image);
    std::vector<uint16_t> stored(static_cast<size_t>(std::max(width, 0)));
    auto lineOf = [&, kind, line](const MprSourceVolume& volume, int32_t k, int32_t* values) {
        // A source image of another size reads as missing.
        if ((kind == 10 ? volume.Columns : volume.Rows) != width)
            return false;
        const int32_t read = kind == 10 ? ReadRow(volume, k, line, stored.data())
                                        : ReadColumn(volume, k, line, stored.data());
        if (read != 0)
            return false;
        const MprSourceImage* sourceImage = volume.Image(k);
        ApplyRescale(source, stored.data(), values, stored.size(), volume.SignedSamples,
                     static_cast<float>(sourceImage->Intercept), sourceImage->Slope);
        return true;
    };
    reconstruct(series, image, source, rows, width, lineOf, geometryOnly);
}

void Tmprf::ReconstructOblique(int32_t series, int32_t image, bool geometryOnly)
{
    TDataMan* store = Store();
    SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    const int32_t source = record != nullptr ? record->SourceSeries : -1;
    const SerieBilder* sourceRecord = record != nullptr ? store->HasSerieBilder(source) : nullptr;
    const tagCtrl* first = sourceRecord != nullptr ? store->HasControlStruct(source, 1) : nullptr;
    const DataChange* firstChange = sourceRecord != nullptr ? store->HasDataChange(source, 1) : nullptr;
    if (first == nullptr || store->HasDataChange(series, image) == nullptr)
        return;
    int32_t x1 = 0, y1 = 0, x2 = 512, y2 = 512;
    if (record->SeriesKind == 10) {
        x1 = 0, y1 = first->Height / 2, x2 = first->Width, y2 = first->Height / 2;
    } else if (record->SeriesKind == 11) {
        x1 = first->Width / 2, y1 = 0, x2 = first->Width / 2, y2 = first->Height;
    }
    const float spacing = firstChange != nullptr ? firstChange->PixelSpacing : 0.0f;
    MprCutLine line;
    line.X1 = x1, line.Y1 = y1, line.X2 = x2, line.Y2 = y2;
    obliqueCutLine(sourceRecord, SlabShiftPixels(image, spacing), line);
    x1 = line.X1, y1 = line.Y1, x2 = line.X2, y2 = line.Y2;
    // Without a control the line's own ends give its direction.
    if (line.DirectionX == 0.0 && line.DirectionY == 0.0) {
        const double dx = x2 - x1, dy = y2 - y1;
        if (const double l = std::hypot(dx, dy); l > 0.0)
            line.DirectionX = dx / l, line.DirectionY = dy / l;
    }
    const double length = std::ceil(std::hypot(static_cast<double>(x2 - x1), static_cast<double>(y2 - y1)));
    int32_t width = static_cast<int32_t>(length);
    width += width % 2;
    width = std::max(width, 2);

    int32_t rows = HeightOfReconstruction(series, image);
    if (const tagCtrl* built = store->HasControlStruct(series, 1);
        built != nullptr && built->Height > 0 && HoldsObject(store->PeekHDO(series, 1)))
        rows = built->Height;

    // Column q lies q pixels from the start along the unit direction, where
    // the dataset's row direction puts it: at q x |main delta| samples of a
    // line that steps whole pixels along its main direction, between the two
    // samples around it. The same for every image of the slab.
    const double mainDelta = std::max(std::fabs(line.DirectionX), std::fabs(line.DirectionY));
    const auto steps = static_cast<int64_t>(std::ceil(static_cast<double>(width - 1) * mainDelta)) + 1;
    const std::vector<LineSample> plan = planLine(x1, y1, line.DirectionX, line.DirectionY, steps);
    const size_t columns = static_cast<size_t>(width);
    std::vector<size_t> before(columns), after(columns);
    MprBlendLine between;
    for (size_t q = 0; q < columns; ++q) {
        int64_t whole = 0;
        double rest = 0.0;
        wholeAndRest(static_cast<double>(q) * mainDelta, whole, rest);
        before[q] = static_cast<size_t>(whole);
        // A whole parameter takes its sample alone.
        after[q] = static_cast<size_t>(rest == 0.0 ? whole : whole + 1);
        if (rest == 0.0)
            between.AddWhole();
        else
            between.Add(MprBlendWeights::ForFraction(1.0 - rest));
    }
    std::vector<int32_t> samples, firstValues(columns), secondValues(columns);
    LineScratch scratch;
    auto lineOf = [&](const MprSourceVolume& volume, int32_t k, int32_t* values) {
        if (!sampleAlong(*this, source, volume, k, plan, samples, scratch))
            return false;
        for (size_t q = 0; q < columns; ++q) {
            firstValues[q] = samples[before[q]];
            secondValues[q] = samples[after[q]];
        }
        between.Apply(firstValues.data(), secondValues.data(), values);
        return true;
    };
    if (width == 2 && !geometryOnly) {
        // A cut line of no length: the image stays zero.
        OutputDebugStringA("kein Alloc");
        reconstruct(series, image, source, rows, width, nullptr, geometryOnly);
    } else {
        reconstruct(series, image, source, rows, width, lineOf, geometryOnly);
    }
    if (geometryOnly)
        return;
    // The source's window follows only where the program shows its menu band.
    if (MenuBands[0] != nullptr)
        CopyMprWindowSelection(loading(), source, series, nullptr);
}
