// The command line of the start: a "zuvor:" call address or KEY:value
// switches, then the call is opened or a folder imported.

#include "StartScreen.h"

#include "ControllerGlobals.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"
#include "WinTime.h"

#include <QApplication>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TQVString loweredText(const TQVString& text)
{
    TQVString copy = text;
    copy.toLower();
    return copy;
}

// Characters from..to of the text, counted from 1 (shorter when the text is).
TQVString characters(const TQVString& text, size_t from, size_t to)
{
    if (text.size() < from)
        return TQVString();
    return text.substr(from - 1, to - from + 1);
}

// The lines of a text file; CR LF and LF both end a line.
std::vector<TQVString> readLines(const TQVString& path)
{
    std::vector<TQVString> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.emplace_back(line);
    }
    return lines;
}

bool folderExists(const TQVString& path)
{
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(std::string(path), ignored);
}

} // namespace

void TStartScreen::HandleCommandLine()
{
    auto parameter = [this](int index) { return Calls.ParamStr ? Calls.ParamStr(index) : TQVString(); };

    // 1. A call address, or switches.
    const TQVString first = parameter(1);
    if (!first.empty()) {
        if (loweredText(characters(first, 1, 6)) == "zuvor:") {
            UrlCall = true;
            const TQVString dirs = BaseDir + "/dirs.txt";
            std::error_code ignored;
            if (std::filesystem::is_regular_file(std::string(dirs), ignored))
                NEWDATAFORM->WebPortalLoadList = readLines(dirs);
            const TQVString command = loweredText(characters(first, 9, 12));
            const std::string argument = first.size() > 13 ? first.substr(13) : std::string();
            if (command == "path") {
                ImportFolder = argument;
            } else if (command == "run1") {
                ImportFolder.clear();
            } else if (command == "text") {
                ImportFolder = argument;
                TextCall = true;
            } else if (Application != nullptr) {
                Application->MessageBox(TextTable != nullptr ? TextTable->GetText(506) : TQVString(), "Fehler",
                                        MB_OK | MB_ICONERROR);
            }
        }
        // The folder a PATH switch named when it does not exist: "Bad" is
        // what the import gets, the person and the log get the name.
        TQVString missingFolder;
        for (int i = 1; !UrlCall; ++i) {
            const TQVString switchText = parameter(i);
            if (switchText.empty())
                break;
            TQVString key = characters(switchText, 1, 4);
            key.toUpper();
            const std::string value = switchText.size() > 5 ? switchText.substr(5) : std::string();
            if (key == "PATH") {
                ImportFolder = folderExists(value) ? TQVString(value) : TQVString("Bad");
                missingFolder = ImportFolder == "Bad" ? TQVString(value) : TQVString();
            } else if (key == "TALV") {
                // The library was loaded at the start already; only the name changes.
                if (value == "0")
                    ImagingLibraryName = ImagingLibraryNameDefault;
                else if (value == "1")
                    ImagingLibraryName = ImagingLibraryNameAlternative;
            }
            // DBUG and VIEW are accepted without effect; other keys are ignored.
        }
        if (ImportFolder == "Bad") {
            QV_LOG(QV_LOG_WARN, "Folder of the PATH switch not found: " << missingFolder);
            if (Application != nullptr)
                Application->MessageBox("Verzeichnis nicht gefunden:  " + missingFolder, "Devodir - Fehler",
                                        MB_OK | MB_ICONERROR);
        }
    }

    // 2. In database mode the "DEFAULT" server must be connected first.
    while (UseDatabase && !StopFlag) {
        QVIODServer* server = NEWDATAFORM->Calls.GetIODServer("DEFAULT", "");
        if (server != nullptr && server->bothConnected())
            break;
        processMessages();
        ServeSentMessages();
        Sleep(100);
    }

    // 3.
    if (ImportFolder.empty() && !TextCall)
        ImportFolder = DefaultArchiveFolder();

    // 4.
    if (TextCall) {
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
        if (StopFlag && Calls.TerminateApplication)
            Calls.TerminateApplication();
        NEWDATAFORM->Calls.DownloadStudyIndex(ImportFolder);
    } else if (Calls.ScanImportFolder) {
        Calls.ScanImportFolder();
    }

    // 5.
    if (::chdir(ProgramFolder.c_str()) != 0)
        QV_LOG(QV_LOG_WARN, "Cannot change to the program folder " << ProgramFolder << ": " << std::strerror(errno));
}
