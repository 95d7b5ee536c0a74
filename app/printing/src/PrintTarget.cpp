/*
 * Makes and holds the surface a print job is painted on, either a QPrinter or a QImage. For PDF
 * output, MakePdfTarget points the printer at a memory file and hands both to a PrintTarget. Once
 * painting has ended, FinishPdf maps that file, takes a free name in the documents folder and
 * writes the bytes there. The descriptor also marks the kind of target, as it stays -1 for queues
 * and images. ClipBox and DpiX ask the printer if there is one, otherwise the image.
 */
#include "PrintTarget.h"

#include "PrivateFolder.h"
#include "QVLog.h"
#include "WriteFileSafely.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

constexpr int32_t PdfResolution = 300;
constexpr int32_t MaxPdfNumber = 999;

// The document's bytes as the printer left them in its memory file, mapped
// for the one write into the folder.
class MappedDocument
{
public:
    // A failed fstat, an empty file or a failed mmap leaves the pointer null and the size 0, so
    // the caller needs one test, Bytes().empty(), for all three cases.
    explicit MappedDocument(int fd)
    {
        struct stat state {};
        if (::fstat(fd, &state) != 0 || state.st_size <= 0)
            return;
        void* bytes = ::mmap(nullptr, static_cast<size_t>(state.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (bytes == MAP_FAILED)
            return;
        m_bytes = static_cast<const char*>(bytes);
        m_size = static_cast<size_t>(state.st_size);
    }
    ~MappedDocument()
    {
        if (m_bytes != nullptr)
            ::munmap(const_cast<char*>(m_bytes), m_size);
    }
    // A copy would unmap the same range a second time.
    MappedDocument(const MappedDocument&) = delete;
    MappedDocument& operator=(const MappedDocument&) = delete;

    // The view points into the mapping and must not outlive this object.
    std::string_view Bytes() const { return {m_bytes, m_size}; }

private:
    const char* m_bytes = nullptr;
    size_t m_size = 0;
};

} // namespace

PrintTarget::PrintTarget(std::unique_ptr<QPrinter> printer, const TQVString& name)
    : m_printer(std::move(printer)), m_name(name)
{
}

PrintTarget::PrintTarget(std::unique_ptr<QPrinter> printer, int memoryFile, const TQVString& base)
    : m_printer(std::move(printer)), m_name(PdfPrinterEntry), m_base(base), m_memoryFile(memoryFile)
{
}

PrintTarget::PrintTarget(QImage page) : m_page(std::move(page)) {}

PrintTarget::~PrintTarget()
{
    // The printer lets go of its memory file before the file goes.
    m_printer.reset();
    if (m_memoryFile >= 0)
        ::close(m_memoryFile);
}

bool PrintTarget::FinishPdf(TQVString& error)
{
    // Queue and DICOM targets have nothing to finish, and a repeated call finds m_file set; both
    // count as success and write nothing.
    if (!IsPdf() || !m_file.empty())
        return true;
    const MappedDocument document(m_memoryFile);
    if (document.Bytes().empty()) {
        error = "das Dokument ist leer";
        return false;
    }
    // Number 1 tries base.pdf, number 2 base-2.pdf and so on up to base-999.pdf; if all are taken,
    // the job ends with the error below the loop.
    for (int32_t number = 1; number <= MaxPdfNumber; ++number) {
        const TQVString suffix = number == 1 ? TQVString() : TQVString("-" + std::to_string(number));
        const TQVString path = m_base + suffix + ".pdf";
        // The name is taken for this job before the document goes under it.
        std::string why;
        if (!MakePrivateFile(path, {}, 0600, why)) {
            if (errno == EEXIST)
                continue;
            // Taken before logging, which may change errno, because the message to the user is
            // built from it.
            const int code = errno;
            QV_LOG(QV_LOG_ERROR, why);
            error = path + ": " + WriteFailureText(code);
            return false;
        }
        if (WriteFileSafely(path, document.Bytes(), 0600, why) != FileWriteEnd::Written) {
            // Saved ahead of unlink, which can overwrite errno when it fails. The unlink then
            // removes the name reserved above.
            const int code = errno;
            ::unlink(path.c_str());
            QV_LOG(QV_LOG_ERROR, "The print file was not written: " << why);
            error = path + ": " + WriteFailureText(code);
            return false;
        }
        m_file = path;
        return true;
    }
    QV_LOG(QV_LOG_ERROR, "No free print file name for " << m_base);
    error = "kein freier Dateiname für " + m_base + ".pdf";
    return false;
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
    // A null image gives 0, which PrintLogoFontHeight counts as 300 dpi.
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
    return std::make_unique<PrintTarget>(std::move(printer), name);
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
    // The time goes down to seconds, so two jobs begun in the same second share a base; the
    // numbering in FinishPdf tells them apart.
    const TQVString base =
        folder + "/Devodir-Druck-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
    // The printer writes into a file in memory, which it reaches by its
    // name in the process's descriptor table; a disk that fills up meanwhile
    // cannot cut the document short unseen.
    const int memoryFile = ::memfd_create("devodir-print", MFD_CLOEXEC);
    if (memoryFile < 0) {
        QV_LOG(QV_LOG_ERROR, "No memory file for the print document: " << std::strerror(errno));
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    // The path names the descriptor by its number, so the descriptor must stay open for as long as
    // the printer may still write.
    printer->setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(memoryFile));
    printer->setResolution(PdfResolution);
    QV_LOG(QV_LOG_DEBUG, "Printing into a PDF file for " << base);
    return std::make_unique<PrintTarget>(std::move(printer), memoryFile, base);
}
