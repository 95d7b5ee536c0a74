#pragma once
// The class library's exception: a message text the handler can read and
// change. It is a std::exception whose what() is the current Message, so a
// handler that catches std::exception sees the same text.

#include "TQVString.h"

#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const TQVString& message) : Message(message) {}
    ~Exception() override = default;

    const char* what() const noexcept override { return Message.c_str(); }

    TQVString Message;
};

// A profile (INI) file could not be written.
class EIniFileException : public Exception
{
public:
    using Exception::Exception;
};

// A registry value is missing or of another type, or the registry file could
// not be written.
class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};

// A text that is not a number where one is needed.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
