// Slab pictures: a tile shows, instead of its image's display bitmap, the
// maximum, minimum, mean or blend of the display bitmaps of the images around
// it. The combination works on the windowed 8-bit bytes (palette indexes
// 0..250), row by row, so that memory stays at a few rows whatever the slab.

#include "SlabProjection.h"

#include "IMprController.h"
#include "MprLoading.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The blend of every pair of bytes, made once: the per-byte float arithmetic
// would otherwise dominate the paint.
const std::array<uint8_t, 256 * 256>& slabBlendTable()
{
    static const std::array<uint8_t, 256 * 256> table = [] {
        std::array<uint8_t, 256 * 256> t{};
        for (int32_t o = 0; o < 256; ++o)
            for (int32_t n = 0; n < 256; ++n)
                t[static_cast<size_t>(o * 256 + n)] =
                    SlabBlendOf(static_cast<uint8_t>(o), static_cast<uint8_t>(n));
        return t;
    }();
    return table;
}

// out[x] = op(out[x], in[x]) for the n bytes, in blocks of 16 that the
// compiler turns into single vector operations.
template <class T, class Op>
void combineRow(T* __restrict out, const uint8_t* __restrict in, size_t n, Op op)
{
    size_t x = 0;
    for (; x + 16 <= n; x += 16)
        for (size_t k = 0; k < 16; ++k)
            out[x + k] = op(out[x + k], in[x + k]);
    for (; x < n; ++x)
        out[x] = op(out[x], in[x]);
}

bool sameWindow(const tagCW* a, const tagCW* b)
{
    return a == nullptr || b == nullptr || (a->Width == b->Width && a->Centre == b->Centre);
}

// The bitmap of image j ready for the slab, or null when j is left out.
const BITMAPHANDLE* slabBitmap(IMprController& form, MprLoading& below, TDataMan& store, TFORM_MAIN* viewer,
                               SlabKind kind, int32_t step, int32_t j, int32_t current, int32_t series,
                               int32_t right, int32_t bottom)
{
    const bool extreme = kind == SlabKind::Maximum || kind == SlabKind::Minimum;
    if (extreme && j % step != 0)
        return nullptr;
    // While the window is dragged, the other images follow the current one's
    // window before their bitmaps are read, so the whole slab shows the same
    // window (the mean and the blend keep each image's own).
    if (extreme && viewer != nullptr && viewer->WindowDrag && j != current) {
        const tagCW* own = store.GetCWStruct(series, j);
        const tagCW* target = store.GetCWStruct(series, current);
        if (!sameWindow(own, target))
            below.SetImageWindowValues(series, j, target->Width, target->Centre);
    }
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(series, j, 0);
    if (bitmap == nullptr)
        return nullptr;
    if (!bitmap->IsAllocated()) {
        if (form.SlabBuildBitmapCall())
            form.SlabBuildBitmapCall()(viewer, series, j);
        else if (viewer != nullptr)
            viewer->LoadImageFinal(series, j, 0, false);
    }
    const DataChange* change = store.HasDataChange(series, j);
    if (change != nullptr && change->WindowChanged && viewer != nullptr)
        viewer->ApplyWindowToImage(series, j);
    // Only whole 8-bit rows of the area are read: a colour bitmap or one
    // smaller than the area is left out like one that cannot be built.
    if (!bitmap->IsAllocated() || bitmap->BitsPerPixel != 8 || bitmap->Width < right || bitmap->Height < bottom)
        return nullptr;
    return bitmap;
}

} // namespace

void ProjectSlab(IMprController& form, MprLoading& below, SlabKind kind, TFORM_MAIN* viewer,
                 BITMAPHANDLE& destination, int32_t step, int32_t w, int32_t left, int32_t top, int32_t right,
                 int32_t bottom, int32_t current, int32_t series)
{
    TDataMan* store = below.Store();
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    if (record == nullptr || left < 0 || top < 0 || right <= left || bottom <= top)
        return;
    step = std::max(step, 1);
    const int32_t half = w / 2;
    const int32_t lo = std::max(current - half, 1);
    const int32_t hi = std::min(current + half, record->ImageCount);

    std::vector<const BITMAPHANDLE*> bitmaps;
    bool loUsed = false;   // the blend starts from image lo's bytes
    for (int32_t j = lo; j <= hi; ++j) {
        if (const BITMAPHANDLE* bitmap =
                slabBitmap(form, below, *store, viewer, kind, step, j, current, series, right, bottom)) {
            bitmaps.push_back(bitmap);
            loUsed = loUsed || j == lo;
        }
    }

    const size_t bytes = static_cast<size_t>(right - left);
    std::vector<uint8_t> row(bytes);
    std::vector<uint8_t> source(static_cast<size_t>(right));
    std::vector<uint32_t> sums(kind == SlabKind::Mean ? bytes : 0);
    const std::array<uint8_t, 256 * 256>* blend = kind == SlabKind::Blend ? &slabBlendTable() : nullptr;
    for (int32_t i = top; i < bottom; ++i) {
        std::fill(row.begin(), row.end(), kind == SlabKind::Minimum ? uint8_t{255} : uint8_t{0});
        std::fill(sums.begin(), sums.end(), 0u);
        for (size_t k = 0; k < bitmaps.size(); ++k) {
            L_GetBitmapRow(bitmaps[k], source.data(), i, right);
            const uint8_t* in = source.data() + left;
            switch (kind) {
            case SlabKind::Maximum:
                combineRow(row.data(), in, bytes, [](uint8_t a, uint8_t b) { return a > b ? a : b; });
                break;
            case SlabKind::Minimum:
                combineRow(row.data(), in, bytes, [](uint8_t a, uint8_t b) { return a < b ? a : b; });
                break;
            case SlabKind::Mean:
                combineRow(sums.data(), in, bytes, [](uint32_t a, uint8_t b) { return a + b; });
                break;
            case SlabKind::Blend:
                if (k == 0 && loUsed) {
                    std::memcpy(row.data(), in, bytes);
                } else {
                    for (size_t x = 0; x < bytes; ++x)
                        row[x] = (*blend)[static_cast<size_t>(row[x]) * 256 + in[x]];
                }
                break;
            }
        }
        if (kind == SlabKind::Mean && !bitmaps.empty()) {
            const auto count = static_cast<uint32_t>(bitmaps.size());
            for (size_t x = 0; x < bytes; ++x)
                row[x] = static_cast<uint8_t>(sums[x] / count);
        }
        L_PutBitmapRow(&destination, row.data(), i - top, static_cast<int32_t>(bytes));
    }

    if (const BITMAPHANDLE* own = store->GetLeadBitmap(series, current, 0);
        own != nullptr && own->IsAllocated())
        L_CopyBitmapProperties(&destination, own);
    if (kind == SlabKind::Blend && below.Imaging() != nullptr &&
        below.Imaging()->P_NormalizeColors != nullptr)
        below.Imaging()->P_NormalizeColors(&destination, LEAD_GREY_MAX);
}

uint8_t SlabBlendOf(uint8_t oldByte, uint8_t newByte)
{
    const float aOld = static_cast<float>(oldByte) * 0.39215687f * 0.01f;
    const float aNew = static_cast<float>(newByte) * 0.39215687f * 0.01f;
    const float wOld = aNew > aOld ? 1.0f - aNew : aOld;
    const auto v = static_cast<int32_t>(static_cast<float>(oldByte) * wOld + static_cast<float>(newByte) * aNew);
    return static_cast<uint8_t>(std::clamp(v / 2, 0, 255));
}
