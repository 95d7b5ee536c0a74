/*
 * Moves the contents of one folder into another by copying each regular file and then deleting its
 * source. moveTree lists a folder and hands files to moveFile and subfolders to moveFolder, which
 * calls moveTree again one level down. A failure is logged and the walk goes on with the next
 * entry, so whatever could not be moved stays in the source together with the folders above it.
 * The message hook, shared by the whole program, runs between files on the calling thread.
 */
#include "MoveDirectoryTree.h"

#include "QVLog.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returned by reference, so that the setter and processMessages work on the same hook.
std::function<void()>& messageHook()
{
    static std::function<void()> hook;
    return hook;
}

void processMessages()
{
    // Calling an empty std::function throws, so without a hook nothing is called.
    if (messageHook())
        messageHook()();
}

TQVString errnoText(int error)
{
    return TQVString(std::generic_category().message(error));
}

// True when inner is outer or lies below it, both taken with links resolved.
bool isSameOrInside(const fs::path& inner, const fs::path& outer)
{
    std::error_code ec;
    const fs::path in = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    const fs::path out = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    // Whole path elements are compared, not characters: "/a/bc" is not inside "/a/b", though its
    // text begins the same way.
    auto i = in.begin();
    for (auto o = out.begin(); o != out.end(); ++o, ++i) {
        if (o->empty())
            continue;  // the empty element after a trailing "/"
        if (i == in.end() || *i != *o)
            return false;
    }
    return true;
}

void moveFile(const fs::path& from, const fs::path& to)
{
    // An existing target file (or link) is removed first; a target folder of
    // that name is not, and then the copy below fails.
    struct stat targetStat {};
    if (lstat(to.c_str(), &targetStat) == 0 && !S_ISDIR(targetStat.st_mode))
        unlink(to.c_str());

    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        QV_LOG(QV_LOG_WARN, "MoveDirectoryTree: cannot copy " << from.string() << " to " << to.string()
                                                              << ": " << ec.message() << "; the file stays");
        // Leave no partial copy behind (never touch a folder or a link here).
        if (lstat(to.c_str(), &targetStat) == 0 && S_ISREG(targetStat.st_mode)) {
            // Inode numbers repeat across file systems, so the device is compared too. When both
            // match, the target is the source file itself and deleting it would lose the data.
            struct stat sourceStat {};
            if (stat(from.c_str(), &sourceStat) != 0 || sourceStat.st_ino != targetStat.st_ino ||
                sourceStat.st_dev != targetStat.st_dev)
                unlink(to.c_str());
        }
        return;
    }
    if (unlink(from.c_str()) != 0) {
        // Saved first, because building the log line may change errno.
        const int error = errno;
        QV_LOG(QV_LOG_WARN, "MoveDirectoryTree: cannot delete " << from.string() << ": " << errnoText(error));
    }
}

void moveTree(const fs::path& source, const fs::path& target);

void moveFolder(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    const fs::file_status targetStatus = fs::symlink_status(to, ec);
    if (fs::is_symlink(targetStatus)) {
        QV_LOG(QV_LOG_WARN, "MoveDirectoryTree: target " << to.string()
                                                         << " is a symbolic link; the folder " << from.string()
                                                         << " stays");
        return;
    }
    ec.clear();
    fs::create_directories(to, ec);
    // create_directories also returns false for a folder that already exists, so the error code
    // and the resulting type are tested instead of its result.
    if (ec || !fs::is_directory(fs::symlink_status(to, ec))) {
        QV_LOG(QV_LOG_WARN, "MoveDirectoryTree: cannot create folder " << to.string() << "; the folder "
                                                                        << from.string() << " stays");
        return;
    }
    moveTree(from, to);
    // Fails, as it should, when something could not be moved.
    rmdir(from.c_str());
}

void moveTree(const fs::path& source, const fs::path& target)
{
    // Read the whole listing first: the loop below removes entries.
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Entries listed before the error are still moved below.
    if (ec)
        QV_LOG(QV_LOG_WARN, "MoveDirectoryTree: cannot read folder " << source.string() << ": " << ec.message());

    for (const fs::directory_entry& entry : entries) {
        const fs::path& from = entry.path();
        const fs::path to = target / from.filename();
        std::error_code statusError;
        // Looks at the entry itself and not at what a link points to, so the walk cannot leave the
        // source tree through a linked folder.
        const fs::file_status status = entry.symlink_status(statusError);
        if (statusError) {
            QV_LOG(QV_LOG_WARN, "MoveDirectoryTree: cannot read " << from.string() << ": "
                                                                  << statusError.message());
        } else if (fs::is_symlink(status)) {
            QV_LOG(QV_LOG_WARN, "MoveDirectoryTree: symbolic link " << from.string() << " is not moved");
        } else if (fs::is_directory(status)) {
            moveFolder(from, to);
        } else if (fs::is_regular_file(status)) {
            moveFile(from, to);
            processMessages();
        } else {
            QV_LOG(QV_LOG_WARN, "MoveDirectoryTree: special file " << from.string() << " is not moved");
        }
    }
}

}  // namespace

void MoveDirectoryTree(const TQVString& source, const TQVString& target)
{
    const fs::path sourcePath(static_cast<const std::string&>(source));
    const fs::path targetPath(static_cast<const std::string&>(target));
    std::error_code ec;
    if (source.empty() || !fs::is_directory(sourcePath, ec))
        return;
    // A target inside the source would never be finished: with "/a" moved into "/a/b", the walk
    // would move "/a/b" into "/a/b/b", then that into "/a/b/b/b", ever deeper.
    if (target.empty() || isSameOrInside(targetPath, sourcePath)) {
        QV_LOG(QV_LOG_WARN, "MoveDirectoryTree: cannot move " << source << " into " << target);
        return;
    }
    // The entries land directly in the target, and the source folder itself remains, even when
    // emptied.
    moveTree(sourcePath, targetPath);
}

void SetMoveDirectoryTreeMessageHook(std::function<void()> hook)
{
    // Replaces the previous hook; an empty function turns the calls off.
    messageHook() = std::move(hook);
}
