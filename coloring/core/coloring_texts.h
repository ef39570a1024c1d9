#pragma once
// The interface language's text of the scene's messages and tips, chosen at start-up.

#include "app/base/app_globals.h"

inline const char* inInterfaceLanguage(const char* en, const char* zh, const char* ja) {
    return s_isChina ? zh : s_isJap ? ja : en;
}
