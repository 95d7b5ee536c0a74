/*
 * Sharpens a bitmap in place by building a zero-sum 3 x 3 kernel, filtering a working copy with it
 * and adding the result back onto the frame.
 */
#include "EdgeEnhancement.h"

EdgeKernelBlock BuildEdgeKernel(int32_t strength, int32_t divisor)
{
    constexpr int32_t n = 3;
    EdgeKernelBlock block{};
    block.Header.StructSize = SPATIALFLT_STRUCT_SIZE;
    block.Header.Divisor = divisor;
    block.Header.Bias = 0;
    block.Header.Dimension = n;
    for (int32_t i = 0; i < n * n; ++i)
        block.Coefficients[i] = -strength;
    // Index 4 is the centre: strength 2 puts 16 there against eight times -2, so a uniform
    // neighbourhood sums to 0.
    block.Coefficients[(n * n) / 2] = strength * (n * n - 1);
    block.Trailing = 0;
    return block;
}

bool ApplyEdgeFilter(pBITMAPHANDLE frame, int32_t strength, int32_t divisor, bool inverted,
                     TP_NormalizeColors normalize)
{
    if (frame == nullptr || !frame->IsAllocated())
        return false;
    if (divisor == 0)
        return true;
    if (inverted)
        L_InvertBitmap(frame);
    BITMAPHANDLE work;
    if (L_CopyBitmap(&work, frame, sizeof(BITMAPHANDLE)) == LEAD_SUCCESS) {
        const EdgeKernelBlock kernel = BuildEdgeKernel(strength, divisor);
        L_SpatialFilterBitmap(&work, &kernel.Header);
        L_CombineBitmap(frame, 0, 0, frame->Width, frame->Height, &work, 0, 0, COMBINE_ADD);
        if (normalize != nullptr)
            normalize(frame, LEAD_GREY_MAX);
        L_FreeBitmap(&work);
    }
    // Runs even when the copy failed, because the first inversion has already changed the frame.
    if (inverted)
        L_InvertBitmap(frame);
    return true;
}
