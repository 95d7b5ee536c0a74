#pragma once
// The series answers into the study trees (SeriesRows.cpp): an answer's start
// and stop put the navigator tree into its counted update mode and out of it;
// each row gets the query number, the cleared mark and its thumbnail path and
// goes into the navigator tree and, while the side panels have a width, into
// each side panel's tree. The caller keeps the row.

class IQVDataset;
struct FindSameFlags;

namespace seriesrows {

void Begin();
void End();
void Add(IQVDataset* row);
// Writes the patient keys the flags select, read from the patient row, into
// the request; true when every selected value was there and at least one key
// was written.
bool FindSamePatientKeys(IQVDataset* request, IQVDataset* row, const FindSameFlags& flags);

} // namespace seriesrows
