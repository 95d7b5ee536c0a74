#pragma once
// The options of the tree insertion for the scan import; every other caller
// passes none. Lives on the caller's stack for one call.

#include <cstdint>

class AttachedImageNames;
class TListItem;

struct TInsertOptions
{
    // Attach ListItem to the series item.
    uint8_t AttachListItem = 0;
    // Attach even when an entry of the same file name is attached already.
    uint8_t KeepDuplicates = 0;
    // Expand a newly made patient item (not its children).
    uint8_t ExpandPatient = 1;
    // Expand a newly made study item with all its children.
    uint8_t ExpandStudy = 0;
    // The entry to attach: sub-item 4 the file path, Data the image row
    // dataset. Attached, it belongs to the series record; not attached, it
    // stays the caller's.
    TListItem* ListItem = nullptr;
    // The names of the entries attached so far, kept by the caller across
    // its rows: without it each entry is held against the series' entries
    // one by one.
    AttachedImageNames* AttachedNames = nullptr;
};
