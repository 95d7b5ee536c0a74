#pragma once
// A block cipher keyed by a password text. Buffers are processed in place;
// only whole 8-byte blocks are touched, a shorter tail stays as it is.

#include "TQVString.h"

#include <memory>

class IQVEncryption
{
public:
    virtual ~IQVEncryption() = default;

    virtual void decrypt(char* buffer, unsigned length) = 0;
    virtual void encrypt(char* buffer, unsigned length) = 0;
    // Sets the key; raises QVException for an empty password.
    virtual void setPassword(const TQVString& password) = 0;
    // A new cipher of the same kind, not keyed.
    virtual std::unique_ptr<IQVEncryption> clone() const = 0;
    virtual TQVString getName() const = 0;
};
