#pragma once
// The system tool of this platform. One instance per process, reached through
//     Loki::SingletonHolder<QVSystemTool_Win32>::Instance()
// (made on first use, destroyed at exit). It keeps no state between calls
// except the semaphore of enterSemaphore, so every other operation may be
// called from several threads at once.

#include "IQVSystemTool.h"
#include "QVSemaphore_Win32.h"

#include <loki/Singleton.h>
#include <memory>

class QVSystemTool_Win32 : public virtual IQVSystemTool
{
public:
    QVSystemTool_Win32() = default;
    // Releases the semaphore when it was entered.
    ~QVSystemTool_Win32() override = default;

    QVSystemTool_Win32(const QVSystemTool_Win32&) = delete;
    QVSystemTool_Win32& operator=(const QVSystemTool_Win32&) = delete;

    bool fileExists(const TQVString& name) override;
    int execute(const TQVString& commandLine, int fallbackExitCode, bool wait) override;
    bool enterSemaphore(const TQVString& name, int count, bool wait) override;
    void sleep(int milliseconds) override;
    int makeDirectory(const char* name) override;
    virtual int makeDirectory(const TQVString& name);
    virtual int removeDirectory(const char* name);
    virtual int removeDirectory(const TQVString& name);
    int renameFile(const char* from, const char* to) override;
    virtual int renameFile(const TQVString& from, const TQVString& to);
    int removeFile(const char* name) override;
    virtual int removeFile(const TQVString& name);
    TQVString getLocalIPAddress() override;
    // Creates every missing folder of the path; an absolute path starts at
    // the root. QVSystemException when a folder cannot be made or a file
    // stands in the way.
    virtual void createPath(const TQVPath& path);
    TQVPath getCurrentDirectory() override;
    bool copyFile(const TQVString& source, const TQVString& target, unsigned char mode) override;
    TQVString makeUniqueFilename(const TQVPath& folder, TQVString& name, const TQVString& extension) override;
    TQVString getUniqueFilename(const TQVPath& folder, const TQVString& name, const TQVString& extension) override;
    uint64_t getFreeDiskSpace(const TQVPath& folder) override;
    uint64_t getTotalDiskSpace(const TQVPath& folder) override;
    int64_t getFileSize(const TQVString& name) override;
    bool readFile(const TQVString& name, TQVString& text) override;
    bool writeFile(const TQVString& name, const TQVString& text) override;
    TQVString getDateText() override;
    TQVString getTimeText() override;
    bool deleteFile(const TQVString& name) override;
    bool deleteDirectory(const TQVString& name) override;
    TQVString getLastErrorText() override;
    // The program's own file answers the version built into it; any other
    // file has no version record (an empty one is returned).
    QVAppVersion getFileVersion(const TQVString& name) override;

    // The version the program was built as.
    static TQVString builtFileVersion();

private:
    // Deletes what the open folder holds; name is its full name for the log.
    void deleteContents(int folder, const TQVString& name);

    std::unique_ptr<QVSemaphore_Win32> m_semaphore;
};

using QVSystemToolHolder = Loki::SingletonHolder<QVSystemTool_Win32>;
