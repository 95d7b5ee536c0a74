#include "PrintTarget.h"

#include "QVLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int32_t PdfResolution = 300;
constexpr int32_t MaxPdfNumber = 999;

// Creates the file exclusively (0600, links not followed); false when the
// name is taken or the file cannot be made.
bool ReserveFile(const TQVString& path, bool& taken)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    taken = fd < 0 && errno == EEXIST;
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

PrintTarget::PrintTarget(std::unique_ptr<QPrinter> printer, const TQVString& name, const TQVString& reservedFile)
    : m_printer(std::move(printer)), m_name(name), m_file(reservedFile)
{
}

PrintTarget::PrintTarget(QImage page) : m_page(std::move(page)) {}

PrintTarget::~PrintTarget()
{
    // The printer writes its file when its painter ends; before that the
    // file is the empty one reserved for it.
    m_printer.reset();
    if (!m_file.empty()) {
        const QFileInfo file(QString::fromStdString(m_file));
        if (file.exists() && file.size() == 0)
            QFile::remove(file.filePath());
    }
}

QRect PrintTarget::ClipBox() const
{
    if (m_printer != nullptr)
        return m_printer->pageLayout().paintRectPixels(m_printer->resolution());
    return m_page.rect();
}

int32_t PrintTarget::DpiX() const
{
    if (m_printer != nullptr)
        return m_printer->resolution();
    return m_page.isNull() ? 0 : m_page.logicalDpiX();
}

std::unique_ptr<PrintTarget> MakeQueueTarget(const TQVString& name)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(QString::fromStdString(name));
    // A name the print system does not know would turn the printer into a
    // PDF writer without a file.
    if (!printer->isValid() || printer->outputFormat() != QPrinter::NativeFormat)
        return nullptr;
    return std::make_unique<PrintTarget>(std::move(printer), name, TQVString());
}

TQVString DocumentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder.toStdString();
}

std::unique_ptr<PrintTarget> MakePdfTarget()
{
    const TQVString folder = DocumentsFolder();
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        QV_LOG(QV_LOG_ERROR, "Cannot create the documents folder " << folder);
        return nullptr;
    }
    const TQVString base =
        folder + "/Devodir-Druck-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
    TQVString path;
    for (int32_t number = 1; number <= MaxPdfNumber && path.empty(); ++number) {
        const TQVString suffix = number == 1 ? TQVString() : TQVString("-" + std::to_string(number));
        const TQVString candidate = base + suffix + ".pdf";
        bool taken = false;
        if (ReserveFile(candidate, taken))
            path = candidate;
        else if (!taken) {
            QV_LOG(QV_LOG_ERROR, "Cannot create the print file " << candidate);
            return nullptr;
        }
    }
    if (path.empty()) {
        QV_LOG(QV_LOG_ERROR, "No free print file name for " << base);
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(path));
    printer->setResolution(PdfResolution);
    QV_LOG(QV_LOG_DEBUG, "Printing into the file " << path);
    return std::make_unique<PrintTarget>(std::move(printer), PdfPrinterEntry, path);
}
