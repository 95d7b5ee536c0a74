/*
 * Asks the "DEFAULT" server for its remote nodes and its printers. Both queries take a common
 * setup, add callbacks that fill the request and handle each row, and pass it with a local request
 * to RunIODQuery, whose result they return. Rows are handed on to other units; this code itself
 * keeps just two loaded flags, which the stop callbacks set.
 */
#include "ServerSettingsQueries.h"

#include "ConnectionLogCalls.h"
#include "DicomPrinterLookup.h"
#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TemplateControllerCalls.h"

bool RemoteNodesLoaded = false;
bool DicomPrintersLoaded = false;

void PutSettingsKey(IQVDataset& request, uint16_t group, uint16_t element, const TQVString& value)
{
    rowvalues::Put(&request, group, element, value);
}

// The one name serves both for the log and as the called name; callers add their own callbacks
// afterwards.
IODQuerySetup ServerSettingsSetup(const char* name, const char* caption, int32_t invalidMarkerLevel)
{
    IODQuerySetup setup;
    setup.kind = "DEFAULT";
    setup.logName = name;
    setup.calledName = name;
    setup.statusCaption = caption;
    setup.invalidMarkerLevel = invalidMarkerLevel;
    setup.dumpOnlyWithDatasetLogging = true;
    return setup;
}

IODQueryEnd queryIODRemoteDicom()
{
    IODQuerySetup setup = ServerSettingsSetup("queryIODRemoteDicom", "Query Remotes", QV_LOG_ERROR);
    setup.buildRequest = [](IQVDataset& request) {
        // These five keys are sent without a value; the two keys after them carry the status and
        // type settings.
        for (uint16_t element = 0x10D6; element <= 0x10DA; ++element)
            PutSettingsKey(request, 0x9911, element);
        PutSettingsKey(request, 0x9911, 0x10DB, RemoteAETStatusStint);
        PutSettingsKey(request, 0x9911, 0x10DC, RemoteAETTypeStint);
        AddConnectionLog("AETs einlesen ....");
        return true;
    };
    setup.onRow = [](IQVDataset* row) {
        // With no handler set, the rows are passed over and the query still runs to its end.
        if (TemplateCalls.AddRemoteDicomNode)
            TemplateCalls.AddRemoteDicomNode(row);
    };
    setup.onStop = [] { RemoteNodesLoaded = true; };
    QVDicomDataset request;
    return RunIODQuery(setup, request);
}

IODQueryEnd queryIODDcmPrinter()
{
    IODQuerySetup setup = ServerSettingsSetup("queryIODDcmPrinter", "Query Printer", QV_LOG_ERROR);
    setup.buildRequest = [](IQVDataset& request) {
        for (uint16_t element = 0x1001; element <= 0x101E; ++element)
            PutSettingsKey(request, 0x9913, element);
        AddConnectionLog("Drucker Einstellungen ....");
        return true;
    };
    // Uses takeRow, not onRow, because the row's ownership moves on to AddDicomPrinterRow.
    setup.takeRow = [](std::unique_ptr<IQVDataset> row) { AddDicomPrinterRow(std::move(row)); };
    setup.onStop = [] { DicomPrintersLoaded = true; };
    QVDicomDataset request;
    return RunIODQuery(setup, request);
}
