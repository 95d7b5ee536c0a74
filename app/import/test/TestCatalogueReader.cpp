#include "HostileIndexes.h"
#include "ImportTestSupport.h"

#include "CatalogueRows.h"
#include "PacedCall.h"

#include <filesystem>
#include <string>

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

// A patient name of megabytes is cut once, for all the patient's rows, to
// the bound of a row's texts, and the log says so in one line; the file
// names are not cut.
TEST_F(CatalogueReader, TextsLongerThanAnyNameAreCutOnceAndLogged)
{
    const std::string huge(4 * 1024 * 1024, 'N');
    const std::string longFile(2000, 'F');
    std::string text = "<Catalogue><Patient><FamilyName>" + huge + "</FamilyName><PatID>" + huge +
                       "</PatID><Study><StudyDate>20200101</StudyDate><Modality>CT</Modality>"
                       "<Series><SeriesNr>1</SeriesNr><Files>A;B;C;" + longFile + "</Files></Series></Study>"
                       "</Patient></Catalogue>";
    devodirtest::writeFile(media.file("Catalogue.xml"), text);
    devodirtest::LogCapture log(QV_LOG_WARN);
    scan->ReadCatalogueXml(drive.get(), TQVString(media.path()));

    ASSERT_EQ(scanList().Items().Count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(scanList().Items().Item(i)->Caption.size(), MaxScanRowText);
        EXPECT_EQ(ScanValue(*scanList().Items().Item(i), ScanColumn::PatientId).size(), MaxScanRowText);
    }
    EXPECT_EQ(Column(scanList(), 4)[3], media.path() + "/Archive/" + longFile);
    EXPECT_EQ(log.count("longer than"), 1u) << log.text();
    EXPECT_EQ(log.count("Catalogue.xml of " + media.path() + ": 2 texts longer than 1024 characters (up to " +
                        std::to_string(huge.size()) + ") cut"),
              1u)
        << log.text();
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

// Catalogues of an archive's size give every row, in document order: read as
// a stream, neither the patients nor the series are looked up one by one.
// A patient's name of megabytes is one text the reader takes in many
// pieces: the windows answer while it is read, not only after it.
TEST_F(CatalogueReader, OneTextOfMegabytesLetsTheWindowsAnswerWhileItIsRead)
{
    const std::string huge(16 * 1024 * 1024, 'N');
    const std::string text = "<Catalogue><Patient><FamilyName>" + huge +
                             "</FamilyName><PatID>P1</PatID><Study><Modality>CT</Modality>"
                             "<Series><SeriesNr>1</SeriesNr><Files>A</Files></Series></Study></Patient></Catalogue>";
    int answers = 0;
    int rows = 0;
    ReadCatalogueRows(
        text, "/nonexistent", [] { return false; }, [&](const TQVString&, ScanRowColumns&) { ++rows; },
        [&answers] { ++answers; });
    EXPECT_EQ(rows, 1);
    // The text comes in 256 pieces; the windows answer every 32 turns at
    // the least.
    EXPECT_GE(answers, 6);
}

// A series of thousands of files: the windows answer, and a stop is heard,
// while its rows are made, not only while the text is read.
TEST_F(CatalogueReader, TheRowsOfALongSeriesLetTheWindowsAnswerAndHearAStop)
{
    constexpr int Files = 3000;
    std::string files;
    for (int f = 0; f < Files; ++f)
        files += "IM" + std::to_string(f) + ";";
    const std::string text = "<Catalogue><Patient><FamilyName>A</FamilyName><PatID>P1</PatID><Study>"
                             "<Modality>CT</Modality><Series><SeriesNr>1</SeriesNr><Files>" +
                             files + "</Files></Series></Study></Patient></Catalogue>";
    int answers = 0;
    int answersAtFirstRow = 0;
    int rows = 0;
    ReadCatalogueRows(
        text, "/nonexistent", [] { return false; },
        [&](const TQVString&, ScanRowColumns&) {
            if (rows++ == 0)
                answersAtFirstRow = answers;
        },
        [&answers] { ++answers; });
    EXPECT_EQ(rows, Files);
    EXPECT_GE(answers - answersAtFirstRow, Files / PacedCall::GuiTurns - 1);

    rows = 0;
    ReadCatalogueRows(
        text, "/nonexistent", [&rows] { return rows >= 100; }, [&rows](const TQVString&, ScanRowColumns&) { ++rows; },
        [] {});
    EXPECT_GE(rows, 100);
    EXPECT_LE(rows, 100 + PacedCall::GuiTurns);
}

TEST_F(CatalogueReader, ManyPatientsAndManySeriesGiveEveryRowInOrder)
{
    for (const auto& [patients, series] : {std::pair{3000, 1}, std::pair{1, 3000}}) {
        std::vector<std::string> names;
        std::vector<std::string> numbers;
        ReadCatalogueRows(
            hostile::CatalogueText(patients, 1, series), "/nonexistent", [] { return false; },
            [&](const TQVString& caption, ScanRowColumns& columns) {
                names.push_back(caption);
                numbers.push_back(columns[ScanColumn::SeriesNumber]);
            });
        ASSERT_EQ(names.size(), static_cast<size_t>(patients * series));
        EXPECT_EQ(names.back(), "Hostile" + std::to_string(patients - 1) + ", G");
        EXPECT_EQ(numbers.back(), std::to_string(series));
    }
}

// Elements nested 100,000 deep are no catalogue: no rows, no crash, and the
// reader says why; a catalogue whose fields lie as deep as a catalogue's do
// is read.
TEST_F(CatalogueReader, ANestingFarDeeperThanACataloguesGivesNoRows)
{
    size_t rows = 0;
    const auto count = [&rows](const TQVString&, ScanRowColumns&) { ++rows; };
    ReadCatalogueRows(hostile::NestedCatalogue(100000) + hostile::CatalogueText(1, 1, 1), "/nonexistent",
                      [] { return false; }, count);
    EXPECT_EQ(rows, 0u);
    ReadCatalogueRows(hostile::NestedCatalogue(100000), "/nonexistent", [] { return false; }, count);
    EXPECT_EQ(rows, 0u);
    // Fifty levels below a second patient: deep, but within the bound.
    std::string deep;
    for (int i = 0; i < 50; ++i)
        deep = "<X>" + deep + "</X>";
    const std::string text = hostile::CatalogueText(1, 1, 1);
    ReadCatalogueRows(text.substr(0, text.size() - 12) + "<Patient>" + deep + "</Patient></Catalogue>",
                      "/nonexistent", [] { return false; }, count);
    EXPECT_EQ(rows, 1u);
}

// Values the stream reader gives as the former reader did: the first element
// of a name counts, its first text trimmed, an attribute of that name on the
// parent before it; a name with CR LF keeps them (the tree shows one line).
TEST_F(CatalogueReader, FieldsAreTheFirstTextOfTheFirstElement)
{
    std::vector<std::pair<std::string, std::string>> rows;
    ReadCatalogueRows(
        "<C><Patient PatID=\"A1\"><FamilyName> Zeile&#13;&#10;Zwei </FamilyName>"
        "<FamilyName>Later</FamilyName><PatID>B2</PatID>"
        "<Study Modality=\"MR\"><Series><SeriesNr><!-- c -->7</SeriesNr><Files>F1</Files></Series>"
        "</Study></Patient></C>",
        "/nonexistent", [] { return false; },
        [&](const TQVString& caption, ScanRowColumns& columns) {
            rows.emplace_back(caption, columns[ScanColumn::PatientId] + "|" + columns[ScanColumn::Modality] +
                                           "|" + columns[ScanColumn::SeriesNumber]);
        });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, "Zeile\r\nZwei");
    EXPECT_EQ(rows[0].second, "A1|MR|");
}

} // namespace
