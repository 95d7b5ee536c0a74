/*
 * Keeps the feature list as packed idents and converts it to and from the little-endian feature
 * block, four bytes per entry with the version first.
 */
#include "QVIODFeature.h"

#include "QVIODFrame.h"
#include "QVSocketStream.h"

QVIODFeature ClientFeatures;

void QVIODFeature::add(uint16_t messageClass, uint16_t version)
{
    m_idents.push_back(qviod::ident(version, messageClass));
}

void QVIODFeature::writeToStream(QVSocketStream& stream) const
{
    qviod::writeU32(stream, uint32_t(m_idents.size() * 4));
    for (const uint32_t id : m_idents) {
        qviod::writeU16(stream, uint16_t(id >> 16));
        qviod::writeU16(stream, uint16_t(id & 0xFFFF));
    }
}

void QVIODFeature::readFromStream(QVSocketStream& stream)
{
    m_idents.clear();
    // Class 0 and block 1 serve only to label errors. The length is held to the default bound
    // before the string below is allocated.
    const uint32_t length = qviod::readBlockLength(stream, 0, 1);
    if (length % 4 != 0)
        throw qviod::QVIODFrameError("feature count not a multiple of 4: " + qviod::blockContext(0, 1, length),
                                     __FILE__, __LINE__);
    std::string bytes(length, '\0');
    qviod::readBytes(stream, bytes.data(), length, 0, 1, length);
    // Bytes 01 00 11 00 become version 1, class 17.
    for (uint32_t at = 0; at < length; at += 4) {
        const auto byte = [&](uint32_t i) { return uint16_t(static_cast<unsigned char>(bytes[at + i])); };
        add(uint16_t(byte(2) | (byte(3) << 8)), uint16_t(byte(0) | (byte(1) << 8)));
    }
}
