// libOndrel.so: the cloud library's eleven entry points over one client that
// lives as long as the process (the library is never unloaded).

#include "OndrelClient.h"
#include "QvOndrel.h"

// C linkage keeps the names unmangled, so dlsym finds them under the plain strings that
// ResolveOndrelEntries looks up. Default visibility exports them even if the rest of the library
// is built with hidden symbols.
#define ONDREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The client is built on the first call of an entry point. C++ guarantees that a function-local
// static is initialised once even when several threads arrive together, so all callers share the
// same settings and callbacks.
ondrel::OndrelClient& client()
{
    static ondrel::OndrelClient instance;
    return instance;
}

} // namespace

ONDREL_EXPORT int64_t initializeQT(int, char**)
{
    return client().initializeQt();
}

ONDREL_EXPORT int64_t setCallback(OndrelProgressFunc progress, OndrelErrorFunc error)
{
    return client().setCallbacks(progress, error);
}

ONDREL_EXPORT int64_t initializeOndrel(const char* url, const char* user, const char* password, const char* product,
                                       uint8_t multipleStudies, uint8_t uploadDicom, int jpegQuality, int imageSize)
{
    // The flags cross the C interface as bytes. Comparing with 0 makes every nonzero byte true, so
    // 2 counts like 1.
    return client().initialize(url, user, password, product, multipleStudies != 0, uploadDicom != 0, jpegQuality,
                               imageSize);
}

ONDREL_EXPORT int64_t findOndrelAccount(const char* nameOrEmail)
{
    return client().findAccount(nameOrEmail);
}

ONDREL_EXPORT int64_t setCreatorAccount(int64_t account)
{
    return client().setCreatorAccount(account);
}

ONDREL_EXPORT int64_t accountActivated(const char* email)
{
    return client().accountActivated(email);
}

ONDREL_EXPORT int64_t generatePuk(int length, char* buffer)
{
    return client().generatePuk(length, buffer);
}

ONDREL_EXPORT int64_t createAnonymousPatientAccount(const char* email, const char* puk)
{
    return client().createPatientAccount(email, puk);
}

ONDREL_EXPORT int64_t getMappingID(const char* key)
{
    return client().getMappingId(key);
}

ONDREL_EXPORT int64_t createMapping(const char* key, int64_t account)
{
    return client().createMapping(key, account);
}

ONDREL_EXPORT int64_t processFile(const char* file, int64_t account, int64_t mapping)
{
    return client().processFile(file, account, mapping);
}
