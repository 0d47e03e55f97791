// The device SDK's name for the shell helpers; see device_shell.h.
#pragma once
#include "device_shell.h"
