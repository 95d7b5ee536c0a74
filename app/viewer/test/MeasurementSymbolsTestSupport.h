/*
 * An instance held through a test pins the label texts and switches, so expected measurement texts
 * do not depend on settings left by other tests.
 */
#pragma once
// The measurement symbols and density line switches at the values the
// settings table ships, for one test.

#include "SettingsGlobals.h"
#include "ViewerTestSupport.h"

namespace measurementtest {

// Keep it as a named variable or fixture member; a temporary would end with its statement and the
// values with it.
struct ShippedSymbols {
    viewertest::ScopedGlobal<TQVString> angle{AngleSymbol, ""};
    viewertest::ScopedGlobal<TQVString> length{LengthSymbol, ""};
    viewertest::ScopedGlobal<TQVString> area{AreaSymbol, ""};
    // The trailing space belongs to each of these four labels, so expected texts must include it.
    viewertest::ScopedGlobal<TQVString> average{DensityAverageSymbol, "Ø "};
    viewertest::ScopedGlobal<TQVString> deviation{DensityDeviationSymbol, "Ab. "};
    viewertest::ScopedGlobal<TQVString> minimum{DensityMinSymbol, "Min "};
    viewertest::ScopedGlobal<TQVString> maximum{DensityMaxSymbol, "Max "};
    viewertest::ScopedGlobal<TQVString> indicator{ImagerPixelSpacingIndicator, "'"};
    viewertest::ScopedGlobal<bool> showAverage{ShowAverageDensity, true};
    viewertest::ScopedGlobal<bool> showDeviation{ShowDeviationDensity, true};
    viewertest::ScopedGlobal<bool> showMin{ShowMinDensity, true};
    viewertest::ScopedGlobal<bool> showMax{ShowMaxDensity, true};
};

} // namespace measurementtest
