// The xDT parser on any bytes: a report test and a field collection end
// normally or with the conversion error, never otherwise.

#include "TBDTParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto parser = TBDTParser::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    try {
        parser.HasRecordTypeField();
        TQVString text;
        int32_t count = 0;
        parser.CollectField(3101, text, 2, count);
    } catch (const EConvertError&) {
    }
    return 0;
}
