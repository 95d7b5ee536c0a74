/*
 * Exercises TRegistry, which keeps keys and typed values in one ini-style text file whose path
 * goes to the constructor. A test opens or creates a key under a root, then reads and writes
 * values in the key that is open. Some tests prepare or read the file's bytes themselves, or open
 * a second TRegistry on the same path, so they check what reached the disk and not just what one
 * object remembers.
 */
#include "TRegistry.h"
#include "VclException.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const char* const kWhitelist = "SOFTWARE\\Policies\\Google\\Chrome\\URLWhitelist";

class TRegistryTest : public testing::Test
{
protected:
    // Names the file without creating it; gtest builds a new fixture for each test, so the path
    // starts from that test's own TempFolder.
    std::string path() const { return m_folder.file("registry.ini"); }

    TempFolder m_folder;
};

TEST_F(TRegistryTest, OpeningAMissingKeyWithoutCreateFailsAndWritesNothing)
{
    TRegistry reg(path());
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey(kWhitelist, false));
    EXPECT_FALSE(reg.OpenKeyReadOnly(kWhitelist));
    EXPECT_FALSE(reg.KeyExists(kWhitelist));
    // Failed opens and a lookup must not leave even an empty file behind.
    EXPECT_FALSE(FileExists(path()));

    // Now the file exists but holds a key of another root only. Comparing the bytes, CRLF
    // included, catches a failed open that rewrites the file.
    writeFile(path(), "[HKEY_CURRENT_USER\\Software\\Other]\r\nx=1\r\n");
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Policies", false));
    EXPECT_EQ(readFile(path()), "[HKEY_CURRENT_USER\\Software\\Other]\r\nx=1\r\n");
}

TEST_F(TRegistryTest, CreatedKeysHoldTypedValues)
{
    {
        // The inner scope destroys the writer first, so the text and the second object below
        // depend on the file alone.
        TRegistry reg(path());
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("SYSTEM\\CurrentControlSet\\Services\\Cdrom", true));
        reg.WriteInteger("AutoRun", 1);
        reg.WriteString("Queue", "/var/spool/");
        reg.WriteInteger("Negative", -2);
    }
    const std::string bytes = readFile(path());
    EXPECT_NE(bytes.find("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Cdrom]"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("AutoRun=dword:00000001"), std::string::npos) << bytes;

    TRegistry reg(path());
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Key and value names match in any case, while the file keeps the spelling they were written
    // with.
    ASSERT_TRUE(reg.OpenKeyReadOnly("system\\currentcontrolset\\services\\CDROM"));
    EXPECT_EQ(reg.ReadInteger("autorun"), 1);
    EXPECT_EQ(reg.ReadInteger("Negative"), -2);
    EXPECT_EQ(reg.ReadString("QUEUE"), "/var/spool/");
    EXPECT_TRUE(reg.ValueExists("AutoRun"));
    EXPECT_FALSE(reg.ValueExists("AutoRunAlwaysDisable"));
    // A missing string reads as empty but a missing integer throws, and neither type is converted
    // to the other.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Queue"), ERegistryException);
    EXPECT_THROW(reg.ReadString("AutoRun"), ERegistryException);
}

TEST_F(TRegistryTest, StringsThatLookLikeSomethingElseReadBackAsWritten)
{
    TRegistry reg(path());
    ASSERT_TRUE(reg.OpenKey("Software\\Test", true));
    // Text that a plain name=value line could garble: the first looks like a stored integer,
    // others have outer blanks, quotes or the separator itself.
    const std::vector<std::string> values = {"dword:00000001", "  padded  ", "\"quoted\"", "'single'",
                                             "", "Grüße €", "a=b;c"};
    for (size_t i = 0; i < values.size(); ++i)
        reg.WriteString("v" + std::to_string(i), values[i]);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(reg.ReadString("v" + std::to_string(i)), values[i]);
    // v0 holds the text of a dword, yet it stays a string and does not read as 1.
    EXPECT_THROW(reg.ReadInteger("v0"), ERegistryException);
    // A line break in a value or an equals sign in a name would not fit a name=value line, so the
    // write throws.
    EXPECT_THROW(reg.WriteString("x", "two\nlines"), ERegistryException);
    EXPECT_THROW(reg.WriteString("a=b", "1"), ERegistryException);
}

TEST_F(TRegistryTest, AKeyExistsWhenAKeyBelowItDoes)
{
    // Only the deepest key has a section; its parents exist merely because their paths lead to it.
    writeFile(path(), "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Google\\Chrome\\URLWhitelist]\n"
                       "1=https://a.example/*\n2=https://b.example/*\n");
    TRegistry reg(path());
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.KeyExists("software\\policies"));
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Policies\\Google\\"));
    // A parent must match up to a backslash: SOFTWARE\Pol begins the stored path but names no key
    // in it.
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Pol"));
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Policies"));

    // The browser whitelist walk: the first free name gets the entry.
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kWhitelist, false));
    EXPECT_EQ(reg.ReadString("1"), "https://a.example/*");
    // Names 1 and 2 are taken, so the empty answer for 3 marks it as free.
    EXPECT_EQ(reg.ReadString("3"), "");
    reg.WriteString("3", "zuvor://*");
    // The first object still has its key open, so the write must reach the file without a
    // CloseKey.
    TRegistry other(path());
    other.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(other.OpenKeyReadOnly(kWhitelist));
    EXPECT_EQ(other.ReadString("3"), "zuvor://*");
}

TEST_F(TRegistryTest, RelativeAndAbsoluteKeys)
{
    TRegistry reg(path());
    ASSERT_TRUE(reg.OpenKey("Software", true));
    // Without a leading backslash the path continues from the open key; with one, as below, it
    // starts again at the root.
    ASSERT_TRUE(reg.OpenKey("Microsoft\\Windows", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Microsoft\\Windows");
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    EXPECT_EQ(reg.CurrentPath(), "Software");
    reg.CloseKey();
    EXPECT_EQ(reg.CurrentPath(), "");
    EXPECT_TRUE(reg.KeyExists("Software\\Microsoft\\Windows"));
}

TEST_F(TRegistryTest, ReadOnlyKeysRefuseWrites)
{
    TRegistry reg(path());
    ASSERT_TRUE(reg.OpenKey("Software\\Test", true));
    reg.WriteInteger("PROXYENABLE", 1);
    // The leading backslash matters, as Software\Test is still open. Reopening read-only takes
    // away the write access: writes throw, while DeleteValue returns false.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Test"));
    EXPECT_THROW(reg.WriteInteger("PROXYENABLE", 0), ERegistryException);
    EXPECT_THROW(reg.WriteString("PROXYSERVER", "h:1"), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue("PROXYENABLE"));
    EXPECT_EQ(reg.ReadInteger("PROXYENABLE"), 1);
}

TEST_F(TRegistryTest, DeleteValueAndDeleteKeyWithItsSubkeys)
{
    TRegistry reg(path());
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("SYSTEM\\Cdrom", true));
    reg.WriteInteger("AutoRun", 1);
    reg.WriteInteger("AutoRunAlwaysDisable", 1);
    EXPECT_TRUE(reg.DeleteValue("autorunalwaysdisable"));
    EXPECT_FALSE(reg.DeleteValue("AutoRunAlwaysDisable"));
    EXPECT_FALSE(reg.ValueExists("AutoRunAlwaysDisable"));
    EXPECT_TRUE(reg.ValueExists("AutoRun"));

    ASSERT_TRUE(reg.OpenKey("\\SYSTEM\\Cdrom\\Sub\\Deeper", true));
    ASSERT_TRUE(reg.OpenKey("\\SYSTEM\\Other", true));
    // With no key open, the path given to DeleteKey counts from the root and not from
    // SYSTEM\Other.
    reg.CloseKey();
    EXPECT_TRUE(reg.DeleteKey("system\\CDROM"));
    EXPECT_FALSE(reg.KeyExists("SYSTEM\\Cdrom"));
    EXPECT_FALSE(reg.KeyExists("SYSTEM\\Cdrom\\Sub\\Deeper"));
    EXPECT_TRUE(reg.KeyExists("SYSTEM\\Other"));
    EXPECT_FALSE(reg.DeleteKey("SYSTEM\\Cdrom"));
}

TEST_F(TRegistryTest, AFileThatCannotBeWrittenFailsCleanly)
{
    // A regular file stands where a folder is needed, so nothing can be created below it, whatever
    // the user's permissions.
    writeFile(m_folder.file("plain"), "x");
    TRegistry reg(m_folder.file("plain/registry.ini"));
    EXPECT_FALSE(reg.OpenKey("Software\\Test", true));
    EXPECT_THROW(reg.WriteInteger("x", 1), ERegistryException);
}

TEST_F(TRegistryTest, TheDefaultFileLiesInTheConfigurationFolder)
{
    ScopedEnv config("KV_CFG_PATH", m_folder.path());
    EXPECT_EQ(TRegistry::DefaultFileName(), m_folder.path() + "/registry.ini");
}

} // namespace
