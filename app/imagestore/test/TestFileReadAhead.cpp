// Files read ahead of a series load on worker threads: each file the load
// asks for comes whole and byte for byte as the file holds it, and files the
// workers may not or cannot read are left to the load.

#include "DevodirTestSupport.h"
#include "FileReadAhead.h"
#include "GlobalMemory.h"
#include "PipeDeadline.h"
#include "WriteFileSafely.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

std::string blockBytes(HGLOBAL block)
{
    const auto* data = static_cast<const char*>(GlobalLock(block));
    std::string copy(data, GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

// Waits until the workers have read `files` (they read on their own
// threads) or `limit` has passed; false when they have not.
bool awaitFilesRead(const FileReadAhead& ahead, int32_t files,
                    std::chrono::milliseconds limit = devodirtest::WaitBound)
{
    return devodirtest::WaitUntil([&] { return ahead.FilesRead() >= files; }, limit);
}

struct AheadCase {
    const char* name;
    std::string bytes;   // empty: an empty file; "-": no file at all
    bool readAhead;      // within the limit and readable: the load gets its bytes
};

TEST(FileReadAhead, GivesEachFileItMayReadWholeAndLeavesTheOthersToTheLoad)
{
    devodirtest::TempFolder folder("devodir-readahead");
    constexpr int64_t Limit = 4096;
    const std::vector<AheadCase> cases = {
        {"small", std::string(1000, 'a'), true},
        {"at the limit", std::string(4096, 'b'), true},
        {"beyond the limit", std::string(4097, 'c'), false},
        {"missing", "-", false},
        {"empty", "", false},
        {"last", std::string(300, 'd') + std::string(1, '\0') + "tail", true},
    };
    std::vector<std::string> paths;
    for (const AheadCase& c : cases) {
        paths.push_back(folder.file(std::string(c.name) + ".dcm"));
        if (c.bytes != "-")
            devodirtest::writeFile(paths.back(), c.bytes);
    }
    FileReadAhead ahead(paths, Limit, 2, 1 << 20);
    ASSERT_TRUE(awaitFilesRead(ahead, 3));
    for (size_t i = 0; i < cases.size(); ++i) {
        HGLOBAL block = ahead.Take(paths[i]);
        if (!cases[i].readAhead) {
            EXPECT_EQ(block, nullptr) << cases[i].name;
            continue;
        }
        ASSERT_NE(block, nullptr) << cases[i].name;
        EXPECT_EQ(blockBytes(block), cases[i].bytes) << cases[i].name;
        GlobalFree(block);
    }
    EXPECT_EQ(ahead.FilesTaken(), 3);
    // Each file is given once; a file of no list is never given.
    EXPECT_EQ(ahead.Take(paths[0]), nullptr);
    EXPECT_EQ(ahead.Take(folder.file("other.dcm")), nullptr);
}

// The workers stay the given bytes ahead of what the load took: with room
// for one file they read the next only when the load takes one or passes
// one by, and a file the load passes by is not kept for it.
TEST(FileReadAhead, ReadsNoFurtherAheadThanTheBytesAllowed)
{
    devodirtest::TempFolder folder("devodir-readahead");
    std::vector<std::string> paths;
    for (int32_t k = 0; k < 4; ++k) {
        paths.push_back(folder.file("f" + std::to_string(k)));
        devodirtest::writeFile(paths.back(), std::string(1000, static_cast<char>('k' + k)));
    }
    FileReadAhead ahead(paths, 4096, 1, 1000);
    ASSERT_TRUE(awaitFilesRead(ahead, 1));
    // Given time, the worker still holds the one file there is room for: a
    // check that nothing happens, over a fixed time.
    EXPECT_FALSE(awaitFilesRead(ahead, 2, std::chrono::milliseconds(300)));
    HGLOBAL first = ahead.Take(paths[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(blockBytes(first), std::string(1000, 'k'));
    GlobalFree(first);
    ASSERT_TRUE(awaitFilesRead(ahead, 2));
    // Taking file 2 passes file 1 by: its room goes to file 3. File 2 was
    // not begun, so the load reads it itself.
    EXPECT_EQ(ahead.Take(paths[2]), nullptr);
    ASSERT_TRUE(awaitFilesRead(ahead, 3));
    HGLOBAL last = ahead.Take(paths[3]);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(blockBytes(last), std::string(1000, 'n'));
    GlobalFree(last);
    EXPECT_EQ(ahead.Take(paths[1]), nullptr);
}

// A reader that states the file as it stands gets the bytes read ahead only
// while the file is the one read: a file replaced since (the import's unwrap
// step writes a wrapped file's content over it) or written to in place is
// read anew by the caller.
TEST(FileReadAhead, GivesNoBytesOfAFileChangedSinceTheyWereRead)
{
    devodirtest::TempFolder folder("devodir-readahead");
    const std::vector<std::string> paths = {folder.file("same"), folder.file("replaced"),
                                            folder.file("rewritten")};
    for (const std::string& path : paths)
        devodirtest::writeFile(path, std::string(1000, 'w'));
    FileReadAhead ahead(paths, 4096, 2, 1 << 20);
    ASSERT_TRUE(awaitFilesRead(ahead, 3));
    std::string error;
    ASSERT_EQ(WriteFileSafely(paths[1], std::string(900, 'u'), 0644, error), FileWriteEnd::Written) << error;
    // The same size, a later modification time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::fstream rewrite(paths[2], std::ios::in | std::ios::out | std::ios::binary);
        rewrite.write("u", 1);
    }
    std::vector<HGLOBAL> taken;
    for (const std::string& path : paths) {
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        taken.push_back(ahead.Take(path, &now));
    }
    ASSERT_NE(taken[0], nullptr);
    EXPECT_EQ(blockBytes(taken[0]), std::string(1000, 'w'));
    GlobalFree(taken[0]);
    EXPECT_EQ(taken[1], nullptr) << "the bytes of the file replaced";
    EXPECT_EQ(taken[2], nullptr) << "the bytes from before the file was written";
    EXPECT_EQ(ahead.FilesTaken(), 1);
}

// A name that stands for a named pipe (directly or through a link) is no
// file to read: the workers do not wait for a writer, the load gets no
// bytes for it at once, and the files after it are read as before.
TEST(FileReadAhead, NeverWaitsOnANamedPipe)
{
    devodirtest::TempFolder folder("devodir-readahead");
    devodirtest::PipeDeadline pipe(folder.file("pipe"), std::chrono::seconds(30));
    ASSERT_TRUE(pipe.Made());
    ASSERT_EQ(::symlink(folder.file("pipe").c_str(), folder.file("linked").c_str()), 0);
    const std::vector<std::string> paths = {folder.file("pipe"), folder.file("linked"), folder.file("after")};
    devodirtest::writeFile(paths[2], std::string(500, 'p'));
    {
        FileReadAhead ahead(paths, 4096, 2, 1 << 20);
        ASSERT_TRUE(awaitFilesRead(ahead, 1));
        EXPECT_EQ(ahead.Take(paths[0]), nullptr);
        EXPECT_EQ(ahead.Take(paths[1]), nullptr);
        HGLOBAL after = ahead.Take(paths[2]);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(blockBytes(after), std::string(500, 'p'));
        GlobalFree(after);
    }
    EXPECT_FALSE(pipe.Fired()) << "a worker waited on the pipe until the test's deadline";
}

} // namespace
