/*
 * Keeps the version texts in an array indexed by the enum value, with one range check shared by
 * setter, getter and key lookup.
 */
#include "QVAppVersion.h"

namespace {

bool inRange(QVAppVersion::EQVAppVersionInfo info)
{
    // A cast can put a value such as 12 or -1 into the enum, which would index outside the array.
    const int i = static_cast<int>(info);
    return i >= 0 && i < QVAppVersion::InfoCount;
}

} // namespace

void QVAppVersion::setInfo(EQVAppVersionInfo info, const TQVString& value)
{
    if (inRange(info))
        m_values[static_cast<int>(info)] = value;
}

TQVString QVAppVersion::getInfo(EQVAppVersionInfo info) const
{
    return inRange(info) ? m_values[static_cast<int>(info)] : TQVString();
}

TQVString QVAppVersion::getKeyName(EQVAppVersionInfo info)
{
    // The order must follow the enum: ProductName is 8 and picks kKeys[8].
    static const char* const kKeys[InfoCount] = {
        "Comments",        "CompanyName",      "FileDescription", "FileVersion",
        "InternalName",    "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
        "ProductName",     "ProductVersion",   "PrivateBuild",    "SpecialBuild",
    };
    return inRange(info) ? TQVString(kKeys[static_cast<int>(info)]) : TQVString("Unknown");
}
