/*
 * Runs ReadWrappedObject on real files in a temporary folder and checks both its result and what
 * is then on disk. The fixtures are built from the inside out: a DICOM sample is compressed,
 * encrypted or both, then placed in a wrapper written by DCMTK. A table covers the wrapper classes
 * and the payload failures, and separate tests cover locking, links, ownership, the inflate limit
 * and the calls to the UID reader. The last tests call the payload search and the UID reader
 * directly on short or cut-off input.
 */
#include "EncryptionTestSupport.h"

#include "QVWrappedFile.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

using enctest::compress;
using enctest::container;
using enctest::kKey;
using enctest::wrapper;

// Read on the first call and then kept, so the returned reference stays valid and later cases do
// not read the sample again.
const std::string& ctBytes()
{
    static const std::string bytes = enctest::readFile(enctest::pydicomFile("CT_small.dcm").string());
    return bytes;
}

const std::string& mrImplicitBytes()
{
    static const std::string bytes = enctest::readFile(enctest::pydicomFile("MR_small_implicit.dcm").string());
    return bytes;
}

// Passes the address of the payload, which is fine because wrapper copies it into a file and
// returns that file's bytes before the argument goes away.
std::string wrapped(const std::string& uid, const std::string& payload,
                    E_TransferSyntax xfer = EXS_LittleEndianExplicit)
{
    return wrapper(uid, &payload, xfer);
}

// The contents are functions and not strings, so samples are read and containers built when a case
// runs, not when the table is set up.
struct Case
{
    const char* name;
    std::function<std::string()> file; // the file's bytes
    int expected;
    std::function<std::string()> after; // the file afterwards (empty: unchanged)
    std::string key = kKey;
};

// Without this GoogleTest would print the struct as raw bytes; the name is enough to find the
// case.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class WrappedFiles : public ::testing::TestWithParam<Case>
{
};

TEST_P(WrappedFiles, ResultAndFile)
{
    const Case& c = GetParam();
    enctest::TempFolder dir;
    const std::string name = dir.file("image.dcm");
    const std::string before = c.file();
    enctest::writeFile(name, before);
    // Set explicitly so that the umask plays no part and the mode of the replacement has a known
    // value to be compared with.
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);

    EXPECT_EQ(ReadWrappedObject(name, c.key), c.expected);

    const std::string now = enctest::readFile(name);
    // An empty std::function tests false, which selects the check that the file is unchanged. Rows
    // pass nullptr for it.
    if (c.after) {
        EXPECT_TRUE(now == c.after()) << "the file is not the unwrapped object (" << now.size() << " bytes)";
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions together with the setuid,
        // setgid and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    } else {
        EXPECT_TRUE(now == before) << "the file changed";
    }
    // No working file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
              1);
}

std::string ct()
{
    return ctBytes();
}

// Classes 1010 and 1060 are only compressed, 1020 is only encrypted, and 1030 to 1050 are
// compressed first and then encrypted, so unwrapping has to decrypt before it inflates. Both zlib
// and gzip are accepted. In PayloadOffsetPastTheEnd the added tag starts 7 bytes before the end,
// so a value 12 bytes after it would start 5 bytes beyond the file. A class outside the range is
// left alone even though it carries a valid payload.
INSTANTIATE_TEST_SUITE_P(
    Table, WrappedFiles,
    ::testing::Values(
        Case{"PlainDicomUntouched", ct, WRAPPED_OK, nullptr},
        Case{"UnknownPrivateClassUntouched", [] { return wrapped("1.2.840.3333.1070", compress(ct(), false)); },
             WRAPPED_OK, nullptr},
        Case{"Class1010Zlib", [] { return wrapped("1.2.840.3333.1010", compress(ct(), false)); }, WRAPPED_OK, ct},
        Case{"Class1010Gzip", [] { return wrapped("1.2.840.3333.1010", compress(ct(), true)); }, WRAPPED_OK, ct},
        Case{"Class1020Encrypted", [] { return wrapped("1.2.840.3333.1020", container(ct())); }, WRAPPED_OK, ct},
        Case{"Class1030", [] { return wrapped("1.2.840.3333.1030", container(compress(ct(), false))); },
             WRAPPED_OK, ct},
        Case{"Class1040Gzip", [] { return wrapped("1.2.840.3333.1040", container(compress(ct(), true))); },
             WRAPPED_OK, ct},
        Case{"Class1050", [] { return wrapped("1.2.840.3333.1050", container(compress(ct(), false))); },
             WRAPPED_OK, ct},
        Case{"Class1060", [] { return wrapped("1.2.840.3333.1060", compress(mrImplicitBytes(), false)); },
             WRAPPED_OK, mrImplicitBytes},
        Case{"ImplicitVrPayloadAtPlus8",
             [] { return wrapped("1.2.840.3333.1010", compress(ct(), false), EXS_LittleEndianImplicit); },
             WRAPPED_OK, ct},
        Case{"KeyIsUpperCasedBeforeUse", [] { return wrapped("1.2.840.3333.1020", container(ct())); }, WRAPPED_OK,
             ct, "3e1f0a9d2b4c6e8f1a3d5b7c9e0f2a4b"},
        Case{"NoPayloadElement", [] { return wrapper("1.2.840.3333.1010", nullptr); }, WRAPPED_NO_PAYLOAD,
             nullptr},
        Case{"PayloadOffsetPastTheEnd",
             [] { return wrapper("1.2.840.3333.1010", nullptr) + std::string("\x11\x99\x10\x10UN\0", 7); },
             WRAPPED_NO_PAYLOAD, nullptr},
        Case{"EmptyFile", [] { return std::string(); }, WRAPPED_EMPTY, nullptr},
        Case{"WrongKey", [] { return wrapped("1.2.840.3333.1020", container(ct())); }, WRAPPED_DECRYPT_FAILED,
             nullptr, "00000000000000000000000000000000"},
        Case{"EmptyKey", [] { return wrapped("1.2.840.3333.1030", container(compress(ct(), false))); },
             WRAPPED_DECRYPT_FAILED, nullptr, ""},
        Case{"EncryptedClassWithoutContainer", [] { return wrapped("1.2.840.3333.1020", compress(ct(), false)); },
             WRAPPED_DECRYPT_FAILED, nullptr},
        Case{"ContainerWithOversizeBlock",
             [] {
                 // The sample fits into one block, so its size of 39206 appears once as a block
                 // size. The new item is well formed but announces more than 1048576 bytes. Should
                 // the sample change, find returns npos and replace throws, so the case cannot
                 // pass by accident.
                 std::string c = container(ct());
                 const std::string size = "5 39206";
                 c.replace(c.find(size), size.size(), "7 9999999");
                 return wrapped("1.2.840.3333.1020", c);
             },
             WRAPPED_DECRYPT_FAILED, nullptr},
        Case{"ContainerNamesAnUnknownCipher",
             [] {
                 // The length item changes along with the name, 8 to 7, so the header still parses
                 // and only the cipher lookup fails. That lookup raises, and an exception while
                 // decrypting is reported as WRAPPED_NO_MEMORY.
                 std::string c = container(ct());
                 const std::string name = "8 Blowfish";
                 c.replace(c.find(name), name.size(), "7 Twofish");
                 return wrapped("1.2.840.3333.1020", c);
             },
             WRAPPED_NO_MEMORY, nullptr},
        Case{"DecryptsButDoesNotInflate", [] { return wrapped("1.2.840.3333.1030", container(ct())); },
             WRAPPED_INFLATE_FAILED, nullptr},
        Case{"TruncatedZlibStream",
             [] {
                 // Half a stream has a valid start but no end, so inflating must fail instead of
                 // accepting the part that came out.
                 const std::string z = compress(ct(), false);
                 return wrapped("1.2.840.3333.1010", z.substr(0, z.size() / 2));
             },
             WRAPPED_INFLATE_FAILED, nullptr},
        Case{"UnwrapsToNonDicom", [] { return wrapped("1.2.840.3333.1010", compress("not a DICOM object", false)); },
             WRAPPED_NOT_DICOM, nullptr},
        Case{"DecryptsToNonDicom", [] { return wrapped("1.2.840.3333.1020", container(std::string(4096, 'z'))); },
             WRAPPED_NOT_DICOM, nullptr},
        Case{"UidBeyondTheFirst5120Bytes",
             [] {
                 // 6000 bytes in the meta header push (0008,0016) behind the 5120 bytes that are
                 // read first. No class is found there, so the file counts as not wrapped and
                 // stays as it is, with WRAPPED_OK.
                 const std::string payload = compress(ct(), false);
                 return wrapper("1.2.840.3333.1010", &payload, EXS_LittleEndianExplicit, 6000);
             },
             WRAPPED_OK, nullptr}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Guards the table above: if the fixtures lost their tag, VR or class UID, many cases could end in
// a different branch than their names say.
TEST(WrappedFile, FixturesAreRealWrappedDicom)
{
    const std::string file = wrapped("1.2.840.3333.1010", compress(ct(), false));
    EXPECT_GT(file.size(), WrappedPrefixSize); // the payload lies beyond the first read
    const int64_t offset = FindWrappedPayload(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    // Stops the test before the subtraction below, which would wrap around for a result of -1.
    ASSERT_GT(offset, 12);
    // In explicit VR the value follows 4 tag bytes, 2 for "UN", 2 reserved and 4 for the length,
    // so the tag lies 12 bytes before it.
    EXPECT_EQ(file.substr(static_cast<size_t>(offset) - 12, 6), std::string("\x11\x99\x10\x10UN", 6));
    TQVString uid;
    // Only the prefix is handed over, as in the first read of ReadWrappedObject, so the UID has to
    // be found without the rest of the file.
    EXPECT_EQ(QVReadSopClassUid(reinterpret_cast<const uint8_t*>(file.data()), WrappedPrefixSize, uid), 0);
    EXPECT_EQ(uid, "1.2.840.3333.1010");

    const std::string implicit = wrapped("1.2.840.3333.1010", compress(ct(), false), EXS_LittleEndianImplicit);
    const int64_t at = FindWrappedPayload(reinterpret_cast<const uint8_t*>(implicit.data()), implicit.size());
    ASSERT_GT(at, 8);
    // Implicit VR has just the 4 tag bytes and a 4-byte length ahead of the value, hence 8.
    EXPECT_EQ(implicit.substr(static_cast<size_t>(at) - 8, 4), std::string("\x11\x99\x10\x10", 4));
}

TEST(WrappedFile, MissingFileAndFolder)
{
    enctest::TempFolder dir;
    EXPECT_EQ(ReadWrappedObject(dir.file("nothing.dcm"), kKey), WRAPPED_MISSING);
    EXPECT_EQ(ReadWrappedObject(dir.path(), kKey), WRAPPED_MISSING);
    // An empty name is reported like a missing file, not as one that cannot be opened.
    EXPECT_EQ(ReadWrappedObject("", kKey), WRAPPED_MISSING);
}

TEST(WrappedFile, NameThatCannotBeOpenedForReadAndWrite)
{
    // A socket exists and is no folder, yet nobody (root included) can open it.
    enctest::TempFolder dir;
    const std::string name = dir.file("image.dcm");
    enctest::SocketFile socket(name);
    EXPECT_EQ(ReadWrappedObject(name, kKey), WRAPPED_NOT_OPENABLE);
}

TEST(WrappedFile, FileLockedByAnotherOpenerIsNotOpenable)
{
    enctest::TempFolder dir;
    const std::string name = dir.file("image.dcm");
    const std::string bytes = wrapped("1.2.840.3333.1010", compress(ct(), false));
    enctest::writeFile(name, bytes);
    const int other = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // A flock lock belongs to the open file description, so it also blocks a second open within
    // the same process. A read-only descriptor is enough for an exclusive lock, and LOCK_NB makes
    // the test fail instead of hang if the lock is taken.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(ReadWrappedObject(name, kKey), WRAPPED_NOT_OPENABLE);
    ::close(other);
    EXPECT_EQ(enctest::readFile(name), bytes);
    // Closing the descriptor released the lock. Success now shows that the lock alone caused the
    // earlier refusal.
    EXPECT_EQ(ReadWrappedObject(name, kKey), WRAPPED_OK);
    EXPECT_TRUE(enctest::readFile(name) == ct());
}

TEST(WrappedFile, ReplacementIsANewFileWithTheOldOwnerAndMode)
{
    enctest::TempFolder dir;
    const std::string name = dir.file("image.dcm");
    enctest::writeFile(name, wrapped("1.2.840.3333.1030", container(compress(ct(), true))));
    // An unusual mode, so that a new file is unlikely to have it unless it was copied from the old
    // one.
    ASSERT_EQ(::chmod(name.c_str(), 0604), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Only root may give a file to another owner, so the owner is checked only in that case.
        // The ids need not belong to existing accounts.
        ASSERT_EQ(::chown(name.c_str(), 4321, 4322), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(name.c_str(), &before), 0);

    // A reader of the old file keeps seeing the old bytes: the file was not
    // rewritten in place but replaced as a whole.
    const int reader = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(ReadWrappedObject(name, kKey), WRAPPED_OK);
    char first[4] = {};
    // A DICOM file has "DICM" after a preamble of 128 bytes; the old content can still be read
    // through the descriptor opened before the replacement.
    ASSERT_EQ(::pread(reader, first, 4, 128), 4);
    EXPECT_EQ(std::string(first, 4), "DICM");
    struct stat old {};
    ASSERT_EQ(::fstat(reader, &old), 0);
    // No name points to the old file any more, and it lives on only through this descriptor.
    EXPECT_EQ(old.st_nlink, 0u);
    ::close(reader);

    struct stat after {};
    ASSERT_EQ(::stat(name.c_str(), &after), 0);
    // The old file was still open when the new one was made, so its inode number could not be
    // reused and different numbers prove a different file.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(after.st_uid, 4321u);
        EXPECT_EQ(after.st_gid, 4322u);
    }
    EXPECT_TRUE(enctest::readFile(name) == ct());
}

TEST(WrappedFile, SymbolicLinkTargetIsReplaced)
{
    enctest::TempFolder dir;
    const std::string target = dir.file("target.dcm");
    const std::string link = dir.file("link.dcm");
    enctest::writeFile(target, wrapped("1.2.840.3333.1010", compress(ct(), false)));
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(ReadWrappedObject(link, kKey), WRAPPED_OK);
    // Renaming over the given name would have put a regular file in place of the link, so the link
    // has to be resolved first and the rename done on its target.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(enctest::readFile(target) == ct());
}

TEST(WrappedFile, InflateLimitFailsBeyondItAndHoldsAtIt)
{
    enctest::TempFolder dir;
    const std::string name = dir.file("image.dcm");
    const std::string file = wrapped("1.2.840.3333.1010", compress(ct(), false));
    enctest::writeFile(name, file);
    // The limit is inclusive: one byte less than the sample fails, and exactly its size succeeds
    // below. The failed call has to leave the wrapper intact, since the second call unwraps the
    // same file.
    EXPECT_EQ(ReadWrappedObject(name, kKey, QVReadSopClassUid, ct().size() - 1), WRAPPED_INFLATE_FAILED);
    EXPECT_EQ(enctest::readFile(name), file);
    EXPECT_EQ(ReadWrappedObject(name, kKey, QVReadSopClassUid, ct().size()), WRAPPED_OK);
    EXPECT_TRUE(enctest::readFile(name) == ct());
}

TEST(WrappedFile, UidReaderSeesThePrefixThenTheUnwrappedBytes)
{
    enctest::TempFolder dir;
    const std::string name = dir.file("image.dcm");
    const std::string file = wrapped("1.2.840.3333.1010", compress(ct(), false));
    enctest::writeFile(name, file);
    std::vector<size_t> lengths;
    // Records each length and passes the call on to the real reader, so the unwrapping runs as
    // usual while being observed.
    const QVSopClassUidReader reader = [&](const uint8_t* bytes, size_t length, TQVString& uid) {
        lengths.push_back(length);
        return QVReadSopClassUid(bytes, length, uid);
    };
    EXPECT_EQ(ReadWrappedObject(name, kKey, reader), WRAPPED_OK);
    // Has to stop here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_EQ(lengths[0], WrappedPrefixSize);
    EXPECT_EQ(lengths[1], ct().size());

    // A reader that finds no UID in the unwrapped bytes (or fails) stops the replacement.
    enctest::writeFile(name, file);
    int calls = 0;
    const QVSopClassUidReader failing = [&](const uint8_t* bytes, size_t length, TQVString& uid) {
        // The first call has to succeed, or the file would not be recognised as a wrapper and
        // would be left alone with WRAPPED_OK. Only the second call, on the unwrapped bytes,
        // reports a failure.
        return ++calls == 1 ? QVReadSopClassUid(bytes, length, uid) : -1;
    };
    EXPECT_EQ(ReadWrappedObject(name, kKey, failing), WRAPPED_NOT_DICOM);
    EXPECT_EQ(enctest::readFile(name), file);
}

TEST(FindWrappedPayload, ShortInputsAndTheLastSixBytes)
{
    const std::string tag("\x11\x99\x10\x10", 4);
    // Up to 6 bytes there is no start position ahead of the last 6, so even a complete tag
    // followed by "UN" is not found.
    for (size_t n = 0; n <= 6; ++n) {
        const std::string bytes = (tag + "UN").substr(0, n);
        EXPECT_EQ(FindWrappedPayload(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), -1) << n;
    }
    // A null pointer has to be rejected before the length is used, or the search would read from
    // address 0.
    EXPECT_EQ(FindWrappedPayload(nullptr, 100), -1);
    // A tag is only found if it starts at least 7 bytes before the end.
    const std::string seven = tag + "UNx";
    // The tag starts at 0, so the answer is 0 + 12 although there are only 7 bytes. A caller has
    // to compare the offset with the length before using it.
    EXPECT_EQ(FindWrappedPayload(reinterpret_cast<const uint8_t*>(seven.data()), seven.size()), 12);
    const std::string implicit = "ab" + tag + std::string("\x04\0\0\0data", 8);
    // The tag starts at 2 and is followed by the length byte 04, not by "UN", so the value starts
    // at 2 + 8 = 10.
    EXPECT_EQ(FindWrappedPayload(reinterpret_cast<const uint8_t*>(implicit.data()), implicit.size()), 10);
    // The first occurrence wins.
    const std::string twice = "\x11\x11" + tag + std::string("UN\0\0\4\0\0\0", 8) + tag + "xx";
    // The leading bytes 11 11 are a false start: the real tag begins at 2, which gives 2 + 12 =
    // 14. A search that skips ahead after a partial match could miss it.
    EXPECT_EQ(FindWrappedPayload(reinterpret_cast<const uint8_t*>(twice.data()), twice.size()), 14);
}

TEST(SopClassUidReader, ReadsTheUidOnlyWhenWhollyInsideThePrefix)
{
    // The samples differ in byte order, in explicit or implicit VR and in having a meta header, so
    // the reader has to cope with each form.
    for (const char* file : {"CT_small.dcm", "MR_small_implicit.dcm", "MR_small_bigendian.dcm",
                             "ExplVR_LitEndNoMeta.dcm"}) {
        const std::string bytes = enctest::readFile(enctest::pydicomFile(file).string());
        ASSERT_FALSE(bytes.empty()) << file;
        TQVString full;
        ASSERT_EQ(QVReadSopClassUid(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), full), 0) << file;
        // DICOM pads a UID of odd length with a zero byte, so padding is removed before the text
        // is compared. The trim set needs its explicit length because it contains that zero byte.
        const std::string uid = TQVString(full).trim(TQVString(std::string(" \0", 2)));
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        EXPECT_EQ(uid.rfind("1.2.840.10008.5.1.4.1.1.", 0), 0u) << file << ": " << full;

        // Every prefix: either nothing, or the whole UID; never a part, never a crash.
        size_t firstFound = 0;
        // Lengths up to 1024 are tried one by one, which cuts the header at each position,
        // including in the middle of a tag, a length or the UID itself.
        for (size_t n = 0; n <= std::min<size_t>(bytes.size(), 1024); ++n) {
            TQVString uidFromPrefix;
            const int status = QVReadSopClassUid(reinterpret_cast<const uint8_t*>(bytes.data()), n, uidFromPrefix);
            if (status == 0) {
                EXPECT_EQ(uidFromPrefix, full) << file << " prefix " << n;
                if (firstFound == 0)
                    firstFound = n;
            } else {
                EXPECT_EQ(uidFromPrefix, "") << file << " prefix " << n;
                // Once a prefix is long enough, every longer one has to find the UID too, so a
                // failure is allowed only while firstFound is still 0.
                EXPECT_EQ(firstFound, 0u) << file << ": lost the UID again at prefix " << n;
            }
        }
        // Without this the loop would also pass if no prefix ever gave a UID.
        EXPECT_GT(firstFound, 0u) << file;
    }
}

TEST(SopClassUidReader, NoUidInOtherBytes)
{
    TQVString uid;
    const std::string text = "not a DICOM object at all";
    EXPECT_LT(QVReadSopClassUid(reinterpret_cast<const uint8_t*>(text.data()), text.size(), uid), 0);
    EXPECT_EQ(uid, "");
    // No bytes at all are a plain failure with a negative status; the null pointer must not be
    // read.
    EXPECT_LT(QVReadSopClassUid(nullptr, 0, uid), 0);
}

} // namespace
