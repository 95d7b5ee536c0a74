#include "RisUser.h"

int32_t CurrentRisUserID = -1;
TQVString CurrentUserName;
