/*
 * Helpers that carry DICOM bytes from a file or a made-up image to the renderer and read single
 * pixels back from the bitmap it fills. Bytes reach the renderer in a movable global block owned
 * by Hdo, so the Hdo has to outlive each call that uses its handle. Failures to read or write a
 * file are thrown, while Render hands back the status for the test to judge. Tests that draw text
 * need EnsureGuiApplication first.
 */
#include "ImagingTestSupport.h"

#include "FileBytes.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/oflog/oflog.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// DCMTK's own messages would only clutter the test output.
struct QuietToolkit {
    // Runs when the global object below is constructed, so a test needs no set-up call for it.
    QuietToolkit() { OFLog::configure(OFLogger::FATAL_LOG_LEVEL); }
} quietToolkit;

} // namespace

namespace imaging_test {

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

Hdo::Hdo(const std::vector<uint8_t>& bytes)
{
    handle_ = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* data = GlobalLock(handle_);
    // An empty vector may return a null data(), which memcpy must not get even for zero bytes.
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(handle_);
}

Hdo::~Hdo()
{
    if (handle_ != nullptr) {
        // The library is told while the handle is still valid, so this comes before GlobalFree. A
        // moved-from Hdo holds null and skips both.
        P_FreeOffisDataset(handle_);
        GlobalFree(handle_);
    }
}

Hdo Hdo::FromFile(const std::string& name)
{
    return Hdo(ReadFileBytes(name.find('/') == std::string::npos ? kTestFiles + name : name));
}

std::vector<uint8_t> Hdo::Bytes() const
{
    const auto* data = static_cast<const uint8_t*>(GlobalLock(handle_));
    std::vector<uint8_t> bytes(data, data + GlobalSize(handle_));
    GlobalUnlock(handle_);
    return bytes;
}

std::vector<uint8_t> FileBytes(DcmFileFormat& file, E_TransferSyntax xfer)
{
    std::vector<uint8_t> out;
    const OFCondition status = WriteDicomBytes(file, xfer, out);
    if (status.bad())
        throw std::runtime_error(status.text());
    return out;
}

DcmFileFormat MakeGreyImage(uint16_t rows, uint16_t columns, int (*value)(int x, int y), bool signedValues)
{
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, "2.25.1");
    ds.putAndInsertString(DCM_StudyInstanceUID, "2.25.2");
    ds.putAndInsertString(DCM_SeriesInstanceUID, "2.25.3");
    ds.putAndInsertString(DCM_Modality, "OT");
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_Rows, rows);
    ds.putAndInsertUint16(DCM_Columns, columns);
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    ds.putAndInsertUint16(DCM_BitsStored, 16);
    ds.putAndInsertUint16(DCM_HighBit, 15);
    ds.putAndInsertUint16(DCM_PixelRepresentation, signedValues ? 1 : 0);
    // Widened before multiplying: 65535 x 65535 would overflow int.
    std::vector<Uint16> pixels(size_t(rows) * columns);
    // Rows are stored top first. The cast keeps the low 16 bits, so -1 is stored as 0xFFFF and
    // reads as -1 again when signedValues is set.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            pixels[size_t(y) * columns + x] = static_cast<Uint16>(value(x, y));
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    return file;
}

uint8_t GreyAt(const BITMAPHANDLE& bitmap, int x, int y)
{
    // Bitmap rows run bottom up: with Height 4, y = 0 is found in stored row 3. BytesPerLine is
    // the row step, as it may include padding.
    return bitmap.Data[size_t(bitmap.Height - 1 - y) * size_t(bitmap.BytesPerLine) + size_t(x)];
}

void ColourAt(const BITMAPHANDLE& bitmap, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b)
{
    const uint8_t* p = bitmap.Data.data() + size_t(bitmap.Height - 1 - y) * size_t(bitmap.BytesPerLine) + size_t(x) * 3;
    b = p[0];
    g = p[1];
    r = p[2];
}

int16_t Render(HGLOBAL hdo, BITMAPHANDLE& bitmap, tagCW* cw, int32_t frame, VoiLutParam* voi, std::string* stateText,
               std::string* stateTextMore)
{
    tagCtrl ctrl;
    ctrl.Frame = frame;
    return P_GenerateLeadBitmap(hdo, &bitmap, &ctrl, cw, nullptr, voi, "", stateText, stateTextMore, nullptr, nullptr,
                                nullptr, 0, 0, nullptr);
}

} // namespace imaging_test

#include <QGuiApplication>

#include <cstdlib>

namespace imaging_test {

void EnsureGuiApplication()
{
    if (QGuiApplication::instance() != nullptr)
        return;
    // The last argument 0 keeps a platform already set in the environment. It must precede the
    // constructor, which reads the variable.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QGuiApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "imaging_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

} // namespace imaging_test
