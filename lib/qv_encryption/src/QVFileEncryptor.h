#pragma once
// Writes plain content as an encrypted container (the layout QVFileDecryptor
// reads): the file header with the encrypted check word, the block count and
// the cipher's name, then each block's header and its encrypted bytes.

#include "TQVString.h"

#include <cstdint>
#include <istream>
#include <ostream>

class QVFileEncryptor
{
public:
    // `key` is the container key; the cipher is "Blowfish".
    explicit QVFileEncryptor(const TQVString& key);
    virtual ~QVFileEncryptor() = default;

    // Writes the whole content of `plain` (a stream that can seek, so the
    // block count is known first) in blocks of `blockSize` bytes (1 to
    // 1,048,576). False when the key is empty, the block size is out of range
    // or a stream fails.
    bool encrypt(std::istream& plain, std::ostream& container, int32_t blockSize = 1048576);

private:
    TQVString m_key;
};
