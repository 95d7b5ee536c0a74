#pragma once
// Where an image falls on a page printed as a grid.

#include <cstdint>

// The place of the n-th tile (from 1) in a grid of `columns` columns:
// row ceil(n / columns), column n mod columns (columns when 0); both at
// least 1.
void SplitGridForCount(int32_t columns, int32_t index, int32_t& column, int32_t& row);
