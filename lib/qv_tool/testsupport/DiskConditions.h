#pragma once
// Folders a test needs in a state the machine does not give by itself: a
// full disk, and a folder nothing may be written into. Both hold the state
// for the object's life and give the folder back as it was.

#include "WriteFileSafely.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace devodirtest {

// A full disk under a folder: a small file system of its own, filled up,
// where the tests may mount one (as the administrator); elsewhere (a
// container without the right to mount) every write into a file below the
// folder fails as the system fails it on a full disk, through the call all
// of the program's safe writes go through.
class FullDisk
{
public:
    explicit FullDisk(const std::string& at) : m_at(at)
    {
        std::filesystem::create_directories(m_at);
        // As the system names the files a descriptor writes to.
        m_at = std::filesystem::canonical(m_at).string();
        if (::mount("tmpfs", m_at.c_str(), "tmpfs", 0, "size=256k") == 0) {
            m_mounted = true;
            m_how = "a tmpfs of 256 KiB mounted at " + m_at + ", filled up";
            return;
        }
        m_how = "no tmpfs can be mounted (" + std::string(std::strerror(errno)) + "): writes below " + m_at +
                " fail with ENOSPC";
        Refused() = m_at + "/";
        m_replaced = SetFileWriteCall(&RefusingWrite);
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
        else
            SetFileWriteCall(m_replaced);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // How the disk is full, for the test's output.
    const std::string& How() const { return m_how; }
    // The folder as the system names it.
    const std::string& Path() const { return m_at; }
    // Fills what is left with a file of its own (in a folder the program
    // does not enter).
    void Fill() const
    {
        if (!m_mounted)
            return;
        std::filesystem::create_directories(m_at + "/fill");
        std::ofstream filler(m_at + "/fill/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }

private:
    // The folder whose files cannot grow; set before the program starts the
    // threads that write.
    static std::string& Refused()
    {
        static std::string folder;
        return folder;
    }
    static ssize_t RefusingWrite(int fd, const void* data, size_t size)
    {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0 && std::string_view(target, static_cast<size_t>(length)).starts_with(Refused())) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size);
    }

    std::string m_at;
    std::string m_how;
    bool m_mounted = false;
    FileWriteCall m_replaced = nullptr;
};

// A folder nobody may write into, the administrator included: the folder
// bound read-only over itself. A user who may not mount gets the folder's
// write bits taken away, which holds for everyone but the administrator; an
// administrator who may not mount has no way to it, and the test fails.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const std::string& at) : m_at(std::filesystem::canonical(at).string())
    {
        if (::mount(m_at.c_str(), m_at.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            if (::mount(nullptr, m_at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
                m_mounted = true;
                return;
            }
            ::umount2(m_at.c_str(), MNT_DETACH);
        }
        const int error = errno;
        if (::geteuid() == 0) {
            ADD_FAILURE() << m_at << " cannot be made read-only for the administrator: " << std::strerror(error);
            return;
        }
        struct stat state {};
        ::stat(m_at.c_str(), &state);
        m_mode = state.st_mode & 07777;
        ::chmod(m_at.c_str(), m_mode & ~mode_t(0222));
        m_chmodded = true;
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
        if (m_chmodded)
            ::chmod(m_at.c_str(), m_mode);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // The folder as the system names it.
    const std::string& Path() const { return m_at; }

private:
    std::string m_at;
    bool m_mounted = false;
    bool m_chmodded = false;
    mode_t m_mode = 0;
};

} // namespace devodirtest
