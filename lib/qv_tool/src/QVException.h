/*
 * The classes build on std::runtime_error, so one handler can catch them by QVException or by a
 * standard base and read the reason through what(). Everything else is stored during construction,
 * and the getters only hand it out.
 */
#pragma once
// The exception family of the libraries: QVException for general failures,
// QVSystemException with the operating-system error current when it was made,
// QVNetworkException for broken or failing connections.

#include "TQVString.h"

#include <cstdint>
#include <ostream>
#include <stdexcept>

class QVException : public std::runtime_error
{
public:
    explicit QVException(const TQVString& reason);
    QVException(const TQVString& reason, const TQVString& file, int32_t line);
    // With four arguments the second text is the info, with three it is the file; both have the
    // same type, so a mix-up compiles.
    QVException(const TQVString& reason, const TQVString& info, const TQVString& file, int32_t line);
    virtual ~QVException() = default;

    const TQVString& getFile() const { return m_file; }
    const TQVString& getInfo() const { return m_info; }
    int32_t getLine() const { return m_line; }

private:
    TQVString m_file;
    TQVString m_info;
    int32_t m_line = 0;
};

class QVSystemException : public QVException
{
public:
    QVSystemException(const TQVString& reason, const TQVString& file, int32_t line);
    QVSystemException(const TQVString& reason, const TQVString& info, const TQVString& file, int32_t line);

    int32_t getErrno() const { return m_errno; }
    // The unsigned last-error code cast to signed: values above 2147483647 show as negative.
    int32_t getSystemError() const { return m_systemError; }
    const TQVString& getSystemErrorText() const { return m_systemErrorText; }

private:
    // Called from the constructor bodies, while the failed call's error values are still to be
    // had.
    void captureSystemError();

    int32_t m_errno = 0;
    int32_t m_systemError = 0;
    TQVString m_systemErrorText;
};

class QVNetworkException : public QVException
{
public:
    QVNetworkException(const TQVString& reason, const TQVString& file, int32_t line);
};

std::ostream& operator<<(std::ostream& os, const QVException& e);
std::ostream& operator<<(std::ostream& os, const QVSystemException& e);
