// Puts the item's global state back to how the module finds it when it is loaded:
// every field zero. For tests that drive the item's static library directly.
#pragma once

#include <cstring>

#include "item/item.h"

inline void ResetItemState() {
  g_item.moduleInstance = nullptr;
  memset(g_item.moduleFolder, 0, sizeof(g_item.moduleFolder));
  memset(&g_item.settings, 0, sizeof(g_item.settings));
  memset(&g_item.error, 0, sizeof(g_item.error));
  g_item.clockWidth = 0;
  g_item.clockHeight = 0;
  g_item.layerCount = 0;
  memset(g_item.layers, 0, sizeof(g_item.layers));
  g_item.secondsStart = 0;
  memset(&g_item.baseBuffer, 0, sizeof(g_item.baseBuffer));
  memset(&g_item.secondsBuffer, 0, sizeof(g_item.secondsBuffer));
  memset(&g_item.backBuffer, 0, sizeof(g_item.backBuffer));
  memset(&g_item.lastRenderTime, 0, sizeof(g_item.lastRenderTime));
  g_item.lastClientWidth = 0;
  g_item.lastWindowTop = 0;
  g_item.composeDirty.store(0);
  g_item.refreshPending.store(0);
  g_item.tickThread = nullptr;
  g_item.stopRequested.store(0);
  g_item.renderLock = nullptr;
}
