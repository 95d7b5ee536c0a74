/*
 * Fills the exception objects and writes them as text. The plain constructors only store what they
 * are given, while the system and network ones also write a log line as they are made. Logging
 * failures are swallowed there, so the intended exception still reaches its handler.
 */
#include "QVException.h"

#include "QVLastError.h"
#include "QVLog.h"

#include <cerrno>

QVException::QVException(const TQVString& reason)
    : std::runtime_error(reason)
{
}

QVException::QVException(const TQVString& reason, const TQVString& file, int32_t line)
    : std::runtime_error(reason), m_file(file), m_line(line)
{
}

QVException::QVException(const TQVString& reason, const TQVString& info, const TQVString& file,
                         int32_t line)
    : std::runtime_error(reason), m_file(file), m_info(info), m_line(line)
{
}

QVSystemException::QVSystemException(const TQVString& reason, const TQVString& file, int32_t line)
    : QVException(reason, file, line)
{
    // The base part is complete by now, so what() already returns the reason for the log line.
    captureSystemError();
}

QVSystemException::QVSystemException(const TQVString& reason, const TQVString& info,
                                     const TQVString& file, int32_t line)
    : QVException(reason, info, file, line)
{
    captureSystemError();
}

// Saves both error values before fetching the text and logging, since either may change them, and
// puts both back at the end.
void QVSystemException::captureSystemError()
{
    // errno first, then the thread's last error, which reading errno leaves alone.
    m_errno = errno;
    const uint32_t code = GetLastError();
    m_systemError = static_cast<int32_t>(code);
    // If this block throws, both numeric codes are already stored; only the text may stay empty.
    try {
        m_systemErrorText = GetErrorText(code);
        QV_LOG(QV_LOG_ERROR, "System Exception was generated - reason [" << what() << "] Sys Error["
                                                                        << m_systemErrorText << "]");
    } catch (...) {
        // Making an exception never throws; a failed log line is dropped.
    }
    // The caller may still want to look at the error that made it throw.
    errno = m_errno;
    SetLastError(code);
}

QVNetworkException::QVNetworkException(const TQVString& reason, const TQVString& file, int32_t line)
    : QVException(reason, file, line)
{
    try {
        QV_LOG(QV_LOG_WARN, "NetworkException: Client Disconnected.");
    } catch (...) {
    }
}

std::ostream& operator<<(std::ostream& os, const QVException& e)
{
    os << "QVExeption --- reason [" << e.what() << "] info [" << e.getInfo() << "] in: " << e.getFile()
       << " LINE " << e.getLine();
    return os;
}

// The overload is chosen by the declared type: a system exception caught as QVException& prints in
// the base form, without its system error.
std::ostream& operator<<(std::ostream& os, const QVSystemException& e)
{
    os << "System Exception - Reason: " << e.what() << " Additional Info: " << e.getInfo()
       << " System Error #" << e.getErrno() << " Windows Error: " << e.getSystemErrorText();
    return os;
}
