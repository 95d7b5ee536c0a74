#pragma once
// The rows of a DICOMDIR file, one per IMAGE record four levels down
// (patient, study, series, image); records that are no images are skipped,
// and each record starts its level afresh, so no row carries a value of
// another patient, study or series. Column 1 is "DD.MM.YYYY" + "§" + the
// study instance UID (ten blanks for a date that is not eight digits);
// column 4 the referenced file below `folder`, resolved without regard to
// case; column 11 falls back to the series number, then the series UID;
// column 12 is "0"; columns 9 and 14 to 18 stay empty.

#include "ScanListRows.h"
#include "TListView.h"
#include "TQVString.h"

#include <functional>
#include <memory>
#include <vector>

// What ReadDicomDirRows answers for a DICOMDIR whose records do not form a
// tree: a record reached twice (a loop) or records nested deeper than any
// medium nests them (MaxDicomDirDepth). No row is handed on then.
constexpr int32_t DicomDirDamaged = -2;
// Patient, study, series and image, and a few private levels below them.
constexpr int32_t MaxDicomDirDepth = 16;

// Hands each row to `row` in file order. -1 when the file cannot be opened,
// DicomDirDamaged, else the number of rows (0 for a file that is no
// DICOMDIR). The file is only read. The records are walked without
// recursion, so no nesting exhausts the stack.
int32_t ReadDicomDirRows(const TQVString& path, const TQVString& folder,
                         const std::function<void(const TQVString& caption, ScanRowColumns& columns)>& row);

// The rows of a DICOMDIR as list items outside any list, made and put in
// the scan lists' order (CompareScanItems, stable) without touching a
// window, so a DICOMDIR of tens of thousands of records can be read on a
// thread of its own: column 9 is left for the caller.
struct DicomDirItems
{
    // As ReadDicomDirRows answers; no item unless it is the row count.
    int32_t result = 0;
    // The items in the scan lists' order.
    std::vector<std::unique_ptr<TListItem>> sorted;
    // The same items in file order (the order their row numbers follow).
    std::vector<TListItem*> fileOrder;
};
DicomDirItems ReadDicomDirItems(const TQVString& path, const TQVString& folder);
