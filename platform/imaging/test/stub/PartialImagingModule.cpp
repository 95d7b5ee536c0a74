// A run-time library that offers only two of the imaging entry points, for
// the test that a missing export leaves its entry empty.

#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) int16_t P_GetDOString(void*, uint16_t, uint16_t, char* buffer, int32_t length)
{
    if (buffer != nullptr && length > 0)
        buffer[0] = '\0';
    return 0;
}

__attribute__((visibility("default"))) int16_t P_FreeOffisDataset(void*)
{
    return 0;
}

} // extern "C"
