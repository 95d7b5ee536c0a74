#pragma once
// Report and study queries that opening a navigation item calls, built with
// the study queries and the report viewer.

#include "TQVString.h"

class IQVDataset;
class TElTreeItem;

// The report row of a report item's row dataset from the "DATA" server; null
// when none came (the caller owns the answer).
IQVDataset* queryIODSingleReport(IQVDataset* row);
// Lists the images of every series of the study in one query (with
// RAZUzoruv.ini [Misc] PreloadImages).
void queryIODImagesPre(TElTreeItem* studyItem);
// The report window with an SR object file, a PDF file or a report row;
// zip: the SR object is a report archive.
void OpenReportViewer(const TQVString& srFile, const TQVString& pdfFile, IQVDataset* dataset, bool zip);
// Tells the server which study is shown.
void ReportShownStudyToServer(TElTreeItem* studyItem);
