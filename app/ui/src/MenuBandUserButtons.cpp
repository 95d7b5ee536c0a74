// The user buttons of the menu band's sections, read from RAZUzoruv.ini
// [Buttons]: SectionID<n> for n = 1, 2, ... until the first missing or -1.

#include "TNEWTOPFORM_R.h"

#include "QVEnvironment.h"
#include "TIniFile.h"

#include <vector>

namespace {

// The SectionID<n> values in key order, the list's end excluded.
std::vector<int32_t> UserButtonSections(const TIniFile& ini)
{
    std::vector<int32_t> sections;
    for (int32_t n = 1;; ++n) {
        const int32_t section = ini.ReadInteger("Buttons", "SectionID" + std::to_string(n), -1);
        if (section == -1)
            break;
        sections.push_back(section);
    }
    return sections;
}

} // namespace

int32_t TNEWTOPFORM_R::CountUserButtons(int32_t section)
{
    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    int32_t count = 0;
    for (const int32_t s : UserButtonSections(ini))
        count += s == section ? 1 : 0;
    return count;
}

bool TNEWTOPFORM_R::GetUserButton(int32_t section, int32_t i, int32_t& internal, TQVString& name, int32_t& n)
{
    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    const std::vector<int32_t> sections = UserButtonSections(ini);
    int32_t seen = 0;
    for (size_t k = 0; k < sections.size(); ++k) {
        if (sections[k] != section || ++seen != i)
            continue;
        n = static_cast<int32_t>(k) + 1;
        name = ini.ReadString("Buttons", "Name" + std::to_string(n), "---");
        internal = ini.ReadInteger("Buttons", "Internal" + std::to_string(n), -1);
        return true;
    }
    return false;
}
