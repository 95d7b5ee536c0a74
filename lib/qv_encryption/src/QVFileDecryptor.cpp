/*
 * Decrypts a container in one forward pass, without seeking. The magic is checked first, then the
 * file header names the cipher, which the factory keys. The check word must decrypt correctly
 * before any output is written. After that each block is read, decrypted and written through the
 * one member buffer.
 */
#include "QVFileDecryptor.h"

#include "IQVEncryption.h"
#include "QVEncryptedBlockHeader.h"
#include "QVEncryptedFileHeader.h"
#include "QVEncryptionFactory.h"
#include "QVSizedChar.h"
#include "QVTextHelpers.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A field's bytes as a C text: up to its first NUL.
TQVString fieldText(const QVSizedChar& field)
{
    return TQVString(field);
}

} // namespace

QVFileDecryptor::QVFileDecryptor(const TQVString& key)
    : m_key(key), m_buffer(std::make_unique<char[]>(BlockBufferSize))
{
}

QVFileDecryptor::~QVFileDecryptor() = default;

bool QVFileDecryptor::decrypt(std::istream& container, std::ostream& plain)
{
    QVSizedChar magicItem;
    container >> magicItem;
    const std::string magic = magicItem.getData() != nullptr
                                  ? std::string(magicItem.getData(), static_cast<size_t>(magicItem.getSize()))
                                  : std::string();
    // The string holds all bytes of the item, so a magic followed by a NUL and further bytes does
    // not match.
    if (magic != QVEncryptedFileHeader::Magic) {
        m_lastError = "Wrong filetype[" + TQVString(magic) + "].";
        return false;
    }

    QVEncryptedFileHeader header;
    header.read(container);
    // read() returns nothing, so the stream's state is what tells whether the header was complete.
    if (!container) {
        m_lastError = "Corrupt container: the file header is incomplete.";
        return false;
    }

    QVEncryptionFactory& factory = QVEncryptionFactory::instance();
    factory.init();
    const std::unique_ptr<IQVEncryption> cipher =
        factory.create(fieldText(header.getField(QVEncryptedFileHeader::AlgorithmField)), m_key);
    if (!cipher)
        return false;

    const QVSizedChar& checkItem = header.getField(QVEncryptedFileHeader::CheckWordField);
    // The extra zero byte ends the text for strcmp, whatever the item's bytes decrypt to.
    std::vector<char> check(static_cast<size_t>(checkItem.getSize()) + 1, '\0');
    if (checkItem.getSize() > 0)
        std::memcpy(check.data(), checkItem.getData(), static_cast<size_t>(checkItem.getSize()));
    // The expected word has eight characters, exactly one cipher block, so a correct key restores
    // it whole.
    cipher->decrypt(check.data(), static_cast<unsigned>(checkItem.getSize()));
    if (std::strcmp(check.data(), QVEncryptedFileHeader::CheckWord) != 0) {
        m_lastError = "Wrong password specified.";
        return false;
    }

    // A count of 0 or less skips the loop and succeeds with no output.
    const int32_t blockCount = QVAtoi(fieldText(header.getField(QVEncryptedFileHeader::BlockCountField)));
    for (int32_t block = 1; block <= blockCount; ++block) {
        QVEncryptedBlockHeader blockHeader;
        blockHeader.read(container);
        if (!container) {
            m_lastError = "Corrupt container: the header of block " + TQVString(block) + " is missing.";
            return false;
        }
        const int32_t size = QVAtoi(fieldText(blockHeader.getField(QVEncryptedBlockHeader::SizeField)));
        // This has to come before the read, because the size comes from the container and the
        // buffer holds BlockBufferSize bytes: 1,048,576 is accepted, 1,048,577 refused.
        if (size < 0 || size > BlockBufferSize) {
            m_lastError = "Corrupt container: block " + TQVString(block) + " announces " + TQVString(size) +
                          " bytes.";
            return false;
        }
        container.read(m_buffer.get(), size);
        if (container.gcount() != size) {
            m_lastError = "Corrupt container: block " + TQVString(block) + " ends early.";
            return false;
        }
        // Each container block is decrypted on its own. In a block of 20 bytes the cipher changes
        // the first 16 and leaves the last 4, just as encrypting did.
        cipher->decrypt(m_buffer.get(), static_cast<unsigned>(size));
        plain.write(m_buffer.get(), size);
        if (!plain) {
            m_lastError = "The decrypted content cannot be written.";
            return false;
        }
    }
    return true;
}
