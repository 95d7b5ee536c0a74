/*
 * Lists a folder lazily: find opens it and stops at the first matching entry, and each step reads
 * on to the next match. The open handle, the pattern and the current entry are the shared state,
 * and m_found tells whether that entry counts. The matcher works on text alone and needs no
 * folder.
 */
#include "QVFindFile.h"

#include "QVException.h"
#include "QVLastError.h"
#include "TQVPath.h"
#include "QVTextHelpers.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace {

// Index of the character after the one starting at i (UTF-8 continuation
// bytes belong to their lead byte; stray bytes count one each).
size_t nextCharacter(std::string_view text, size_t i)
{
    ++i;
    // Bytes of the form 10xxxxxx continue a character, so a two-byte "ä" moves the index by 2.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// Matches greedily and remembers only the last "*". For "a*b" against "acb" the star first takes
// nothing, "b" fails on "c", the star then takes "c" and "b" fits.
bool matchStarQuestion(std::string_view pattern, std::string_view name)
{
    size_t p = 0;
    size_t n = 0;
    size_t starPattern = std::string_view::npos;
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = nextCharacter(name, n);
        } else if (p < pattern.size() && AsciiLower(pattern[p]) == AsciiLower(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            // Let the last "*" take one more character and try again.
            p = starPattern + 1;
            starName = nextCharacter(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool QVWildcardMatch(const TQVString& pattern, const TQVString& name)
{
    std::string_view p(pattern);
    const std::string_view n(name);
    for (;;) {
        if (matchStarQuestion(p, n))
            return true;
        // "*.*" fails on "readme" for want of a dot, is cut to "*" and then matches; "a.*.*" can
        // be cut twice.
        if (p.size() < 2 || !p.ends_with(".*"))
            return false;
        p.remove_suffix(2);
    }
}

QVFindFile::~QVFindFile()
{
    close();
}

bool QVFindFile::find(const TQVFilename& pattern)
{
    close();

    // Surplus slashes at the end are reduced to one; the size test keeps the root "/" whole.
    TQVString directory = pattern.getDirectory().toString();
    while (directory.size() > 1 && directory.ends_with("//"))
        directory.pop_back();
    // Assigned as text: the file-name constructor would drop the trailing "/".
    static_cast<TQVString&>(m_directory) = directory;
    m_pattern = pattern.getName();

    m_handle.reset(opendir(m_directory.c_str()));
    if (!m_handle) {
        // Only a folder that cannot be opened records a last error here; one without matches just
        // returns false.
        SetLastError(static_cast<uint32_t>(errno));
        return false;
    }
    readMatching();
    return m_found;
}

void QVFindFile::readMatching()
{
    // Cleared first, so reaching the end of the folder leaves no current entry.
    m_found = false;
    for (;;) {
        const dirent* entry = readdir(m_handle.get());
        if (entry == nullptr)
            return;
        if (!QVWildcardMatch(m_pattern, entry->d_name))
            continue;
        m_entryName = entry->d_name;
        // Some file systems do not report the type, so it is asked for here, without following a
        // link.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            m_entryIsDirectory = fstatat(dirfd(m_handle.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 S_ISDIR(status.st_mode);
        } else {
            m_entryIsDirectory = entry->d_type == DT_DIR;
        }
        m_found = true;
        return;
    }
}

QVFindFile& QVFindFile::operator++()
{
    // The step past the last match only clears m_found; the one after that throws, so loops must
    // test the result before stepping again.
    if (!m_found)
        throw QVException("Misuse of QVFindFile++.");
    readMatching();
    return *this;
}

bool QVFindFile::next()
{
    ++(*this);
    return m_found;
}

bool QVFindFile::isDirectory() const
{
    return m_found && m_entryIsDirectory;
}

TQVString QVFindFile::getName() const
{
    return m_found ? m_entryName : TQVString();
}

const TQVFilename& QVFindFile::getDirectory() const
{
    return m_directory;
}

void QVFindFile::close()
{
    // The folder name stays, so getDirectory still answers after closing, while getName turns
    // empty.
    m_handle.reset();
    m_found = false;
}
