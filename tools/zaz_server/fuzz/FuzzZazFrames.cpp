// libFuzzer target of the server's frame reader and handshakes over an
// in-memory connection: the first byte chooses the port (even: control, odd:
// data), the rest is what the peer sends. On the control port the handshake
// comes first and every request dataset is read as the server reads it.

#include "ZazDatasets.h"
#include "ZazWire.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool dataPort = (data[0] & 1) != 0;
    zaz::ZazMemorySource source(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    zaz::ZazFrameReader reader(source);
    try {
        if (dataPort)
            reader.readDataHandshake();
        else
            reader.readClientHello();
        zaz::ZazFrame frame;
        while (reader.readFrame(frame)) {
            const uint16_t frameClass = frame.header.frameClass;
            if (dataPort)
                continue;
            if (frameClass == zaz::ClassQuery || frameClass == zaz::ClassReportQuery) {
                if (auto dataset = zaz::DecodeDataset(frame.block1))
                    zaz::DumpDataset(*dataset);
            } else if (frameClass == zaz::ClassHl7Request && !frame.block2.empty()) {
                if (auto dataset = zaz::DecodeDataset(frame.block2))
                    zaz::DumpDataset(*dataset);
            }
        }
    } catch (const zaz::ZazProtocolError&) {
        // The connection would be closed; nothing else may go wrong.
    }
    return 0;
}
