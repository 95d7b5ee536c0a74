/*
 * Names the account behind the effective user id and reports it as text; the log variant runs the
 * stream variant on a string buffer, so both give the same answer.
 */
#include "LockMemoryRight.h"

#include "QVLog.h"

#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <vector>

TQVString GetCurrentUserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; 16384 bytes then serve, and an entry too
    // big for the buffer ends as an empty name.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // An unknown user id also returns 0, with found left null, so both are tested.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_name == nullptr)
        return TQVString();
    return TQVString(found->pw_name);
}

bool AddAccountRight(const TQVString& right, std::ostream& out)
{
    // Any right is granted: this system knows none that an account could lack.
    (void)right;
    out << "Retrieving Account Name...  ";
    const TQVString name = GetCurrentUserName();
    if (name.empty()) {
        out << "Failed" << std::endl;
        return false;
    }
    out << "Account Name: " << name << std::endl;
    return true;
}

bool AddAccountRight(const TQVString& right)
{
    std::ostringstream out;
    const bool held = AddAccountRight(right, out);
    std::string text = out.str();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    QV_LOG(QV_LOG_DEBUG, text);
    return held;
}
