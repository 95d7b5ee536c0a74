// The controller form's unwrap step of the import: the wrapping library with
// the image key the password dialog keeps up to date.

#include "QVWrappedFile.h"
#include "SettingsGlobals.h"
#include "TNEWDATAFORM.h"

int32_t TNEWDATAFORM::ReadWrappedObject(const TQVString& fileName)
{
    return ::ReadWrappedObject(fileName, EncryptionKey);
}
