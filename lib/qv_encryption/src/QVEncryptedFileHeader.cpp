/*
 * Reads and writes the items that open a container. Only writing handles the magic, so a reader
 * must consume that item first.
 */
#include "QVEncryptedFileHeader.h"

void QVEncryptedFileHeader::read(std::istream& is)
{
    readFields(is, {CheckWordField, BlockCountField, AlgorithmField});
}

int QVEncryptedFileHeader::write(std::ostream& os)
{
    const std::streampos before = os.tellp();
    os << QVSizedChar(TQVString(Magic));
    writeFields(os, {CheckWordField, BlockCountField, AlgorithmField});
    const std::streampos after = os.tellp();
    // tellp() answers -1 on a failed stream, which leaves no length to compute.
    if (before == std::streampos(-1) || after == std::streampos(-1))
        return 0;
    return static_cast<int>(after - before);
}
