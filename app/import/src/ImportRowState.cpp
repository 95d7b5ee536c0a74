#include "AddImportFile.h"

int32_t ImportRowNumber = 1;
TQVString LastImportPatientName;
TQVString LastImportBirthDate;
