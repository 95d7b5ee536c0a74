// Catalogue.xml, the XML index some archive systems put on their media with
// the image files in the folder "Archive" beside it, as scan-list rows: one
// row per file entry, without opening any image file.

#include "TfrmScan.h"

#include "CatalogueRows.h"
#include "ControllerGlobals.h"
#include "PacedCall.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "ScanListRows.h"
#include "TListView.h"
#include "TOpticalDriveData.h"

#include <fstream>
#include <string>

namespace {

// The bytes of the catalogue read at a time.
constexpr size_t ReadPieceBytes = 1024 * 1024;

} // namespace

void TfrmScan::ReadCatalogueXml(TOpticalDriveData* drive, const TQVString& folder)
{
    if (drive == nullptr)
        return;
    SetStatusText(drive, "CURRENT_STATUS", GetUiText(656));
    SetStatusText(drive, "INDEX_USED_VALUE", "Catalogue.xml");
    SetStatusText(drive, "FILES_FOUND_VALUE", "0");
    SetStatusText(drive, "FILES_NAME_VALUE", "");

    const TQVString base = FolderWithoutSeparator(folder);
    const TQVString path = ResolveIndexPath(base, "Catalogue.xml");
    if (!IndexFileExists(path))
        return;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return;
        // The file into room of its size, piece by piece with the windows
        // answering between the pieces: a catalogue of tens of megabytes
        // read character by character into a growing text kept them waiting
        // for most of a second.
        std::string bytes;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        if (size > 0)
            bytes.reserve(static_cast<size_t>(size));
        PacedCall paced([this] { ProcessMessages(); });
        std::string piece(ReadPieceBytes, '\0');
        while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
            bytes.append(piece.data(), static_cast<size_t>(in.gcount()));
            paced.Tick();
        }
        int32_t found = 0;
        ReadCatalogueRows(
            bytes, base, [drive] { return ScanStopped(drive); },
            [&](const TQVString& caption, ScanRowColumns& columns) {
                ++found;
                SetStatusText(drive, "FILES_FOUND_VALUE", TQVString(found));
                SetStatusText(drive, "FILES_NAME_VALUE", columns[ScanColumn::File]);
                columns[ScanColumn::RowNumber] = TQVString(ListRowNumber);
                if (drive->ScanList != nullptr)
                    AddScanRow(*drive->ScanList, caption, columns);
                ++ListRowNumber;
            },
            [this] { ProcessMessages(); });
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "ReadCatalogueXml " << path << ": " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "ReadCatalogueXml " << path << ": unknown exception");
    }
}
