#include "IntegrationCalls.h"

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void AddNewDirectory(const TQVString&)
{
    NOT_YET_BUILT();
}

void AddWebportalTab(const TQVString&, const TQVString&)
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::DownloadStudyIndex(const TQVString&)
{
    NOT_YET_BUILT();
}

TQVString TNEWDATAFORM::GetPortalBaseAddress(const TQVString&)
{
    NOT_YET_BUILT();
    return TQVString();
}

// The text after the last backslash or "/", after dropping one trailing
// separator; empty when there is no separator.
TQVString TNEWDATAFORM::ExtractLastPathPart(const TQVString& path)
{
    TQVString text = path;
    if (!text.empty() && (text.back() == '\\' || text.back() == '/')) {
        text.pop_back();
    }
    const size_t at = text.find_last_of("\\/");
    if (at == TQVString::npos) {
        return TQVString();
    }
    return TQVString(text.substr(at + 1));
}

// The text before the last backslash or "/", after dropping one trailing
// separator; empty when there is no separator.
TQVString TNEWDATAFORM::ExtractParentPath(const TQVString& path)
{
    TQVString text = path;
    if (!text.empty() && (text.back() == '\\' || text.back() == '/')) {
        text.pop_back();
    }
    const size_t at = text.find_last_of("\\/");
    if (at == TQVString::npos) {
        return TQVString();
    }
    return TQVString(text.substr(0, at));
}

bool TNEWDATAFORM::IsOfflineCall(const TQVString&)
{
    NOT_YET_BUILT();
    return false;
}

void TNEWDATAFORM::ProcessCallFile(const TQVString&)
{
    NOT_YET_BUILT();
}

TQVString TNEWDATAFORM::ReadCallStudyId(const TQVString&)
{
    NOT_YET_BUILT();
    return TQVString();
}

TQVString TNEWDATAFORM::ReadCallListName(const TQVString&)
{
    NOT_YET_BUILT();
    return TQVString();
}

void TNEWDATAFORM::ReadStudyIndex(const TQVString&)
{
    NOT_YET_BUILT();
}
