#pragma once
// Reads the keys of one section of a settings file into settings, one call
// per key in reading order, with the conventions of the settings files:
// a switch is an integer that is true unless 0, a colour an integer taken as
// a Windows colour value, a real the C library's conversion in the "C"
// locale; a missing key or an integer that is not a whole decimal number
// gives the default.

#include "TIniFile.h"
#include "TQVString.h"

#include <cstdint>

class SettingsIniReader
{
public:
    SettingsIniReader(const TIniFile& ini, const char* section) : m_ini(ini), m_section(section) {}

    void Section(const char* section) { m_section = section; }

    void Bool(const char* key, bool& target, bool def) const { target = m_ini.ReadBool(m_section, key, def); }
    void Int(const char* key, int32_t& target, int32_t def) const { target = m_ini.ReadInteger(m_section, key, def); }
    void Colour(const char* key, uint32_t& target, uint32_t def) const
    {
        target = static_cast<uint32_t>(m_ini.ReadInteger(m_section, key, static_cast<int32_t>(def)));
    }
    void Text(const char* key, TQVString& target, const TQVString& def) const
    {
        target = m_ini.ReadString(m_section, key, def);
    }
    void Real(const char* key, double& target, double def) const { target = m_ini.ReadFloat(m_section, key, def); }
    // A real the program keeps as a 32-bit float.
    void Real(const char* key, float& target, double def) const
    {
        target = static_cast<float>(m_ini.ReadFloat(m_section, key, def));
    }

    const TIniFile& Ini() const { return m_ini; }
    const char* SectionName() const { return m_section; }

private:
    const TIniFile& m_ini;
    const char* m_section;
};
