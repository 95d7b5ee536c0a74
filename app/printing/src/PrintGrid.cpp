// Where an image falls on a page printed as a grid.

#include "PrintGrid.h"

#include <algorithm>

void SplitGridForCount(int32_t columns, int32_t index, int32_t& column, int32_t& row)
{
    columns = std::max(columns, 1);
    row = std::max((index + columns - 1) / columns, 1);
    column = index % columns;
    if (column == 0)
        column = columns;
    column = std::max(column, 1);
}
