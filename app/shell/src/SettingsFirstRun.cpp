#include "StartScreen.h"

#include "ProfileFile.h"
#include "QVEnvironment.h"
#include "QVLog.h"

#include <array>
#include <filesystem>

void TStartScreen::CopyDefaultSettingsFiles()
{
    // A file already in the configuration folder is never replaced.
    static const std::array<const char*, 6> names{"zuvor.ini",       "overlay.ini",        "vorlagen.ini",
                                                  "IODOverlay.ini", "IODHL7Template.ini", "RAZUzoruv.ini"};
    namespace fs = std::filesystem;
    const fs::path configFolder{std::string(GetConfigDir())};
    for (const char* name : names) {
        const fs::path target = configFolder / name;
        std::error_code error;
        if (fs::exists(fs::symlink_status(target, error)))
            continue;
        const fs::path source = fs::path(std::string(ProgramFolder)) / name;
        if (!fs::copy_file(source, target, fs::copy_options::none, error)) {
            // The reader of that file then uses its defaults.
            QV_LOG(QV_LOG_INFO, "No first-run copy of " << name << ": " << error.message());
            continue;
        }
        // The copy is the user's to change; one that will hold passwords and
        // activation codes is the user's alone.
        const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
        fs::permissions(target, own, HoldsSecrets(name) ? fs::perm_options::replace : fs::perm_options::add, error);
    }
}
