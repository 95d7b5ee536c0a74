#pragma once
// The highest instance number the image server holds in a study's secondary
// capture series (series number 9999), so that new captures follow it.

#include <cstdint>

class IQVDataset;

// Raises `highest` to the highest instance number the "DATA" server holds in
// series 9999 of the study of `row`; unchanged without a study UID, database
// or server.
void queryIODSecCaptureImageId(IQVDataset* row, int32_t& highest);
