// libFuzzer target: arbitrary bytes as the elements of a header, read
// straight by the library's header reader and by the toolkit's parser. What
// the reader takes must come out exactly as the toolkit's parse; what it
// refuses is left to the toolkit, so refusing is always sound.

#include "PlainElementReader.h"
#include "ParseComparison.h"

#include <dcmtk/oflog/oflog.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        return true;
    }();
    (void)quiet;
    // The first byte picks the part: a dataset, or meta information.
    if (size == 0)
        return 0;
    const bool meta = (data[0] & 1) != 0;
    ++data;
    --size;
    DcmDataset plain;
    if (!ReadPlainElements(plain, data, size, EXS_LittleEndianExplicit, meta))
        return 0;
    DcmDataset toolkit;
    if (!parsecomparison::ToolkitParse(toolkit, data, size, EXS_LittleEndianExplicit)) {
        std::fprintf(stderr, "read straight, but the toolkit refuses the bytes\n");
        std::abort();
    }
    const std::string difference = parsecomparison::Difference(toolkit, plain, !meta);
    if (!difference.empty()) {
        std::fprintf(stderr, "the parses differ: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
