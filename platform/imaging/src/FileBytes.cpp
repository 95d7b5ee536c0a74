#include "FileBytes.h"

#include <dcmtk/dcmdata/dcostrmb.h>

bool WriteDicomFileBytes(DcmFileFormat& file, E_TransferSyntax syntax, std::vector<uint8_t>& out)
{
    out.clear();
    std::vector<uint8_t> buffer(1 << 16);
    DcmOutputBufferStream stream(buffer.data(), buffer.size());
    file.transferInit();
    OFCondition status = EC_StreamNotifyClient;
    while (status == EC_StreamNotifyClient) {
        status = file.write(stream, syntax, EET_ExplicitLength, nullptr);
        void* chunk = nullptr;
        offile_off_t length = 0;
        stream.flushBuffer(chunk, length);
        if (length > 0)
            out.insert(out.end(), static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + length);
    }
    file.transferEnd();
    return status.good() && !out.empty();
}
