#include "ImportTestSupport.h"

#include <filesystem>

namespace {

using importtest::Column;
using CatalogueReader = importtest::ScanForms;

const char* const Example =
    "<Catalogue>"
    "<Patient><FamilyName>Alpha</FamilyName><GivenName>Beta</GivenName><BirthDate>19700101</BirthDate>"
    "<PatID>P1</PatID><Sex>F</Sex>"
    "<Study><StudyDate>20200101</StudyDate><Modality>CT</Modality>"
    "<Series><SeriesNr>3</SeriesNr><Files>IM1(1.2.3);;IM2 (x);</Files></Series>"
    "<Series><SeriesNr>4</SeriesNr></Series>"
    "<Series><SeriesNr>5</SeriesNr><Files>IM5</Files></Series>"
    "</Study></Patient>"
    "<Patient><FamilyName>Gamma</FamilyName><GivenName></GivenName><PatID>P2</PatID>"
    "<Study><Modality>MR</Modality><Series><SeriesNr>1</SeriesNr><Files>A(1)</Files></Series></Study>"
    "</Patient>"
    "<Patient><GivenName>NoFamily</GivenName></Patient>"
    "<Patient><FamilyName>Never</FamilyName><Study><Modality>CT</Modality><Series><SeriesNr>1</SeriesNr>"
    "<Files>Z</Files></Series></Study></Patient>"
    "</Catalogue>";

TEST_F(CatalogueReader, TheExampleGivesItsRows)
{
    devodirtest::writeFile(media.file("CATALOGUE.XML"), Example);
    std::filesystem::create_directories(media.path() + "/archive");
    scan->ReadCatalogueXml(drive.get(), TQVString(media.path()) + "/");

    ASSERT_EQ(scanList().Items().Count(), 4);
    EXPECT_EQ(Column(scanList(), -1), (std::vector<std::string>{"Alpha, Beta", "Alpha, Beta", "Alpha, Beta", "Gamma, "}));
    const std::string archive = media.path() + "/archive/";
    // An entry without "(" keeps its whole name.
    EXPECT_EQ(Column(scanList(), 4),
              (std::vector<std::string>{archive + "IM1", archive + "IM2 ", archive + "IM5", archive + "A"}));
    EXPECT_EQ(Column(scanList(), 2), (std::vector<std::string>{"3", "3", "5", "1"}));
    EXPECT_EQ(Column(scanList(), 13), (std::vector<std::string>{"3", "3", "5", "1"}));
    EXPECT_EQ(Column(scanList(), 6), (std::vector<std::string>{"CT", "CT", "CT", "MR"}));
    // The second patient has no birth date and no sex of its own.
    EXPECT_EQ(Column(scanList(), 5), (std::vector<std::string>{"19700101", "19700101", "19700101", ""}));
    EXPECT_EQ(Column(scanList(), 7), (std::vector<std::string>{"F", "F", "F", ""}));
    EXPECT_EQ(Column(scanList(), 0), (std::vector<std::string>{"P1", "P1", "P1", "P2"}));
    EXPECT_EQ(Column(scanList(), 12), (std::vector<std::string>{"0", "0", "0", "0"}));
    // The study's date and a key of its own; no date: ten blanks.
    const std::vector<std::string> studies = Column(scanList(), 1);
    EXPECT_EQ(studies[0].substr(0, 12), "01.01.2020\xC2\xA7");
    EXPECT_EQ(studies[0].substr(12, 5), "2.25.");
    EXPECT_EQ(studies[1], studies[0]);
    EXPECT_EQ(studies[3].substr(0, 12), "          \xC2\xA7");
    EXPECT_NE(studies[3], studies[0]);
}

// Two studies of one patient with equal series numbers stay apart; reading
// the catalogue again gives the same keys.
TEST_F(CatalogueReader, EachStudyHasAKeyOfItsOwn)
{
    const std::string twoStudies =
        "<Catalogue><Patient><FamilyName>Alpha</FamilyName><PatID>P1</PatID>"
        "<Study><StudyDate>20200101</StudyDate><Modality>CT</Modality>"
        "<Series><SeriesNr>1</SeriesNr><Files>A</Files></Series></Study>"
        "<Study><StudyDate>20200101</StudyDate><Modality>CT</Modality>"
        "<Series><SeriesNr>1</SeriesNr><Files>B</Files></Series></Study>"
        "</Patient></Catalogue>";
    devodirtest::writeFile(media.file("Catalogue.xml"), twoStudies);
    scan->ReadCatalogueXml(drive.get(), TQVString(media.path()));
    scan->ReadCatalogueXml(drive.get(), TQVString(media.path()));
    const std::vector<std::string> studies = Column(scanList(), 1);
    ASSERT_EQ(studies.size(), 4u);
    EXPECT_NE(studies[0], studies[1]);
    EXPECT_EQ(studies[2], studies[0]);
    EXPECT_EQ(studies[3], studies[1]);
}

TEST_F(CatalogueReader, AFileWithItsOwnDeclarationGivesNoRows)
{
    devodirtest::writeFile(media.file("Catalogue.xml"), std::string("<?xml version=\"1.0\"?>") + Example);
    scan->ReadCatalogueXml(drive.get(), TQVString(media.path()));
    EXPECT_EQ(scanList().Items().Count(), 0);
}

TEST_F(CatalogueReader, AMissingCatalogueOrPageGivesNoRows)
{
    scan->ReadCatalogueXml(drive.get(), TQVString(media.path()));
    scan->ReadCatalogueXml(nullptr, TQVString(media.path()));
    EXPECT_EQ(scanList().Items().Count(), 0);
}

TEST_F(CatalogueReader, TheStopRequestEndsTheWalk)
{
    devodirtest::writeFile(media.file("Catalogue.xml"), Example);
    drive->StopRequested = 1;
    scan->ReadCatalogueXml(drive.get(), TQVString(media.path()));
    EXPECT_EQ(scanList().Items().Count(), 0);
}

} // namespace
