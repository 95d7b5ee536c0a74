#pragma once
// The string values of a file's version record.

#include "TQVString.h"

#include <cstdint>

class QVAppVersion
{
public:
    enum EQVAppVersionInfo : int32_t {
        Comments = 0,
        CompanyName,
        FileDescription,
        FileVersion,
        InternalName,
        LegalCopyright,
        LegalTrademarks,
        OriginalFilename,
        ProductName,
        ProductVersion,
        PrivateBuild,
        SpecialBuild,
    };
    static constexpr int InfoCount = 12;

    QVAppVersion() = default;
    explicit QVAppVersion(const TQVString& fileName) : m_fileName(fileName) {}

    const TQVString& getFileName() const { return m_fileName; }
    // Values outside 0..11 change nothing.
    void setInfo(EQVAppVersionInfo info, const TQVString& value);
    // The value, or an empty text for a value outside 0..11.
    TQVString getInfo(EQVAppVersionInfo info) const;
    // The key of the version resource, "Unknown" outside 0..11.
    static TQVString getKeyName(EQVAppVersionInfo info);

private:
    TQVString m_fileName;
    TQVString m_values[InfoCount];
};
