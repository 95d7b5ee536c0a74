#pragma once
// The part every cipher shares: the password and the cipher's name.

#include "IQVEncryption.h"

class BQVEncryption : public IQVEncryption
{
public:
    ~BQVEncryption() override = default;

    // Stores the text as the password.
    void setPassword(const TQVString& password) override { m_password = password; }
    TQVString getName() const override { return m_name; }

protected:
    BQVEncryption() = default;
    BQVEncryption(const BQVEncryption&) = default;
    BQVEncryption& operator=(const BQVEncryption&) = default;

    void setName(const TQVString& name) { m_name = name; }
    const TQVString& password() const { return m_password; }

private:
    TQVString m_password;
    TQVString m_name;
};
