// Number texts of DICOM values with several parts separated by "\", the
// window texts "width¦centre", and the test whether two images lie in
// different planes.

#include "ValueTextParsers.h"

#include "QVNumberText.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"

#include <cmath>
#include <vector>

namespace {

// "¦" inside the program (UTF-8 of U+00A6).
const char* const BrokenBarSign = "\xC2\xA6";

// Positions of the separators: a "\" anywhere but in the last position.
std::vector<size_t> separators(const TQVString& text)
{
    std::vector<size_t> result;
    for (size_t p = 0; p + 1 < text.size(); ++p)
        if (text[p] == '\\')
            result.push_back(p);
    return result;
}

// The leading number of the part (read up to its first other character,
// a "\" included); 0 without one. "nan", "inf" and values beyond the float
// range give 0 too: they would spread into positions and pixel spacings.
float number(const TQVString& text, size_t begin, size_t end)
{
    const TQVString clean = CommaToDot(TQVString(text.substr(begin, end - begin)));
    bool rangeError = false;
    const float value = static_cast<float>(qvnum::strtodC(clean.c_str(), rangeError));
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

TQVString CommaToDot(const TQVString& text)
{
    TQVString result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == ' ')
            continue;
        result += c == ',' ? '.' : c;
    }
    return result;
}

void ParseThreeDecimals(const TQVString& text, float& a, float& b, float& c)
{
    a = b = c = 0.0f;
    const std::vector<size_t> seps = separators(text);
    if (seps.empty())
        return;
    a = number(text, 0, seps.front());
    if (seps.size() < 2)
        return;
    b = number(text, seps.front() + 1, seps.back());
    c = number(text, seps.back() + 1, text.size());
}

void ParseSixDecimals(const TQVString& text, float& x1, float& x2, float& x3, float& x4, float& x5, float& x6)
{
    float* values[6] = {&x1, &x2, &x3, &x4, &x5, &x6};
    for (float* value : values)
        *value = 0.0f;
    const std::vector<size_t> seps = separators(text);
    // Value k (0-based) ends at separator k; the sixth runs to the end.
    for (size_t k = 0; k < 5 && k < seps.size(); ++k) {
        const size_t begin = k == 0 ? 0 : seps[k - 1] + 1;
        *values[k] = number(text, begin, seps[k]);
    }
    if (seps.size() >= 5)
        x6 = number(text, seps[4] + 1, text.size());
}

void ParseTwoDecimalsAbs(const TQVString& text, float& a, float& b)
{
    a = b = 0.0f;
    const std::vector<size_t> seps = separators(text);
    if (seps.empty())
        return;
    a = std::fabs(number(text, 0, seps.front()));
    b = std::fabs(number(text, seps.front() + 1, text.size()));
}

void SplitAtBrokenBar(const TQVString& text, TQVString& before, TQVString& after)
{
    const size_t p = text.find(BrokenBarSign);
    if (p == std::string::npos) {
        before.clear();
        after = text;
        return;
    }
    before = text.substr(0, p);
    after = text.substr(p + 2);
}

bool IsDifferentSlicePlane(TDataMan& store, int32_t series1, int32_t image1, int32_t series2, int32_t image2,
                           const SliceOrientationClass& classOf)
{
    const DataChange* first = store.HasDataChange(series1, image1);
    const DataChange* second = store.HasDataChange(series2, image2);
    if (first == nullptr || second == nullptr || first->PixelSpacing == 0.0f || second->PixelSpacing == 0.0f)
        return false;

    float cosines1[6];
    float cosines2[6];
    for (int k = 0; k < 3; ++k) {
        cosines1[k] = first->RowCosines[k];
        cosines1[k + 3] = first->ColumnCosines[k];
        cosines2[k] = second->RowCosines[k];
        cosines2[k + 3] = second->ColumnCosines[k];
    }

    if (OrientationCalc) {
        const float maxDeviation = static_cast<float>(OrientationCalcMaxDeviation);
        for (int k = 0; k < 6; ++k)
            if (std::fabs(cosines1[k] - cosines2[k]) > maxDeviation)
                return true;
        return false;
    }
    // Without a classifier both planes are undetermined (class 0).
    const int32_t c1 = classOf ? classOf(cosines1) : 0;
    const int32_t c2 = classOf ? classOf(cosines2) : 0;
    return c1 != c2 || (c1 == 0 && c2 == 0);
}
