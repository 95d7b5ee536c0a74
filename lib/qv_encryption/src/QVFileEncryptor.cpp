/*
 * Writes a container in one pass after measuring the input. The block count stands in the file
 * header, ahead of the blocks, so the length must be known before anything is written. Each block
 * then gets its check value, its header and its encrypted bytes, in that order.
 */
#include "QVFileEncryptor.h"

#include "IQVEncryption.h"
#include "QVEncryptedBlockHeader.h"
#include "QVEncryptedFileHeader.h"
#include "QVEncryptionFactory.h"
#include "QVFileDecryptor.h"
#include "QVMD5.h"

#include <cstring>
#include <vector>

QVFileEncryptor::QVFileEncryptor(const TQVString& key) : m_key(key)
{
}

bool QVFileEncryptor::encrypt(std::istream& plain, std::ostream& container, int32_t blockSize)
{
    // The upper bound is the size of the decryptor's buffer; a larger block could not be read
    // back.
    if (blockSize < 1 || blockSize > QVFileDecryptor::BlockBufferSize)
        return false;
    QVEncryptionFactory& factory = QVEncryptionFactory::instance();
    if (!factory.init())
        return false;
    const std::unique_ptr<IQVEncryption> cipher = factory.create("Blowfish", m_key);
    if (!cipher)
        return false;

    // The length runs from the current read position to the end, and the position is then
    // restored. A stream that cannot seek gives -1 and is refused before any output.
    const std::streampos start = plain.tellg();
    plain.seekg(0, std::ios::end);
    const std::streampos end = plain.tellg();
    plain.seekg(start);
    if (!plain || start == std::streampos(-1) || end == std::streampos(-1))
        return false;
    const int64_t total = static_cast<int64_t>(end - start);
    // Rounds up: 2500 bytes in blocks of 1000 give (2500 + 999) / 1000 = 3 blocks of 1000, 1000
    // and 500 bytes. Empty input gives 0 blocks and a container with only the file header.
    const int64_t blocks = (total + blockSize - 1) / blockSize;

    char check[8];
    std::memcpy(check, QVEncryptedFileHeader::CheckWord, sizeof check);
    cipher->encrypt(check, sizeof check);
    QVEncryptedFileHeader header;
    const int checkLength = static_cast<int>(sizeof check);
    // The length is passed along because encrypted bytes may include a NUL.
    header.setField(QVEncryptedFileHeader::CheckWordField, check, checkLength);
    header.setField(QVEncryptedFileHeader::BlockCountField, TQVString(static_cast<long long>(blocks)));
    header.setField(QVEncryptedFileHeader::AlgorithmField, cipher->getName());
    header.write(container);

    std::vector<char> buffer(static_cast<size_t>(blockSize));
    for (int64_t block = 1; block <= blocks; ++block) {
        const int64_t left = total - (block - 1) * blockSize;
        const int32_t size = static_cast<int32_t>(left < blockSize ? left : blockSize);
        plain.read(buffer.data(), size);
        if (plain.gcount() != size)
            return false;
        // A new object for each block, since a digest object goes on collecting text. The value
        // must be taken before the buffer is encrypted in place.
        QVMD5 digest;
        const int32_t checkValue = digest.digest(buffer.data(), size);
        QVEncryptedBlockHeader blockHeader;
        blockHeader.setField(QVEncryptedBlockHeader::NumberField, TQVString(static_cast<long long>(block)));
        blockHeader.setField(QVEncryptedBlockHeader::SizeField, TQVString(size));
        blockHeader.setField(QVEncryptedBlockHeader::CheckField, TQVString(checkValue));
        blockHeader.write(container);
        cipher->encrypt(buffer.data(), static_cast<unsigned>(size));
        container.write(buffer.data(), size);
    }
    // Failed writes inside the loop are not tested there; the stream keeps its failed state until
    // this point.
    return static_cast<bool>(container);
}
