// The controller form's members for calls from outside: each forwards to the
// integration folder's work of the same meaning.

#include "CallFiles.h"
#include "CommandPlaceholders.h"
#include "TNEWDATAFORM.h"

// Answers questions about a call from outside and fills in text templates, keeping no state of its
// own. The call file readers pass the file name straight to the callfile functions, so each can be
// asked alone and in any order. The two template members also need a time, which comes from the
// form's replaceable clock.
TQVString TNEWDATAFORM::ReadCallStudyId(const TQVString& callFile)
{
    return callfile::StudyId(callFile);
}

TQVString TNEWDATAFORM::ReadCallAccessionNumber(const TQVString& callFile)
{
    return callfile::AccessionNumber(callFile);
}

TQVString TNEWDATAFORM::ReadCallListId(const TQVString& callFile)
{
    return callfile::ListId(callFile);
}

TQVString TNEWDATAFORM::ReadCallListName(const TQVString& callFile)
{
    return callfile::ListName(callFile);
}

TQVString TNEWDATAFORM::ReadCallUserId(const TQVString& callFile)
{
    return callfile::UserId(callFile);
}

TQVString TNEWDATAFORM::ReadCallUserName(const TQVString& callFile)
{
    return callfile::UserName(callFile);
}

bool TNEWDATAFORM::IsOfflineCall(const TQVString& callFileName)
{
    return callfile::IsOffline(callFileName);
}

TQVString TNEWDATAFORM::GetPortalBaseAddress(const TQVString& call)
{
    return callfile::PortalBaseAddress(call);
}

TQVString TNEWDATAFORM::ExpandPlaceholders(IQVDataset* row, const TQVString& text)
{
    // PlaceholderClock, when set, replaces the local time, which makes the result repeatable. The
    // time is passed in as one value for the whole text.
    return ExpandPlaceholdersAt(row, text, PlaceholderClock ? PlaceholderClock() : LocalPlaceholderTime());
}

TQVString TNEWDATAFORM::BuildHL7FromTemplate(TElTreeItem* item, const TQVString& fileName)
{
    return HL7FromTemplateAt(item, fileName, PlaceholderClock ? PlaceholderClock() : LocalPlaceholderTime());
}
