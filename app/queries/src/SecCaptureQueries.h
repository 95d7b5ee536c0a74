#pragma once
// The study's highest instance number among the images of series 9999, where
// the secondary captures of earlier sends went.

#include <cstdint>

class IQVDataset;

// Raises `base` to the highest InstanceNumber the server reports for the
// images of series number 9999 of the row's study; leaves it when there are
// none or the query gives no answer.
void queryIODSecCaptureImageId(IQVDataset* row, int32_t& base);
