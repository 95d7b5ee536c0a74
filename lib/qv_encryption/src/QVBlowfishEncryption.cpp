/*
 * Encrypts and decrypts buffers in place with the Blowfish cipher, one 8-byte block at a time and
 * without chaining. The constructor loads only the fixed initial tables, so setPassword has to run
 * before the result depends on a key. It mixes the key into the tables by running the block
 * encryption on them. Afterwards the block routines only read the tables, so one keyed object can
 * process many buffers.
 */
#include "QVBlowfishEncryption.h"

#include "QVBlowfishTables.h"
#include "QVException.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Bytes 01 02 03 04 give 0x04030201 on any host. The byte order is part of the data format:
// changing it makes existing data unreadable. The unsigned view keeps bytes from 0x80 up from
// being sign-extended.
uint32_t loadLittleEndian(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

void storeLittleEndian(char* bytes, uint32_t value)
{
    auto* b = reinterpret_cast<unsigned char*>(bytes);
    b[0] = static_cast<unsigned char>(value);
    b[1] = static_cast<unsigned char>(value >> 8);
    b[2] = static_cast<unsigned char>(value >> 16);
    b[3] = static_cast<unsigned char>(value >> 24);
}

} // namespace

QVBlowfishEncryption::QVBlowfishEncryption()
{
    setName("Blowfish");
    resetTables();
}

QVBlowfishEncryption::~QVBlowfishEncryption()
{
    wipe();
}

void QVBlowfishEncryption::resetTables()
{
    std::memcpy(m_p, QVBlowfishInitialP, sizeof m_p);
    std::memcpy(m_s, QVBlowfishInitialS, sizeof m_s);
}

// The volatile pointers keep the compiler from dropping these writes as useless, since the object
// is about to end.
void QVBlowfishEncryption::wipe()
{
    // Key material should not linger in freed memory.
    volatile uint32_t* p = m_p;
    for (size_t i = 0; i < sizeof m_p / sizeof m_p[0]; ++i)
        p[i] = 0;
    volatile uint32_t* s = &m_s[0][0];
    for (size_t i = 0; i < sizeof m_s / sizeof m_s[0][0]; ++i)
        s[i] = 0;
}

uint32_t QVBlowfishEncryption::round(uint32_t x) const
{
    const uint32_t a = m_s[0][(x >> 24) & 0xFF];
    const uint32_t b = m_s[1][(x >> 16) & 0xFF];
    const uint32_t c = m_s[2][(x >> 8) & 0xFF];
    const uint32_t d = m_s[3][x & 0xFF];
    return ((a + b) ^ c) + d;
}

void QVBlowfishEncryption::encryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= m_p[i];
        r ^= round(l);
        std::swap(l, r);
    }
    // Undoes the swap of the last round, which the cipher does not have.
    std::swap(l, r);
    r ^= m_p[16];
    l ^= m_p[17];
    left = l;
    right = r;
}

void QVBlowfishEncryption::decryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    // The same steps as encryptBlock with the subkeys in reverse order, so a change to one must be
    // mirrored in the other.
    for (int i = 17; i > 1; --i) {
        l ^= m_p[i];
        r ^= round(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[1];
    l ^= m_p[0];
    left = l;
    right = r;
}

void QVBlowfishEncryption::setPassword(const TQVString& password)
{
    if (password.empty())
        throw QVException("Invalid Password: No Password specified", __FILE__, __LINE__);
    BQVEncryption::setPassword(password);
    m_key = password;
    // Starts from the initial tables again, or a second password would be mixed with the first.
    resetTables();

    // The key's bytes taken cyclically, four to a word, the first most significant.
    const auto* key = reinterpret_cast<const unsigned char*>(m_key.data());
    const size_t keyLength = m_key.size();
    size_t position = 0;
    for (uint32_t& entry : m_p) {
        uint32_t word = 0;
        for (int k = 0; k < 4; ++k) {
            // The key "abc" gives 0x61626361 and then 0x62636162.
            word = (word << 8) | key[position];
            position = (position + 1) % keyLength;
        }
        entry ^= word;
    }

    uint32_t left = 0;
    uint32_t right = 0;
    // left and right carry over from step to step and on into the boxes, and each step already
    // uses the entries replaced before it, so this order is fixed.
    for (size_t i = 0; i < 18; i += 2) {
        encryptBlock(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto& box : m_s) {
        for (size_t i = 0; i < 256; i += 2) {
            encryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }

    std::fill(m_key.begin(), m_key.end(), '\0');
    m_key.clear();
}

void QVBlowfishEncryption::encrypt(char* buffer, unsigned length)
{
    if (buffer == nullptr)
        return;
    // A length of 20 gives two blocks; the last 4 bytes stay as they are.
    for (unsigned block = 0; block < length / 8; ++block) {
        char* bytes = buffer + static_cast<size_t>(block) * 8;
        uint32_t left = loadLittleEndian(bytes);
        uint32_t right = loadLittleEndian(bytes + 4);
        encryptBlock(left, right);
        storeLittleEndian(bytes, left);
        storeLittleEndian(bytes + 4, right);
    }
}

void QVBlowfishEncryption::decrypt(char* buffer, unsigned length)
{
    if (buffer == nullptr)
        return;
    for (unsigned block = 0; block < length / 8; ++block) {
        char* bytes = buffer + static_cast<size_t>(block) * 8;
        uint32_t left = loadLittleEndian(bytes);
        uint32_t right = loadLittleEndian(bytes + 4);
        decryptBlock(left, right);
        storeLittleEndian(bytes, left);
        storeLittleEndian(bytes + 4, right);
    }
}

std::unique_ptr<IQVEncryption> QVBlowfishEncryption::clone() const
{
    return std::make_unique<QVBlowfishEncryption>();
}
