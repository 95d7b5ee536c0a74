#pragma once
// The header in front of each block of an encrypted container: the block's
// number (from 1), its size in bytes and a check value of its plain bytes.

#include "BQVHeaderInfo.h"

class QVEncryptedBlockHeader : public BQVHeaderInfo
{
public:
    static constexpr const char* NumberField = "QVBH_BLKNR";
    static constexpr const char* SizeField = "QVBH_BLKSIZE";
    static constexpr const char* CheckField = "QVBH_MD5SUM";

    void read(std::istream& is) override;
    // Writes the three fields (no magic); answers the bytes written.
    int write(std::ostream& os) override;
};
