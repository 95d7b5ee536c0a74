/*
 * Defines the one shared SettingsCalls object, whose calls all start unset.
 */
#include "SettingsControllerCalls.h"

SettingsControllerCalls SettingsCalls;
