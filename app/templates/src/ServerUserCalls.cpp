#include "ServerUserCalls.h"

#include "NotYetBuilt.h"

void sendUsernameToIODServer(const TQVString&)
{
    NOT_YET_BUILT();
}

bool FavouriteToolsAsked = false;
bool CWPresetsAsked = false;

void AddFavouriteToolRow(IQVDataset*)
{
    NOT_YET_BUILT();
}
