#pragma once
// Typed configuration values: each names a configuration (or, with the create
// flag, a file path) and an address inside it, reads its text from there on
// first use and falls back to its default. A file is consulted at most once
// per variable; a missing configuration is asked for again on the next get.

#include "QVConfiguration.h"
#include "QVTagAddress.h"
#include "TQVString.h"

class BQVConfigVariable
{
public:
    BQVConfigVariable(const TQVString& fileName, const QVTagAddress& address, bool writeBack, bool create);
    // Copies everything but the configuration, which the copy finds again.
    BQVConfigVariable(const BQVConfigVariable& other);
    BQVConfigVariable& operator=(const BQVConfigVariable&) = delete;
    virtual ~BQVConfigVariable() = default;

    virtual void setAddress(const QVTagAddress& address);

    // True when the text was read (at once when it was read before).
    bool load();
    // True when the text was written into the configuration (not to disk).
    bool save();

    const QVTagAddress& getAddress() const { return m_address; }

protected:
    TQVString m_text;
    bool m_loaded = false;
    bool m_ok = false;
    TQVString m_fileName;
    QVTagAddress m_address;
    int m_length = 0;
    bool m_writeBack = false;
    IQVConfiguration* m_configuration = nullptr;
    bool m_create = false;
};

class QVConfigBool : public BQVConfigVariable
{
public:
    QVConfigBool(const TQVString& fileName, const QVTagAddress& address, bool defaultValue, bool writeBack = false,
                 bool create = false);

    // True exactly for the texts "true", "yes" and "True".
    bool get();
    operator bool() { return get(); }

private:
    bool m_value;
};

class QVConfigInt : public BQVConfigVariable
{
public:
    QVConfigInt(const TQVString& fileName, const QVTagAddress& address, int defaultValue, bool writeBack = false,
                bool create = false);
    QVConfigInt(const QVConfigInt& other) = default;

    // Decimal, "0x" hexadecimal or leading-0 octal; a text without a number
    // gives 0, a number out of range raises QVException "Conversion Error.".
    int get();
    operator int() { return get(); }
    // Stores the value; with write-back also into the configuration.
    void set(int value);

private:
    int m_value;
};

class QVConfigString : public BQVConfigVariable
{
public:
    QVConfigString(const TQVString& fileName, const QVTagAddress& address, const TQVString& defaultValue,
                   bool writeBack = false);
    QVConfigString(const QVConfigString& other) = default;

    TQVString get();
    operator TQVString() { return get(); }
    // Stores the value; with write-back also into the configuration.
    void set(const TQVString& value);

private:
    TQVString m_value;
};
