// Composes the loaded clock for the local time into baseBuffer and secondsBuffer.
#pragma once

#include <windows.h>

// The hands' angles for a time, in radians clockwise from 12 o'clock.
struct HandAngles {
  double hour;
  double minute;
  double second;
};
HandAngles ComputeHandAngles(const SYSTEMTIME& time);

// full: redraw baseBuffer; seconds: redraw secondsBuffer when there is a seconds
// pass. Reads the local time into lastRenderTime, holds renderLock for the whole
// render and sets composeDirty at the end.
void RenderFrame(INT full, INT seconds);
