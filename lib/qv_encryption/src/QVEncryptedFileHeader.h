#pragma once
// The header of an encrypted container: the magic item, then the encrypted
// check word, the block count and the cipher's name, as sized items.

#include "BQVHeaderInfo.h"

class QVEncryptedFileHeader : public BQVHeaderInfo
{
public:
    static constexpr const char* Magic = "QVZENCRYPTED";
    static constexpr const char* CheckWordField = "EncOVX";
    static constexpr const char* BlockCountField = "BlkCnt";
    static constexpr const char* AlgorithmField = "EncAlgorithm";
    // The plain check word whose encryption verifies the key.
    static constexpr const char* CheckWord = "Marbleto";

    // Reads "EncOVX", "BlkCnt" and "EncAlgorithm" (the magic was read before).
    void read(std::istream& is) override;
    // Writes the magic item and the three fields; answers the bytes written.
    int write(std::ostream& os) override;
};
