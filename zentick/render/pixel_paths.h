// Shortcuts of the per-pixel rules for the cases that settle them at once, beside
// the general arithmetic. They give the same bytes; SetPixelShortcuts switches them
// off so that tests compare the two.
//  - Source over a fully transparent destination (dA = 0): h = 0, outA = sa and
//    each colour is s x sa x 255 / sa / 255 = s: the source pixel itself.
//  - An opaque source (sa = 255): h = 0, outA = 255 and each colour is s.
//  - Premultiplying an opaque pixel changes nothing (c x 255 / 255 = c), and a fully
//    transparent one has colours 0.
//  - A rotated-blit sample whose four neighbours lie inside the hand image reads them
//    from its rows without SamplePixel's tests; one whose four neighbours are all
//    transparent interpolates to alpha 0 and leaves the pixel alone, so its weights
//    are not worked out.
// A clock's dial lands on a cleared buffer and is mostly opaque, so these are most
// of the pixels of a full render.
#pragma once

namespace render {

void SetPixelShortcuts(bool enabled);
bool PixelShortcutsEnabled();

}  // namespace render
