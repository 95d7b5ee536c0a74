#pragma once
// The hanging sets the matcher makes: one per monitor of a stored protocol,
// in monitor 1's elements, every value as decimal text, and the overflow
// sets for the series no protocol has room for.

#include <cstdint>
#include <memory>

class IQVDataset;

// The set of monitor `monitor` (1 to 4) of a protocol row.
std::unique_ptr<IQVDataset> MakeHangingSet(IQVDataset& row, int32_t monitor);
// An empty set of that layout code: no tile layouts, Options or rules.
std::unique_ptr<IQVDataset> MakeOverflowSet(int32_t layoutCode);
// How many viewports of a set the matcher fills: those of its layout code's
// grid (code 10 four, codes without a grid one).
int32_t ViewportsToFill(IQVDataset& hangingSet);
