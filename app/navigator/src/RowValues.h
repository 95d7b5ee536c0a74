#pragma once
// Reading the values of a result row the way the study trees read them: a
// missing element (or a missing row) is the empty text and the number 0.

#include "TQVString.h"

#include <cstdint>
#include <memory>
#include <optional>

class IQVDataset;

namespace rowvalues {

// Whether the row holds the element.
bool Has(IQVDataset* row, uint16_t group, uint16_t element);
// The element's text, or nothing when the row lacks it (one lookup).
std::optional<TQVString> Find(IQVDataset* row, uint16_t group, uint16_t element);
// The element's text, "" when missing.
TQVString Text(IQVDataset* row, uint16_t group, uint16_t element);
// The leading decimal integer of the element's text (atoi), 0 when missing.
int32_t Int(IQVDataset* row, uint16_t group, uint16_t element);
// A new DICOM dataset holding a copy of the row (an empty one for null); it
// shares the row's DICOM data until either of them is changed.
std::unique_ptr<IQVDataset> Copy(IQVDataset* row);
// Stores the text in the element (replacing a value already there).
void Put(IQVDataset* row, uint16_t group, uint16_t element, const TQVString& text);

} // namespace rowvalues
