// The DICOM printer's side of the print window: the page picture, its
// resolution from the film size, colour printing, the print queue's spool
// folder, and film printing through the queue: each DICOM printer page
// becomes a page image (".dcm") and a job file (".dpj") in the spool folder.
// The queue takes a pair once the job file exists under its final name, so
// the image is complete before the job is written, and a page whose image
// could not be made leaves nothing behind.

#include "TImagePrinter.h"

#include "DeviceContext.h"
#include "DicomPrinterLookup.h"
#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "ImagingEntries.h"
#include "PrintPageParts.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TFORM_MAIN.h"
#include "TIniFile.h"
#include "TPanel.h"
#include "TRegistry.h"
#include "TzComboBox.h"
#include "ViewerControllerCalls.h"
#include "WinTime.h"
#include "WriteFileSafely.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t DefaultPrintDpi = 600;
const char* const SpoolKey = "SOFTWARE\\Quorvel GmbH\\Tessory\\Paths";

QImage MakeRgbPage(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return {};
    return QImage(width, height, QImage::Format_RGB888);
}

// Inches of one dimension of a film size ("14IN", "35CM", "8_5IN"): the
// number at its start; 0 for another unit or no number.
float FilmDimensionInches(const TQVString& dimension)
{
    if (dimension.size() < 2)
        return 0.0f;
    const TQVString unit = dimension.substr(dimension.size() - 2);
    const std::string number = dimension.substr(0, dimension.size() - 1);
    if (unit == "IN")
        return static_cast<float>(std::strtod(number.c_str(), nullptr));
    if (unit == "CM")
        return static_cast<float>(std::strtol(number.c_str(), nullptr, 10)) / 2.54f;
    return 0.0f;
}

} // namespace

std::unique_ptr<PrintTarget> TImagePrinter::GetDicomPrintDC(int32_t width, int32_t height)
{
    QV_LOG(QV_LOG_TRACE, "GetDicomPrintDC");
    const auto make = [this](int32_t w, int32_t h) { return MakeDicomPage ? MakeDicomPage(w, h) : MakeRgbPage(w, h); };
    QImage page = make(width, height);
    if (page.isNull())
        page = make(static_cast<int32_t>(std::trunc(width * 0.5)), static_cast<int32_t>(std::trunc(height * 0.5)));
    if (page.isNull()) {
        QV_LOG(QV_LOG_ERROR, "GetDicomPrintDC: no page of " << width << " x " << height << " pixels");
        return nullptr;
    }
    return std::make_unique<PrintTarget>(std::move(page));
}

int32_t TImagePrinter::GetRealDPI()
{
    QV_LOG(QV_LOG_TRACE, "GetRealDPI");
    IQVDataset* record = IsWindowsPrinter ? nullptr : chosenDicomPrinter(nullptr);
    if (record == nullptr)
        return DefaultPrintDpi;
    const TQVString film = record->getElementValue(QVTagAddress(0x9913, 0x1010, 0));
    size_t separator = film.find('X');
    if (separator == TQVString::npos)
        separator = film.find('x');
    if (separator == TQVString::npos)
        return DefaultPrintDpi;
    // The page's width lies along the film's first dimension in portrait,
    // along its second in landscape.
    const TQVString across = m_dicomLandscape ? film.substr(separator + 1) : film.substr(0, separator);
    const float inches = FilmDimensionInches(across);
    if (!(inches > 0.0f))
        return DefaultPrintDpi;
    return static_cast<int32_t>(std::trunc(static_cast<float>(DicomPageWidth) / inches));
}

bool TImagePrinter::DicomRGBPrint()
{
    QV_LOG(QV_LOG_TRACE, "DicomRGBPrint");
    IQVDataset* record = chosenDicomPrinter(nullptr);
    if (record == nullptr)
        return false;
    return TQVString(record->getElementValue(QVTagAddress(0x9913, 0x101E, 0))).toLower().find("color") !=
           TQVString::npos;
}

TQVString TImagePrinter::GetSpoolDirectory()
{
    QV_LOG(QV_LOG_TRACE, "GetFreeFilenameInSpoolDirectory");
    const TQVString fallback = GetTempDir() + "/spool/";
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!registry.OpenKey(SpoolKey, true) || !registry.ValueExists("Queue"))
            return fallback;
        const TQVString queue = registry.ReadString("Queue");
        return queue.empty() ? fallback : queue;
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "GetSpoolDirectory: " << e.what());
        return fallback;
    }
}

// ---- film printing through the print queue --------------------------------

namespace {

constexpr size_t GreyHeaderSize = 1068;
constexpr size_t BitmapInfoHeaderSize = 40;
constexpr int32_t GreyLevels = 256;
constexpr int32_t MaxNameAttempts = 100000;
constexpr const char* JobSection = "DPJ";

void PutLe32(uint8_t* at, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutLe16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

bool PathExists(const TQVString& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void RemoveSpoolFile(const TQVString& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        QV_LOG(QV_LOG_ERROR, "Cannot remove the spool file " << path << ": " << std::strerror(errno));
}

// Writes the bytes into a new file of that name (links not followed);
// false, with nothing left under the name, when any of it fails.
bool WriteNewSpoolFile(const TQVString& path, const uint8_t* bytes, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        QV_LOG(QV_LOG_ERROR, "Cannot create the page image " << path << ": " << std::strerror(errno));
        return false;
    }
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            QV_LOG(QV_LOG_ERROR, "Cannot write the page image " << path << ": " << std::strerror(errno));
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        QV_LOG(QV_LOG_ERROR, "Cannot write the page image " << path << ": " << std::strerror(errno));
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// A page image the library reported as written: there, and not empty.
bool PageImageWritten(const TQVString& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

TQVString RecordText(IQVDataset& record, uint16_t element)
{
    return record.getElementValue(QVTagAddress(0x9913, element, 0));
}

// The port element read as a number; 0 when it holds none.
int32_t RecordPort(IQVDataset& record)
{
    try {
        const std::unique_ptr<IQVDataElement> element = record.getElement(QVTagAddress(0x9913, 0x1006, 0));
        return element != nullptr ? element->getSint32() : 0;
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, "CreatePrintJob: the printer's port is no number: " << e.what());
        return 0;
    }
}

} // namespace

TQVString SpoolBaseName(uint32_t tick)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    TQVString name;
    do {
        name.insert(name.begin(), digits[tick % 32]);
        tick /= 32;
    } while (tick != 0);
    return name;
}

uint32_t TImagePrinter::spoolTick()
{
    return TickCountCall ? TickCountCall() : GetTickCount();
}

TQVString TImagePrinter::GetFreeFilenameInSpoolDirectory()
{
    QV_LOG(QV_LOG_TRACE, "GetFreeFilenameInSpoolDirectory");
    uint32_t tick = spoolTick();
    for (int32_t attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const TQVString base = SpoolBaseName(tick);
        const TQVString stem = SpoolPath + "/" + base;
        if (!PathExists(stem + ".dcm") && !PathExists(stem + ".dpj")) {
            // The job's name is reserved by its ".tmp": another instance
            // choosing the same name in the same millisecond finds it taken.
            const TQVString reserved = stem + ".tmp";
            const int fd = ::open(reserved.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                return base;
            }
            if (errno != EEXIST) {
                QV_LOG(QV_LOG_ERROR, "Cannot reserve the spool name " << reserved << ": " << std::strerror(errno));
                return TQVString();
            }
        }
        // Taken: the next name comes with the next tick.
        uint32_t next = spoolTick();
        while (next == tick) {
            ::usleep(100);
            next = spoolTick();
        }
        tick = next;
    }
    QV_LOG(QV_LOG_ERROR, "No free spool name in " << SpoolPath);
    return TQVString();
}

bool TImagePrinter::DIB8BitFromMemoryDC(const QImage* bitmap, PrintDib& dib)
{
    QV_LOG(QV_LOG_TRACE, "DIB8BitFromMemoryDC");
    dib.FreeGrey();
    dib.Bitmap = nullptr;
    const int32_t W = bitmap != nullptr ? bitmap->width() : 0;
    const int32_t H = bitmap != nullptr ? bitmap->height() : 0;
    const size_t pixels = static_cast<size_t>(std::max(W, 0)) * static_cast<size_t>(std::max(H, 0));

    dib.Header = GlobalAlloc(GHND, GreyHeaderSize);
    dib.GreyBits = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(pixels, 1));
    auto* header = static_cast<uint8_t*>(GlobalLock(dib.Header));
    auto* bits = static_cast<uint8_t*>(GlobalLock(dib.GreyBits));
    if (header == nullptr || bits == nullptr) {
        if (header != nullptr)
            GlobalUnlock(dib.Header);
        if (bits != nullptr)
            GlobalUnlock(dib.GreyBits);
        dib.FreeGrey();
        QV_LOG(QV_LOG_ERROR, "DIB8BitFromMemoryDC: no memory for a grey page of " << W << " x " << H);
        if (Application != nullptr)
            Application->MessageBox("GetLastError: " + TQVString(std::strerror(ENOMEM)),
                                    "Druck Fehler - Speicheranforderung für GetDiBits", MB_OK);
        return false;
    }
    PutLe32(header, BitmapInfoHeaderSize);
    PutLe32(header + 4, static_cast<uint32_t>(W));
    PutLe32(header + 8, static_cast<uint32_t>(H));
    PutLe16(header + 12, 1);
    PutLe16(header + 14, 8);
    PutLe32(header + 16, 0);
    PutLe32(header + 20, static_cast<uint32_t>(pixels));
    PutLe32(header + 32, GreyLevels);
    PutLe32(header + 36, GreyLevels);
    for (int32_t i = 0; i < GreyLevels; ++i) {
        uint8_t* entry = header + BitmapInfoHeaderSize + 4 * static_cast<size_t>(i);
        entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);
    }
    std::memset(bits, 255, pixels);
    GlobalUnlock(dib.Header);

    bool complete = false;
    const QImage rgb = W > 0 && H > 0 ? bitmap->convertToFormat(QImage::Format_RGB888) : QImage();
    if (rgb.isNull()) {
        QV_LOG(QV_LOG_ERROR, "DIB8BitFromMemoryDC: the page has no pixels");
        if (Application != nullptr)
            Application->MessageBox("GetLastError: " + TQVString(std::strerror(EINVAL)), "Druck Fehler - GetDiBits",
                                    MB_OK);
    } else {
        dib.Bitmap = bitmap;
        complete = true;
        // Scan line 0 is the bottom row of the page.
        for (int32_t y = 0; y < H; ++y) {
            if (ReadScanLineCall && !ReadScanLineCall(y)) {
                QV_LOG(QV_LOG_ERROR, "DIB8BitFromMemoryDC: scan line " << y << " could not be read");
                if (Application != nullptr)
                    Application->MessageBox("GetLastError: " + TQVString(std::strerror(EIO)),
                                            "Druck Fehler - Speicheranforderung für GetDiBits", MB_OK);
                complete = false;
                break;
            }
            const uint8_t* row = rgb.constScanLine(H - 1 - y);
            uint8_t* out = bits + static_cast<size_t>(y) * static_cast<size_t>(W);
            for (int32_t x = 0; x < W; ++x) {
                const uint8_t* p = row + 3 * static_cast<size_t>(x);
                out[x] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
            }
        }
    }
    GlobalUnlock(dib.GreyBits);
    return complete;
}

void TImagePrinter::discardSpoolPair(const TQVString& folder, const TQVString& base)
{
    RemoveSpoolFile(folder + "/" + base + ".dcm");
    RemoveSpoolFile(folder + "/" + base + ".tmp");
}

bool TImagePrinter::CreatePrintJob(const TQVString& folder, const TQVString& base)
{
    QV_LOG(QV_LOG_TRACE, "CreatePrintJob");
    const TQVString stem = folder + "/" + base;
    IQVDataset* record = FindDicomPrinter(PrinterList->Text());
    if (record == nullptr) {
        QV_LOG(QV_LOG_ERROR, "CreatePrintJob: no printer record for " << PrinterList->Text() << ", page " << base
                                                                      << " not printed");
        discardSpoolPair(folder, base);
        return false;
    }

    // A diagnostic copy of the printer's settings; its failure is no matter.
    std::ostringstream dump;
    record->print(dump);
    std::string error;
    if (WriteFileSafely(GetTempDir() + "/PrinterSet.txt", dump.str(), 0600, error) != FileWriteEnd::Written)
        QV_LOG(QV_LOG_WARN, "CreatePrintJob: " << error);

    const int32_t page = ActivePageIndex();
    const TPanel* paper = page >= 0 ? PaperOfPage(ElPageControl1->Pages(page)) : nullptr;
    if (paper == nullptr) {
        QV_LOG(QV_LOG_ERROR, "CreatePrintJob: the current page has no paper, page " << base << " not printed");
        discardSpoolPair(folder, base);
        return false;
    }

    try {
        TIniFileBatch job(stem + ".tmp");
        const auto put = [&](const char* key, const TQVString& value) { job.WriteString(JobSection, key, value); };
        put("File1", stem + ".dcm");
        put("Timeout", "120");
        put("NumOfCopies", "1");
        put("NumOfFiles", "1");
        put("Document", "Devodir - Quorvel");
        put("Layout", "STANDARD");
        put("STDNumOfColumns", "1");
        put("STDNumOfRows", "1");
        put("NumOfColumns", "1");
        put("NumOfRows", "1");
        put("BorderOD", "1.5");
        put("EmptyImageOD", "1.5");
        put("LocalAE", RecordText(*record, 0x1003));
        put("RemoteAE", RecordText(*record, 0x1004));
        put("IP", RecordText(*record, 0x1005));
        job.WriteInteger(JobSection, "Port", RecordPort(*record));
        put("Configuration", RecordText(*record, 0x1009));
        put("Priority", RecordText(*record, 0x1007));
        put("Destination", RecordText(*record, 0x100E));
        put("Medium", RecordText(*record, 0x100D));
        put("PageSize", RecordText(*record, 0x1010));
        put("MagnificationType", RecordText(*record, 0x1012));
        put("BorderDensity", RecordText(*record, 0x1014));
        put("EmptyImageDensity", RecordText(*record, 0x1015));
        put("SmoothingType", RecordText(*record, 0x1013));
        put("MaxDensity", RecordText(*record, 0x1017));
        put("MinDensity", RecordText(*record, 0x1016));
        put("Polarity", RecordText(*record, 0x1018));
        put("LUT", RecordText(*record, 0x1019));
        put("Orientation", paper->width() < paper->height() ? "PORTRAIT" : "LANDSCAPE");
        job.Commit();
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "CreatePrintJob: cannot write " << stem << ".tmp: " << e.what());
        discardSpoolPair(folder, base);
        return false;
    }
    if (::rename((stem + ".tmp").c_str(), (stem + ".dpj").c_str()) != 0) {
        QV_LOG(QV_LOG_ERROR, "CreatePrintJob: cannot rename " << stem << ".tmp: " << std::strerror(errno));
        discardSpoolPair(folder, base);
        return false;
    }
    return true;
}

bool TImagePrinter::FilmPageOutput(QImage* page, TFORM_MAIN* lastViewport)
{
    QV_LOG(QV_LOG_TRACE, "FilmPageOutput");
    if (page == nullptr || page->isNull()) {
        QV_LOG(QV_LOG_ERROR, "FilmPageOutput: no page picture");
        return false;
    }
    const TImagingEntries* entries = ControllerImagingEntries();

    if (DicomRGBPrint()) {
        const TQVString base = GetFreeFilenameInSpoolDirectory();
        if (base.empty())
            return false;
        const TQVString file = SpoolPath + "/" + base + ".dcm";
        HGLOBAL source = nullptr;
        if (TDataMan* store = lastViewport != nullptr ? lastViewport->Store() : nullptr; store != nullptr)
            source = store->GetHDO(lastViewport->SeriesSlot, 1);
        const uint8_t* bytes = nullptr;
        int32_t size = 0;
        HGLOBAL handle = reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(-1));
        int16_t result = -1;
        if (entries != nullptr && entries->P_MakeSecondaryCapture != nullptr) {
            DeviceContext dc(page);
            result = entries->P_MakeSecondaryCapture(&dc, source, 1, &bytes, &size, &handle);
        }
        bool written = false;
        if (result >= 0 && !IsGlobalMarker(handle) && GlobalSize(handle) > 0) {
            const size_t length = GlobalSize(handle);
            if (const void* data = GlobalLock(handle)) {
                written = WriteNewSpoolFile(file, static_cast<const uint8_t*>(data), length);
                GlobalUnlock(handle);
            }
        }
        if (!IsGlobalMarker(handle))
            GlobalFree(handle);
        if (!written) {
            QV_LOG(QV_LOG_ERROR, "FilmPageOutput: no page image (result " << result << "), page " << base
                                                                          << " not printed");
            discardSpoolPair(SpoolPath, base);
            return false;
        }
        return CreatePrintJob(SpoolPath, base);
    }

    PrintDib dib;
    if (!DIB8BitFromMemoryDC(page, dib)) {
        // A half-white page must not reach the film.
        QV_LOG(QV_LOG_ERROR, "FilmPageOutput: the grey copy of the page failed, page not printed");
        return false;
    }
    TQVString base;
    int16_t result = -1;
    if (entries != nullptr && entries->P_BuildDCMObjectFromBMPSmart != nullptr) {
        base = GetFreeFilenameInSpoolDirectory();
        if (base.empty())
            return false;
        const TQVString text = std::to_string(spoolTick());
        result = entries->P_BuildDCMObjectFromBMPSmart(dib.Header, dib.GreyBits,
                                                       (SpoolPath + "/" + base + ".dcm").c_str(), text.c_str());
        dib.FreeGrey();
    } else {
        const size_t headerSize = GlobalSize(dib.Header);
        const size_t bitsSize = GlobalSize(dib.GreyBits);
        HGLOBAL packed = GlobalAlloc(GHND, headerSize + bitsSize);
        if (auto* data = static_cast<uint8_t*>(GlobalLock(packed))) {
            const void* header = GlobalLock(dib.Header);
            const void* bits = GlobalLock(dib.GreyBits);
            std::memcpy(data, header, headerSize);
            std::memcpy(data + headerSize, bits, bitsSize);
            GlobalUnlock(dib.Header);
            GlobalUnlock(dib.GreyBits);
            GlobalUnlock(packed);
        } else {
            GlobalFree(packed);
            packed = nullptr;
        }
        dib.FreeGrey();
        if (packed == nullptr) {
            QV_LOG(QV_LOG_ERROR, "FilmPageOutput: no memory for the page, page not printed");
            return false;
        }
        base = GetFreeFilenameInSpoolDirectory();
        if (!base.empty()) {
            const TQVString text = std::to_string(spoolTick());
            if (entries != nullptr && entries->P_BuildDCMObjectFromBMP != nullptr)
                result = entries->P_BuildDCMObjectFromBMP(packed, (SpoolPath + "/" + base + ".dcm").c_str(),
                                                          text.c_str());
        }
        GlobalFree(packed);
        if (base.empty())
            return false;
    }
    if (result < 0 || !PageImageWritten(SpoolPath + "/" + base + ".dcm")) {
        QV_LOG(QV_LOG_ERROR, "FilmPageOutput: no page image (result " << result << "), page " << base
                                                                      << " not printed");
        discardSpoolPair(SpoolPath, base);
        return false;
    }
    return CreatePrintJob(SpoolPath, base);
}
