// Shortcuts of the per-pixel rules and of the composer, beside the general
// arithmetic. Every shortcut gives the same bytes as the rules it replaces; each
// can be switched off on its own, so that tests compare each one alone with the
// general path and a failure names the shortcut that broke.
//  - TransparentDestination: source over a fully transparent destination (dA = 0):
//    h = 0, outA = sa and each colour is s x sa x 255 / sa / 255 = s, the source.
//  - OpaqueSource: sa = 255 gives h = 0, outA = 255 and each colour s.
//  - OpaqueDestination: over dA = 255, outA = 255 and q = (s sa + (255 - sa) d) x 255,
//    so each colour is (s sa + (255 - sa) d) / 255, a division by a constant.
//  - DivisionFree: the divisions by outA, by 255 and by 255 x outA done as exact
//    multiply-shifts (fixed_point.h), with no division instruction.
//  - PremultiplyOpaque / PremultiplyTransparent: premultiplying alpha 255 changes
//    nothing (c x 255 / 255 = c); alpha 0 makes the colours 0.
//  - NeighboursInImage: a rotated-blit sample's four neighbours are read straight
//    from the image's rows (or from a copy of the image with a transparent border)
//    without SamplePixel's tests.
//  - TransparentNeighbours: a sample whose four neighbours are all transparent
//    interpolates to alpha 0 and leaves the pixel alone, so its weights are not
//    worked out.
//  - TrimmedRuns: runs are cut to the image's non-transparent box: a placed image's
//    rows to their first and last pixels with alpha, a hand's bounds test to the
//    positions whose neighbours can have alpha. Outside them every sample leaves the
//    pixel as it is.
//  - RetainedFrame: the composer keeps its buffers between renders and redraws, per
//    row, only the columns where the old or the new hands lie.
//  - CopyFirstLayer: in the composer's rows, a placed image drawn first onto a
//    freshly cleared run is copied. Over alpha 0 the rule gives the source pixel;
//    where the source alpha is 0 as well, the colour bytes it leaves are never read
//    (a later blend over alpha 0 has h = 0) and premultiplying makes them 0.
//  - CompiledRun: a run of samples that all passed the bounds test, from a hand's
//    padded copy, goes through a loop compiled with the shipping shortcuts as
//    constants when they are all on (the runtime mask otherwise), and with Sse2 its
//    blend works out the opaque-destination rule in vector lanes and chooses the
//    copy or the untouched pixel without a branch on the data.
//  - GroupedSamples: in a compiled run with Sse2, the indices, offsets and weights
//    of four consecutive samples are worked out together in vector lanes, with the
//    same unsigned forms and exact multiply-shifts as one sample's.
//  - GroupedBlend: with GroupedSamples, the four samples of a group are
//    interpolated into one vector of four pixels (each sum divided by 10,000 as an
//    exact float multiply) and blended over their four destination pixels at once.
//  - Avx2: with GroupedBlend, eight samples at a time in 256-bit vectors, where the
//    processor has AVX2 (asked once, at run time; the build's flags stay those of
//    the target).
//  - SteppedRuns: in the composer, each hand's run of columns is stepped from one
//    row to the next (exact integer quotients and remainders carried along) where
//    no position of the blit wraps around 32 bits, instead of solved per row.
//  - DrawnPremultiply: in the composer's rows, a run is cleared around what its
//    first layer copies rather than before it, and premultiplied only over the
//    columns some layer drew: the rest holds the zeros of clearing, which
//    premultiplying leaves as they are.
//  - ReachedRows: with the retained frame, the composer's row loop visits only the
//    rows that the old or the new hands reach; the others have nothing to redraw.
//  - BandedRuns: in the composer, each hand's run of a row is cut to the hull of
//    its runs through the bands of its rows with alpha (OpaqueBandsOf), instead
//    of its whole non-transparent box: outside every band's box each sample has
//    four transparent neighbours and leaves the pixel alone.
//  - Sse2: vector forms (x86's SSE2, part of every x86-64 processor) where the
//    build targets them; elsewhere the scalar forms serve.
// Each blit reads the switches once, before its loops.
#pragma once

#include <cstdint>

namespace render {

enum PixelShortcut : uint32_t {
  kShortcutTransparentDestination = 1u << 0,
  kShortcutOpaqueSource = 1u << 1,
  kShortcutOpaqueDestination = 1u << 2,
  kShortcutDivisionFree = 1u << 3,
  kShortcutPremultiplyOpaque = 1u << 4,
  kShortcutPremultiplyTransparent = 1u << 5,
  kShortcutNeighboursInImage = 1u << 6,
  kShortcutTransparentNeighbours = 1u << 7,
  kShortcutTrimmedRuns = 1u << 8,
  kShortcutRetainedFrame = 1u << 9,
  kShortcutSse2 = 1u << 10,
  kShortcutCopyFirstLayer = 1u << 11,
  kShortcutCompiledRun = 1u << 12,
  kShortcutGroupedSamples = 1u << 13,
  kShortcutGroupedBlend = 1u << 14,
  kShortcutAvx2 = 1u << 15,
  // The composer's row shortcuts.
  kShortcutSteppedRuns = 1u << 16,
  kShortcutDrawnPremultiply = 1u << 17,
  kShortcutReachedRows = 1u << 18,
  kShortcutBandedRuns = 1u << 19,
};
inline constexpr uint32_t kAllPixelShortcuts = (1u << 20) - 1;

// Each shortcut and its name, for tests and the bench.
struct PixelShortcutName {
  PixelShortcut shortcut;
  const char* name;
};
inline constexpr PixelShortcutName kPixelShortcutNames[] = {
    {kShortcutTransparentDestination, "TransparentDestination"},
    {kShortcutOpaqueSource, "OpaqueSource"},
    {kShortcutOpaqueDestination, "OpaqueDestination"},
    {kShortcutDivisionFree, "DivisionFree"},
    {kShortcutPremultiplyOpaque, "PremultiplyOpaque"},
    {kShortcutPremultiplyTransparent, "PremultiplyTransparent"},
    {kShortcutNeighboursInImage, "NeighboursInImage"},
    {kShortcutTransparentNeighbours, "TransparentNeighbours"},
    {kShortcutTrimmedRuns, "TrimmedRuns"},
    {kShortcutRetainedFrame, "RetainedFrame"},
    {kShortcutSse2, "Sse2"},
    {kShortcutCopyFirstLayer, "CopyFirstLayer"},
    {kShortcutCompiledRun, "CompiledRun"},
    {kShortcutGroupedSamples, "GroupedSamples"},
    {kShortcutGroupedBlend, "GroupedBlend"},
    {kShortcutAvx2, "Avx2"},
    {kShortcutSteppedRuns, "SteppedRuns"},
    {kShortcutDrawnPremultiply, "DrawnPremultiply"},
    {kShortcutReachedRows, "ReachedRows"},
    {kShortcutBandedRuns, "BandedRuns"},
};

// All on (the default) or all off.
void SetPixelShortcuts(bool enabled);
// Exactly the shortcuts in `mask`.
void SetPixelShortcutMask(uint32_t mask);
uint32_t PixelShortcutMask();
// True when every shortcut is on.
bool PixelShortcutsEnabled();

}  // namespace render
