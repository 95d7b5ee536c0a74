#pragma once
// Study-query operations the series image list calls, built with the study
// queries.

#include <cstdint>

class IQVDataset;
class TItemData;

// Asks the "DATA" server for the images of the request (adding the
// image-level keys we want back) and fills the series loader's SelectedList
// with the answer. No server, no query.
void queryIODImages(IQVDataset* request);
// Sets the mark byte of the first side panel's study item of the record's
// row (SeriesRows.cpp); nothing reads it yet.
void SetSidePanelStudyMark(TItemData* item, uint8_t mark);
