// The device platform's core library, as this project implements it (libcoredll.so).
#pragma once

#include <cstring>  // memset, memcpy, memcmp: the device C runtime's, as windows.h brings them

#include "ce/types.h"
#include "ce/winerror.h"
#include "ce/kernel.h"
#include "ce/files.h"
#include "ce/modules.h"
#include "ce/strings.h"
#include "ce/registry.h"
#include "ce/gdi.h"
#include "ce/user.h"
#include "ce/dialogs.h"
