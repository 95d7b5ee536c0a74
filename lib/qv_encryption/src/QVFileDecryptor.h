#pragma once
// Turns an encrypted container back into its plain content, block by block
// through one buffer.
//
// Container layout (every item a sized item "<length> <bytes>"): the magic
// "QVZENCRYPTED"; the file header "EncOVX" (the check word "Marbleto"
// encrypted with the key), "BlkCnt", "EncAlgorithm"; then per block the block
// header "QVBH_BLKNR", "QVBH_BLKSIZE", "QVBH_MD5SUM" followed by exactly
// QVBH_BLKSIZE raw encrypted bytes.
//
// Containers come from removable media, so nothing in them is trusted: a
// block size outside 0..BlockBufferSize, a malformed header, or a stream that
// ends before the announced blocks fails the decryption at that block. A
// large block count is legitimate and costs nothing until blocks are read.

#include "TQVString.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

class QVFileDecryptor
{
public:
    // The largest block a container may hold.
    static constexpr int32_t BlockBufferSize = 1048576;

    explicit QVFileDecryptor(const TQVString& key);
    virtual ~QVFileDecryptor();

    QVFileDecryptor(const QVFileDecryptor&) = delete;
    QVFileDecryptor& operator=(const QVFileDecryptor&) = delete;

    // True when the whole container was decrypted into `plain`. On false,
    // getLastError() tells why (unchanged for an empty key); what was written
    // before the failure stays in `plain` (nothing for a wrong type or key).
    // An unregistered cipher name raises QVException "No such object:" + name.
    bool decrypt(std::istream& container, std::ostream& plain);

    const TQVString& getLastError() const { return m_lastError; }

private:
    TQVString m_key;
    std::unique_ptr<char[]> m_buffer;
    TQVString m_lastError;
};
