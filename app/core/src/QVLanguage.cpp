/*
 * Looks up numbered interface texts: the shared table, once made, passes each number to its file
 * reader, which searches the current language's section.
 */
#include "QVLanguage.h"

#include "QVEnvironment.h"

std::unique_ptr<QVLanguage> TextTable;

QVLanguage::QVLanguage(const TQVString& language) : QVLanguage(language, GetExeDir() + "qvlanguage.dat") {}

QVLanguage::QVLanguage(const TQVString& language, const TQVString& fileName)
    : m_file(std::make_unique<TIniFile>(fileName))
{
    SetLanguage(language);
}

void QVLanguage::SetLanguage(const TQVString& language)
{
    // An empty argument keeps the old section, so the constructors fall back on the member's
    // initial "Deutsch".
    if (!language.empty())
        m_language = language;
}

TQVString QVLanguage::GetText(int32_t number) const
{
    if (!m_file)
        return TQVString();
    return m_file->ReadString(m_language, "$" + TQVString(static_cast<int>(number)), "???");
}

TQVString GetUiText(int32_t number)
{
    return TextTable != nullptr ? TextTable->GetText(number) : TQVString();
}
