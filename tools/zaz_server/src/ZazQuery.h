#pragma once
// The query engine: a request dataset takes the first route of ZazQueryRoute
// whose tags it all holds; that route's view gives the rows. Every key of the
// request is in every row with the VR the request gave it (filled when the
// view has its column); a key with a value restricts the rows by its column.

#include <string>
#include <string_view>
#include <vector>

class DcmDataset;

namespace zaz {

class ZazDatabase;

struct ZazQueryAnswer {
    std::vector<std::string> rows;  // stream form, between the markers
    std::vector<std::string> notes; // what the journal should know (no route, keys without column)
};

// Lower case of a Windows-1252 byte, umlauts and the other accented letters
// included.
unsigned char FoldCp1252(unsigned char c);

// Whether a value (Windows-1252) matches a request value: any of its parts
// split at 0xA6, each whole with "*" (any run) and "?" (one character).
bool MatchQueryValue(std::string_view pattern, std::string_view value, bool ignoreCase);

ZazQueryAnswer AnswerQueryRequest(ZazDatabase& database, DcmDataset& request);

} // namespace zaz
