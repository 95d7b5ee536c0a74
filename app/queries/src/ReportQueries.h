#pragma once
// The report rows in the navigator's patient tree.

#include <vector>

class IQVDataset;
class TElTreeItem;

// A report item under each study of the first patient whose accession number
// is the row's (with [Misc] ComparMorvikReportNames also the same patient and
// a version not below ComparMorvikReportVersion); with `askedStudies` only
// under those studies. The caller keeps the row.
void AddReportRow(IQVDataset* row, const std::vector<TElTreeItem*>* askedStudies = nullptr);
// Whether one of the item's direct children is a report item.
bool HasReportChild(TElTreeItem* item);
