#pragma once
// The keys of the two settings files with the defaults the program starts
// with when a key is missing, and the settings they feed.

#include "TQVString.h"

#include <cstdint>
#include <variant>
#include <vector>

using SettingValue = std::variant<bool, int32_t, uint32_t, double, float, TQVString>;
using SettingTarget = std::variant<bool*, int32_t*, uint32_t*, double*, float*, TQVString*>;

struct SettingKeyCase
{
    const char* section;
    const char* key;
    SettingTarget target;
    SettingValue expected;
};

// zuvor.ini: every key TStartScreen::ReadSettings reads besides the monitor
// section; SyncType and MiniScoutDeaktivated with what an empty file gives.
const std::vector<SettingKeyCase>& MainSettingsKeys();
// RAZUzoruv.ini: every key ReadClientSettings reads besides the eleven
// annotation keys of [Misc] that only ServerSideAnnoSettings lets in; the
// symbols with the blank the reader appends, [Dicom] with DCMTK's tools.
const std::vector<SettingKeyCase>& ServerSettingsKeys();
// The eleven annotation keys of RAZUzoruv.ini [Misc] with their defaults.
const std::vector<SettingKeyCase>& ServerAnnotationKeys();

// The value of the setting now.
SettingValue CurrentValue(const SettingTarget& target);
// Expects the setting of the key to hold `expected` (floating values nearly).
void ExpectSetting(const SettingKeyCase& c, const SettingValue& expected);
// Sets the setting to something else than `value`.
void SetOtherValue(const SettingTarget& target, const SettingValue& value);
