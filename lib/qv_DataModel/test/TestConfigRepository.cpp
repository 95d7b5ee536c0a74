// The configuration repository and the typed configuration variables.

#include "DataModelTestSupport.h"
#include "QVConfigRepository.h"
#include "QVConfigVariable.h"
#include "QVDataModelException.h"
#include "QVXMLDataset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

using devodirtest::messageOf;

using dmtest::path;

// A program folder of its own, registered with the repository.
class ProgramFolder
{
public:
    ProgramFolder() = default;
    // The temporary stream closes at the end of the statement, so the text is in the file when
    // write returns. An existing file is replaced.
    void write(const std::string& name, const std::string& xml) const { std::ofstream(file(name)) << xml; }
    TQVString file(const std::string& name) const { return m_dir.file(name); }
    // Only the directory part of the name is used; no file "x" is written here.
    TQVPath path() const { return TQVPath(TQVFilename(m_dir.file("x")).getDirectory()); }
    // The repository is one instance for all tests of the process, so each test registers its own
    // folder. Files meant to be found by key must be written before this call.
    void registerIt() const { QVConfigRepository::instance().registerFolder(path()); }

private:
    dmtest::TempFolder m_dir;
};

// Each element exercises one reading rule: 0x10000 is hexadecimal for 65536, 010 is octal for 8,
// and 99999999999 exceeds the 32-bit maximum of 2147483647.
const char* kNetwork = "<NETWORK><DataReceiveBuffer>0x10000</DataReceiveBuffer><KeepAlive>TRUE</KeepAlive>"
                       "<Yes>yes</Yes><Upper>True</Upper><One>1</One><Octal>010</Octal><Text>abc</Text>"
                       "<Huge>99999999999</Huge></NETWORK>";

// The key is cut at the last lower-case ".xml" and then upper-cased: "a.xml.b.xml" becomes
// "a.xml.b", then "A.XML.B". "PRINT.XML" has no such ending and stays whole.
TEST(ConfigRepository, KeysAreTheNameUpToTheLastLowerCaseXmlUpperCased)
{
    EXPECT_EQ(QVConfigRepository::keyOf("Network.xml"), "NETWORK");
    EXPECT_EQ(QVConfigRepository::keyOf("PRINT.XML"), "PRINT.XML");
    EXPECT_EQ(QVConfigRepository::keyOf("a.xml.b.xml"), "A.XML.B");
    EXPECT_EQ(QVConfigRepository::keyOf("plain"), "PLAIN");

    ProgramFolder folder;
    folder.write("Network.xml", kNetwork);
    folder.write("PRINT.XML", "<PRINT><Copies>2</Copies></PRINT>");
    folder.write("notes.txt", "not a configuration");
    // A directory whose name ends in ".xml" must not be taken for a configuration file.
    std::filesystem::create_directory(folder.file("folder.xml"));
    folder.registerIt();

    QVConfigRepository& repository = QVConfigRepository::instance();
    EXPECT_NE(repository.getConfiguration("NETWORK", false), nullptr);
    // Both spellings must give the same object, not two configurations of one file.
    EXPECT_EQ(repository.getConfiguration("network", false), repository.getConfiguration("NETWORK", false));
    // For PRINT.XML the extension is part of the key, so "print.xml" finds it and "PRINT" alone
    // does not.
    EXPECT_NE(repository.getConfiguration("print.xml", false), nullptr);
    EXPECT_EQ(repository.getConfiguration("PRINT", false), nullptr);
    EXPECT_EQ(repository.getConfiguration("NOTES", false), nullptr);
    EXPECT_EQ(repository.getConfiguration("FOLDER", false), nullptr);
    EXPECT_EQ(QVConfigInt("PRINT.XML", path("Copies"), 1).get(), 2);
}

TEST(ConfigRepository, UnregisteredNamesNeedTheCreateFlagAndAnExistingFile)
{
    ProgramFolder folder;
    folder.registerIt();
    const TQVString other = folder.file("Other.xml"); // written after registering
    std::ofstream(other) << "<Other><v>5</v></Other>";

    QVConfigRepository& repository = QVConfigRepository::instance();
    // The file exists by now, but registering did not see it; without the create flag neither its
    // full name nor its key finds it.
    EXPECT_EQ(repository.getConfiguration(other, false), nullptr);
    EXPECT_EQ(repository.getConfiguration("OTHER", false), nullptr);
    // The create flag alone is not enough: without a file there is no configuration.
    EXPECT_EQ(repository.getConfiguration(folder.file("missing.xml"), true), nullptr);
    IQVConfiguration* created = repository.getConfiguration(other, true);
    ASSERT_NE(created, nullptr);
    // Once created, the configuration is found without the flag, and as the same object.
    EXPECT_EQ(repository.getConfiguration(other, false), created);
    EXPECT_EQ(QVConfigInt(other, path("v"), 0, false, true).get(), 5);
}

TEST(ConfigRepository, RegisteringAgainForgetsTheFirstFolder)
{
    ProgramFolder first;
    first.write("First.xml", "<First/>");
    first.registerIt();
    ProgramFolder second;
    second.write("Second.xml", "<Second/>");
    second.registerIt();
    // The first folder and its file still exist here, so the null comes from the second
    // registration and not from a missing file.
    EXPECT_EQ(QVConfigRepository::instance().getConfiguration("FIRST", false), nullptr);
    EXPECT_NE(QVConfigRepository::instance().getConfiguration("SECOND", false), nullptr);
}

TEST(ConfigVariable, IntReadsHexadecimalAndKeepsItsDefaultForMissingElements)
{
    ProgramFolder folder;
    folder.write("Network.xml", kNetwork);
    folder.registerIt();

    // The default differs from the expected value, so 65536 can only come from the file.
    EXPECT_EQ(QVConfigInt("NETWORK", path("DataReceiveBuffer"), 4194304).get(), 65536);
    EXPECT_EQ(QVConfigInt("NETWORK", path("Octal"), 0).get(), 8);
    // The element exists, so its text is converted and gives 0; the default 7 stands in only for a
    // missing element.
    EXPECT_EQ(QVConfigInt("NETWORK", path("Text"), 7).get(), 0);
    QVConfigInt missing("NETWORK", path("DataSendBuffer"), 32768);
    EXPECT_EQ(missing.get(), 32768);
    EXPECT_EQ(static_cast<int>(missing), 32768);
    // Overflow is raised as an exception, neither clipped nor replaced by the default.
    EXPECT_EQ(messageOf([] { QVConfigInt("NETWORK", path("Huge"), 0).get(); }), "Conversion Error.");
}

TEST(ConfigVariable, TheFileIsReadOnce)
{
    ProgramFolder folder;
    folder.write("Network.xml", kNetwork);
    folder.registerIt();

    QVConfigInt buffer("NETWORK", path("DataReceiveBuffer"), 4194304);
    QVConfigInt missing("NETWORK", path("CtrlSendBuffer"), 32768);
    // These first reads must come before the file changes, because the configuration loads on a
    // read and not on registering.
    EXPECT_EQ(buffer.get(), 65536);
    EXPECT_EQ(missing.get(), 32768);

    // Changing and even removing the file afterwards changes nothing: the
    // configuration holds what it read, and each variable its value.
    folder.write("Network.xml", "<NETWORK><DataReceiveBuffer>1</DataReceiveBuffer>"
                                "<CtrlSendBuffer>2</CtrlSendBuffer></NETWORK>");
    EXPECT_EQ(buffer.get(), 65536);
    EXPECT_EQ(missing.get(), 32768);
    std::filesystem::remove(std::string(folder.file("Network.xml")));
    // New variables hold no value yet, so they show that the configuration itself still answers
    // from the document it loaded, with the file gone. CtrlSendBuffer was not in that document and
    // keeps its default.
    EXPECT_EQ(QVConfigInt("NETWORK", path("DataReceiveBuffer"), 0).get(), 65536);
    EXPECT_EQ(QVConfigInt("NETWORK", path("CtrlSendBuffer"), 32768).get(), 32768);
}

TEST(ConfigVariable, BoolIsTrueOnlyForThreeTexts)
{
    ProgramFolder folder;
    folder.write("Network.xml", kNetwork);
    folder.registerIt();
    // The comparison is case-sensitive: "TRUE" counts as false although the default is true. In
    // the checks of present elements the default is the opposite of the expected answer, so the
    // text must have decided.
    EXPECT_FALSE(QVConfigBool("NETWORK", path("KeepAlive"), true).get()); // "TRUE"
    EXPECT_TRUE(QVConfigBool("NETWORK", path("Yes"), false).get());
    EXPECT_TRUE(QVConfigBool("NETWORK", path("Upper"), false).get());
    EXPECT_FALSE(QVConfigBool("NETWORK", path("One"), true).get());
    // Only a missing element leaves the default in place.
    EXPECT_TRUE(QVConfigBool("NETWORK", path("Absent"), true).get());
    EXPECT_TRUE(static_cast<bool>(QVConfigBool("NETWORK", path("Absent"), true)));
}

TEST(ConfigVariable, UnregisteredConfigurationKeepsTheDefaultAndIsAskedAgain)
{
    ProgramFolder empty;
    empty.registerIt();
    QVConfigBool keepAlive("NETWORK", path("Yes"), false);
    // A default given for want of a configuration must not be kept as the variable's value, or the
    // same object could not answer true after the second registration.
    EXPECT_FALSE(keepAlive.get());

    ProgramFolder folder;
    folder.write("Network.xml", kNetwork);
    folder.registerIt();
    EXPECT_TRUE(keepAlive.get());
}

TEST(ConfigVariable, VanishedFileRaisesAndTheNextGetTriesAgain)
{
    ProgramFolder folder;
    folder.write("REREV.xml", "<REREV><Name>Station 1</Name></REREV>");
    folder.registerIt();
    // The file goes away between registering and the first read, so the name is known but the load
    // fails.
    std::filesystem::rename(std::string(folder.file("REREV.xml")), std::string(folder.file("away")));

    // Constructing the variable stands outside messageOf: it must not touch the file, only get()
    // may raise.
    QVConfigString name("REREV", path("Name"), "NoName");
    const std::string message = messageOf([&] { name.get(); });
    // The file name follows the message text directly, with no separator.
    EXPECT_EQ(message, "Invalid XML filename: file does not exist" + folder.file("REREV.xml"));

    std::filesystem::rename(std::string(folder.file("away")), std::string(folder.file("REREV.xml")));
    // The failed load is not remembered, so the same variable reads the file once it is back.
    EXPECT_EQ(name.get(), "Station 1");
}

TEST(ConfigVariable, BrokenFileReadsAsDefaults)
{
    ProgramFolder folder;
    // The document breaks off inside Name. The parser's fatal error drops it whole, so get() gives
    // the default without raising, and never "half".
    folder.write("REREV.xml", "<REREV><Name>half");
    folder.registerIt();
    EXPECT_EQ(QVConfigString("REREV", path("Name"), "NoName").get(), "NoName");
}

TEST(ConfigVariable, WriteBackChangesOnlyExistingNodesAndOnlyInMemory)
{
    ProgramFolder folder;
    const std::string original = "<REREV><Name>Old</Name></REREV>";
    folder.write("REREV.xml", original);
    folder.registerIt();

    QVConfigString absent("REREV", path("Missing"), "default", true);
    // The variable takes the new value itself, but the document gains no node, since an update
    // only changes existing ones.
    absent.set("new value");
    EXPECT_EQ(absent.get(), "new value");
    IQVDataset* document = QVConfigRepository::instance().getConfiguration("REREV", false)->getDataset();
    EXPECT_EQ(document->getElementValue(path("Missing")), "");
    EXPECT_EQ(document->getElement(path("Missing")), nullptr);

    QVConfigString name("REREV", path("Name"), "NoName", true);
    name.set("New");
    EXPECT_EQ(document->getElementValue(path("Name")), "New");
    // set() changes the document in memory; the file keeps its text until saveAll.
    EXPECT_EQ(dmtest::readFile(folder.file("REREV.xml")), original);

    // A second variable of another type on the same node: the number is stored as the text "12"
    // and replaces "New".
    QVConfigInt count("REREV", path("Name"), 0, true);
    count.set(12);
    EXPECT_EQ(document->getElementValue(path("Name")), "12");

    QVConfigRepository::instance().saveAll();
    QVXMLDataset saved(folder.file("REREV.xml"));
    // The empty name loads the file given to the constructor. A separate dataset is used so that
    // the value comes from disk and not from the repository's document.
    saved.loadFile("");
    EXPECT_EQ(saved.getElementValue(path("Name")), "12");
}

TEST(ConfigVariable, CopiesFindTheirConfigurationAgain)
{
    ProgramFolder folder;
    folder.write("Network.xml", kNetwork);
    folder.registerIt();
    const QVConfigInt original("NETWORK", path("DataReceiveBuffer"), 1);
    // The copy is taken before the original was ever read, so there is no value to take over and
    // it must look up the configuration itself.
    QVConfigInt copy(original);
    EXPECT_EQ(copy.get(), 65536);
}

TEST(ConfigVariable, ThreadsShareAConfigurationThatLoadsOnce)
{
    ProgramFolder folder;
    folder.write("Network.xml", kNetwork);
    folder.registerIt();
    // Each thread writes only its own slot and the slots are read after the joins, so the vector
    // needs no lock.
    std::vector<int> values(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < values.size(); ++i)
        threads.emplace_back([&values, i] {
            // Every round builds a new variable, so the threads compete for the first load. The
            // default 0 would show up in a slot whose last read missed the document.
            for (int k = 0; k < 50; ++k)
                values[i] = QVConfigInt("NETWORK", path("DataReceiveBuffer"), 0).get();
        });
    for (std::thread& t : threads)
        t.join();
    for (int v : values)
        EXPECT_EQ(v, 65536);
}

} // namespace
