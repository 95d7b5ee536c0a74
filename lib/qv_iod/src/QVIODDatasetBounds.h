#pragma once
// The lengths a received dataset declares, held against the bytes that came.
// DCMTK allocates an element's value as soon as it reads the declared length,
// before it finds that the bytes are not there, so a peer could make the
// client allocate gigabytes with a few bytes. Every element, item and
// sequence of a dataset block is walked here first, in the encoding DCMTK
// will take it in (little or big endian, explicit or implicit VR, told from
// its first element as DCMTK tells it; implicit VR sequences known from the
// data dictionary).

#include <string>
#include <string_view>

namespace qviod {

// Empty when every declared length ends inside the data and undefined lengths
// stand only where a delimiter may end them (sequences, their items,
// encapsulated pixel data, undefined-length UN); otherwise what is wrong and
// at which byte.
std::string datasetBoundsProblem(std::string_view dataset);

} // namespace qviod
