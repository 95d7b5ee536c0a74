#pragma once
// Report and study queries that opening a navigation item calls, built with
// the study queries and the report viewer.

#include "ControllerGlobals.h"
#include "TQVString.h"

class IQVDataset;
class TElTreeItem;

// The reports of the studies of the navigator's first patient (those with an
// accession number and no report item yet) as report items under them
// (RAZUzoruv.ini [Misc] QueryTextReports; ReportQueries.cpp).
void queryIODReports();
// The report row of a report item's row dataset from the current data
// server, asked with a copy of the row (the row stays as it is); the last
// answer row, or null when none came (the caller owns the answer).
IQVDataset* queryIODSingleReport(IQVDataset* row);
// Lists the images of every series of the study in one query (with
// RAZUzoruv.ini [Misc] PreloadImages).
void queryIODImagesPre(TElTreeItem* studyItem);
// The report window with an SR object file, a PDF file or a report row;
// zip: the SR object is a report archive.
void OpenReportViewer(const TQVString& srFile, const TQVString& pdfFile, IQVDataset* dataset, bool zip);
// Tells the server which study is shown: the patient of the first shown
// series in the viewer windows of `viewers`.
void ReportShownStudyToServer(const ViewerTable& viewers, TElTreeItem* studyItem);
