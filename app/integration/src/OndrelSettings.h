#pragma once
// The cloud settings, read-only for the program: OndrelCfg.ini ([Config], in
// the configuration folder) is read once at start-up and never written.

#include "TQVString.h"

#include <cstdint>

struct TOndrelSettings
{
    bool MultipleStudies = false;   // passed to initializeOndrel
    bool UploadDICOM = false;       // passed to initializeOndrel
    int32_t JpegQuality = 70;       // passed to initializeOndrel
    int32_t ImageSize = 1024;       // passed to initializeOndrel
    bool Disabled = false;          // the cloud window shows only its "Disabled" page
    TQVString DisabledMessage1;
    TQVString DisabledMessage2;
    TQVString BullIntro;            // heading of the offer page
    TQVString BullMessage1;
    TQVString BullMessage2;
    TQVString BullMessage3;
    TQVString Url;                  // the service's address, also the window's link
    TQVString User;
    TQVString Pass;                 // empty: the built-in password chosen by Code
    TQVString Code;
    TQVString Creator;              // the creator account's name
    TQVString Mapping;              // prefix of the mapping key
    TQVString InfoUrl;              // target of "Weitere Informationen"
};

extern TOndrelSettings OndrelSettings;
