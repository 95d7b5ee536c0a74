// The numbered interface texts of the language file.

#include "QVLanguage.h"

#include "TestShellSupport.h"

#include <gtest/gtest.h>


using namespace shelltest;

namespace {

class LanguageTest : public ::testing::Test
{
protected:
    // "Gr\xF6\xDF" and "e" are separate literals because a hex escape takes every hex digit that
    // follows, so "\xDFe" would be read as one number too large for a char. Numbers -3 and 7 stand
    // only in the German section.
    void SetUp() override
    {
        // Windows-1252 on disk: 0xE4 is "ä", 0xDF "ß", 0xDC "Ü".
        writeFile(path, "[Deutsch]\r\n$5=Beenden\r\n$1012=Gr\xF6\xDF" "e \xE4ndern\r\n$-3=minus\r\n"
                        "$7=  Ansicht  \r\n\r\n[English]\r\n$5=Exit\r\n$1012=Change size\r\n");
    }

    TempFolder folder;
    // Initialised from folder, so it must stay declared after it.
    std::string path = folder.file("qvlanguage.dat");
};

TEST_F(LanguageTest, KnownNumberOfTheDefaultLanguage)
{
    QVLanguage table("", path);
    EXPECT_EQ(table.Language(), "Deutsch");
    EXPECT_EQ(table.GetText(5), "Beenden");
    // The file's single bytes F6, DF and E4 come back as the letters of this literal, so GetText
    // converts the encoding.
    EXPECT_EQ(table.GetText(1012), "Größe ändern");
    EXPECT_EQ(table.GetText(-3), "minus");
    // The blanks around the text in the file are dropped.
    EXPECT_EQ(table.GetText(7), "Ansicht");
}

TEST_F(LanguageTest, MissingNumberGivesQuestionMarks)
{
    QVLanguage table("Deutsch", path);
    EXPECT_EQ(table.GetText(6), "???");
    EXPECT_EQ(table.GetText(0), "???");
    // A section the file lacks does not fall back to Deutsch, although 5 has a text there.
    QVLanguage unknownLanguage("Klingonisch", path);
    EXPECT_EQ(unknownLanguage.GetText(5), "???");
}

TEST_F(LanguageTest, LanguageChangesForTheNextText)
{
    QVLanguage table("English", path);
    EXPECT_EQ(table.GetText(5), "Exit");
    // An empty name keeps the language set before, while in the constructor it selects Deutsch.
    table.SetLanguage("");
    EXPECT_EQ(table.GetText(5), "Exit");
    table.SetLanguage("deutsch"); // sections compare without regard to case
    EXPECT_EQ(table.GetText(5), "Beenden");
}

TEST_F(LanguageTest, MissingFileGivesQuestionMarks)
{
    QVLanguage table("", folder.file("none.dat"));
    EXPECT_EQ(table.GetText(5), "???");
}

TEST(LanguageFile, ShippedFileHoldsTheTextsOfThePrograms)
{
    const std::string path = std::string(DEVODIR_DATA_DIR) + "/program/qvlanguage.dat";
    const std::string bytes = readFile(path);
    // Without this stop, the search below would find nothing in empty bytes and pass.
    ASSERT_FALSE(bytes.empty());
    // Windows-1252, not UTF-8: no byte sequence of a UTF-8 umlaut.
    EXPECT_EQ(bytes.find("\xC3\xA4"), std::string::npos);

    QVLanguage table("", path);
    EXPECT_EQ(table.GetText(5), "Beenden");
    EXPECT_EQ(table.GetText(26), "Speichern");
    EXPECT_EQ(table.GetText(27), "Abbrechen");
    EXPECT_EQ(table.GetText(707), "Ändern");
    EXPECT_EQ(table.GetText(999999), "???");
}

// Texts a German reader met in English or misspelt, as the program shows
// them now.
TEST(LanguageFile, ShippedTextsAreGerman)
{
    QVLanguage table("", std::string(DEVODIR_DATA_DIR) + "/program/qvlanguage.dat");
    // GetText hands out "&&" as stored; reducing it to one "&" is left to CaptionAsShown.
    const std::pair<int32_t, const char*> cases[] = {
        {96, "Hoch"},
        {97, "Quer"},
        {760, "Symmetrisches Layout"},
        {960, "Maus: Fensterung"},
        {961, "Maus: Bl\u00e4ttern"},
        {962, "Maus: Ziehen && Ablegen"},
        {561, "\u00dcbertragungsmonitor"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(table.GetText(number), text) << number;
}

} // namespace

TEST(LanguageCaption, ShowsTheCaptionAsALabelDoes)
{
    // Read from the left, a pair gives one "&" and a single one vanishes, even at the end: in
    // "&&&x" the first two give "&" and the third is dropped before x.
    const std::pair<const char*, const char*> cases[] = {
        {"Mammo CC && MLO", "Mammo CC & MLO"}, {"&Datei", "Datei"}, {"Mouse D&&D", "Mouse D&D"},
        {"Ende &", "Ende "},                   {"&&&x", "&x"},      {"Größe", "Größe"},
    };
    for (const auto& [caption, shown] : cases)
        EXPECT_EQ(CaptionAsShown(caption), shown) << caption;
}
