// Rescaling of source samples and the handle map of the reconstruction
// engine. Modality values are 32-bit: a line read from an image becomes
// modality values with that image's scale, is worked on, and goes back into
// stored samples with the series' chosen scale, clamped to the samples'
// range instead of wrapping.

#include "Tmprf.h"

#include "QVNumberText.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A product or sum of a sample and a scale value, truncated toward zero and
// kept within 32 bits.
int32_t truncatedToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(whole);
}

// The slope the store keeps for an image: 0 stands for 1.
float effectiveSlope(float slope)
{
    return slope == 0.0f || !std::isfinite(slope) ? 1.0f : slope;
}

float rescaleTextValue(const TQVString& text, bool& read)
{
    bool rangeError = false;
    size_t consumed = 0;
    const double value = qvnum::strtodC(text.c_str(), rangeError, &consumed);
    read = consumed > 0 && !rangeError && std::isfinite(value);
    return read ? static_cast<float>(value) : 0.0f;
}

} // namespace

void Tmprf::ReadRescaleFromSource(int32_t series, float& slope, float& intercept)
{
    const int32_t image = sourceImageOf(series);
    bool slopeRead = false;
    bool interceptRead = false;
    slope = rescaleTextValue(GetSourceTagValue(series, image, 0x0028, 0x1053, true), slopeRead);
    intercept = rescaleTextValue(GetSourceTagValue(series, image, 0x0028, 0x1052, true), interceptRead);
    // Without a usable slope the samples are modality values already.
    if (!slopeRead || slope == 0.0f)
        slope = 1.0f;
    if (!interceptRead)
        intercept = 0.0f;
}

void Tmprf::ChooseRescale(int32_t series, float& slope, float& intercept)
{
    TDataMan* store = Store();
    SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    if (!MPRCalcWithSlopeIntercept || record == nullptr) {
        ReadRescaleFromSource(series, slope, intercept);
        return;
    }
    if (record->RescaleCompared && !record->RescaleVarying) {
        ReadRescaleFromSource(series, slope, intercept);
        return;
    }
    if (record->RescaleCompared && record->RescaleVarying) {
        slope = record->ChosenSlope;
        intercept = record->ChosenIntercept;
        return;
    }

    // Each slice's scale: an image's from the store, a frame's from its groups.
    const MprSourceStack stack = SourceStack(series);
    auto scaleOf = [&](int32_t k, float& s, float& i) {
        const MprSourceSlice* slice = stack.Slice(k);
        s = effectiveSlope(slice != nullptr ? slice->Slope : 1.0f);
        i = slice != nullptr ? slice->Intercept : 0.0f;
    };
    bool varying = false;
    for (int32_t k = 1; k < stack.Count() && !varying; ++k) {
        float s1 = 0, i1 = 0, s2 = 0, i2 = 0;
        scaleOf(k, s1, i1);
        scaleOf(k + 1, s2, i2);
        varying = s1 != s2 || i1 != i2;
    }
    record->RescaleCompared = true;
    record->RescaleVarying = varying;
    if (!varying) {
        ReadRescaleFromSource(series, slope, intercept);
        return;
    }
    // The slice with the lowest slope x intercept, slice 1 unless another
    // one's product is lower: stored values of that scale reach down furthest.
    float bestSlope = 1.0f;
    float bestIntercept = 0.0f;
    scaleOf(1, bestSlope, bestIntercept);
    double lowest = static_cast<double>(bestSlope) * bestIntercept;
    for (int32_t k = 2; k <= stack.Count(); ++k) {
        float s = 0, i = 0;
        scaleOf(k, s, i);
        const double product = static_cast<double>(s) * i;
        if (product < lowest) {
            lowest = product;
            bestSlope = s;
            bestIntercept = i;
        }
    }
    record->ChosenSlope = bestSlope;
    record->ChosenIntercept = bestIntercept;
    slope = bestSlope;
    intercept = bestIntercept;
}

bool Tmprf::RescaleActive(int32_t series) const
{
    TDataMan* store = Store();
    if (!MPRCalcWithSlopeIntercept)
        return false;
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
    return record == nullptr || !record->RescaleCompared || record->RescaleVarying;
}

void Tmprf::ApplyRescale(int32_t series, const uint16_t* stored, int32_t* values, size_t count, bool signedSamples,
                         float intercept, float slope)
{
    if (stored == nullptr || values == nullptr)
        return;
    const bool active = RescaleActive(series);
    const double s = effectiveSlope(slope);
    const int32_t offset = truncatedToInt32(intercept);
    for (size_t n = 0; n < count; ++n) {
        const int32_t sample = signedSamples ? static_cast<int32_t>(static_cast<int16_t>(stored[n]))
                                             : static_cast<int32_t>(stored[n]);
        if (!active) {
            values[n] = sample;
            continue;
        }
        const int32_t scaled = truncatedToInt32(sample * s);
        values[n] = truncatedToInt32(static_cast<double>(scaled) + offset);
    }
}

void Tmprf::RemoveRescale(int32_t series, const int32_t* values, uint16_t* stored, size_t count, bool signedSamples,
                          float intercept, float slope)
{
    if (stored == nullptr || values == nullptr)
        return;
    const bool active = RescaleActive(series);
    const int32_t offset = truncatedToInt32(intercept);
    const int32_t low = signedSamples ? std::numeric_limits<int16_t>::min() : 0;
    const int32_t high = signedSamples ? std::numeric_limits<int16_t>::max() : std::numeric_limits<uint16_t>::max();
    for (size_t n = 0; n < count; ++n) {
        int32_t v = values[n];
        if (active) {
            v = truncatedToInt32(static_cast<double>(v) - offset);
            if (slope != 0.0f && std::isfinite(slope))
                v = truncatedToInt32(v / static_cast<double>(slope));
        }
        stored[n] = static_cast<uint16_t>(std::clamp(v, low, high));
    }
}

void Tmprf::AverageRows(int32_t* first, const int32_t* second, size_t count)
{
    if (first == nullptr || second == nullptr)
        return;
    for (size_t n = 0; n < count; ++n)
        first[n] = first[n] / 2 + second[n] / 2;
}

bool Tmprf::LockHandle(HGLOBAL handle)
{
    if (IsGlobalMarker(handle) || m_locked.count(handle) != 0)
        return true;
    // A failed lock is remembered as null; the reader reports it.
    m_locked.emplace(handle, GlobalLock(handle));
    return true;
}

bool Tmprf::UnlockHandle(HGLOBAL handle)
{
    const auto found = m_locked.find(handle);
    if (found == m_locked.end())
        return true;
    const bool wasLocked = found->second != nullptr;
    m_locked.erase(found);
    // Only a lock the map took is given back: unlocking a block some other
    // holder locked would let it move under that holder.
    if (wasLocked)
        GlobalUnlock(handle);
    return true;
}

void* Tmprf::GetLockedPointer(HGLOBAL handle) const
{
    const auto found = m_locked.find(handle);
    return found != m_locked.end() ? found->second : nullptr;
}
