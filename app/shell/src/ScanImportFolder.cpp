// The folder import of the command line, the disc start and the web
// portal's downloads: one import at a time, each a folder's studies into the
// navigation window's downloads page, then into the side panels, then the
// series inserted last into the viewers (its steps: FolderImportSteps.cpp).

#include "TNEWDATAFORM.h"

#include "FolderImportSteps.h"
#include "QVLog.h"
#include "StartupGlobals.h"
#include "TListView.h"
#include "TOpticalDriveData.h"
#include "TfrmScan.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

int32_t TNEWDATAFORM::ScanImportFolder()
{
    if (ImportFolder.empty())
        return 0;
    if (m_importRunning) {
        // An import processes messages between its files; an import asked
        // for meanwhile would mix its rows into the running one's lists.
        QV_LOG(QV_LOG_INFO, "ScanImportFolder: import of " << ImportFolder << " runs after the current one");
        m_queuedImports.push_back(ImportFolder);
        return 0;
    }
    m_importRunning = true;
    int32_t result = 0;
    try {
        result = runImport(ImportFolder);
        while (!m_queuedImports.empty()) {
            ImportFolder = m_queuedImports.front();
            m_queuedImports.erase(m_queuedImports.begin());
            runImport(ImportFolder);
        }
    } catch (...) {
        m_importRunning = false;
        m_queuedImports.clear();
        throw;
    }
    m_importRunning = false;
    return result;
}

int32_t TNEWDATAFORM::runImport(TQVString folder)
{
    using namespace importsteps;
    if (folder.empty())
        return 0;
    LogImportPhase("begins");
    const auto handed = std::find(HandedOverFolders.begin(), HandedOverFolders.end(), folder);
    const bool handedOver = handed != HandedOverFolders.end();
    if (handedOver)
        HandedOverFolders.erase(handed);
    TOpticalDriveData* drive = DownloadsRecord();
    if (drive == nullptr || drive->ScanList == nullptr || frmScan == nullptr) {
        QV_LOG(QV_LOG_ERROR, "ScanImportFolder: no downloads page to import " << folder << " into");
        return -1;
    }
    FolderImportSteps import(*this, folder, *drive);

    // The rows of the folder: from its own index, from its files (those the
    // index no longer describes, or all), or from its drive's indexes.
    const RowSource source = import.ChooseSource();
    ReadingPlan plan =
        source == RowSource::Index ? import.ReadFolderIndex() : ReadingPlan{source, std::nullopt};
    if (plan.Source == RowSource::Drive)
        import.ReadDriveIndexes();
    else if (plan.Source == RowSource::Scan &&
             import.ScanFiles(std::move(plan.ChangedFiles)) != ScanEnd::Read)
        return -1;
    LogImportPhase("rows read");
    import.ReturnToProgramFolder();
    import.CopyTempRowsToAllList();

    // The rows into the downloads page's tree, their series into the side
    // panels, and the series inserted last opened.
    LogImportPhase("rows into the trees");
    InsertedRows inserted = import.InsertRows(plan.Source);
    LogImportPhase("series lists and panels");
    import.FillSeriesPanels(std::move(inserted));
    import.EndListWork();
    LogImportPhase("opening the series");
    const bool seriesInserted = import.OpenInsertedSeries(handedOver);
    import.FinishPictures();
    import.TellTheUser(handedOver, seriesInserted);
    return 0;
}
