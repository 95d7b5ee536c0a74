#pragma once
// How the log names what a person sees: a series by its number and
// description rather than by the store's slot, an annotation by its kind.

#include <cstdint>
#include <string>

struct SerieBilder;

// "series 2 \"Lunge 1.0\"", "series 2" without a description, the
// description alone without a number; "series slot 7" when the store holds
// no record there.
std::string SeriesLogName(const SerieBilder* record, int32_t slot);

// "distance", "area", ...; "annotation" for a kind without a name of its own.
const char* AnnotationLogName(int32_t type);
