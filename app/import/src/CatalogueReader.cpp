// Catalogue.xml, the XML index some archive systems put on their media with
// the image files in the folder "Archive" beside it, as scan-list rows: one
// row per file entry, without opening any image file.

#include "TfrmScan.h"

#include "CatalogueRows.h"
#include "ControllerGlobals.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "ScanListRows.h"
#include "TListView.h"
#include "TOpticalDriveData.h"

#include <fstream>
#include <iterator>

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
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
