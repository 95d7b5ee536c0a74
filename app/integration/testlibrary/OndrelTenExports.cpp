// A cloud library that lacks one of the eleven entry points (processFile):
// the program must refuse it. Every entry here answers success.

#include <cstdint>

#define TEN_EXPORT extern "C" __attribute__((visibility("default")))

TEN_EXPORT int64_t initializeQT(int, char**)
{
    return 0;
}
TEN_EXPORT int64_t setCallback(void (*)(int), void (*)(const char*))
{
    return 0;
}
TEN_EXPORT int64_t initializeOndrel(const char*, const char*, const char*, const char*, uint8_t, uint8_t, int, int)
{
    return 0;
}
TEN_EXPORT int64_t findOndrelAccount(const char*)
{
    return 0;
}
TEN_EXPORT int64_t setCreatorAccount(int64_t)
{
    return 0;
}
TEN_EXPORT int64_t accountActivated(const char*)
{
    return 1;
}
TEN_EXPORT int64_t generatePuk(int, char*)
{
    return 0;
}
TEN_EXPORT int64_t createAnonymousPatientAccount(const char*, const char*)
{
    return 1;
}
TEN_EXPORT int64_t getMappingID(const char*)
{
    return 1;
}
TEN_EXPORT int64_t createMapping(const char*, int64_t)
{
    return 1;
}
