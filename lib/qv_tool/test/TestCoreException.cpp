/*
 * Checks what the exception classes print, return and log. The system exception takes in two
 * separate error codes when it is made, errno and the thread's last error, so the tests set these
 * first, make the exception and then look at its getters, its printed text and the log. Making an
 * exception may write a log line, but it must neither change the two codes nor open a log.
 */
#include "DevodirTestSupport.h"
#include "QVException.h"
#include "QVLastError.h"
#include "QVLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <thread>

using devodirtest::OpenedLog;
using devodirtest::printed;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

TEST(CoreException, StreamWriterOfAReasonAlone)
{
    // With no file given, the two blanks around its place meet, hence the double blank before
    // LINE.
    EXPECT_EQ(printed(QVException("x")), "QVExeption --- reason [x] info [] in:  LINE 0");
}

TEST(CoreException, StreamWriterWithInfoFileAndLine)
{
    EXPECT_EQ(printed(QVException("x", "i", "f.cpp", 7)), "QVExeption --- reason [x] info [i] in: f.cpp LINE 7");
    // With two texts and a number, the second text is the file and not the info, which stays
    // empty.
    const QVException e("x", "f.cpp", 7);
    EXPECT_EQ(e.getInfo(), "");
    EXPECT_EQ(e.getFile(), "f.cpp");
    EXPECT_EQ(e.getLine(), 7);
}

TEST(CoreException, WhatIsTheReasonUnchangedForEveryClass)
{
    // what() returns a char pointer, so STREQ is needed to compare the text and not the address.
    EXPECT_STREQ(QVException("r1").what(), "r1");
    EXPECT_STREQ(QVSystemException("r2", "f", 1).what(), "r2");
    EXPECT_STREQ(QVSystemException("r3", "i", "f", 1).what(), "r3");
    EXPECT_STREQ(QVNetworkException("r4", "f", 1).what(), "r4");
}

TEST(CoreException, SystemExceptionCarriesErrnoAndTheLastError)
{
    // The two codes differ so that a getter reading the wrong one is caught.
    SetLastError(ENOENT);
    errno = EACCES;
    const QVSystemException e("Failed to open named pipe", "\\\\.\\pipe\\x", "pipe.cpp", 12);
    EXPECT_EQ(e.getSystemError(), ENOENT);
    EXPECT_EQ(e.getSystemErrorText(), "No such file or directory");
    EXPECT_EQ(e.getErrno(), EACCES);
    // The line mixes both sources: #13 is errno (EACCES), while the text after "Windows Error:"
    // belongs to the last error (ENOENT).
    EXPECT_EQ(printed(e), "System Exception - Reason: Failed to open named pipe Additional Info: \\\\.\\pipe\\x "
                          "System Error #13 Windows Error: No such file or directory");
    // Making it leaves the errors for the caller.
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(ENOENT));
    // Caught as the family's base.
    try {
        throw e;
    } catch (const QVException& caught) {
        EXPECT_STREQ(caught.what(), "Failed to open named pipe");
    }
}

TEST(CoreException, SystemExceptionLogsOneErrorLine)
{
    // The log has to be open before the exception is made, because the line is written during
    // construction.
    OpenedLog log("TRACE");
    SetLastError(ENOENT);
    const QVSystemException e("Bind failed", "", "socket.cpp", 3);
    const auto body = log.bodyLines();
    ASSERT_EQ(body.size(), 1u);
    EXPECT_THAT(body[0], HasSubstr("\t[ERROR]\t"));
    // The FILE part names QVException.cpp, where the line is written, and not the socket.cpp
    // handed over. The comparison stops before the line number, which moves with edits to that
    // source.
    EXPECT_THAT(body[0], HasSubstr("\tSystem Exception was generated - reason [Bind failed] Sys Error[No such file or "
                                   "directory]\t\t\t\t[ FILE:QVException.cpp  LINE:"));
}

TEST(CoreException, SystemExceptionWithoutSystemTextHasAnEmptyText)
{
    SetLastError(0);
    EXPECT_EQ(QVSystemException("r", "f", 1).getSystemErrorText(), "");
    // A number the system has no text for. The result is empty, unlike strerror, which would make
    // up an "Unknown error" text.
    SetLastError(987654);
    EXPECT_EQ(QVSystemException("r", "f", 1).getSystemErrorText(), "");
}

TEST(CoreException, NetworkExceptionWritesAWarnLineWhenAdmitted)
{
    {
        OpenedLog log("WARN");
        // The log line has a fixed wording; the reason given here does not replace it.
        const QVNetworkException e("Connection Reset!", "socket.cpp", 9);
        const auto body = log.bodyLines();
        ASSERT_EQ(body.size(), 1u);
        EXPECT_THAT(body[0], HasSubstr("\t[WARN ]\t"));
        EXPECT_THAT(body[0], HasSubstr("\tNetworkException: Client Disconnected.\t\t\t\t"));
    }
    {
        // WARN (30000) lies below the ERROR threshold (40000), so the line is dropped.
        OpenedLog log("ERROR");
        const QVNetworkException e("Socket Closed.", "socket.cpp", 9);
        EXPECT_TRUE(log.bodyLines().empty());
    }
}

TEST(CoreException, ExceptionsMadeWithoutALogWriteNothingAndDoNotFail)
{
    // Closes a log that an earlier test may have left open.
    ResetLogForTests();
    // The log would be enabled and its folder lies below this empty one.
    devodirtest::TempFolder temp("devodir-nolog");
    devodirtest::ScopedEnv tmpdir("TMPDIR", temp.path());
    devodirtest::ScopedEnv enabled("KV_LOGENABLED", std::string("1"));
    EXPECT_NO_THROW(QVNetworkException("x", "f", 1));
    EXPECT_NO_THROW(QVSystemException("x", "f", 1));
    EXPECT_EQ(LogStream.load(), nullptr);
    // Not even the log's folders may have been made.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(CoreLastError, IsPerThreadAndItsTextHasNoLineBreak)
{
    SetLastError(EPIPE);
    // Starts at a value that is neither code, so the 0 found later must have come from the other
    // thread.
    uint32_t seenByOther = 99;
    // Joining at once means the thread has finished writing the variable before it is read.
    std::thread([&] { seenByOther = GetLastError(); }).join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EPIPE));
    EXPECT_EQ(GetErrorText(EPIPE), "Broken pipe");
    EXPECT_EQ(GetErrorText(0), "");
    EXPECT_THAT(std::string(GetErrorText(ENOENT)), ::testing::Not(EndsWith("\n")));
}

} // namespace
