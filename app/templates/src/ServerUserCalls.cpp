#include "ServerUserCalls.h"

#include "NotYetBuilt.h"

void sendUsernameToIODServer(const TQVString&)
{
    NOT_YET_BUILT();
}
