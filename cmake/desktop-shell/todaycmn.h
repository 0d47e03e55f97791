// The device SDK's name for the Today item contract; see device_shell.h.
#pragma once
#include "device_shell.h"
