/*
 * Checks the encrypted container from both sides: bytes assembled by hand are decrypted, and the
 * writer's output is compared with the same layout. A container is a file header of four items,
 * then for each block three items followed directly by its cipher bytes; item, fileHeader and
 * blockHeader build these. The local decrypt helper gathers the success flag, the output and the
 * error text, so a test can also see what was written before a failure. Exceptions pass through it
 * to the test.
 */
#include "EncryptionTestSupport.h"

#include "QVEncryptedBlockHeader.h"
#include "QVEncryptedFileHeader.h"
#include "QVException.h"
#include "QVFileDecryptor.h"
#include "QVMD5.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

namespace {

using enctest::kKey;

using enctest::fromHex;

// Encrypted with another Blowfish implementation under kKey, each 32-bit
// word's bytes reversed as the stored format has them.
const std::string kCheckWord = fromHex("E02A6A3107C8223F");             // "Marbleto"
// Only the first 8 bytes are encrypted. The remaining 6F726C6421 is "orld!" in the clear, because
// an incomplete cipher block stays as it is.
const std::string kHelloBlock = fromHex("B3F73E377F3C8B096F726C6421"); // "Hello, world!"
const std::string kDigitsBlock = fromHex("A00703D47BEB977C095BC7CBFE34B23B"); // "0123456789abcdef"

// The container layout written out item by item: "<length> <bytes>".
std::string item(const std::string& value)
{
    // Nothing separates one item from the next, so a reader has to count bytes: item("1") +
    // item("13") is "1 12 13".
    return std::to_string(value.size()) + " " + value;
}

// The default check word belongs to kKey. A header meant for another key needs "Marbleto"
// encrypted under that key.
std::string fileHeader(const std::string& blockCount, const std::string& algorithm = "Blowfish",
                       const std::string& checkWord = kCheckWord)
{
    return item("QVZENCRYPTED") + item(checkWord) + item(blockCount) + item(algorithm);
}

// The size is that of the plain data, which equals the stored size since a short tail is not
// padded. Fixtures with the default check "0" are expected to decrypt.
std::string blockHeader(const std::string& number, const std::string& size, const std::string& check = "0")
{
    return item(number) + item(size) + item(check);
}

struct Result
{
    bool ok;
    std::string plain;
    std::string error;
};

Result decrypt(const std::string& bytes, const std::string& key = kKey)
{
    std::istringstream in(bytes);
    std::ostringstream out;
    QVFileDecryptor decryptor(key);
    const bool ok = decryptor.decrypt(in, out);
    return {ok, out.str(), decryptor.getLastError()};
}

TEST(Container, HandBuiltFixtureDecrypts)
{
    // Spelled out without the helpers above, so that an error in them cannot hide here. Adjacent
    // literals join without a blank: the text starts "12 QVZENCRYPTED8 ".
    const std::string bytes = "12 QVZENCRYPTED" "8 " + kCheckWord + "1 2" "8 Blowfish" +
                              "1 1" "2 13" "1 0" + kHelloBlock +
                              "1 2" "2 16" "1 0" + kDigitsBlock;
    const Result r = decrypt(bytes);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.plain, "Hello, world!0123456789abcdef");
    EXPECT_EQ(r.error, "");
}

TEST(Container, WriterProducesTheSameBytesAsTheFixture)
{
    const std::string made = enctest::container("Hello, world!", kKey);
    QVMD5 md5;
    // The check value is taken over the plain text and stored as signed decimal text, so it may
    // start with a minus sign.
    const int32_t check = md5.digest("Hello, world!", 13);
    EXPECT_EQ(made, fileHeader("1") + blockHeader("1", "13", std::to_string(check)) + kHelloBlock);
}

TEST(Container, RoundTripOverTwoFullBlocksAndATail)
{
    std::string plain(2 * 1048576 + 10, '\0');
    // The fixed seed gives the same bytes in every run. The length is 2 * 1048576 + 10 = 2097162.
    std::mt19937 random(7);
    for (char& c : plain)
        c = static_cast<char>(random());
    const std::string stored = enctest::container(plain);
    // Three blocks: 1 MiB, 1 MiB and 10 bytes.
    EXPECT_NE(stored.find(item("1") + item("1048576")), std::string::npos);
    // Looks for "1 27 1048576": the number item "1 2" runs straight into the size item "7
    // 1048576".
    EXPECT_NE(stored.find(item("2") + item("1048576")), std::string::npos);
    EXPECT_NE(stored.find(item("3") + item("10")), std::string::npos);
    const Result r = decrypt(stored);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.plain.size(), 2097162u);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 2 MiB.
    EXPECT_TRUE(r.plain == plain);
}

TEST(Container, WrongKeyWritesNothing)
{
    const Result r = decrypt(enctest::container("secret content"), "00000000000000000000000000000000");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Wrong password specified.");
    EXPECT_EQ(r.plain, "");
}

TEST(Container, WrongMagicNamesIt)
{
    // The false name has the right length and the rest of the header is well formed, so the name
    // alone causes the failure.
    const Result r = decrypt("12 ABCDEFGHIJKL" + item(kCheckWord) + item("0") + item("Blowfish"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Wrong filetype[ABCDEFGHIJKL].");
    EXPECT_EQ(r.plain, "");
    // An empty stream counts as a wrong file type with an empty name, not as an incomplete header.
    EXPECT_EQ(decrypt("").error, "Wrong filetype[].");
}

TEST(Container, EmptyKeyFailsWithoutText)
{
    const Result r = decrypt(fileHeader("0"), "");
    EXPECT_FALSE(r.ok);
    // The error text is empty here although decryption failed, so success has to be read from the
    // return value and not from the text.
    EXPECT_EQ(r.error, "");
}

TEST(Container, ZeroBlocksAndNonNumericCountWriteNothing)
{
    // A count that is not a positive number means no blocks, which is a success with empty output.
    for (const char* count : {"0", "none", "-3"}) {
        const Result r = decrypt(fileHeader(count));
        EXPECT_TRUE(r.ok) << count;
        EXPECT_EQ(r.plain, "") << count;
    }
}

TEST(Container, UnregisteredCipherRaises)
{
    try {
        // The other failures return false with a text, but an unknown cipher name leaves as an
        // exception that a caller has to catch.
        decrypt(fileHeader("0", "Twofish"));
        FAIL() << "no exception";
    } catch (const QVException& e) {
        EXPECT_STREQ(e.what(), "No such object:Twofish");
    }
}

TEST(Container, ItemsCarryNulAndBlanksUnchanged)
{
    QVEncryptedBlockHeader header;
    // The length is given because the literal contains zero bytes; without it the string would end
    // after "a b".
    const std::string odd("a b\0c \0", 7);
    header.setField(QVEncryptedBlockHeader::NumberField, odd);
    header.setField(QVEncryptedBlockHeader::SizeField, std::string(" "));
    std::ostringstream out;
    const int written = header.write(out);
    // The check field was never set and is still written, as "0 ", so a reader finds all three
    // items. The total is 9 + 3 + 2 = 14 bytes.
    EXPECT_EQ(out.str(), "7 " + odd + "1  0 ");
    EXPECT_EQ(written, static_cast<int>(out.str().size()));

    std::istringstream in(out.str());
    QVEncryptedBlockHeader back;
    back.read(in);
    // The last item is empty and ends exactly at the end of the stream; reading it must not put
    // the stream into a failed state.
    ASSERT_TRUE(in);
    const QVSizedChar& number = back.getField(QVEncryptedBlockHeader::NumberField);
    EXPECT_EQ(std::string(number.getData(), static_cast<size_t>(number.getSize())), odd);
}

TEST(HeaderInfo, GetFieldAddsAnEmptyValue)
{
    QVEncryptedFileHeader header;
    QVSizedChar& value = header.getField("NotThere");
    EXPECT_EQ(value.getSize(), 0);
    const char bytes[] = {'x', '\0', 'y'};
    const int length = 3;
    header.setField("NotThere", bytes, length);
    EXPECT_EQ(header.getField("NotThere").getSize(), 3);
    std::ostringstream out;
    header.setField(QVEncryptedFileHeader::BlockCountField, std::string("12"));
    const int written = header.write(out);
    // The type name is present without being set, the unset check word and algorithm are written
    // as "0 ", and the added "NotThere" is not written at all. The bytes are 15 + 2 + 4 + 2 = 23.
    EXPECT_EQ(out.str(), "12 QVZENCRYPTED0 2 120 ");
    EXPECT_EQ(written, 23);
}

// Containers from media: malformed block data fails at that block, never
// reading past what it announces or what the buffer holds.
struct Corrupt
{
    const char* name;
    std::string bytes;
    // Blocks ahead of the broken one have already reached the output and stay there, so a caller
    // must discard the output after a failure.
    std::string plainBefore;
    const char* error;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Corrupt& c, std::ostream* os)
{
    *os << c.name;
}

class ContainerFaults : public ::testing::TestWithParam<Corrupt>
{
};

TEST_P(ContainerFaults, FailAtTheBrokenBlock)
{
    const Corrupt& c = GetParam();
    const Result r = decrypt(c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.plain, c.plainBefore);
}

// Has to stay below kHelloBlock: constants of one file are initialised in the order of their
// definition.
const std::string kGoodBlock = blockHeader("1", "13") + kHelloBlock;

// The oversize case announces 1048577 bytes, one more than the writer's full block. The huge count
// has to fail at the second block like the small one, so it may not be used to size anything up
// front. "999999 12" announces far more than the two bytes that follow, and "5 1" breaks off
// inside the block count.
INSTANTIATE_TEST_SUITE_P(
    Media, ContainerFaults,
    ::testing::Values(
        Corrupt{"NegativeSize", fileHeader("1") + blockHeader("1", "-8") + kHelloBlock, "",
                "Corrupt container: block 1 announces -8 bytes."},
        Corrupt{"OversizeBlock", fileHeader("2") + kGoodBlock + blockHeader("2", "1048577") + std::string(64, 'x'),
                "Hello, world!", "Corrupt container: block 2 announces 1048577 bytes."},
        Corrupt{"DataEndsEarly", fileHeader("1") + blockHeader("1", "13") + kHelloBlock.substr(0, 5), "",
                "Corrupt container: block 1 ends early."},
        Corrupt{"MissingBlock", fileHeader("2") + kGoodBlock, "Hello, world!",
                "Corrupt container: the header of block 2 is missing."},
        Corrupt{"HugeCountShortStream", fileHeader("2000000000") + kGoodBlock, "Hello, world!",
                "Corrupt container: the header of block 2 is missing."},
        Corrupt{"ItemLengthBeyondStream", fileHeader("1") + "999999 12", "",
                "Corrupt container: the header of block 1 is missing."},
        Corrupt{"NegativeItemLength", fileHeader("1") + "-4 abcd" + item("13") + item("0"), "",
                "Corrupt container: the header of block 1 is missing."},
        Corrupt{"TruncatedFileHeader", item("QVZENCRYPTED") + item(kCheckWord) + "5 1", "",
                "Corrupt container: the file header is incomplete."}),
    [](const ::testing::TestParamInfo<Corrupt>& info) { return std::string(info.param.name); });

} // namespace
