#pragma once
// Blowfish (64-bit blocks, 16 rounds) in electronic code book mode without
// chaining or padding.
//
// Byte order: the two 32-bit halves of a block are read from and written to
// the buffer little-endian. Containers written by earlier versions of the
// system depend on this, so the published (big-endian) test vectors hold only
// with each 32-bit word's bytes reversed in the buffer. Do not "correct" it.

#include "BQVEncryption.h"

#include <cstdint>

class QVBlowfishEncryption : public BQVEncryption
{
public:
    // Named "Blowfish", tables at their initial values (not keyed).
    QVBlowfishEncryption();
    ~QVBlowfishEncryption() override;

    QVBlowfishEncryption(const QVBlowfishEncryption&) = delete;
    QVBlowfishEncryption& operator=(const QVBlowfishEncryption&) = delete;

    // length / 8 blocks, in place; the length % 8 bytes at the end stay.
    void decrypt(char* buffer, unsigned length) override;
    void encrypt(char* buffer, unsigned length) override;
    // Rebuilds the key schedule from the password's bytes. An empty password
    // is refused with a QVException ("Invalid Password: No Password
    // specified") and the old schedule stays usable.
    void setPassword(const TQVString& password) override;
    std::unique_ptr<IQVEncryption> clone() const override;

    // One block as two 32-bit halves, for the schedule and for tests.
    void encryptBlock(uint32_t& left, uint32_t& right) const;
    void decryptBlock(uint32_t& left, uint32_t& right) const;

private:
    uint32_t round(uint32_t x) const;
    void resetTables();
    void wipe();

    uint32_t m_p[18];
    uint32_t m_s[4][256];
    TQVString m_key; // the text being scheduled; cleared once the schedule is made
};
