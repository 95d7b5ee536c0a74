// Real DICOM files that nobody here wrote (Debian's python3-pydicom): load,
// read through the interface, save as the program saves, load again, and the
// datasets encode to the same bytes.

#include "DataModelTestSupport.h"
#include "QVDicomDataset.h"
#include "QVException.h"
#include "QVValueType.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Takes real DICOM files through the data model: load, read single elements, save, load again, and
// compare the encoded bytes. The parameter table gives the values expected from the loaded file,
// so a reading error shows up even where saving and reloading would repeat it. Two further tests
// feed damaged input and check the state the dataset is left in after the exception.
struct FileCase {
    const char* file;
    const char* patientName;
    uint16_t rows;
    double pixelSpacing;
    const char* studyDate; // ISO
    const char* modality;
    const char* sopInstanceUID;
};

// GoogleTest uses this to print the parameter, and finds it because it shares the namespace of
// FileCase.
std::ostream& operator<<(std::ostream& os, const FileCase& c)
{
    return os << c.file;
}

using dmtest::encoded;

class RealFiles : public ::testing::TestWithParam<FileCase>
{
protected:
    static void SetUpTestSuite() { dmtest::loadProgramDictionaries(); }
};

TEST_P(RealFiles, LoadReadSaveReloadGivesTheSameBytes)
{
    const FileCase& c = GetParam();
    const auto path = dmtest::pydicomFile(c.file);
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " (python3-pydicom) is missing";

    QVDicomDataset dataset;
    dataset.loadFile(TQVString(path.string()));
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientName, 0)), c.patientName);
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_Modality, 0)), c.modality);
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_SOPInstanceUID, 0)), c.sopInstanceUID);
    auto rows = dataset.getElement(QVTagAddress(DCM_Rows, 0));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->getValueType(), VT_UINT16);
    EXPECT_EQ(rows->getUint16(), c.rows);
    EXPECT_TRUE(rows->isEqual(std::to_string(c.rows), rows->getValueType()));
    auto spacing = dataset.getElement(QVTagAddress(DCM_PixelSpacing, 0));
    ASSERT_NE(spacing, nullptr);
    EXPECT_DOUBLE_EQ(spacing->getFloat64(), c.pixelSpacing);
    auto studyDate = dataset.getElement(QVTagAddress(DCM_StudyDate, 0));
    OFString iso;
    // OFTrue asks for the separators: 20040119 becomes 2004-01-19.
    studyDate->getDate().getISOFormattedDate(iso, OFTrue);
    EXPECT_EQ(iso, c.studyDate);
    auto instance = dataset.getElement(QVTagAddress(DCM_InstanceNumber, 0));
    EXPECT_EQ(instance->getSint32(), 1);
    auto pixels = dataset.getElement(QVTagAddress(DCM_PixelData, 0));
    ASSERT_NE(pixels, nullptr);
    // The images are square with two bytes per pixel, so the rows also serve as columns: 128 * 128
    // * 2 = 32768 bytes for the CT file.
    EXPECT_EQ(pixels->getLength(), static_cast<uint32_t>(c.rows) * c.rows * 2);

    dmtest::TempFolder dir;
    const TQVString saved = dir.file("saved.dcm");
    dataset.saveFile(saved);
    QVDicomDataset reloaded;
    reloaded.loadFile(saved);

    const std::string before = encoded(dataset);
    const std::string after = encoded(reloaded);
    // Sizes are compared apart from the bytes so that a failure names two numbers; the next check
    // is an EXPECT_TRUE because EXPECT_EQ would print both datasets.
    EXPECT_EQ(before.size(), after.size());
    EXPECT_TRUE(before == after) << "encoded bytes differ";
    EXPECT_TRUE(reloaded.compare(dataset));
}

// The three MR rows expect identical values, so differences in how the files are encoded must not
// show through the interface.
INSTANTIATE_TEST_SUITE_P(
    DataModelFiles, RealFiles,
    ::testing::Values(FileCase{"CT_small.dcm", "CompressedSamples^CT1", 128, 0.661468, "2004-01-19", "CT",
                               "1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322"},
                      FileCase{"MR_small.dcm", "CompressedSamples^MR1", 64, 0.3125, "2004-08-26", "MR",
                               "1.3.6.1.4.1.5962.1.1.4.1.1.20040826185059.5457"},
                      FileCase{"MR_small_bigendian.dcm", "CompressedSamples^MR1", 64, 0.3125, "2004-08-26", "MR",
                               "1.3.6.1.4.1.5962.1.1.4.1.1.20040826185059.5457"},
                      FileCase{"MR_small_implicit.dcm", "CompressedSamples^MR1", 64, 0.3125, "2004-08-26", "MR",
                               "1.3.6.1.4.1.5962.1.1.4.1.1.20040826185059.5457"}));

TEST(RealFileFailures, TruncatedFileIsRefused)
{
    const auto path = dmtest::pydicomFile("MR_truncated.dcm");
    ASSERT_TRUE(std::filesystem::exists(path));
    QVDicomDataset dataset;
    EXPECT_THROW(dataset.loadFile(TQVString(path.string())), QVException);
    // A refused file leaves no DCMTK dataset at all, whereas a refused stream in the next test
    // leaves an empty one.
    EXPECT_EQ(dataset.getDcmDataset(), nullptr);
}

TEST(RealFileFailures, CutStreamsOfARealDatasetNeverCrash)
{
    dmtest::loadProgramDictionaries();
    QVDicomDataset dataset;
    dataset.loadFile(TQVString(dmtest::pydicomFile("MR_small.dcm").string()));
    const std::string bytes = encoded(dataset);
    // A cut inside the pixel data at the end, and cuts spread over the dataset.
    for (size_t cut = 7; cut < bytes.size(); cut += 97) {
        QVDicomDataset target;
        std::istringstream in(bytes.substr(0, cut));
        // A cut can fall between two elements and leave a shorter dataset that still reads, so no
        // exception is demanded here. Where one is thrown, no element may remain from the part
        // read before it.
        try {
            target.readDatasetFromStream(in);
        } catch (const QVException&) {
            EXPECT_EQ(target.getDcmDataset()->card(), 0u) << "cut at " << cut;
        }
    }
    QVDicomDataset target;
    // With one byte missing the last element cannot be complete, so here the exception is
    // required.
    std::istringstream in(bytes.substr(0, bytes.size() - 1));
    EXPECT_THROW(target.readDatasetFromStream(in), QVException);
    EXPECT_EQ(target.getDcmDataset()->card(), 0u);
}

} // namespace
