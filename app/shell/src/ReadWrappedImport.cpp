// The controller form's unwrap step of the import: the wrapping library with
// the image key the password dialog keeps up to date.

#include "DcmtkLogRoute.h"
#include "QVWrappedFile.h"
#include "SettingsGlobals.h"
#include "TNEWDATAFORM.h"

int32_t TNEWDATAFORM::ReadWrappedObject(const TQVString& fileName)
{
    // The toolkit reads the file's first bytes for its class: what it says
    // of a damaged file is told once, with its count.
    DcmtkMessagesOfOneRead complaints(fileName);
    return ::ReadWrappedObject(fileName, EncryptionKey);
}
