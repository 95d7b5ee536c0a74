// The reported mark against the real image server: the keyword "befundet"
// set through the keyword form, the waits, and the HL7 message of the
// reported study (the template filled on a fixed clock) as the server
// journaled it; and the placeholders of the templates themselves.

#include "StatusMarkTestSupport.h"

#include "CommandPlaceholders.h"
#include "Cp1252.h"
#include "RisUser.h"
#include "SettingsGlobals.h"

namespace {

using statustest::StatusServer;

// Fixture for the reported mark. It pins the form's placeholder clock and puts the two global
// export settings into a known state, export off and path C:\Temp, so a test that wants the
// message sent has to switch the export on itself.
class ReportedMark : public StatusServer
{
protected:
    // The globals are copied in the initializer list because the constructor body overwrites them.
    ReportedMark() : savedEnabled(ReportedHL7ExportEnabled), savedPath(ReportedHL7ExportPath)
    {
        // Month, day, hour, minute and second are all single digits, so a lost leading zero shows
        // up: %DATETIME% has to read 20240301000709.
        form->PlaceholderClock = [] { return PlaceholderTime{2024, 3, 1, 0, 7, 9}; };
        ReportedHL7ExportEnabled = false;
        ReportedHL7ExportPath = "C:\\Temp";
    }
    // The export settings are globals of the test process, so without this a later test would
    // inherit the values set here.
    ~ReportedMark() override
    {
        ReportedHL7ExportEnabled = savedEnabled;
        ReportedHL7ExportPath = savedPath;
    }
    void writeTemplate(const std::string& name, const std::string& bytes) const
    {
        devodirtest::writeFile(config.file(name), bytes);
    }
    // The HL7 frames (class 25) the server received: text, and the keys of
    // the dataset.
    std::vector<zaztest::ZazJournalRow> hl7Frames() const { return iodlive::rowsOf(zaz.journal(), "control", 25); }
    // Finds the CT series' tree item by comparing each item's Data pointer with ctSeries. The
    // result is nullptr when no item carries that row, so callers assert on it before use.
    TElTreeItem* ctSeriesItem() const
    {
        TElTree& patients = *navigator->ElTree1;
        for (int32_t i = 0; i < patients.Items().Count(); ++i)
            if (patients.Items().Item(i)->Data == ctSeries)
                return patients.Items().Item(i);
        return nullptr;
    }

private:
    bool savedEnabled;
    TQVString savedPath;
};

TEST_F(ReportedMark, ThePlaceholdersAreFilledFromTheRowTheClockAndTheUser)
{
    QVDicomDataset row;
    rowvalues::Put(&row, 0x0010, 0x0020, "P-7");
    rowvalues::Put(&row, 0x0008, 0x0020, "20030201");
    rowvalues::Put(&row, 0x0010, 0x0030, "1960010");
    struct Case
    {
        const char* name;
        const char* text;
        const char* expanded;
    };
    // The rows fix the rules by example. In %PATNAME_WELL% the comma of "Muster, Hans" becomes a
    // caret and the blank after it stays, a single blank becomes a caret, and three blanks become
    // two. The birth date "1960010" has seven digits and passes through unformatted. Placeholder
    // names are case-sensitive, so %patid% stays as text. CR LF shrinks to CR while a lone LF is
    // kept, and an absent modality leaves its field empty.
    const Case cases[] = {
        {"", "%DATETIME%|%DATE%|%TIME%|%DATE_DDMMYYYY%|%TIME_HHMMSS%",
         "20240301000709|20240301|000709|01.03.2024|00:07:09"},
        {"Muster, Hans", "%PATNAME%=%PATNAME_WELL%", "Muster, Hans=Muster^ Hans"},
        {"Muster Hans", "%PATNAME_WELL%", "Muster^Hans"},
        {"A^B", "%PATNAME_WELL%", "A^B"},
        {"A   B", "%PATNAME_WELL%", "A^^B"},
        {"", "%STUDYDATE%>%STUDYDATE_DDMMYYYY% %PATBIRTHDATE_DDMMYYYY%", "20030201>01.02.2003 1960010"},
        {"", "%PATID% %patid%", "P-7 %patid%"},
        {"", "MSH|a\r\nPID|b\nPV1|%MODALITY%|", "MSH|a\rPID|b\nPV1||"},
        {"", "%USERNAME%/%USERID%", "/-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One row serves all cases, so the name is written each time, also when it is empty;
        // otherwise the previous case's name would remain.
        rowvalues::Put(&row, 0x0010, 0x0010, c.name);
        EXPECT_EQ(form->ExpandPlaceholders(&row, c.text), c.expanded);
    }
}

TEST_F(ReportedMark, ATemplateIsReadUpToItsFirstNulInEitherEncoding)
{
    startStudies();
    TElTreeItem* item = ctSeriesItem();
    ASSERT_NE(item, nullptr);
    // No template has been written yet, and a missing file yields an empty message.
    EXPECT_EQ(form->BuildHL7FromTemplate(item, "IODReportedHL7Template.ini"), "");
    // The explicit length 5 keeps the leading NUL and the four letters after it in the string;
    // without it the literal would end at the NUL and nothing would be appended. The expected text
    // stops before "tail".
    writeTemplate("IODReportedHL7Template.ini", Utf8ToCp1252("PID|Müller|%PATNAME%|") + std::string("\0tail", 5));
    EXPECT_EQ(form->BuildHL7FromTemplate(item, "IODReportedHL7Template.ini"), "PID|Müller|Muster^Hans|");
    // This time the umlaut is stored as UTF-8 rather than as a single Cp1252 byte, and the result
    // has to be the same UTF-8 text.
    writeTemplate("IODReportedHL7Template.ini", "PID|Müller|");
    EXPECT_EQ(form->BuildHL7FromTemplate(item, "IODReportedHL7Template.ini"), "PID|Müller|");
    // The template exists by now, so the empty result comes from the missing item alone.
    EXPECT_EQ(form->BuildHL7FromTemplate(nullptr, "IODReportedHL7Template.ini"), "");
}

TEST_F(ReportedMark, WithoutTheExportTheKeywordIsSetAndTheFormHidden)
{
    const std::string id = startStudies();
    showCtSeries();
    form->MarkStudyReported();
    // The order matters: the busy cursor comes before the first wait and the default one before
    // the second, longer wait.
    EXPECT_EQ(calls, (std::vector<std::string>{"busy", "wait 500", "default", "wait 1500"}));
    EXPECT_EQ(newStatements(), (std::vector<std::string>{"insert into StudystatusInfo (Object, Category, Status, "
                                                         "UserID)  (select " + id + ", 2, 7, 'WS1')"}));
    EXPECT_FALSE(keywords->Visible());
    EXPECT_TRUE(hl7Frames().empty());

    // Ticked already: not inserted again.
    calls.clear();
    form->MarkStudyReported();
    EXPECT_EQ(newStatements(), std::vector<std::string>{});
    EXPECT_EQ(calls, (std::vector<std::string>{"busy", "wait 500", "default", "wait 1500"}));
}

TEST_F(ReportedMark, TheExportSendsThePathAndTheFilledTemplateWithTheRow)
{
    startStudies();
    showCtSeries();
    ReportedHL7ExportEnabled = true;
    // No template: nothing goes out and the form stays.
    form->MarkStudyReported();
    EXPECT_TRUE(keywords->Visible());
    newStatements();
    EXPECT_TRUE(hl7Frames().empty());

    // The template is stored in Cp1252 with a CR LF, so the frame checked below shows both the
    // decoding and the line end conversion.
    writeTemplate("IODReportedHL7Template.ini", Utf8ToCp1252("MSH|%DATETIME%\r\nPID|Müller|%PATNAME%"));
    form->MarkStudyReported();
    EXPECT_FALSE(keywords->Visible());
    std::vector<zaztest::ZazJournalRow> frames;
    // The server journals the frame on its own time, so the test polls instead of reading the
    // journal once.
    ASSERT_TRUE(iodlive::eventually([&] {
        frames = hl7Frames();
        return !frames.empty();
    }));
    ASSERT_EQ(frames.size(), 1u);
    // The frame's text is the path line, a line feed and then the filled template. It travels in
    // Cp1252 and is converted back to UTF-8 for the comparison.
    EXPECT_EQ(Cp1252ToUtf8(frames[0].text, true), "PATH:C:\\Temp\nMSH|20240301000709\rPID|Müller|Muster^Hans");
    std::ostringstream row;
    ctSeries->GetDataset()->print(row);
    // The dataset sent along is compared with the series row by its keys, not by its values.
    EXPECT_EQ(seriesquery::keysOfDump(frames[0].dataset), seriesquery::keysOfDump(row.str()));
}

TEST_F(ReportedMark, TheKeywordIsFoundInAnyCaseButOnlyAsAWholeNameAndTheMessageGoesWithoutIt)
{
    const std::string id = startStudies();
    showCtSeries();
    ReportedHL7ExportEnabled = true;
    writeTemplate("IODReportedHL7Template.ini", "MSH|1");
    sql("UPDATE StatusTypes SET StatusName = 'BEFUNDET' WHERE StatusID = 7");
    form->MarkStudyReported();
    EXPECT_EQ(newStatements(), (std::vector<std::string>{"insert into StudystatusInfo (Object, Category, Status, "
                                                         "UserID)  (select " + id + ", 2, 7, 'WS1')"}));

    // (Trailing blanks do not survive a DICOM text; a longer name is another.)
    sql("UPDATE StatusTypes SET StatusName = 'befundet.' WHERE StatusID = 7");
    calls.clear();
    writeTemplate("IODReportedHL7Template.ini", "MSH|2");
    form->MarkStudyReported();
    // Without a matching keyword the busy, default and 1500 wait steps are absent, and just the
    // first wait remains.
    EXPECT_EQ(calls, (std::vector<std::string>{"wait 500"}));
    EXPECT_EQ(newStatements(), std::vector<std::string>{});
    // The journal still holds the first mark's frame, so the second message is complete when there
    // are two, and it sits at index 1.
    ASSERT_TRUE(iodlive::eventually([&] { return hl7Frames().size() == 2; }));
    EXPECT_EQ(hl7Frames()[1].text, "PATH:C:\\Temp\nMSH|2");
}

} // namespace
