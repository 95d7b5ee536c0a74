// The controller form's settings operations: the readers themselves live
// beside the settings globals; the form hands them its calls.
#include "DicomPrinterLookup.h"
#include "SettingsFetch.h"
#include "SettingsServerFile.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::ReadClientSettings()
{
    ClientSettingsCalls calls;
    calls.AddBrowserPage = [this](const TQVString& caption, const TQVString& address) {
        Calls.AddBrowserTab(caption, address);
    };
    ReadClientSettingsFile(calls);
    // Copying the bitmap of an identical decoded file is only for the time
    // before the client settings are known; nothing in the file turns it on.
    ReuseIdenticalImages = false;
}

void TNEWDATAFORM::FetchServerSettings()
{
    SettingsFetchCalls calls;
    calls.ReadClientSettings = [this] { ReadClientSettings(); };
    FetchServerSettingsFiles(calls);
}

IQVDataset* TNEWDATAFORM::FindDicomPrinter(const TQVString& entry)
{
    return ::FindDicomPrinter(entry);
}
