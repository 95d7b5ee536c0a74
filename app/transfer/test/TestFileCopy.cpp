// The copy window: target names, local copies with their index, the stop,
// the refusal without a data server, and the conversion of every frame into
// bitmaps and JPEG files rendered as the viewer paints a tile, each output
// decoded again.

#include "../../shell/test/loading/ReadingTestSupport.h"
#include "TransferTestSupport.h"

#include "ContentInv.h"
#include "DeviceContext.h"
#include "ImageStoreRecords.h"
#include "LayoutMetrics.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFileCopy.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "TzColorBtn.h"
#include "TzGauge.h"
#include "ViewerControllerCalls.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QImage>
#include <QLabel>
#include <QTimer>

#include <jpeglib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

namespace {

// An 8-bit monochrome image of rows x columns and `frames` frames, each frame
// a different gradient, with the pixel spacing text (rows\columns) when given.
std::string MakeCopyTestImage(const std::string& path, int rows, int columns, int frames, const char* spacing)
{
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    char uid[100];
    d->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    // One buffer serves all three identifiers, because putAndInsertString copies the text into the
    // data set before the next call overwrites it.
    d->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    d->putAndInsertString(DCM_StudyInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_STUDY_UID_ROOT));
    d->putAndInsertString(DCM_SeriesInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_SERIES_UID_ROOT));
    d->putAndInsertString(DCM_PatientName, "Copy^Test");
    d->putAndInsertString(DCM_PatientID, "COPY1");
    d->putAndInsertString(DCM_Modality, "OT");
    d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rows));
    d->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(columns));
    d->putAndInsertUint16(DCM_BitsAllocated, 8);
    d->putAndInsertUint16(DCM_BitsStored, 8);
    d->putAndInsertUint16(DCM_HighBit, 7);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    d->putAndInsertString(DCM_WindowCenter, "128");
    d->putAndInsertString(DCM_WindowWidth, "256");
    // A single-frame file carries no NumberOfFrames at all, so a plain image and a multi-frame
    // image both come from this helper.
    if (frames > 1)
        d->putAndInsertString(DCM_NumberOfFrames, std::to_string(frames).c_str());
    if (spacing != nullptr)
        d->putAndInsertString(DCM_PixelSpacing, spacing);
    std::vector<Uint8> pixels(static_cast<size_t>(rows) * columns * frames);
    // Frame 0 ramps from left to right, frame 1 from top to bottom, and later frames run
    // diagonally and wrap at 256. With 64 columns, x = 1 gives 1 * 255 / 63 = 4 and x = 63 gives
    // 255. std::max(1, ...) prevents a division by zero for a single row or column.
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                pixels[(static_cast<size_t>(f) * rows + y) * columns + x] =
                    static_cast<Uint8>(f == 0 ? x * 255 / std::max(1, columns - 1)
                                              : f == 1 ? y * 255 / std::max(1, rows - 1) : (x + y) % 256);
    d->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. A failed
    // write marks the test as failed, but the path is still returned.
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    return path;
}

// Bits per pixel of a BMP file (the info header's bit count), 0 when it is none.
int BmpBitCount(const std::string& bytes)
{
    // The bit count lies at offsets 28 and 29, behind the 14-byte file header and the first 14
    // bytes of the info header, so anything shorter than 30 bytes cannot be read.
    if (bytes.size() < 30 || bytes.compare(0, 2, "BM") != 0)
        return 0;
    // The value is little-endian: bytes 0x18 0x00 give 24. The casts to unsigned char keep a byte
    // above 127 from being sign-extended into the result.
    return static_cast<unsigned char>(bytes[28]) | static_cast<unsigned char>(bytes[29]) << 8;
}

// The luminance quantisation table of a JPEG file in natural order, read by
// libjpeg; empty when it cannot be read.
std::vector<int> JpegLuminanceTable(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_decompress, which can already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    std::vector<int> table;
    // Reading the header is enough, because libjpeg has loaded the tables by then; no pixel is
    // decoded. Slot 0 is where libjpeg's default compression setup puts the luminance table.
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.quant_tbl_ptrs[0] != nullptr)
        for (int i = 0; i < DCTSIZE2; ++i)
            table.push_back(info.quant_tbl_ptrs[0]->quantval[i]);
    // Destroying the decoder frees its tables. The values were copied into the vector before, so
    // the result does not depend on it.
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return table;
}

// The standard luminance table scaled to a quality as libjpeg scales it
// (baseline: every value 1 to 255).
std::vector<int> StandardLuminanceTable(int quality)
{
    static const int Standard[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // The quality must be from 1 to 100, as 0 would divide by zero. Quality 80 gives a scale of
    // 40, so the first entry 16 becomes (16 * 40 + 50) / 100 = 6; quality 25 gives 200 and doubles
    // the entries. At quality 100 the scale is 0 and the lower clamp lifts every entry to 1.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> table;
    for (int value : Standard)
        table.push_back(std::clamp((value * scale + 50) / 100, 1, 255));
    return table;
}

// Mean absolute difference of the grey values per pixel, from 0 for equal pictures up to 255.
// Pictures of different size return 1e9, so a check against an upper bound fails instead of
// reading outside the smaller one. The pictures must not be empty, since the sum is divided by the
// pixel count.
double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (a.width() * a.height());
}

// Fixture with a real TFileCopy between two temporary folders. A test sets the window's public
// fields, calls Run, and then looks at the target folder, the log and the texts gathered in seen.
// Render gives the reference picture that converted files are compared with.
class CopyWindow : public readingtest::ReadingForm
{
protected:
    CopyWindow() : source("devodir-copy-source"), target("devodir-copy-target")
    {
        useRealLibrary();
        window = std::make_unique<TFileCopy>(nullptr, form->Context);
        // The folder is passed with its slash, the same form in which the tests build the names
        // they expect.
        window->targetFolder = target.path() + "/";
    }
    // The window goes first, while the form whose context it was given, the temporary folders and
    // the FixAsymPixelSpacing setting are all still in place.
    ~CopyWindow() override { window.reset(); }

    // Runs the window as a caller does; each round of messages records the
    // label and the gauge caption.
    void Run(const std::function<void()>& eachRound = {})
    {
        // ShowModal blocks until the window closes, so the test can only look in from a timer.
        // With an interval of 0 it fires whenever the event loop gets a turn, and being local it
        // stops when Run returns. Equal samples collapse in the set, so tests ask whether a text
        // was seen, not how often.
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            seen.insert(window->Label1->text().toStdString() + "|" + window->GAU_COMPL->Caption());
            // Calling an empty std::function throws, so the default argument needs this check.
            if (eachRound)
                eachRound();
        });
        sampler.start(0);
        window->ShowModal();
        // Nothing in Run closes the window, so returning from ShowModal at all means that it ended
        // by itself or after the stop.
        EXPECT_FALSE(window->isVisible());
    }

    // copy_file throws when the target exists, so a name can be used only once per test.
    std::string Copy(const std::string& from, const std::string& name)
    {
        const std::string path = source.path() + "/" + name;
        std::filesystem::copy_file(from, path);
        return path;
    }

    // The image as the viewer paints one tile of that size over it.
    QImage Render(const std::string& path, int width, int height, bool annotations = false)
    {
        // The image is loaded into a slot of its own and painted by a viewer that is never shown.
        // The slot is unloaded at the end, because one test renders twice with the same slot
        // number.
        const int32_t slot = 10;
        allocate(slot, 1);
        EXPECT_EQ(0, form->Loader->BildInSpeicher(path, false, slot, 1, false));
        form->Loader->AddScanlineInfoToStruct(slot, 1);
        form->AddOverlayInfoToStruct(slot, 1, false);
        TFORM_MAIN viewer(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 0);
        viewer.SeriesSlot = slot;
        viewer.UpdateScrollRange();
        viewer.LayoutTiles(1);
        viewer.PAN_TEMP_1->resize(width, height);
        // Height comes before width here, the reverse of the resize above. Square tiles would hide
        // a mix-up; the 100 x 200 case "asym" is the one that can reveal it.
        viewer.FitImageToTile(slot, 1, height, width);
        viewer.SwitchButtonsOn = false;
        viewer.OverlayTextOn = viewer.OrientationLabelsOn = viewer.ScaleOn = annotations;
        QImage picture(width, height, QImage::Format_RGB32);
        // A new QImage has undefined contents. Filling it makes any area the tile does not paint
        // black, so that comparing pixel by pixel is meaningful.
        picture.fill(Qt::black);
        {
            DeviceContext dc(&picture);
            viewer.ShowLeadREP(&dc, 1, 0);
        }
        store.UnloadSeries(slot);
        return picture;
    }

    devodirtest::TempFolder source;
    devodirtest::TempFolder target;
    std::unique_ptr<TFileCopy> window;
    std::set<std::string> seen;
    // On for the whole life of the fixture. The bitmap case "asym" expects 100 x 100 pixels to
    // come out 100 wide and 200 high with this set.
    transfertest::ScopedValue<bool> fixAsym{FixAsymPixelSpacing, true};
};

// The skin's caption grows with the program's font (32 pixels at 14
// points): the phase text shows whole below it, and the gauge and the
// button below the text, all inside the window.
TEST_F(CopyWindow, ThePhaseTextShowsWholeBelowTheCaptionAtTheProgramsFontSize)
{
    // Both sizes are changed before the window is built. The local window therefore hides the
    // fixture's member of the same name, which was constructed earlier with the previous sizes.
    transfertest::ScopedValue<int32_t> fontSize(DefaultFontSize, 14);
    transfertest::ScopedValue<int32_t> titleSize(SkinTitleSize, 32);
    TFileCopy window(nullptr, form->Context);
    const auto* caption = window.findChild<QWidget*>(QStringLiteral("VistaOptikCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_GE(caption->height(), 32);
    const QRect text = window.Label1->geometry();
    EXPECT_GT(text.top(), caption->geometry().bottom());
    EXPECT_GE(text.height(), window.Label1->sizeHint().height());
    EXPECT_GT(window.GAU_COMPL->y(), text.bottom());
    EXPECT_GT(window.btnCancel->y(), window.GAU_COMPL->geometry().bottom());
    // The checks above order the text, the gauge and the button from top to bottom, so when the
    // button lies inside the window, the ones above it do not run off its lower edge.
    EXPECT_TRUE(window.rect().contains(window.btnCancel->geometry()));
}

// The plain name is tried first, then the name with 0, 1, 2 and so on in front of the extension. A
// returned name already exists as a file, which is why a second call with the same arguments moves
// on from IMG00010 to IMG00011 although nothing was written in between.
TEST_F(CopyWindow, TargetNamesMoveOnPastTakenNamesAndAreMadeAtOnce)
{
    const std::string t = target.path() + "/";
    devodirtest::writeFile(t + "IMG0001.dcm", "taken");
    EXPECT_EQ(t + "IMG00010.dcm", TFileCopy::MakeTargetName(t, "IMG0001", ".dcm"));
    EXPECT_EQ(t + "IMG00011.dcm", TFileCopy::MakeTargetName(t, "IMG0001", ".dcm"));
    EXPECT_EQ("taken", devodirtest::readFile(t + "IMG0001.dcm"));
    // The extension is appended and does not replace one the name already has.
    EXPECT_EQ(t + "name.dcm.jpg", TFileCopy::MakeTargetName(t, "name.dcm", ".jpg"));
    // A folder or a dangling link takes a name as well.
    std::filesystem::create_directory(t + "dir.bmp");
    // std::filesystem::exists follows links and would report this one as absent. Opening it for
    // creation without O_EXCL would make the file "nowhere" behind the link, which the check after
    // the next one rules out.
    ASSERT_EQ(0, ::symlink((t + "nowhere").c_str(), (t + "dir0.bmp").c_str()));
    EXPECT_EQ(t + "dir1.bmp", TFileCopy::MakeTargetName(t, "dir", ".bmp"));
    EXPECT_FALSE(std::filesystem::exists(t + "nowhere"));

    // Copies in the work folder are the user's alone; exports get the usual mode.
    const mode_t saved = ::umask(022);
    struct stat st {};
    ASSERT_EQ(0, ::stat((t + "IMG00010.dcm").c_str(), &st));
    const std::string work = GetTempDir() + "/Devodir/";
    std::filesystem::create_directories(work);
    const TQVString privateCopy = TFileCopy::MakeTargetName(work, "a", ".dcm");
    struct stat privateSt {};
    ASSERT_EQ(0, ::stat(privateCopy.c_str(), &privateSt));
    const TQVString exported = TFileCopy::MakeTargetName(t, "b", ".dcm");
    struct stat exportedSt {};
    ASSERT_EQ(0, ::stat(exported.c_str(), &exportedSt));
    ::umask(saved);
    // The mask 0777 drops the file type bits. Under the umask 022 a usual mode of 0666 becomes
    // 0644, whereas 0600 has no bits for the umask to remove, so it shows a mode requested on
    // purpose.
    EXPECT_EQ(0600u, privateSt.st_mode & 0777u);
    EXPECT_EQ(0644u, exportedSt.st_mode & 0777u);
}

TEST_F(CopyWindow, PastTheLastCandidateTheFileIsSkippedNeverOverwritten)
{
    const std::string t = target.path() + "/";
    devodirtest::writeFile(t + "x.dcm", "first");
    // The bound is inclusive: together with the plain x.dcm this takes x0.dcm to x50000.dcm, so no
    // candidate is left. The files stay empty because only their names matter.
    for (int i = 0; i <= 50000; ++i) {
        const int fd = ::open((t + "x" + std::to_string(i) + ".dcm").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    devodirtest::writeFile(t + "x50000.dcm", "last");
    devodirtest::LogCapture log;
    // An empty string means that no target could be made. The last candidate was given contents
    // beforehand, so falling back to it and overwriting it would show in the next check.
    EXPECT_EQ("", TFileCopy::MakeTargetName(t, "x", ".dcm"));
    EXPECT_EQ("last", devodirtest::readFile(t + "x50000.dcm"));
    EXPECT_EQ(1u, log.count("up to number 50000 is taken"));
}

TEST_F(CopyWindow, LocalFilesAreCopiedWritableNamedAndIndexed)
{
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    const std::string mr = devodirtest::pydicomFile("MR_small.dcm").string();
    const std::string img = Copy(ct, "IMG0001");
    ::chmod(img.c_str(), 0444);
    const std::string t = target.path() + "/";
    // This file takes the plain name, which forces the number onto the first copy, and it later
    // lies among the files the index has to deal with without being listed as an image.
    devodirtest::writeFile(t + "IMG0001.dcm", "not an image");
    TQVString names;
    window->copiedNames = &names;
    // The empty line in the middle and the newline at the end must not count as files; the caption
    // "1 von 2" checked below confirms it.
    window->fileList = img + "\n\n" + Copy(mr, "MR") + "\n";
    Run();

    EXPECT_EQ(t + "IMG00010.dcm " + t + "MR.dcm ", names);
    EXPECT_TRUE(devodirtest::readFile(ct) == devodirtest::readFile(t + "IMG00010.dcm"));
    EXPECT_TRUE(devodirtest::readFile(mr) == devodirtest::readFile(t + "MR.dcm"));
    // The source was set to 0444, so a copy that took over its mode would not be writable by an
    // ordinary user.
    EXPECT_EQ(0, ::access((t + "IMG00010.dcm").c_str(), W_OK));
    EXPECT_TRUE(seen.count("Bitte warten, Bilder werden kopiert ...| 1 von 2 fertig")) << ::testing::PrintToString(seen);
    // The count is 3 here, not 2: the target folder holds the two copies and the text file
    // IMG0001.dcm. Only the two images end up as rows.
    EXPECT_TRUE(seen.count("Bitte warten, Index wird erstellt ...| 1 von 3 fertig")) << ::testing::PrintToString(seen);

    // The index lists the two images, read back as an import reads it: the
    // counted rows, then the header and a line of study values for each.
    const std::vector<TQVString> lines = ContentInvLines(devodirtest::readFile(t + "content.inv"));
    // One line with the count, two rows, the study header and two lines of study values make six,
    // which puts the header at index 3.
    ASSERT_EQ(6u, lines.size());
    ASSERT_EQ(2, ContentInvRowCount(lines[0]));
    EXPECT_EQ(lines[3], ContentInvStudyHeader);
    // The reader gets the folder without its trailing slash, yet the File column is expected to
    // come back as a full path.
    ContentInvReader reader(t.substr(0, t.size() - 1), nullptr);
    std::deque<ContentInvRow> rows;
    for (TQVString line : lines)
        reader.Take(std::move(line), rows);
    EXPECT_TRUE(reader.Done());
    ASSERT_EQ(2u, rows.size());
    // Each file with the study time it carries.
    std::map<std::string, std::string> studyTimes;
    // Collecting the rows in a map keyed by file makes the comparison independent of the order in
    // which the index lists them.
    for (const ContentInvRow& row : rows)
        studyTimes[row.columns[ScanColumn::File]] = row.columns[ScanColumn::StudyTime];
    EXPECT_EQ((std::map<std::string, std::string>{{t + "IMG00010.dcm", "072730"}, {t + "MR.dcm", "185059"}}),
              studyTimes);
}

TEST_F(CopyWindow, NoIndexWhenNotAskedAndAFailedCopyIsCountedAtTheEnd)
{
    const std::string t = target.path() + "/";
    window->createIndex = false;
    // The unreadable file comes first, so the run has to carry on past a failure to reach CT. The
    // folder check then shows that the failed copy left no empty file behind and that no index was
    // written.
    window->fileList = source.path() + "/missing\n" + Copy(devodirtest::pydicomFile("CT_small.dcm").string(), "CT");
    devodirtest::LogCapture log;
    Run();
    EXPECT_EQ((std::vector<std::string>{"CT.dcm"}), devodirtest::fileNamesIn(t));
    EXPECT_EQ(1u, log.count("cannot read " + source.path() + "/missing"));
    EXPECT_EQ(1u, log.count("1 of 2 files failed"));
}

// The stop is requested as soon as the first target exists, possibly while it is still being
// written. A.dcm must nevertheless be complete, while B and C are not started. The index option
// was left at its default, so its absence is due to the stop.
TEST_F(CopyWindow, AbbrechenFinishesTheCurrentFileAndWritesNoIndex)
{
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    window->fileList = Copy(ct, "A") + "\n" + Copy(ct, "B") + "\n" + Copy(ct, "C");
    Run([this] {
        if (std::filesystem::exists(target.path() + "/A.dcm") && window->btnCancel->isEnabled())
            window->btnCancelClick();
    });
    EXPECT_TRUE(window->stopRequested);
    EXPECT_EQ((std::vector<std::string>{"A.dcm"}), devodirtest::fileNamesIn(target.path()));
    EXPECT_TRUE(devodirtest::readFile(ct) == devodirtest::readFile(target.path() + "/A.dcm"));
}

// No server is registered in this fixture. The message must appear once, and Run must return
// instead of waiting for an answer.
TEST_F(CopyWindow, AnArchiveSourceWithoutDataServerIsLoggedAndTheWindowCloses)
{
    window->archiveSource = true;
    window->fileList = "1.2.3/4.dcm\n";
    devodirtest::LogCapture log;
    Run();
    EXPECT_EQ(1u, log.count("no DATA server"));
    EXPECT_TRUE(devodirtest::fileNamesIn(target.path()).empty());
}

// One conversion: the source image, the two selections made in the window, and the expected size
// and depth. With rows 0 the sample CT is used and columns and spacing are ignored. sizeIndex 0
// keeps the image's own size and 1 fits it into 500 x 500; colourIndex 0 gives 24 bits and 1 gives
// 32.
struct BitmapCase
{
    // Also the suffix of the test's name, so it must be unique and, as googletest requires,
    // consist of letters, digits or underscores. Generated images use it as their file name too.
    const char* name;
    int rows;
    int columns;
    const char* spacing;
    int32_t sizeIndex;
    int32_t colourIndex;
    int width;
    int height;
    int bits;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// besides the one CopyWindow already has.
class CopyWindowBitmaps : public CopyWindow, public ::testing::WithParamInterface<BitmapCase>
{
};

TEST_P(CopyWindowBitmaps, EachImageBecomesABitmapOfItsSizeAndDepthEqualToTheTilePaint)
{
    const BitmapCase& c = GetParam();
    const std::string path = c.rows == 0 ? devodirtest::pydicomFile("CT_small.dcm").string()
                                         : MakeCopyTestImage(source.path() + "/" + c.name, c.rows, c.columns, 1,
                                                             c.spacing);
    window->outputFormat = 1;
    window->sizeIndex = c.sizeIndex;
    window->colourIndex = c.colourIndex;
    window->fileList = path;
    Run();
    const std::string name = std::filesystem::path(path).filename().string();
    ASSERT_EQ((std::vector<std::string>{name + ".bmp"}), devodirtest::fileNamesIn(target.path()));
    const std::string bytes = devodirtest::readFile(target.path() + "/" + name + ".bmp");
    EXPECT_EQ(c.bits, BmpBitCount(bytes));
    QImage written;
    ASSERT_TRUE(written.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                                     "BMP"));
    EXPECT_EQ(QSize(c.width, c.height), written.size());
    const QImage painted = Render(path, c.width, c.height);
    // A bitmap is lossless, so exact equality is required. QImage treats pictures of different
    // formats as unequal, so both are first brought to RGB32.
    EXPECT_EQ(painted.convertToFormat(QImage::Format_RGB32), written.convertToFormat(QImage::Format_RGB32));
}

// "odd" has 511 columns and is expected 512 wide. In "asym" the rows lie 0.5 apart and the columns
// 0.25, so the height doubles to 200 to keep the proportions. In "zero" a spacing of 0 yields no
// ratio, and the image keeps its 100 x 100.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CopyWindowBitmaps,
    ::testing::Values(BitmapCase{"CT24", 0, 0, nullptr, 0, 0, 128, 128, 24},
                      BitmapCase{"CT32", 0, 0, nullptr, 0, 1, 128, 128, 32},
                      BitmapCase{"fitted", 0, 0, nullptr, 1, 0, 500, 500, 24},
                      BitmapCase{"odd", 512, 511, nullptr, 0, 0, 512, 512, 24},
                      BitmapCase{"asym", 100, 100, "0.5\\0.25", 0, 0, 100, 200, 24},
                      BitmapCase{"zero", 100, 100, "0\\0.25", 0, 0, 100, 100, 24}),
    [](const ::testing::TestParamInfo<BitmapCase>& info) { return std::string(info.param.name); });

TEST_F(CopyWindow, EveryFrameBecomesAJpegAtTheChosenQuality)
{
    const std::string path = MakeCopyTestImage(source.path() + "/name.dcm", 64, 64, 3, nullptr);
    window->outputFormat = 2;
    window->qualityIndex = 2;
    window->fileList = path;
    Run();
    const std::string t = target.path() + "/";
    EXPECT_EQ((std::vector<std::string>{"name.dcm.jpg", "name.dcm0.jpg", "name.dcm1.jpg"}),
              devodirtest::fileNamesIn(target.path()));
    // Listed in frame order: frame 0 gets the plain name, and frame n after it gets the number n -
    // 1, because each later frame finds the earlier names taken.
    const char* files[] = {"name.dcm.jpg", "name.dcm0.jpg", "name.dcm1.jpg"};
    const int32_t slot = 10;
    allocate(slot, 1);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // The quality is not stored in a JPEG file as such, but the table reveals it: index 2 must
        // produce the table for quality 80.
        EXPECT_EQ(StandardLuminanceTable(80), JpegLuminanceTable(t + files[frame]));
        QImage written(QString::fromStdString(t + files[frame]));
        ASSERT_FALSE(written.isNull());
        // The frame's own render, frame by frame.
        ASSERT_EQ(0, form->Loader->BildInSpeicher(path, false, slot, 1, false));
        // The frame is chosen after loading and before the viewer fits and paints the image. This
        // step is why the test repeats the painting instead of calling Render, which has no way to
        // select a frame.
        store.GetDataChange(slot, 1)->CurrentFrame = frame;
        TFORM_MAIN viewer(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 0);
        viewer.SeriesSlot = slot;
        viewer.UpdateScrollRange();
        viewer.LayoutTiles(1);
        viewer.PAN_TEMP_1->resize(64, 64);
        viewer.FitImageToTile(slot, 1, 64, 64);
        viewer.SwitchButtonsOn = viewer.OverlayTextOn = viewer.OrientationLabelsOn = viewer.ScaleOn = false;
        QImage painted(64, 64, QImage::Format_RGB32);
        {
            DeviceContext dc(&painted);
            viewer.ShowLeadREP(&dc, 1, 0);
        }
        // JPEG loses detail, so the file is allowed to differ by up to 3 grey levels on average
        // instead of having to match exactly.
        EXPECT_LT(MeanDifference(painted, written), 3.0);
        // Frames differ, so each file holds its own frame.
        if (frame > 0) {
            // A horizontal and a vertical ramp over 0 to 255 differ by about 85 levels on average,
            // well above 20, so writing the first frame three times would fail here. Frame 0 is
            // left out because it would be compared with itself.
            EXPECT_GT(MeanDifference(written, QImage(QString::fromStdString(t + files[0]))), 20.0);
        }
    }
}

// The same image is rendered twice, with and without annotations. The exported file must equal the
// annotated one exactly, and the counts then show that the annotations really changed the picture,
// as two equally bare pictures would match as well.
TEST_F(CopyWindow, WithAnnotationsTheOverlaysShowWithoutThemThePictureIsTheImageAlone)
{
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    window->outputFormat = 1;
    window->sizeIndex = 1;
    window->withAnnotations = true;
    window->fileList = ct;
    Run();
    QImage with(QString::fromStdString(target.path() + "/CT_small.dcm.bmp"));
    ASSERT_FALSE(with.isNull());
    const QImage without = Render(ct, 500, 500, false);
    const QImage annotated = Render(ct, 500, 500, true);
    EXPECT_EQ(annotated.convertToFormat(QImage::Format_RGB32), with.convertToFormat(QImage::Format_RGB32));
    // The orientation marks stand at the edges' middles, over the image.
    int differing = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            differing += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
    EXPECT_GT(differing, 20);
    int top = 0;
    // The window is 40 columns around the centre x = 250 and the top 20 rows, 800 pixels in all.
    // More than 5 of them must differ for a mark to count as present at the top edge.
    for (int y = 0; y < 20; ++y)
        for (int x = 230; x < 270; ++x)
            top += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
    EXPECT_GT(top, 5);
}

} // namespace
