#pragma once
// The error model lives below the platform layer, in error/error.h; this name stays for
// older includes.
#include "error/error.h"
