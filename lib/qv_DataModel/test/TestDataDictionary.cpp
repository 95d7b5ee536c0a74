// Loading dictionary files into DCMTK's global data dictionary.

#include "DataModelTestSupport.h"
#include "QVDataDictionary.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctag.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes small dictionary files into a temporary folder, loads them and asks DcmTag which VR a tag
// now has. One path loads a file at once; the other begins a load ahead and later takes it with
// QVLoadDataDictionaries, which answers one bool per file in the order given. The dictionary is
// global to the process and nothing here unloads an entry, so the tests that write entries use
// different creators. Failures are checked through captured log lines.
TEST(DataDictionary, LoadsEntriesNextToTheLoadedOnes)
{
    dmtest::TempFolder dir;
    const TQVString file = dir.file("extra.dic");
    {
        std::ofstream out(file);
        out << "# a test dictionary\n"
            << "(0029,\"DICTIONARY TEST\",10)\tUL\tDictionaryTestValue\t1\tPrivateTag\n";
    }
    // Shows that the entry is not there yet; otherwise the same query after the load could pass on
    // an older entry.
    EXPECT_EQ(DcmTag(DcmTagKey(0x0029, 0x1010), "DICTIONARY TEST").getEVR(), EVR_UNKNOWN);
    EXPECT_TRUE(QVLoadDataDictionary(file));
    EXPECT_EQ(DcmTag(DcmTagKey(0x0029, 0x1010), "DICTIONARY TEST").getEVR(), EVR_UL);
    // DCMTK's own dictionaries stay loaded.
    EXPECT_EQ(DcmTag(DcmTagKey(0x0010, 0x0010)).getEVR(), EVR_PN);
}

TEST(DataDictionary, AMissingOrBrokenFileFailsWithAnErrorLine)
{
    dmtest::TempFolder dir;
    dmtest::LogCapture log(QV_LOG_INFO);
    EXPECT_FALSE(QVLoadDataDictionary(dir.file("missing.dic")));
    const TQVString broken = dir.file("broken.dic");
    {
        std::ofstream out(broken);
        // The line ends after the VR and has no name field, so this file can be opened but not
        // parsed.
        out << "(0029,1010)\tUL\n";
    }
    EXPECT_FALSE(QVLoadDataDictionary(broken));
    EXPECT_EQ(log.count("Failed to load data dictionary ["), 2u);
}

// The element is streamed in decimal, yet the dictionary reads the digits as hexadecimal: 20 is
// written as "20" and matches tag 0x1020 under the creator. The stream closes on return, so the
// file is complete once the caller has its path.
TQVString WriteOneTagDictionary(dmtest::TempFolder& dir, const char* name, const char* creator, int element)
{
    const TQVString file = dir.file(name);
    std::ofstream out(file);
    out << "(0029,\"" << creator << "\"," << element << ")\tUL\tDictionaryTestValue" << element << "\t1\tPrivateTag\n";
    return file;
}

TEST(DataDictionary, ALoadBegunAheadIsWholeWhenTakenAndTellsItsFailuresThere)
{
    dmtest::TempFolder dir;
    const std::vector<TQVString> files = {WriteOneTagDictionary(dir, "ahead.dic", "AHEAD TEST", 20),
                                          dir.file("missing.dic"),
                                          WriteOneTagDictionary(dir, "ahead2.dic", "AHEAD TEST", 21)};
    dmtest::LogCapture log(QV_LOG_INFO);
    QVLoadDataDictionariesAhead(files);
    // A look-up meanwhile sees none of the files or all of them.
    const bool first = DcmTag(DcmTagKey(0x0029, 0x1020), "AHEAD TEST").getEVR() == EVR_UL;
    // Must be asked after the first entry. If the load lands between the two look-ups, first is
    // false and last is true, which is allowed; in the reverse order a correct load could look
    // half done.
    const bool last = DcmTag(DcmTagKey(0x0029, 0x1021), "AHEAD TEST").getEVR() == EVR_UL;
    EXPECT_TRUE(last || !first);
    // The worker tells nothing: the failure is told where the load is taken,
    // with the line a load in place writes.
    EXPECT_EQ(log.count("Failed to load data dictionary ["), 0u);
    // The missing file in the middle gives false in its own place and does not keep the third file
    // from loading.
    EXPECT_EQ(QVLoadDataDictionaries(files), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(log.count("Failed to load data dictionary [" + files[1] + "]"), 1u);
    EXPECT_EQ(log.count("Failed to load data dictionary ["), 1u);
    EXPECT_EQ(DcmTag(DcmTagKey(0x0029, 0x1020), "AHEAD TEST").getEVR(), EVR_UL);
    EXPECT_EQ(DcmTag(DcmTagKey(0x0029, 0x1021), "AHEAD TEST").getEVR(), EVR_UL);
}

TEST(DataDictionary, OtherFilesThanThoseBegunAheadAreLoadedInPlaceAndTheAheadLoadStaysToBeTaken)
{
    dmtest::TempFolder dir;
    const std::vector<TQVString> ahead = {WriteOneTagDictionary(dir, "ahead.dic", "AHEAD OTHER", 30)};
    const std::vector<TQVString> other = {WriteOneTagDictionary(dir, "other.dic", "AHEAD OTHER", 31),
                                          dir.file("missing.dic")};
    dmtest::LogCapture log(QV_LOG_INFO);
    QVLoadDataDictionariesAhead(ahead);
    // A second load begun while the first is not taken changes nothing.
    QVLoadDataDictionariesAhead(other);
    // The list differs from the one begun ahead, so it is loaded here and its failure is logged
    // now; the waiting load is not used up.
    EXPECT_EQ(QVLoadDataDictionaries(other), (std::vector<bool>{true, false}));
    EXPECT_EQ(log.count("Failed to load data dictionary [" + other[1] + "]"), 1u);
    EXPECT_EQ(DcmTag(DcmTagKey(0x0029, 0x1031), "AHEAD OTHER").getEVR(), EVR_UL);
    EXPECT_EQ(QVLoadDataDictionaries(ahead), std::vector<bool>{true});
    EXPECT_EQ(DcmTag(DcmTagKey(0x0029, 0x1030), "AHEAD OTHER").getEVR(), EVR_UL);
    EXPECT_EQ(log.count("Failed to load data dictionary ["), 1u);
}

TEST(DataDictionary, ProgramDictionaryGivesEveryPrivateElementWithAndWithoutCreator)
{
    dmtest::loadProgramDictionaries();
    std::ifstream in((dmtest::dataFolder() / "program" / "private.dic").string());
    ASSERT_TRUE(in.good());
    size_t pairs = 0;
    for (std::string line; std::getline(in, line);) {
        unsigned group = 0;
        unsigned element = 0;
        char vr[3] = {};
        // Skips blank lines, comments and lines of another shape: the three fields must all
        // convert. vr has room for two letters and the terminator.
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "(%4x,\"QUORVEL\",%4x)\t%2s", &group, &element, vr) != 3)
            continue;
        const DcmTagKey key(static_cast<Uint16>(group), static_cast<Uint16>(element));
        EXPECT_STREQ(DcmTag(key, "QUORVEL").getVR().getVRName(), vr) << key;
        EXPECT_STREQ(DcmTag(key).getVR().getVRName(), vr) << key << " without creator";
        ++pairs;
    }
    // Keeps the test from passing on nothing if the line format changes and sscanf matches no
    // line.
    EXPECT_GT(pairs, 250u);
}

} // namespace
