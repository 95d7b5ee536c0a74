// The Catalogue.xml reader on any text.

#include "CatalogueRows.h"

#include <cstddef>
#include <cstdint>

// Passes the input to the reader without copying it; the row count is not checked, so only a crash
// or an escaping exception fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t rows = 0;
    ReadCatalogueRows(std::string_view(reinterpret_cast<const char*>(data), size), "/nonexistent-devodir-fuzz",
                      [] { return false; }, [&rows](const TQVString&, ScanRowColumns&) { ++rows; });
    return 0;
}
