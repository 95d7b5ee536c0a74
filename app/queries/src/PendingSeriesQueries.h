#pragma once
// Study-query operations the series image list calls, built with the study
// queries.

#include <cstdint>

class IQVDataset;
class TItemData;

// Completes the request with the image-level return keys, sends it to the
// "DATA" server and lists the result rows in the series loader's
// image list (SelectedList); returns at once without a server.
void queryIODImages(IQVDataset* request);
// Sets the mark byte of the first side panel's study item of the record's
// row (SeriesRows.cpp); nothing reads it yet.
void SetSidePanelStudyMark(TItemData* item, uint8_t mark);
