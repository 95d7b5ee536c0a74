// The DICOM printer's side of the print window: the page picture, its
// resolution from the film size, colour printing and the print queue's
// spool folder.

#include "TImagePrinter.h"

#include "IQVDataset.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "TRegistry.h"

#include <QImage>

#include <cmath>
#include <cstdlib>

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
