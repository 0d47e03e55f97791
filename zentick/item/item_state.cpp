#include "item/item.h"

// Static storage: every field is zero when the module is loaded.
ItemState g_item;
