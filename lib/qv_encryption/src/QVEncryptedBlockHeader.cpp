/*
 * Both directions pass the same three field names in the same order, which fixes the stored
 * layout.
 */
#include "QVEncryptedBlockHeader.h"

void QVEncryptedBlockHeader::read(std::istream& is)
{
    readFields(is, {NumberField, SizeField, CheckField});
}

int QVEncryptedBlockHeader::write(std::ostream& os)
{
    return writeFields(os, {NumberField, SizeField, CheckField});
}
