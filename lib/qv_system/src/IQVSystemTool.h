#pragma once
// The operating-system chores of the libraries and the program: files and
// folders, unique names, disk space, whole-file text, the local address,
// starting a program, a named process semaphore, the last error's text and
// the version record of a file.

#include "QVAppVersion.h"
#include "TQVPath.h"
#include "TQVString.h"

#include <cstdint>

class IQVSystemTool
{
public:
    virtual ~IQVSystemTool() = default;
    // True for an existing name that is no folder.
    virtual bool fileExists(const TQVString& name) = 0;
    // Starts the command line (split by the Windows quoting rules, no shell);
    // with wait, its exit code (fallbackExitCode when unreadable), else 0.
    virtual int execute(const TQVString& commandLine, int fallbackExitCode, bool wait) = 0;
    // Takes the one named semaphore of the process; false when one is held already.
    virtual bool enterSemaphore(const TQVString& name, int count, bool wait) = 0;
    virtual void sleep(int milliseconds) = 0;
    // 0 on success, -1 on failure (errno set).
    virtual int makeDirectory(const char* name) = 0;
    // Fails (-1) when the target exists.
    virtual int renameFile(const char* from, const char* to) = 0;
    virtual int removeFile(const char* name) = 0;
    virtual TQVString getLocalIPAddress() = 0;
    // The current folder with its trailing "/".
    virtual TQVPath getCurrentDirectory() = 0;
    // mode 0: fail when the target exists; 1: overwrite; 2: copy to "_" +
    // name in the target's folder when the target exists; others: overwrite.
    virtual bool copyFile(const TQVString& source, const TQVString& target, unsigned char mode) = 0;
    virtual TQVString makeUniqueFilename(const TQVPath& folder, TQVString& name, const TQVString& extension) = 0;
    virtual TQVString getUniqueFilename(const TQVPath& folder, const TQVString& name,
                                        const TQVString& extension) = 0;
    virtual uint64_t getFreeDiskSpace(const TQVPath& folder) = 0;
    virtual uint64_t getTotalDiskSpace(const TQVPath& folder) = 0;
    virtual int64_t getFileSize(const TQVString& name) = 0;
    // Text files: CR LF reads as LF, LF writes as CR LF.
    virtual bool readFile(const TQVString& name, TQVString& text) = 0;
    virtual bool writeFile(const TQVString& name, const TQVString& text) = 0;
    virtual TQVString getDateText() = 0;
    virtual TQVString getTimeText() = 0;
    virtual TQVString getLastErrorText() = 0;
    virtual bool deleteFile(const TQVString& name) = 0;
    // Deletes the folder and everything in it, following no symbolic link.
    virtual bool deleteDirectory(const TQVString& name) = 0;
    virtual QVAppVersion getFileVersion(const TQVString& name) = 0;
};
