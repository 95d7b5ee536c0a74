#include "StartScreen.h"

#include "ProfileFile.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "TApplication.h"
#include "WriteFileSafely.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

const std::array<const char*, 6> DeliveredSettingsFiles{"zuvor.ini",      "overlay.ini",        "vorlagen.ini",
                                                        "IODOverlay.ini", "IODHL7Template.ini", "RAZUzoruv.ini"};

const char* const MainSettingsName = "zuvor.ini";
const char* const SettingsProblemCaption = "Devodir - Einstellungen";
const char* const DefaultsTaken = "es gelten die Grundeinstellungen.";
// The overlay files: where the user's copy is missing or unreadable, the
// program folder's text-overlay layouts are read (without them no image
// would show its patient).
const std::array<const char*, 2> ShippedCopyStandsIn{"overlay.ini", "IODOverlay.ini"};

bool onlyZeros(const std::string& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// What is wrong with a copy of a delivered file, empty when nothing is: a
// first start cut short (a full disc, a killed process) leaves the copy
// empty, shorter than the delivered file, or as zeros the file system never
// filled.
std::string damageOfCopy(const std::string& kept, const std::string& delivered)
{
    if (kept.empty())
        return delivered.empty() ? std::string() : "war leer";
    if (onlyZeros(kept))
        return "enthielt nur Nullbytes";
    if (kept.size() < delivered.size() && delivered.compare(0, kept.size(), kept) == 0)
        return "war unvollständig (" + std::to_string(kept.size()) + " von " + std::to_string(delivered.size()) +
               " Bytes)";
    return {};
}

bool lastLineIsCut(const std::string& bytes)
{
    if (bytes.back() == '\n' || bytes.back() == '\r')
        return false;
    const size_t lineStart = bytes.find_last_of("\r\n");
    const std::string line = bytes.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';' || line[first] == '#')
        return false;
    if (line[first] == '[')
        return line.find(']', first) == std::string::npos;
    return line.find('=') == std::string::npos;
}

// What the program goes on with where the user's copy of `name` is not
// there: the delivered file at `source`, or the readers' defaults.
std::string whatApplies(const char* name, const std::string& source)
{
    const bool shipped = std::any_of(ShippedCopyStandsIn.begin(), ShippedCopyStandsIn.end(),
                                     [name](const char* standsIn) { return std::strcmp(name, standsIn) == 0; });
    return shipped ? "es gilt die mitgelieferte Datei " + source + "." : std::string(DefaultsTaken);
}

} // namespace

void TStartScreen::noteSettingsProblem(const TQVString& text)
{
    QV_LOG(QV_LOG_WARN, text);
    SettingsProblems.push_back(text);
}

void TStartScreen::CopyDefaultSettingsFiles()
{
    // A file the user has is never replaced; a copy the last first start
    // left empty or cut counts as missing.
    const TQVString configFolder = GetConfigDir();
    for (const char* name : DeliveredSettingsFiles) {
        const std::string target = configFolder + name;
        const std::string source = ProgramFolder + name;
        std::string delivered;
        const ProfileRead fromProgram = ReadProfileBytes(source, delivered);
        if (fromProgram != ProfileRead::Ok) {
            // The reader of that file then uses its defaults.
            QV_LOG(QV_LOG_INFO, "No first-run copy of " << name << ": " << source
                                                        << (fromProgram == ProfileRead::Missing ? " is missing"
                                                                                                : " cannot be read"));
            continue;
        }
        struct stat there {};
        std::string damage;
        if (::lstat(target.c_str(), &there) == 0) {
            // A link or another kind of file is the user's doing.
            if (!S_ISREG(there.st_mode))
                continue;
            std::string kept;
            if (ReadProfileBytes(target, kept) != ProfileRead::Ok) {
                const std::string reason = std::strerror(errno);
                if (there.st_size != 0) {
                    noteSettingsProblem("Die Einstellungsdatei " + target + " kann nicht gelesen werden (" + reason +
                                        "); " + whatApplies(name, source));
                    continue;
                }
                kept.clear();   // an empty file, even unreadable, holds nothing
            }
            damage = damageOfCopy(kept, delivered);
            if (damage.empty())
                continue;
            // Made anew: the damaged file's mode (0200 after a killed copy)
            // must not carry over.
            if (::unlink(target.c_str()) != 0) {
                noteSettingsProblem("Die Einstellungsdatei " + target + " " + damage +
                                    " und kann nicht ersetzt werden (" + std::strerror(errno) + "); " +
                                    DefaultsTaken);
                continue;
            }
        }
        // The copy is the user's to change; one that will hold passwords and
        // activation codes is the user's alone. It stands under its name only
        // when it is whole.
        std::string error;
        if (WriteFileSafely(target, delivered, HoldsSecrets(name) ? S_IRUSR | S_IWUSR : 0666, error) !=
            FileWriteEnd::Written) {
            noteSettingsProblem("Die Einstellungsdatei " + target + " kann nicht angelegt werden (" + error + "); " +
                                whatApplies(name, source));
            continue;
        }
        if (!damage.empty())
            noteSettingsProblem("Die Einstellungsdatei " + target + " " + damage +
                                " und wurde durch die mitgelieferte ersetzt.");
    }
}

void TStartScreen::CheckMainSettingsFile()
{
    const std::string path = GetConfigDir() + MainSettingsName;
    std::string bytes;
    const ProfileRead read = ReadProfileBytes(path, bytes);
    if (read == ProfileRead::Missing)
        return;   // a first start without a delivered copy: the defaults, as meant
    if (read == ProfileRead::Unreadable) {
        // The copy step named a file it could not read already.
        const std::string reason = std::strerror(errno);
        const std::string text = "Die Einstellungsdatei " + path + " kann nicht gelesen werden (" + reason + "); " +
                                 DefaultsTaken;
        if (std::find(SettingsProblems.begin(), SettingsProblems.end(), text) == SettingsProblems.end())
            noteSettingsProblem(text);
        return;
    }
    if (bytes.empty()) {
        noteSettingsProblem("Die Einstellungsdatei " + path + " ist leer; " + DefaultsTaken);
        return;
    }
    if (onlyZeros(bytes)) {
        noteSettingsProblem("Die Einstellungsdatei " + path + " enthält nur Nullbytes; " + DefaultsTaken);
        return;
    }
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) {
        noteSettingsProblem("Die Einstellungsdatei " + path + " ist ab Byte " + std::to_string(zero) +
                            " mit Nullbytes überschrieben; was dort stand, hat seine Grundwerte.");
        return;
    }
    // The program's writer ends the file with a line end, a hand-edited file
    // may not: a last line without one was cut only when it is no whole
    // line of an INI file (a section without its bracket, a key without its
    // "="); a cut value cannot be told from a short one.
    if (lastLineIsCut(bytes))
        noteSettingsProblem("Die Einstellungsdatei " + path + " bricht nach " + std::to_string(bytes.size()) +
                            " Bytes mitten in einer Zeile ab; was danach fehlt, hat seine Grundwerte.");
}

void TStartScreen::TellSettingsProblems()
{
    if (SettingsProblems.empty() || m_settingsProblemsTold)
        return;
    m_settingsProblemsTold = true;
    TQVString text;
    for (const TQVString& problem : SettingsProblems)
        text += (text.empty() ? "" : "\n\n") + problem;
    if (Application != nullptr)
        Application->MessageBox(text, SettingsProblemCaption, MB_OK | MB_ICONWARNING);
}
