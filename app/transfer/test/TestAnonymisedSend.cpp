// The anonymised send: the anonymise window's rows from [AnonymizeTags], its
// values from the first file of the work folder, the modify run's arguments,
// real dcmodify runs over copies of real files and their failures, and the
// send dialog's road from the ticked files to a real storescp.

#include "TransferTestSupport.h"
#include "../../ui/test/SkinFontSupport.h"

#include "DicomTestPeers.h"

#include <QScrollArea>

#include "ImagingEntries.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TDataMan.h"
#include "TItemData.h"
#include "TListView.h"
#include "TzColorBtn.h"
#include "TNewEnhancedMove.h"
#include "TNewSeriesMove.h"
#include "TElMemo.h"
#include "TPanel.h"
#include "TfrmMessage.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

namespace {

using transfertest::ScopedValue;

// The imaging library the build puts beside the program.
void* anonymiseImagingLibrary()
{
    // The static is set on the first call only, so the tests of one process share a single load; a
    // null result is kept in the same way.
    static void* module = [] {
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
        // The program's folder and the bin folder are siblings: build/test/program looks for
        // build/bin/libZirivavV.so.
        const std::filesystem::path library = exe.parent_path().parent_path() / "bin" / "libZirivavV.so";
        return std::filesystem::exists(library) ? LoadRuntimeLibrary(library.string()) : nullptr;
    }();
    return module;
}

// Looks at the item's own elements and not into its sequences. Several values come joined by
// backslashes, and a missing element reads as an empty string, as the status is not looked at.
std::string DcmText(DcmItem& item, const DcmTagKey& key)
{
    OFString value;
    item.findAndGetOFStringArray(key, value);
    return value.c_str();
}

// The anonymise window over a work folder of the test's own, with the real
// imaging library, an image store, RAZUzoruv.ini in a configuration folder
// and the DCMTK modify tool at its built-in setting.
class Anonymise : public transfertest::TransferJobs
{
protected:
    // Members are initialised in the order of their declaration: the configuration folder has to
    // exist before its path goes into the environment variable.
    Anonymise()
        : config("devodir-anon-config"), configEnv("KV_CFG_PATH", config.path()),
          modifyTool(ModifyTool, DefaultDicomToolSetting("ModifyTool")),
          modifyParams(ModifyParams, DefaultDicomToolSetting("ModifyParams")),
          window(NewEnhancedMove, nullptr)
    {
        void* module = anonymiseImagingLibrary();
        // A fatal assertion cannot be used in a constructor, so a missing library is noted as a
        // failure and the set-up goes on.
        EXPECT_NE(nullptr, module) << "libZirivavV.so was not found beside the program (build ZirivavV)";
        ResolveImagingEntries(form->ImagingEntries, module, nullptr);
        // The store gets a pointer to entries that belong to the form of the base class; the
        // destructor takes it back while that form still exists.
        dataMan.SetImagingEntries(&form->ImagingEntries);
        anonymise = std::make_unique<TNewEnhancedMove>(nullptr, dataMan);
        NewEnhancedMove = anonymise.get();
        folder = work.path() + "/Devodir/Fall/";
        std::filesystem::create_directories(folder);
        anonymise->workFolder = folder;
        // The seed Draws uses as well, so that a test can tell beforehand what %RANDOM% becomes.
        anonymise->RandomSource.seed(Seed);
    }
    ~Anonymise() override
    {
        // The global pointer is cleared before the window goes, so that nothing finds a deleted
        // window through it. The window in turn goes before the store it was made with is changed.
        NewEnhancedMove = nullptr;
        anonymise.reset();
        dataMan.SetImagingEntries(nullptr);
    }

    // Has to come before Show, because the window builds its rows from the file when it is shown.
    void Settings(const std::string& section) { devodirtest::writeFile(config.file("RAZUzoruv.ini"), section); }
    // A copy of a pydicom file in the work folder.
    std::string Copy(const std::string& source, const std::string& name)
    {
        // copy_file throws if the target exists, so a name can be used again only after its file
        // has been removed.
        std::filesystem::copy_file(devodirtest::pydicomFile(source), folder + name);
        return folder + name;
    }
    // The rows as shown: "name|tag|value".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // Rows count from 1, and the first number without a panel ends the list.
        for (int32_t n = 1; TPanel* panel = anonymise->RowPanel(n); ++n) {
            const std::string number = std::to_string(n);
            auto* name = panel->findChild<QLabel*>(QString::fromStdString("Anonym_Name_" + number));
            auto* tag = panel->findChild<QLabel*>(QString::fromStdString("Anonym_GrEl_" + number));
            QLineEdit* value = anonymise->RowValue(n);
            // A label or edit that is not found gives "?" in its place, so a comparison fails with
            // readable text instead of a null pointer being used.
            rows.push_back((name ? name->text().toStdString() : "?") + "|" + (tag ? tag->text().toStdString() : "?") +
                           "|" + (value ? value->text().toStdString() : "?"));
        }
        return rows;
    }
    void Show()
    {
        // Showing a window that is already visible would not send a new show event; hiding it
        // first makes the rows build anew.
        anonymise->hide();
        anonymise->show();
    }
    // The draws of a seeded generator, as the window makes them.
    static std::vector<std::string> Draws(size_t count)
    {
        // Each draw is the generator's next number modulo 32768, so it lies between 0 and 32767.
        // The list has to follow the window's order of draws: one for each %RANDOM% met.
        std::mt19937 generator(Seed);
        std::vector<std::string> draws;
        for (size_t i = 0; i < count; ++i)
            draws.push_back(std::to_string(generator() % 32768u));
        return draws;
    }

    static constexpr uint32_t Seed = 4711;
    devodirtest::TempFolder config;
    devodirtest::ScopedEnv configEnv;
    ScopedValue<TQVString> modifyTool;
    ScopedValue<TQVString> modifyParams;
    // The store the anonymise window registers the first file's object in.
    TDataMan dataMan;
    ScopedValue<TNewEnhancedMove*> window;
    std::unique_ptr<TNewEnhancedMove> anonymise;
    std::string folder;
};

TEST_F(Anonymise, RowsComeFromTheSettingsUpToTheFirstGapWithTheBuiltInNameRowForAMissingFirst)
{
    const std::vector<std::string> draw = Draws(2);
    // A settings file and the rows the window has to show for it, in the form of Rows.
    struct Case
    {
        const char* settings;
        std::vector<std::string> rows;
    };
    // In turn: a random default; a missing Field1, whose place the built-in name row takes while
    // Field2 still follows; a missing Field2, which ends the list so that Field3 does not appear;
    // and a file without the section, which leaves the built-in row alone.
    const std::vector<Case> cases = {
        {"[AnonymizeTags]\nField1Group=0010\nField1Element=0020\nField1Default=ANON%RANDOM%\nField1Name=Patienten ID\n",
         {"Patienten ID|0x0010  0x0020|ANON" + draw[0]}},
        {"[AnonymizeTags]\nField2Group=0010\nField2Element=0030\nField2Default=19000101\nField2Name=Geburtsdatum\n",
         {"Patienten Name|0x0010  0x0010|Anonym", "Geburtsdatum|0x0010  0x0030|19000101"}},
        {"[AnonymizeTags]\nField1Group=0010\nField1Element=0020\nField1Default=X\nField1Name=ID\n"
         "Field3Group=0010\nField3Element=0030\nField3Default=Y\nField3Name=Datum\n",
         {"ID|0x0010  0x0020|X"}},
        {"[Dicom]\nModifyTool=dcmodify\n", {"Patienten Name|0x0010  0x0010|Anonym"}},
    };
    for (const Case& c : cases) {
        Settings(c.settings);
        // Each case starts again at the first draw, whatever the showings before it have used up.
        anonymise->RandomSource.seed(Seed);
        Show();
        EXPECT_EQ(c.rows, Rows()) << c.settings;
        // The window counts as cancelled from its showing on, so closing it in some other way than
        // by a successful "Senden" sends nothing.
        EXPECT_TRUE(anonymise->cancelled);
    }
    // A second showing rebuilds the rows with the next draw.
    Settings(cases[0].settings);
    anonymise->RandomSource.seed(Seed);
    Show();
    Show();
    // The first showing used draw[0]; the second goes on in the same sequence and has to show
    // draw[1].
    EXPECT_EQ((std::vector<std::string>{"Patienten ID|0x0010  0x0020|ANON" + draw[1]}), Rows());
    anonymise->zColorBtn1Click();
    EXPECT_TRUE(anonymise->cancelled);
    EXPECT_FALSE(anonymise->isVisible());
}

TEST_F(Anonymise, TheWindowSaysWhatTheSendChangesAndThatEverythingElseGoesAsItIs)
{
    const std::string rest =
        ". Alle anderen Angaben werden unverändert gesendet; weitere Felder in RAZUzoruv.ini, [AnonymizeTags].";
    // A settings file and the full text of the note that belongs to it.
    struct Case
    {
        const char* settings;
        std::string note;
    };
    // The second case leaves out Field1, so the built-in name row comes first and the note lists
    // three fields. The third gives no name, and the note then shows the tag alone in its
    // brackets.
    const std::vector<Case> cases = {
        {"[Dicom]\nModifyTool=dcmodify\n", "Geändert wird nur: Patienten Name (0010,0010)" + rest},
        {"[AnonymizeTags]\nField2Group=0010\nField2Element=0020\nField2Default=X\nField2Name=Patienten ID\n"
         "Field3Group=0010\nField3Element=0030\nField3Default=19000101\nField3Name=Geburtsdatum\n",
         "Geändert wird nur: Patienten Name (0010,0010), Patienten ID (0010,0020), Geburtsdatum (0010,0030)" + rest},
        {"[AnonymizeTags]\nField1Group=0020\nField1Element=000D\nField1Default=1.2.3\n",
         "Geändert wird nur: (0020,000D)" + rest},
    };
    for (const Case& c : cases) {
        Settings(c.settings);
        Show();
        ASSERT_NE(anonymise->labChanges, nullptr);
        EXPECT_EQ(anonymise->labChanges->text().toStdString(), c.note) << c.settings;
        EXPECT_TRUE(anonymise->labChanges->isVisible());
        // The note and labInfo are not to be seen together; after a showing only the note is
        // visible.
        EXPECT_FALSE(anonymise->labInfo->isVisible());
    }
}

// The note says its whole text where it stands, with one row or four, at the
// design's font and at larger program fonts: every line inside its label,
// the label inside the window and clear of the buttons, the rows' area
// ending where the band of the note begins.
TEST_F(Anonymise, TheNoteShowsItsWholeTextInsideTheWindowBesideTheButtons)
{
    const std::string fourRows = "[AnonymizeTags]\n"
                                 "Field1Group=0010\nField1Element=0010\nField1Default=Anonym\nField1Name=Patienten Name\n"
                                 "Field2Group=0010\nField2Element=0020\nField2Default=X\nField2Name=Patienten ID\n"
                                 "Field3Group=0010\nField3Element=0030\nField3Default=19000101\nField3Name=Geburtsdatum\n"
                                 "Field4Group=0010\nField4Element=0040\nField4Default=O\nField4Name=Geschlecht\n";
    // 0 stands for the window the fixture has made; the other sizes each get a window of their
    // own.
    for (const int32_t points : {0, DefaultFontSize, 14, 20}) {
        if (points != 0) {
            // Assigning the new window deletes the old one, so the global pointer must not go on
            // pointing at it in the meantime.
            NewEnhancedMove = nullptr;
            anonymise = uitest::MakeAtFontSize<TNewEnhancedMove>(points, dataMan);
            NewEnhancedMove = anonymise.get();
            // A new window knows nothing of the fixture's set-up and needs the folder again. Its
            // generator stays unseeded, which does not matter here as no row uses %RANDOM%.
            anonymise->workFolder = folder;
        }
        for (const std::string& settings : {std::string("[Dicom]\nModifyTool=dcmodify\n"), fourRows}) {
            SCOPED_TRACE(std::to_string(points) + " points, " + settings);
            Settings(settings);
            Show();
            TNewEnhancedMove& window = *anonymise;
            // Widgets may sit inside panels, so their places are brought into the window's
            // coordinates before they are compared.
            const auto inWindow = [&window](QWidget* widget) {
                return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            };
            QLabel* note = window.labChanges;
            // heightForWidth gives the height the wrapped text needs at the label's present width;
            // a lower label would cut off its last lines.
            EXPECT_GE(note->height(), note->heightForWidth(note->width())) << note->text().toStdString();
            EXPECT_TRUE(window.rect().contains(inWindow(note))) << note->y() << " + " << note->height();
            for (QWidget* button : {static_cast<QWidget*>(window.zColorBtn1), static_cast<QWidget*>(window.zColorBtn2)})
                EXPECT_FALSE(inWindow(button).intersects(inWindow(note)));
            EXPECT_LE(inWindow(window.ScrollBox1).bottom(), inWindow(window.panMenu).top());
            // The window keeps its size at each font, so larger text has to find its room inside
            // it and not by making the window grow.
            EXPECT_EQ(window.size(), QSize(750, 490));
        }
    }
}

TEST_F(Anonymise, EmptyValuesComeFromTheFirstFileUpTo255CharactersAndADefaultWins)
{
    // Field1 and Field4 have no default and are read from the file, while Field2 has one that must
    // win over the file's name. Field3's group is no hexadecimal number: its row stays, with an
    // empty value, and does not end the list before Field4.
    Settings("[AnonymizeTags]\n"
             "Field1Group=0010\nField1Element=0020\nField1Name=ID\n"
             "Field2Group=0010\nField2Element=0010\nField2Default=Vorgabe\nField2Name=Name\n"
             "Field3Group=zz10\nField3Element=0010\nField3Name=Falsch\n"
             "Field4Group=0010\nField4Element=0040\nField4Name=Geschlecht\n");
    Copy("CT_small.dcm", "a.dcm");
    Show();
    EXPECT_EQ((std::vector<std::string>{"ID|0x0010  0x0020|1CT1", "Name|0x0010  0x0010|Vorgabe",
                                        "Falsch|0xzz10  0x0010|", "Geschlecht|0x0010  0x0040|O"}),
              Rows());
    // The object lived in slot 0, image 0 only while the values were read.
    EXPECT_EQ(nullptr, dataMan.PeekHDO(0, 0));

    // A 1 MB file whose header lies in its first 204800 bytes, with a value
    // longer than the buffer.
    std::filesystem::remove(folder + "a.dcm");
    DcmFileFormat file;
    DcmDataset* dataset = file.getDataset();
    dataset->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    dataset->putAndInsertString(DCM_SOPInstanceUID, "1.2.3.4.5");
    dataset->putAndInsertString(DCM_PatientID, "GEN-1");
    // This is element (0020,4000), which the settings further down ask for; of its 300 characters
    // the row has to show the first 255.
    dataset->putAndInsertString(DCM_ImageComments, std::string(300, 'k').c_str());
    // 1 << 20 is 1048576 bytes. Elements are written in the order of their tags, so the pixel data
    // comes last and all the values read here lie well before it.
    std::vector<Uint8> pixels(1 << 20, 7);
    dataset->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    ASSERT_TRUE(file.saveFile((folder + "big.dcm").c_str(), EXS_LittleEndianExplicit).good());
    // Makes sure that the file really is far larger than the part that holds its header, as the
    // case would otherwise show nothing about large files.
    ASSERT_GT(std::filesystem::file_size(folder + "big.dcm"), 1000000u);
    Settings("[AnonymizeTags]\nField1Group=0010\nField1Element=0020\nField1Name=ID\n"
             "Field2Group=0020\nField2Element=4000\nField2Name=Kommentar\n");
    Show();
    EXPECT_EQ((std::vector<std::string>{"ID|0x0010  0x0020|GEN-1", "Kommentar|0x0020  0x4000|" + std::string(255, 'k')}),
              Rows());
    EXPECT_EQ(nullptr, dataMan.PeekHDO(0, 0));
}

TEST_F(Anonymise, TheModifyRunGetsEachValueAsOneArgumentAndTheMatchingFilesInsteadOfTheMask)
{
    Show();
    // No file yet: the mask as written.
    QVToolCommand command = anonymise->BuildModifyCommand("");
    // Text is the readable line with quotes, which also goes to the log; Arguments below is the
    // list with one entry for each argument and without those quotes.
    EXPECT_EQ("dcmodify -ie  -i \"(0010, 0010)=Anonym\" \"" + folder + "*.dcm\"", command.Text);
    EXPECT_EQ((std::vector<std::string>{"dcmodify", "-ie", "-i", "(0010, 0010)=Anonym", folder + "*.dcm"}),
              command.Arguments);

    // Copied in the order b, a, while the expected list is a, b: the files have to come sorted by
    // name.
    Copy("MR_small.dcm", "b.dcm");
    Copy("CT_small.dcm", "a.dcm");
    // This file, the folder and the link that follow must not reach the tool: the first does not
    // match the mask, and the other two match by name but are not regular files.
    devodirtest::writeFile(folder + "notes.txt", "x");
    std::filesystem::create_directory(folder + "sub.dcm");
    std::filesystem::create_symlink(folder + "a.dcm", folder + "link.dcm");
    // A value with quotes, blanks, an option's text and a star. Split at blanks or read by a shell
    // it would become several arguments, with -nb as an option of its own; it has to arrive as one
    // argument, unchanged.
    anonymise->RowValue(1)->setText(QString::fromUtf8("a\" -nb \"b *"));
    command = anonymise->BuildModifyCommand("");
    EXPECT_EQ((std::vector<std::string>{"dcmodify", "-ie", "-i", "(0010, 0010)=a\" -nb \"b *", folder + "a.dcm",
                                        folder + "b.dcm"}),
              command.Arguments);
    // Values go to the tool in the file's character set.
    anonymise->RowValue(1)->setText(QString::fromUtf8("Müller Ł"));
    devodirtest::LogCapture log;
    // Entry 3 is the value, after the tool, -ie and -i. In Latin-1 the ü is the single byte FC,
    // while Ł has no code there and becomes a question mark, which is logged.
    EXPECT_EQ("(0010, 0010)=M\xFCller ?", anonymise->BuildModifyCommand("ISO_IR 100").Arguments[3]);
    EXPECT_EQ(1u, log.count("has no code for 1 character(s)")) << log.text();
    // ISO_IR 192 is UTF-8, which has a code for both letters, so the bytes of the source text go
    // through as they are.
    EXPECT_EQ("(0010, 0010)=Müller Ł", anonymise->BuildModifyCommand("ISO_IR 192").Arguments[3]);
}

TEST_F(Anonymise, SendenOverwritesTheValuesInEveryCopyLeavesNoBackupAndReadsTheNewName)
{
    // Three kinds of value for one real run: a plain name, one with quotes and an option's text,
    // and one with an umlaut that depends on the file's character set.
    Settings("[AnonymizeTags]\n"
             "Field1Group=0010\nField1Element=0010\nField1Default=Anonym\nField1Name=Name\n"
             "Field2Group=0010\nField2Element=0020\nField2Default=a\" -nb \"b\nField2Name=ID\n"
             "Field3Group=0008\nField3Element=0090\nField3Default=Müller\nField3Name=Zuweiser\n");
    Copy("CT_small.dcm", "a.dcm");
    Copy("MR_small.dcm", "b.dcm");
    // A name from an earlier send, which the run has to replace with the one in the name row.
    anonymise->newPatientName = "Früher^Einer";
    Show();
    devodirtest::LogCapture log;
    // Runs the real dcmodify and comes back when it has ended, so the files can be looked at
    // straight away.
    anonymise->zColorBtn2Click();
    EXPECT_FALSE(anonymise->cancelled) << log.text();
    EXPECT_FALSE(anonymise->isVisible());
    EXPECT_EQ("Anonym", anonymise->newPatientName);
    // dcmodify keeps a .bak file beside each file it changes unless told otherwise; only the two
    // copies may remain, as leftovers would still hold the original values.
    EXPECT_EQ((std::vector<std::string>{"a.dcm", "b.dcm"}), devodirtest::fileNamesIn(folder));
    EXPECT_EQ(1u, log.count("MoveCmd: dcmodify -ie  -i \"(0010, 0010)=Anonym\"  -i \"(0010, 0020)=a\" -nb \"b\" "))
        << log.text();
    for (const char* name : {"a.dcm", "b.dcm"}) {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile((folder + name).c_str()).good());
        DcmDataset& dataset = *file.getDataset();
        EXPECT_EQ("Anonym", DcmText(dataset, DCM_PatientName)) << name;
        EXPECT_EQ("a\" -nb \"b", DcmText(dataset, DCM_PatientID)) << name;
    }
    // CT_small is ISO_IR 100: the value arrives in Latin-1 and reads back.
    DcmFileFormat latin1;
    ASSERT_TRUE(latin1.loadFile((folder + "a.dcm").c_str()).good());
    // Converts from the character set the file names. UTF-8 bytes written into this Latin-1 file
    // would come out as two wrong characters for the ü, so the comparison below also checks the
    // encoding.
    ASSERT_TRUE(latin1.convertToUTF8().good());
    EXPECT_EQ("Müller", DcmText(*latin1.getDataset(), DCM_ReferringPhysicianName));
    // Only top-level elements change: CT_small's other IDs stay.
    DcmFileFormat ct;
    ASSERT_TRUE(ct.loadFile((folder + "a.dcm").c_str()).good());
    DcmItem* item = nullptr;
    // The item holds a Patient ID of its own with the same tag as Field2's, so it shows whether
    // the change stayed at the top level.
    ASSERT_TRUE(ct.getDataset()->findAndGetSequenceItem(DCM_OtherPatientIDsSequence, item, 0).good());
    EXPECT_EQ("ABCD1234", DcmText(*item, DCM_PatientID));
    EXPECT_EQ(nullptr, dataMan.PeekHDO(0, 0));
}

TEST_F(Anonymise, AFailedModifyRunClosesTheWindowCancelledWithTheToolsOutput)
{
    // The tool to start, the settings for its rows and a piece of the output that has to be found
    // in the log.
    struct Case
    {
        const char* tool;
        const char* settings;
        const char* output;
    };
    // First a tool that runs and fails, because (0010,1002) is a sequence and takes no plain
    // value; then a program that does not exist, where the system's own message has to be passed
    // on.
    const std::vector<Case> cases = {
        {"dcmodify", "[AnonymizeTags]\nField1Group=0010\nField1Element=1002\nField1Default=x\nField1Name=Seq\n",
         "Cannot put value into non-leaf elements!"},
        {"/nonexistent/dcmodify", "", "No such file or directory"},
    };
    Copy("CT_small.dcm", "a.dcm");
    for (const Case& c : cases) {
        ScopedValue<TQVString> tool(ModifyTool, c.tool);
        Settings(c.settings);
        Show();
        // A new capture for each case, so that the count of one below belongs to this case alone.
        devodirtest::LogCapture log;
        anonymise->zColorBtn2Click();
        EXPECT_TRUE(anonymise->cancelled) << c.tool;
        EXPECT_FALSE(anonymise->isVisible());
        EXPECT_EQ(1u, log.count("the copies are not sent")) << log.text();
        // The reason has to be in the log along with the fact, or nobody could tell a bad setting
        // from a missing tool.
        EXPECT_NE(std::string::npos, log.text().find(c.output)) << log.text();
    }
}

// The send dialog over one local patient with copies of real files.
class AnonymisedSend : public Anonymise
{
protected:
    AnonymisedSend() : seriesMove(NewSeriesMove, nullptr), counter(TNewSeriesMove::MoveDatasetCounter, 0)
    {
        dialog = std::make_unique<TNewSeriesMove>(nullptr, form->Context);
        NewSeriesMove = dialog.get();
        source = std::make_unique<TElTree>();
        dialog->TreeSelection->addItem("Patienten");
        dialog->TreeSelection->addItem("Downloads");
        dialog->TreeSelection->setCurrentIndex(1);
        dialog->cbEnhanced->setChecked(true);
        // The base fixture made this folder for its own tests; here the dialog makes its work
        // folders itself, starting from an empty Devodir folder.
        std::filesystem::remove_all(work.path() + "/Devodir/Fall");
    }
    ~AnonymisedSend() override
    {
        // The list of message windows is shared by the whole program, so boxes left open would be
        // counted by the next test.
        CloseAllServerMessages();
        QCoreApplication::processEvents();
        dialog.reset();
        source.reset();
    }

    // A ticked patient with one series of the files.
    void Patient(const std::string& name, const std::vector<std::string>& files)
    {
        auto row = std::make_unique<QVDicomDataset>();
        QVDicomDataElement element(QVTagAddress(0x0010, 0x0010, 0), name);
        row->insertElement(&element);
        // Makes a record over the patient's dataset with just one of the three levels set: P for
        // patient, S for study, R for series. The records vector owns it, and the returned pointer
        // stays valid when the vector grows.
        auto record = [&](char kind) {
            auto data = std::make_unique<TItemData>(row.get());
            data->SetPatient(kind == 'P');
            data->SetStudy(kind == 'S');
            data->SetSeries(kind == 'R');
            records.push_back(std::move(data));
            return records.back().get();
        };
        // Made first because the images hang on it, although it goes into the tree last.
        TItemData* series = record('R');
        for (const std::string& file : files) {
            auto* image = new TListItem;
            // Column 4 of an image's item is where this fixture puts the path of the file to send.
            image->SetSubItem(4, file);
            series->ImageItems.push_back(image);
        }
        // The tree has three levels, patient, study and series, with the matching record on each;
        // the files are reached through the series record alone.
        TElTreeItem* patient = source->Items().AddChild(nullptr, name);
        patient->Data = record('P');
        TElTreeItem* study = source->Items().AddChild(patient, "S");
        study->Data = record('S');
        source->Items().AddChild(study, "1")->Data = series;
        // Only the owning pointer moves. The dataset keeps its address, so the records made from
        // it above remain valid.
        rows.push_back(std::move(row));
        dialog->CopyTree(source.get(), dialog->ElTree1);
        // Ticks the first patient in the dialog's tree, so a test calls this function once and
        // then has its files ticked.
        dialog->ElTree1->Items().RootItem(0)->SetChecked(true);
    }
    // Adds a destination with title, host and port in columns 0 to 2, the port as text, and makes
    // it the current row. A test that leaves this out sends without a destination.
    void Node(uint16_t port)
    {
        TElTreeItem* node = dialog->ElTree2->Items().AddChild(nullptr, "Befund");
        node->SetColumnText(0, "STORESCP");
        node->SetColumnText(1, "127.0.0.2");
        node->SetColumnText(2, std::to_string(port));
        dialog->ElTree2->SetItemFocused(node);
        dialog->ElTree2->SetSelected(node);
    }
    // Answers the anonymise window once it is shown modally ("Senden" or
    // "Abbrechen"), noting its work folder.
    void Answer(bool send)
    {
        // Takes the place of the dialog's own way of showing the window, and stays in force for
        // later sends until Answer is called again.
        dialog->RunAnonymiseWindowCall = [this, send](TNewEnhancedMove& shown) {
            // ShowModal does not return before the window closes, so the click is queued first and
            // runs inside the modal loop. With the window as its context the timer is dropped if
            // the window goes.
            QTimer::singleShot(0, &shown, [this, send, &shown] {
                seenFolders.push_back(shown.workFolder);
                // Whether the folder exists has to be noted now, since it may be deleted before
                // the send returns to the test.
                seenExisting.push_back(std::filesystem::is_directory(std::string(shown.workFolder)));
                if (send)
                    shown.zColorBtn2Click();
                else
                    shown.zColorBtn1Click();
            });
            shown.ShowModal();
        };
    }
    std::vector<std::string> Jobs() { return JobTexts(false); }
    // The texts of the message windows shown so far.
    static std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        for (TfrmMessage* box : MessageWindowList)
            texts.push_back(box->ElMemo1->Text());
        return texts;
    }

    ScopedValue<TNewSeriesMove*> seriesMove;
    ScopedValue<int32_t> counter;
    std::unique_ptr<TNewSeriesMove> dialog;
    std::unique_ptr<TElTree> source;
    // Declared before the records, which point into these datasets: members go in reverse order,
    // so the records are gone first.
    std::vector<std::unique_ptr<QVDicomDataset>> rows;
    std::vector<std::unique_ptr<TItemData>> records;
    std::vector<std::string> seenFolders;
    std::vector<bool> seenExisting;
};

TEST_F(AnonymisedSend, ThePatientsWorkFolderIsNumberedWhenTakenCancelDeletesItAndSendenStoresTheAnonymisedCopies)
{
    // The send goes to a real storescp, so the test fails here if that program cannot be had.
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    transfertest::StoreScpPeer destination("STORESCP");
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    const std::string mr = devodirtest::pydicomFile("MR_small.dcm").string();
    // The slash and both angle brackets cannot stay in a folder's name and each become an
    // underscore: A/B<C> gives A_B_C_.
    Patient("A/B<C>", {ct, mr});
    Node(destination.port());
    const std::string devodir = work.path() + "/Devodir/";

    // First the send that is cancelled: the folder is there while the window is open and gone
    // afterwards, and no job has been made.
    Answer(false);
    dialog->btnSendClick();
    EXPECT_EQ((std::vector<std::string>{devodir + "A_B_C_/"}), seenFolders);
    EXPECT_EQ((std::vector<bool>{true}), seenExisting);
    EXPECT_TRUE(transfertest::FileGone(devodir + "A_B_C_"));
    EXPECT_TRUE(Jobs().empty());
    // The copy into the work folder is a step of the send: no box tells of
    // files written into a folder that is gone.
    EXPECT_EQ(std::vector<std::string>{}, Boxes());

    // With the plain name taken, the next send has to number its folder, starting at 0, and must
    // not use the one that is there.
    std::filesystem::create_directory(devodir + "A_B_C_");
    Answer(true);
    dialog->btnSendClick();
    ASSERT_EQ(2u, seenFolders.size());
    EXPECT_EQ(devodir + "A_B_C_0/", seenFolders[1]);
    // The job carries the name the copies were given, here that of the built-in row as no settings
    // were written, and not the patient's own.
    ASSERT_EQ((std::vector<std::string>{"1|Anonym"}), Jobs());
    EXPECT_TRUE(monitor->isVisible());
    // The transfer runs as a job after the click has returned, so its end has to be reached before
    // the destination is looked at.
    RunToEnd(MoveJobTable.begin()->second.get());
    EXPECT_EQ("Fertig", MoveJobTable.begin()->second->GetRecord().GetStatus())
        << MoveJobTable.begin()->second->GetOutput();
    const std::vector<std::string> received = destination.received();
    ASSERT_EQ(2u, received.size()) << destination.log();
    // A set, because the order in which the files arrive does not matter; it shows that both
    // images came and not one of them twice.
    std::set<std::string> modalities;
    for (const std::string& path : received) {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        EXPECT_EQ("Anonym", DcmText(*file.getDataset(), DCM_PatientName));
        modalities.insert(DcmText(*file.getDataset(), DCM_Modality));
    }
    EXPECT_EQ((std::set<std::string>{"CT", "MR"}), modalities);
    // The numbered folder is needed until the transfer has ended and has to be gone after it.
    EXPECT_TRUE(transfertest::FileGone(devodir + "A_B_C_0"));
    // The send told its end in the transfer monitor's row alone.
    EXPECT_EQ(std::vector<std::string>{}, Boxes());
    // The folder the test made stays.
    EXPECT_TRUE(std::filesystem::is_directory(devodir + "A_B_C_"));
}

TEST_F(AnonymisedSend, AFailedModifyRunDeletesTheWorkFolderAndMakesNoJob)
{
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    Patient("Muster^Max", {ct});
    // Nothing listens for this test: the send has to stop at the failed modify run, before the
    // destination matters.
    Node(104);
    struct Case
    {
        const char* tool;
        const char* settings;
        const char* output;
    };
    for (const Case& c : std::vector<Case>{
             {"dcmodify", "[AnonymizeTags]\nField1Group=0010\nField1Element=1002\nField1Default=x\nField1Name=Seq\n",
              "Cannot put value into non-leaf elements!"},
             {"/nonexistent/dcmodify", "", "No such file or directory"}}) {
        ScopedValue<TQVString> tool(ModifyTool, c.tool);
        Settings(c.settings);
        // Emptied for each case, so that the count and the first entry below belong to this send.
        seenFolders.clear();
        Answer(true);
        devodirtest::LogCapture log;
        dialog->btnSendClick();
        ASSERT_EQ(1u, seenFolders.size());
        // The copies still hold the patient's data after a failed run, so the whole folder has to
        // go.
        EXPECT_TRUE(transfertest::FileGone(seenFolders[0])) << c.tool;
        EXPECT_TRUE(Jobs().empty());
        EXPECT_NE(std::string::npos, log.text().find(c.output)) << log.text();
        EXPECT_TRUE(NewEnhancedMove->cancelled);
    }
}

TEST_F(AnonymisedSend, WithoutANodeRowTheAnonymisedCopiesAreDeletedAndNoJobIsMade)
{
    // No call of Node follows, so the list of destinations stays empty.
    Patient("Muster^Max", {devodirtest::pydicomFile("CT_small.dcm").string()});
    Answer(true);
    devodirtest::LogCapture log;
    dialog->btnSendClick();
    ASSERT_EQ(1u, seenFolders.size());
    // The modify run itself went well; the missing destination is noticed only afterwards, when
    // finished copies already lie in the work folder and have to be deleted.
    EXPECT_FALSE(NewEnhancedMove->cancelled);
    EXPECT_EQ(1u, log.count("No C-Store Destination selected.")) << log.text();
    EXPECT_TRUE(transfertest::FileGone(seenFolders[0]));
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(AnonymisedSend, WhenNoCandidateFolderCanBeMadeTheSendStopsWithAMessage)
{
    Patient("Voll", {devodirtest::pydicomFile("CT_small.dcm").string()});
    Node(104);
    const std::string devodir = work.path() + "/Devodir/";
    // The plain name is a link to a folder elsewhere, the numbered ones a
    // file and folders.
    devodirtest::TempFolder elsewhere("devodir-anon-elsewhere");
    std::filesystem::create_directory_symlink(elsewhere.path(), devodir + "Voll");
    devodirtest::writeFile(devodir + "Voll0", "");
    // With the plain name and number 0 these make 100 taken names, the last being Voll98. Voll99
    // stays free: the send has to give up without going on to it.
    for (int k = 1; k < 99; ++k)
        std::filesystem::create_directory(devodir + "Voll" + std::to_string(k));
    Answer(true);
    dialog->btnSendClick();
    // The failure comes before the anonymise window is opened, so the window was not shown and no
    // folder was noted.
    EXPECT_TRUE(seenFolders.empty());
    EXPECT_TRUE(Jobs().empty());
    ASSERT_EQ(1u, MessageWindowList.size());
    const std::string text = MessageWindowList.back()->ElMemo1->Text();
    const std::string details = MessageWindowList.back()->ElMemo2->Text();
    EXPECT_NE(std::string::npos, text.find("Das Verzeichnis kann nicht angelegt werden.")) << text;
    // Position 0 means that the details begin with these words, not merely that they contain them.
    EXPECT_EQ(0u, details.find("Exception Meldung:")) << details;
    // Nothing was copied anywhere, never through the link.
    EXPECT_TRUE(devodirtest::fileNamesIn(elsewhere.path()).empty());
    for (int k = 1; k < 99; ++k)
        EXPECT_TRUE(devodirtest::fileNamesIn(devodir + "Voll" + std::to_string(k)).empty());
}

// Every element of a DICOM tree (group 0002 left out) by its path: "gggg,eeee"
// at the top, "gggg,eeee[i]/gggg,eeee" inside sequence items.
void CollectElements(DcmItem& item, const std::string& prefix, std::map<std::string, std::string>& elements)
{
    for (unsigned long i = 0; i < item.card(); ++i) {
        DcmElement* element = item.getElement(i);
        if (element->getGTag() == 0x0002)
            continue;
        // Four hexadecimal digits, a comma and four more make 9 characters, which fit with the
        // closing zero. The digits are in lower case, and keys built elsewhere have to be the
        // same.
        char tag[16];
        std::snprintf(tag, sizeof tag, "%04x,%04x", element->getGTag(), element->getETag());
        const std::string path = prefix + tag;
        if (element->ident() == EVR_SQ) {
            auto* sequence = static_cast<DcmSequenceOfItems*>(element);
            // The number of items is kept as a value, "SQ2" for two, so that a lost or added item
            // shows up even if it is empty.
            elements[path] = "SQ" + std::to_string(sequence->card());
            // The prefix names the item as well: the Patient ID in the first item of (0010,1002)
            // gets the path "0010,1002[0]/0010,0020" and does not overwrite the one at the top.
            for (unsigned long k = 0; k < sequence->card(); ++k)
                CollectElements(*sequence->getItem(k), path + "[" + std::to_string(k) + "]/", elements);
            continue;
        }
        OFString value;
        element->getOFStringArray(value);
        elements[path] = value.c_str();
    }
}

TEST_F(AnonymisedSend, NoIdentifyingValueIsLeftAndEveryOtherElementIsUnchanged)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    transfertest::StoreScpPeer destination("STORESCP");
    // An element with the value the source files get and the value the settings put in its place.
    struct Identifying
    {
        DcmTagKey key;
        const char* original;
        const char* anonymised;
    };
    // The list serves four times: for the settings, for filling the source files, for the expected
    // result and for the last search, so a field added here is covered throughout.
    const std::vector<Identifying> identifying = {
        {DCM_PatientName, "Geheim^Berta", "Anonym^Eins"},
        {DCM_PatientID, "ID-778899", "ANON1"},
        {DCM_PatientBirthDate, "19611223", "19000101"},
        {DCM_PatientSex, "F", "O"},
        {DCM_InstitutionName, "Klinik Sonnenhof", "Institut"},
        {DCM_ReferringPhysicianName, "Kuckuck^Dr", "Arzt"},
        {DCM_AccessionNumber, "ACC-5566", "ACC0"},
        {DCM_StudyID, "STUDY-42", "S0"},
    };
    std::string settings = "[AnonymizeTags]\n";
    // Rows end at the first gap, so the fields are numbered from 1 without one. For i = 0 this
    // writes Field1Group=0010, Field1Element=0010, the new name as Field1Default and Field1 as the
    // field's name.
    for (size_t i = 0; i < identifying.size(); ++i) {
        char group[8];
        char element[8];
        std::snprintf(group, sizeof group, "%04X", identifying[i].key.getGroup());
        std::snprintf(element, sizeof element, "%04X", identifying[i].key.getElement());
        const std::string n = "Field" + std::to_string(i + 1);
        settings += n + "Group=" + group + "\n" + n + "Element=" + element + "\n" + n + "Default=" +
                    identifying[i].anonymised + "\n" + n + "Name=" + n + "\n";
    }
    Settings(settings);
    // A study of two images made here.
    devodirtest::TempFolder study("devodir-anon-study");
    std::vector<std::string> sources;
    // The two images differ in SOP Instance UID, instance number and last pixel. The instance
    // number is not among the changed fields, so a received file can be matched to its source by
    // it.
    for (int image = 1; image <= 2; ++image) {
        DcmFileFormat file;
        DcmDataset* dataset = file.getDataset();
        dataset->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
        dataset->putAndInsertString(DCM_SOPInstanceUID, ("1.2.826.0.1.3680043.2.1143.77." + std::to_string(image)).c_str());
        dataset->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.77.100");
        dataset->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.77.200");
        dataset->putAndInsertString(DCM_Modality, "OT");
        dataset->putAndInsertString(DCM_ConversionType, "WSD");
        dataset->putAndInsertString(DCM_InstanceNumber, std::to_string(image).c_str());
        dataset->putAndInsertString(DCM_StudyDescription, "Knie links");
        for (const Identifying& value : identifying)
            dataset->putAndInsertString(value.key, value.original);
        dataset->putAndInsertUint16(DCM_Rows, 2);
        dataset->putAndInsertUint16(DCM_Columns, 2);
        dataset->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        dataset->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        dataset->putAndInsertUint16(DCM_BitsAllocated, 8);
        dataset->putAndInsertUint16(DCM_BitsStored, 8);
        dataset->putAndInsertUint16(DCM_HighBit, 7);
        dataset->putAndInsertUint16(DCM_PixelRepresentation, 0);
        // 2 rows by 2 columns with one 8-bit sample each make exactly these 4 bytes.
        const Uint8 pixels[4] = {1, 2, 3, static_cast<Uint8>(image)};
        dataset->putAndInsertUint8Array(DCM_PixelData, pixels, 4);
        const std::string path = study.file("IMG" + std::to_string(image) + ".dcm");
        ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
        sources.push_back(path);
    }
    Patient("Geheim^Berta", sources);
    Node(destination.port());
    Answer(true);
    dialog->btnSendClick();
    ASSERT_EQ((std::vector<std::string>{"1|Anonym^Eins"}), Jobs());
    RunToEnd(MoveJobTable.begin()->second.get());
    const std::vector<std::string> received = destination.received();
    ASSERT_EQ(2u, received.size()) << destination.log();

    // The new values under the same lower-case keys that CollectElements makes, so that they can
    // be laid over its result.
    std::map<std::string, std::string> configured;
    for (const Identifying& value : identifying) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%04x,%04x", value.key.getGroup(), value.key.getElement());
        configured[tag] = value.anonymised;
    }
    for (const std::string& path : received) {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        std::map<std::string, std::string> got;
        CollectElements(*file.getDataset(), "", got);
        // Number 1 belongs to sources[0] and 2 to sources[1], whatever the order of arrival. A
        // missing element would give an empty string here, which the next line rejects.
        const std::string number = got["0020,0013"];
        ASSERT_TRUE(number == "1" || number == "2") << number;
        DcmFileFormat original;
        ASSERT_TRUE(original.loadFile(sources[number == "1" ? 0 : 1].c_str()).good());
        // Starts from all the elements of the source and replaces only the configured ones.
        // Comparing the whole maps then finds a lost, an added and a changed element alike.
        std::map<std::string, std::string> expected;
        CollectElements(*original.getDataset(), "", expected);
        for (const auto& [tag, value] : configured)
            expected[tag] = value;
        EXPECT_EQ(expected, got) << path;
        // A second look that does not depend on tags: an original value copied to another element
        // or into a sequence item would be found too. Whole values are compared, so the single
        // letter of the sex does not match inside longer text.
        for (const auto& [tag, value] : got) {
            for (const Identifying& secret : identifying)
                EXPECT_NE(std::string(secret.original), value) << tag;
        }
    }
}

} // namespace
