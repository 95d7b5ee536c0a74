// The IODOverlay.ini the program ships: it reads without a complaint and
// holds a screen and a print layout for every modality it names.

#include "DevodirTestSupport.h"
#include "OverlayLayoutReader.h"
#include "QVLog.h"
#include "TextOverlay.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using devodirtest::LogCapture;

// Reads the shipped IODOverlay.ini afresh for each test and checks the resulting table: names and
// order, grid and fonts, and the DICOM tags shown. SetUp fills table and logText, and the tests
// look at them through three helpers. layout picks a layout with the fallback to DEFAULT, used
// cuts its entries at the end mark, and shows searches what is left for a tag.
class ShippedLayouts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string path = (devodirtest::dataFolder() / "program" / "IODOverlay.ini").string();
        // The capture starts at the info level, so even a harmless note from the reader would
        // show. Its text is copied to a member because the capture ends with SetUp.
        LogCapture log(QV_LOG_INFO);
        ASSERT_EQ(ReadOverlayLayoutFile(path, table, "Liberation Sans", 11), 0);
        logText = log.text();
    }

    // Looks for the modality's own layout, then for DEFAULT with the same suffix: "OT" with "_S"
    // ends at DEFAULT_S. The last resort is a static empty layout, because a reference to a local
    // one would dangle. The other references point into table and live as long as the fixture.
    const OverlayLayout& layout(const std::string& modality, const std::string& suffix)
    {
        const OverlayLayout* found = FindOverlayLayout(table, modality, suffix);
        if (found == nullptr)
            found = FindOverlayLayout(table, "DEFAULT", suffix);
        static const OverlayLayout none;
        return found != nullptr ? *found : none;
    }

    static std::vector<OverlayLayoutEntry> used(const OverlayLayout& layout)
    {
        std::vector<OverlayLayoutEntry> result;
        for (const OverlayLayoutEntry& entry : layout.Entries) {
            // A group or element of 0 ends the list; entries behind it are ignored even if they
            // are filled.
            if (entry.Group == 0 || entry.Element == 0)
                break;
            result.push_back(entry);
        }
        return result;
    }

    static bool shows(const OverlayLayout& layout, int32_t group, int32_t element)
    {
        for (const OverlayLayoutEntry& entry : used(layout))
            if (entry.Group == group && entry.Element == element)
                return true;
        return false;
    }

    OverlayLayoutTable table;
    std::string logText;
};

TEST_F(ShippedLayouts, ReadWithoutAnyLogLine)
{
    EXPECT_EQ(logText, "");
}

TEST_F(ShippedLayouts, ScreenAndPrintForDefaultMammographyAndNineModalities)
{
    std::vector<std::string> names;
    for (const OverlayLayout& layout : table.Layouts)
        if (layout.Cols != 0)
            names.push_back(layout.Name);
    const std::vector<std::string> expected{"DEFAULT_S", "DEFAULT_P", "MAMMO_S", "MAMMO_P", "CT_S",  "CT_P",
                                            "MR_S",      "MR_P",      "CR_S",    "CR_P",    "DX_S",  "DX_P",
                                            "US_S",      "US_P",      "MG_S",    "MG_P",    "PT_S",  "PT_P",
                                            "NM_S",      "NM_P",      "XA_S",    "XA_P"};
    EXPECT_EQ(names, expected);
    // Since layout falls back to DEFAULT, finding some layout proves nothing. Comparing the name
    // shows that the modality has its own.
    for (const char* modality : {"MAMMO", "CT", "MR", "CR", "DX", "US", "MG", "PT", "NM", "XA"})
        for (const std::string suffix : {"_S", "_P"})
            EXPECT_EQ(std::string(layout(modality, suffix).Name), modality + suffix);
    for (const std::string other : {"OT", "SC", "RF", "IO", ""})
        EXPECT_EQ(std::string(layout(other, "_S").Name), "DEFAULT_S") << other;
    EXPECT_STREQ(layout("OT", "_P").Name, "DEFAULT_P");
}

TEST_F(ShippedLayouts, EveryLayoutIsAWellFormedGrid)
{
    for (const OverlayLayout& layout : table.Layouts) {
        if (layout.Cols == 0)
            continue;
        SCOPED_TRACE(layout.Name);
        EXPECT_EQ(layout.Cols, 30);
        EXPECT_EQ(layout.Rows, 30);
        EXPECT_STREQ(layout.FontName, "Arial");
        const bool screen = std::string(layout.Name).ends_with("_S");
        // 11 is also the default size that SetUp hands to the reader; the print layouts differ
        // from it with 10.
        EXPECT_EQ(layout.FontSize, screen ? 11 : 10);   // screen: the default text size
        const std::vector<OverlayLayoutEntry> entries = used(layout);
        EXPECT_GE(entries.size(), 10u);
        // Holds the lines already taken. The key joins the row with Left * 100 + Top, so Left 1
        // and Top 1 give 101 while Left 0 and Top 1 give 1. The insert reports false when a second
        // entry has the same key.
        std::set<std::pair<int32_t, int32_t>> lines;
        for (const OverlayLayoutEntry& entry : entries) {
            // Texts start at one of the two edges, column 0 or column 30, and not in between.
            EXPECT_TRUE(entry.Column == 0 || entry.Column == layout.Cols);
            EXPECT_TRUE(entry.Row >= 0 && entry.Row <= layout.Rows);
            // No two texts on one line of a corner (they would be merged).
            EXPECT_TRUE(lines.insert({entry.Row, entry.Left * 100 + entry.Top}).second) << entry.Description;
            const std::string format = entry.Format;
            EXPECT_TRUE(format.empty() || format == "DD.MM.YYYY" || format == "HH:MM:SS");
            // An entry of kind 1 must have no format; the date and time formats belong to kind 0.
            EXPECT_TRUE(entry.Kind == 0 || (entry.Kind == 1 && format.empty()));
            EXPECT_STRNE(entry.Description, "");
        }
        // Window centre and width at the bottom right.
        EXPECT_TRUE(shows(layout, 0x0028, 0x1050));
        EXPECT_TRUE(shows(layout, 0x0028, 0x1051));
        EXPECT_TRUE(shows(layout, 0x0010, 0x0010));
        EXPECT_TRUE(shows(layout, 0x0010, 0x0020));
    }
}

TEST_F(ShippedLayouts, ThePatientCornerAndTheModalityValues)
{
    // "OT" has no layout of its own, so this is DEFAULT_S. The indexes below follow the order of
    // the entries in the file, so moving a line there changes them.
    const OverlayLayout& defaults = layout("OT", "_S");
    const OverlayLayoutEntry& name = defaults.Entries[0];
    EXPECT_EQ(name.Group, 0x0010);
    EXPECT_EQ(name.Element, 0x0010);
    EXPECT_EQ(name.Bold, 1);
    EXPECT_EQ(name.Left, 1);
    EXPECT_EQ(name.Top, 1);
    EXPECT_STREQ(defaults.Entries[1].Label, "Geb.:");
    EXPECT_STREQ(defaults.Entries[1].Format, "DD.MM.YYYY");
    // The reader turns the single Windows-1252 byte into the two UTF-8 bytes expected here. The
    // literal is split because the b that follows would be read as a hex digit.
    EXPECT_STREQ(defaults.Entries[10].Label, "\xC3\x9C" "berweiser:");   // Windows-1252 in the file

    // These look-ups go through the DEFAULT fallback as well, so a modality without its own layout
    // would be judged by the default entries.
    EXPECT_TRUE(shows(layout("CT", "_S"), 0x0018, 0x0050));   // slice thickness
    EXPECT_TRUE(shows(layout("CT", "_S"), 0x0018, 0x1210));   // kernel
    EXPECT_TRUE(shows(layout("MR", "_S"), 0x0018, 0x0080));   // TR
    EXPECT_TRUE(shows(layout("MR", "_S"), 0x0018, 0x0081));   // TE
    EXPECT_TRUE(shows(layout("CR", "_S"), 0x0018, 0x5101));   // view position
    EXPECT_TRUE(shows(layout("DX", "_S"), 0x0018, 0x115E));   // dose area product
    EXPECT_TRUE(shows(layout("US", "_S"), 0x0028, 0x0008));   // frames
    EXPECT_TRUE(shows(layout("MG", "_S"), 0x0018, 0x11A2));   // compression force
    EXPECT_TRUE(shows(layout("PT", "_S"), 0x0054, 0x1001));   // units
    EXPECT_TRUE(shows(layout("NM", "_S"), 0x0018, 0x1030));   // protocol
    EXPECT_TRUE(shows(layout("XA", "_S"), 0x0018, 0x1510));   // primary angle
}

TEST_F(ShippedLayouts, MammographyTextsStandAtTheRightEdgeSoTheRightBreastMovesThemLeft)
{
    for (const std::string suffix : {"_S", "_P"}) {
        const OverlayLayout& mammo = layout("MAMMO", suffix);
        for (const OverlayLayoutEntry& entry : used(mammo)) {
            // The right edge is the column equal to Cols, and Left is 0 there. One entry at column
            // 0 would break the rule for the whole layout.
            EXPECT_EQ(entry.Column, mammo.Cols) << entry.Description;
            EXPECT_EQ(entry.Left, 0);
        }
        EXPECT_TRUE(shows(mammo, 0x0020, 0x0062));   // image laterality
        EXPECT_TRUE(shows(mammo, 0x0018, 0x5101));   // view position
    }
}

} // namespace
