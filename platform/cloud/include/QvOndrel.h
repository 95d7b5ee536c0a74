#pragma once
// The eleven entry points of the cloud library libOndrel.so, as the program
// resolves them by name. Every one returns a signed 64-bit result; texts are
// NUL-terminated UTF-8.

#include <dlfcn.h>

#include <cstdint>
#include <type_traits>

extern "C" {

// Percentage of the current file sent, 0 to 100.
using OndrelProgressFunc = void (*)(int percent);
// A failure's text: a German summary, " Complete error: " and the details.
using OndrelErrorFunc = void (*)(const char* text);

using OndrelInitializeQTEntry = int64_t (*)(int argc, char** argv);
using OndrelSetCallbackEntry = int64_t (*)(OndrelProgressFunc progress, OndrelErrorFunc error);
using OndrelInitializeEntry = int64_t (*)(const char* url, const char* user, const char* password,
                                          const char* product, uint8_t multipleStudies, uint8_t uploadDicom,
                                          int jpegQuality, int imageSize);
using OndrelFindAccountEntry = int64_t (*)(const char* nameOrEmail);
using OndrelSetCreatorAccountEntry = int64_t (*)(int64_t account);
using OndrelAccountActivatedEntry = int64_t (*)(const char* email);
using OndrelGeneratePukEntry = int64_t (*)(int length, char* buffer);
using OndrelCreateAccountEntry = int64_t (*)(const char* email, const char* puk);
using OndrelGetMappingIdEntry = int64_t (*)(const char* key);
using OndrelCreateMappingEntry = int64_t (*)(const char* key, int64_t account);
using OndrelProcessFileEntry = int64_t (*)(const char* file, int64_t account, int64_t mapping);
}

// The eleven entry points as a program holds them, resolved by name from the
// opened library.
struct OndrelEntries
{
    OndrelInitializeQTEntry initializeQT = nullptr;
    OndrelSetCallbackEntry setCallback = nullptr;
    OndrelInitializeEntry initializeOndrel = nullptr;
    OndrelFindAccountEntry findOndrelAccount = nullptr;
    OndrelSetCreatorAccountEntry setCreatorAccount = nullptr;
    OndrelAccountActivatedEntry accountActivated = nullptr;
    OndrelGeneratePukEntry generatePuk = nullptr;
    OndrelCreateAccountEntry createAnonymousPatientAccount = nullptr;
    OndrelGetMappingIdEntry getMappingID = nullptr;
    OndrelCreateMappingEntry createMapping = nullptr;
    OndrelProcessFileEntry processFile = nullptr;
};

// Resolves every entry of a library opened with dlopen; true when all eleven
// are there.
inline bool ResolveOndrelEntries(void* handle, OndrelEntries& e)
{
    bool all = true;
    auto resolve = [handle, &all](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
        all = all && entry != nullptr;
    };
    resolve(e.initializeQT, "initializeQT");
    resolve(e.setCallback, "setCallback");
    resolve(e.initializeOndrel, "initializeOndrel");
    resolve(e.findOndrelAccount, "findOndrelAccount");
    resolve(e.setCreatorAccount, "setCreatorAccount");
    resolve(e.accountActivated, "accountActivated");
    resolve(e.generatePuk, "generatePuk");
    resolve(e.createAnonymousPatientAccount, "createAnonymousPatientAccount");
    resolve(e.getMappingID, "getMappingID");
    resolve(e.createMapping, "createMapping");
    resolve(e.processFile, "processFile");
    return all;
}
