/*
 * Holds the current RIS user and builds the server-and-user caption.
 */
#include "RisUser.h"

int32_t CurrentRisUserID = -1;
TQVString CurrentUserName;

TQVString ServerUserCaption(const TQVString& server, const TQVString& user)
{
    return user.empty() ? server : server + " - " + user;
}
