#pragma once
// The header lives in the module's folder; this name stays for older includes.
#include "platform/folders/known_folders.h"
