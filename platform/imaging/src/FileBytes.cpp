/*
 * Serialises DICOM objects into a byte vector through a 64 KiB buffer; WriteDicomFileBytes adds a
 * check that something was written.
 */
#include "FileBytes.h"

#include <dcmtk/dcmdata/dcostrmb.h>

OFCondition WriteDicomBytes(DcmObject& object, E_TransferSyntax syntax, std::vector<uint8_t>& out)
{
    out.clear();
    std::vector<uint8_t> buffer(1 << 16);
    DcmOutputBufferStream stream(buffer.data(), buffer.size());
    object.transferInit();
    OFCondition status = EC_StreamNotifyClient;
    // EC_StreamNotifyClient means the buffer is full: it is emptied into out, and the next write
    // resumes where the last one stopped. Any other status ends the loop.
    while (status == EC_StreamNotifyClient) {
        status = object.write(stream, syntax, EET_ExplicitLength, nullptr);
        void* chunk = nullptr;
        offile_off_t length = 0;
        stream.flushBuffer(chunk, length);
        if (length > 0)
            out.insert(out.end(), static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + length);
    }
    object.transferEnd();
    return status;
}

bool WriteDicomFileBytes(DcmFileFormat& file, E_TransferSyntax syntax, std::vector<uint8_t>& out)
{
    return WriteDicomBytes(file, syntax, out).good() && !out.empty();
}
