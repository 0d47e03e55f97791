// The frame composer: the hands' angles for the local time, and the two passes
// that draw the layers into baseBuffer and secondsBuffer under renderLock.
#include "render/composer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "item/item.h"
#include "render/fixed_point.h"
#include "render/pixel_ops.h"
#include "render/pixel_paths.h"
#include "render/rotated_blit.h"
#include "render/rotated_blit_paths.h"
#include "render/row_spans.h"

namespace {

// The angle constants are these decimals exactly: the clock's hands must land on
// the same angles, to the last bit, as on the device.
constexpr double kRadiansPerMinuteMark = 0.10471975511965977;      // pi / 30: minutes and seconds
constexpr double kRadiansPerHourMark = 0.5235987755982989;         // pi / 6
constexpr double kHourHandRadiansPerMinute = 0.00872664625997165;  // pi / 360

enum class Pass { Base, Seconds };

void ClearPixels(DibSurface* surface) {
  const int64_t bytes = static_cast<int64_t>(surface->width) * surface->height * 4;
  if (bytes > 0 && surface->pixels != NULL) std::memset(surface->pixels, 0, static_cast<size_t>(bytes));
}

// Second hands belong to the seconds pass alone; kinds other than the four are
// never drawn.
void DrawLayer(DibSurface target, const ClockLayer& layer, const HandAngles& angles, Pass pass) {
  switch (layer.kind) {
    case HourHand:
      DrawRotatedLayer(target, layer.image, angles.hour, layer.pivotX, layer.pivotY, layer.x, layer.y);
      break;
    case MinuteHand:
      DrawRotatedLayer(target, layer.image, angles.minute, layer.pivotX, layer.pivotY, layer.x, layer.y);
      break;
    case SecondHand:
      if (pass == Pass::Seconds)
        DrawRotatedLayer(target, layer.image, angles.second, layer.pivotX, layer.pivotY, layer.x, layer.y);
      break;
    case Image:
      DrawPlacedLayer(target, layer.image, render::TruncateToInt32(layer.x), render::TruncateToInt32(layer.y));
      break;
    default:
      break;
  }
}

// Layers first ... end - 1, within the table.
void DrawLayers(DibSurface target, INT first, INT end, const HandAngles& angles, Pass pass) {
  if (first < 0) first = 0;
  if (end > kMaxLayers) end = kMaxLayers;
  for (INT i = first; i < end; ++i) DrawLayer(target, g_item.layers[i], angles, pass);
}

// ---- Drawing row by row, only where the hands are ---------------------------------
//
// With the retained frame, the composer keeps each buffer from one render to the
// next and remembers, per picture row, the columns its hands covered. A new render
// of that buffer clears, redraws and premultiplies, per row, only the runs of
// columns that the old or the new hands cover:
// outside it the hands leave every pixel alone in both renders, so the buffer
// there already holds what a render from scratch would give. Within the run every
// layer is drawn in table order, clipped to it, so each pixel goes through the
// same steps as in a whole-buffer render. This holds while only the composer
// writes the buffers and nothing it depends on changes; it starts from scratch at
// every load (new surfaces), and whenever the layer table, the buffers, the
// seconds split or the shortcuts differ from those of the last render.

using render::RowSpans;
using render::Span;

struct LayerPrep {
  render::OpaqueBox box;
  render::OpaqueBands bands;               // hands
  render::PaddedHand padded;              // hands
  std::vector<render::ColumnRun> imageRuns;  // placed images: per source memory row
};

// Per picture row, where the hands of one render lay; rows outside first ... last
// hold no run.
struct SpanRows {
  std::vector<RowSpans> rows;
  INT first = 0, last = -1;
};

struct PassMemory {
  bool drawn = false;  // the buffer holds a render of this pass
  SpanRows spans;
};

struct RetainedFrame {
  bool prepared = false;
  uint32_t generation = 0;
  uint32_t mask = 0;
  INT layerCount = 0;
  INT secondsStart = 0;
  DibSurface base{};
  DibSurface seconds{};
  ClockLayer layers[kMaxLayers]{};
  LayerPrep prep[kMaxLayers];
  PassMemory basePass;
  PassMemory secondsPass;
};
RetainedFrame g_retained;

bool IsRotated(SHORT kind, Pass pass) {
  return kind == HourHand || kind == MinuteHand || (kind == SecondHand && pass == Pass::Seconds);
}

double AngleOf(SHORT kind, const HandAngles& angles) {
  return kind == HourHand ? angles.hour : kind == MinuteHand ? angles.minute : angles.second;
}

bool SameInputs(uint32_t mask) {
  const RetainedFrame& r = g_retained;
  return r.prepared && r.generation == render::SurfaceGeneration() && r.mask == mask &&
         r.layerCount == g_item.layerCount && r.secondsStart == g_item.secondsStart &&
         std::memcmp(&r.base, &g_item.baseBuffer, sizeof(DibSurface)) == 0 &&
         std::memcmp(&r.seconds, &g_item.secondsBuffer, sizeof(DibSurface)) == 0 &&
         std::memcmp(r.layers, g_item.layers, sizeof(r.layers)) == 0;
}

// The runs of each source row of a placed image that hold pixels with alpha.
std::vector<render::ColumnRun> ImageRuns(const DibSurface& image) {
  std::vector<render::ColumnRun> runs;
  if (image.pixels == NULL || image.width <= 0 || image.height <= 0) return runs;
  runs.resize(static_cast<size_t>(image.height), render::ColumnRun{1, 0});
  for (INT r = 0; r < image.height; ++r) {
    const BYTE* row = image.pixels + static_cast<ptrdiff_t>(r) * image.width * 4;
    INT first = 0, last = image.width - 1;
    while (first <= last && row[first * 4 + 3] == 0) ++first;
    while (last >= first && row[last * 4 + 3] == 0) --last;
    runs[static_cast<size_t>(r)] = render::ColumnRun{first, last};
  }
  return runs;
}

// Starts from scratch: the images' boxes and runs, the hands' padded copies, and
// no buffer drawn.
void PrepareRetainedFrame(uint32_t mask) {
  RetainedFrame& r = g_retained;
  r.prepared = true;
  r.generation = render::SurfaceGeneration();
  r.mask = mask;
  r.layerCount = g_item.layerCount;
  r.secondsStart = g_item.secondsStart;
  r.base = g_item.baseBuffer;
  r.seconds = g_item.secondsBuffer;
  std::memcpy(r.layers, g_item.layers, sizeof(r.layers));
  for (int i = 0; i < kMaxLayers; ++i) {
    LayerPrep& prep = r.prep[i];
    prep = LayerPrep();
    if (i >= g_item.layerCount) continue;
    const ClockLayer& layer = g_item.layers[i];
    if (layer.kind == Image) {
      prep.imageRuns = ImageRuns(layer.image);
    } else if (layer.kind == HourHand || layer.kind == MinuteHand || layer.kind == SecondHand) {
      prep.box = render::OpaqueBoxOf(layer.image);
      prep.bands = render::OpaqueBandsOf(layer.image);
      render::MakePaddedHand(layer.image, &prep.padded);
    }
  }
  r.basePass = PassMemory();
  r.secondsPass = PassMemory();
}

// One hand of a pass: its steps and bounds, and per picture row the run of columns
// its samples pass (checked: the row wraps around 32 bits, and every column is
// tested).
struct HandPlan {
  INT layer;
  render::RotatedBlitSteps steps;
  render::SampleBounds bounds;
  INT firstRow, lastRow;  // outside them the hand's runs are empty
  // With the banded runs, the bounds of each band (within `bounds`); none when
  // the hand's runs are cut to `bounds` alone.
  int bandCount;
  render::SampleBounds bands[render::kMaxOpaqueBands];
};

struct RowRun {
  int32_t first;
  int32_t last;
  bool checked;
};

// The banded runs stepped from row to row: each band's runs over the rows it can
// reach (a short band, such as a ring, reaches few), joined into each row's hull.
void StepBandedRuns(const HandPlan& plan, INT width, INT height, INT firstRow, INT lastRow, RowRun* runs,
                    RowSpans* spans) {
  for (INT y = firstRow; y <= lastRow; ++y) runs[y] = RowRun{1, 0, false};
  for (int b = 0; b < plan.bandCount; ++b) {
    // No position of the blit wraps (the caller's test, which does not depend on
    // the bounds), so the band's rows are limited and it can be stepped.
    INT bandFirst, bandLast;
    render::RowsThatCanPass(plan.steps, plan.bands[b], width, height, &bandFirst, &bandLast);
    bandFirst = std::max(bandFirst, firstRow);
    bandLast = std::min(bandLast, lastRow);
    if (bandFirst > bandLast) continue;
    render::RowRunStepper stepper(plan.steps, plan.bands[b], width, bandFirst);
    for (INT y = bandFirst; y <= bandLast; ++y) {
      const render::ColumnRun hull = render::HullOf(render::ColumnRun{runs[y].first, runs[y].last}, stepper.Next());
      runs[y].first = hull.first;
      runs[y].last = hull.last;
    }
  }
  for (INT y = firstRow; y <= lastRow; ++y) spans[y].Add(Span{runs[y].first, runs[y].last + 1});
}

// A hand's runs cut to the hull of the runs through its bands. Each band's run
// passes the band's bounds, which lie within the hand's, and a row's positions lie
// on a segment, so every sample of the hull passes the hand's bounds too. Wrapping
// does not depend on the bounds: a row that wraps for one band does for all.
void PlanBandedRuns(const HandPlan& plan, INT width, INT height, bool canStep, INT firstRow, INT lastRow, uint32_t mask,
                    RowRun* runs, RowSpans* spans) {
  if ((mask & render::kShortcutSteppedRuns) && canStep) {
    StepBandedRuns(plan, width, height, firstRow, lastRow, runs, spans);
    return;
  }
  const render::StepInverses inverses = render::InversesOf(plan.steps.du, plan.steps.dv);
  for (INT y = firstRow; y <= lastRow; ++y) {
    int32_t u, v;
    render::RowStart(plan.steps, y, &u, &v);
    RowRun& out = runs[y];
    render::ColumnRun hull{1, 0};
    bool linear = true;
    for (int b = 0; b < plan.bandCount && linear; ++b) {
      render::ColumnRun run;
      linear = render::ColumnsInside(u, v, plan.steps.du, plan.steps.dv, inverses, width, plan.bands[b], &run);
      hull = render::HullOf(hull, run);
    }
    out = linear ? RowRun{hull.first, hull.last, false} : RowRun{0, width - 1, true};
    spans[y].Add(Span{out.first, out.last + 1});
  }
}

// Each hand's run in rows firstRow ... lastRow, solved per row or (with the stepped
// runs, where no position wraps) stepped from the row before.
void PlanRuns(const HandPlan& plan, INT width, INT height, bool canStep, INT firstRow, INT lastRow, uint32_t mask,
              RowRun* runs, RowSpans* spans) {
  if (plan.bandCount > 0) {
    PlanBandedRuns(plan, width, height, canStep, firstRow, lastRow, mask, runs, spans);
    return;
  }
  if ((mask & render::kShortcutSteppedRuns) && canStep) {
    render::RowRunStepper stepper(plan.steps, plan.bounds, width, firstRow);
    for (INT y = firstRow; y <= lastRow; ++y) {
      const render::ColumnRun run = stepper.Next();
      runs[y] = RowRun{run.first, run.last, false};
      spans[y].Add(Span{run.first, run.last + 1});
    }
    return;
  }
  const render::StepInverses inverses = render::InversesOf(plan.steps.du, plan.steps.dv);
  for (INT y = firstRow; y <= lastRow; ++y) {
    int32_t u, v;
    render::RowStart(plan.steps, y, &u, &v);
    render::ColumnRun run;
    RowRun& out = runs[y];
    if (!render::ColumnsInside(u, v, plan.steps.du, plan.steps.dv, inverses, width, plan.bounds, &run))
      out = RowRun{0, width - 1, true};
    else
      out = RowRun{run.first, run.last, false};
    spans[y].Add(Span{out.first, out.last + 1});
  }
}

void PlanHands(const DibSurface& target, INT first, INT end, const HandAngles& angles, Pass pass, uint32_t mask,
               std::vector<HandPlan>* plans, std::vector<RowRun>* runs, SpanRows* spans) {
  const INT width = target.width, height = target.height;
  plans->clear();
  for (INT i = first; i < end; ++i) {
    const ClockLayer& layer = g_item.layers[i];
    if (!IsRotated(layer.kind, pass)) continue;
    HandPlan plan;
    plan.layer = i;
    plan.steps = render::SetUpRotatedBlit(width, AngleOf(layer.kind, angles), layer.pivotX, layer.pivotY, layer.x,
                                          layer.y);
    plan.bounds = (mask & render::kShortcutTrimmedRuns) ? render::TrimmedBounds(layer.image, g_retained.prep[i].box)
                                                        : render::BoundsOf(layer.image);
    // One band is the box itself: nothing to cut beyond it.
    const render::OpaqueBands& bands = g_retained.prep[i].bands;
    plan.bandCount = (mask & render::kShortcutBandedRuns) && bands.count > 1 ? bands.count : 0;
    for (int b = 0; b < plan.bandCount; ++b) plan.bands[b] = render::TrimmedBounds(layer.image, bands.band[b]);
    plans->push_back(plan);
  }
  // Each hand's runs are written for the rows it reaches and read only there.
  runs->resize(plans->size() * static_cast<size_t>(height));
  // The rows of an older render are emptied where they held runs.
  if (spans->rows.size() != static_cast<size_t>(height)) {
    spans->rows.assign(static_cast<size_t>(height), RowSpans());
  } else {
    for (INT y = spans->first; y <= spans->last; ++y) spans->rows[static_cast<size_t>(y)].count = 0;
  }
  spans->first = height;
  spans->last = -1;
  for (size_t h = 0; h < plans->size(); ++h) {
    HandPlan& plan = (*plans)[h];
    const bool canStep = render::RowsThatCanPass(plan.steps, plan.bounds, width, height, &plan.firstRow, &plan.lastRow);
    if (plan.firstRow > plan.lastRow) continue;
    spans->first = std::min(spans->first, plan.firstRow);
    spans->last = std::max(spans->last, plan.lastRow);
    PlanRuns(plan, width, height, canStep, plan.firstRow, plan.lastRow, mask, runs->data() + h * static_cast<size_t>(height),
             spans->rows.data());
  }
}

// Where a layer of the pass stands for the row loop: a placed image that fits
// (its corner, and the picture row its source memory row 0 lands on), or a hand
// (its plan), or nothing drawn.
struct RowLayer {
  enum Kind { None, Placed, Hand } kind;
  INT layer;
  INT x0;         // placed: column of the image's column 0
  INT bottomRow;  // placed: picture row of source memory row 0
  size_t hand;    // hand: index into the plans
};

void PlanRowLayers(const DibSurface& target, INT first, INT end, Pass pass, std::vector<RowLayer>* out) {
  out->clear();
  size_t hand = 0;
  for (INT i = first; i < end; ++i) {
    const ClockLayer& layer = g_item.layers[i];
    RowLayer row{RowLayer::None, i, 0, 0, 0};
    if (layer.kind == Image) {
      // As DrawPlacedLayer: drawn only when the whole image fits.
      const DibSurface& src = layer.image;
      const INT x0 = render::TruncateToInt32(layer.x);
      const INT y0 = render::TruncateToInt32(layer.y);
      if (x0 >= 0 && y0 >= 0 && static_cast<int64_t>(x0) + src.width <= target.width &&
          static_cast<int64_t>(y0) + src.height <= target.height && src.height > 0 && src.width > 0 &&
          src.pixels != NULL) {
        row.kind = RowLayer::Placed;
        row.x0 = x0;
        row.bottomRow = y0 + src.height - 1;
      }
    } else if (IsRotated(layer.kind, pass)) {
      row.kind = RowLayer::Hand;
      row.hand = hand++;
    }
    if (row.kind != RowLayer::None) out->push_back(row);
  }
}

// The columns first ... last of picture row y that a placed image draws within the
// clip (false when none), and the source pixel of column `first`.
bool PlacedColumns(const RowLayer& placed, INT y, Span clip, uint32_t mask, int32_t* first, int32_t* last,
                   const BYTE** from) {
  const DibSurface& src = g_item.layers[placed.layer].image;
  const INT sourceRow = placed.bottomRow - y;
  if (sourceRow < 0 || sourceRow >= src.height) return false;
  int32_t begin = 0, finish = src.width - 1;
  const LayerPrep& prep = g_retained.prep[placed.layer];
  if ((mask & render::kShortcutTrimmedRuns) && !prep.imageRuns.empty()) {
    begin = prep.imageRuns[static_cast<size_t>(sourceRow)].first;
    finish = prep.imageRuns[static_cast<size_t>(sourceRow)].last;
  }
  begin = std::max(begin, clip.first - placed.x0);
  finish = std::min(finish, clip.end - 1 - placed.x0);
  if (begin > finish) return false;
  *from = src.pixels + (static_cast<ptrdiff_t>(sourceRow) * src.width + begin) * 4;
  *first = placed.x0 + begin;
  *last = placed.x0 + finish;
  return true;
}

// Columns first ... last of a row from a placed image, as DrawPlacedLayer would
// draw them: copied onto a cleared run, blended otherwise.
void DrawPlacedColumns(const BYTE* from, int32_t first, int32_t last, uint32_t mask, bool copy, BYTE* row) {
  BYTE* to = row + static_cast<ptrdiff_t>(first) * 4;
  if (copy) {
    std::memcpy(to, from, static_cast<size_t>(last - first + 1) * 4);
    return;
  }
  for (int32_t j = first; j <= last; ++j, from += 4, to += 4) {
    BgraPixel pixel;
    std::memcpy(&pixel, from, sizeof(pixel));
    render::BlendSourceOverWith(mask, pixel, to);
  }
}

// Columns first ... last of row y from a hand.
void DrawHandColumns(const HandPlan& plan, const RowRun& run, INT y, int32_t first, int32_t last, uint32_t mask,
                     BYTE* row) {
  int32_t u, v;
  render::RowStart(plan.steps, y, &u, &v);
  // Column `first` of the row, in the same 32-bit arithmetic as the column steps.
  u = static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(first) * static_cast<uint32_t>(plan.steps.du));
  v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(first) * static_cast<uint32_t>(plan.steps.dv));
  const ClockLayer& layer = g_item.layers[plan.layer];
  const LayerPrep& prep = g_retained.prep[plan.layer];
  render::BlendRotatedColumns(mask, layer.image, &prep.padded, plan.bounds, run.checked, row, first, last, u, v,
                              plan.steps.du, plan.steps.dv);
}

void ClearColumns(BYTE* row, int32_t first, int32_t end) {
  if (first < end) std::memset(row + static_cast<ptrdiff_t>(first) * 4, 0, static_cast<size_t>(end - first) * 4);
}

// Premultiplies the drawn columns first ... last of a clip, widened within the clip
// (over the zeros of clearing, which premultiplying keeps) to whole groups of
// four where the clip allows, so that the vector form leaves no pixel to the
// one-at-a-time loop.
void PremultiplyDrawn(BYTE* row, Span clip, int32_t first, int32_t last, uint32_t mask) {
  int32_t end = last + 1;
  const int32_t missing = (4 - (end - first) % 4) % 4;
  const int32_t right = std::min(missing, clip.end - end);
  end += right;
  first -= std::min(missing - right, first - clip.first);
  render::PremultiplyPixels(row + static_cast<ptrdiff_t>(first) * 4, end - first, mask);
}

// The buffers the row loop works in, kept from one render to the next so that a
// render allocates nothing.
struct RowScratch {
  std::vector<HandPlan> plans;
  std::vector<RowRun> runs;
  SpanRows spans;
  std::vector<RowLayer> layers;
};
RowScratch g_scratch;

// One clip of one row: cleared, every layer drawn in table order within it, and
// premultiplied. Without the drawn premultiply, the whole clip is cleared first
// and premultiplied last. With it, clearing waits for the first layer that draws
// (a placed image copied there is cleared around), and only the columns some layer
// drew are premultiplied: the others hold the zeros of clearing.
void ComposeClip(const std::vector<RowLayer>& layers, const std::vector<HandPlan>& plans, const RowRun* rowRuns,
                 size_t runStride, INT y, Span clip, uint32_t mask, BYTE* row) {
  const bool drawnOnly = (mask & render::kShortcutDrawnPremultiply) != 0;
  bool pending = drawnOnly;  // the clip not cleared yet
  if (!pending) ClearColumns(row, clip.first, clip.end);
  bool cleared = (mask & render::kShortcutCopyFirstLayer) != 0;  // nothing drawn into the clip yet
  int32_t drawnFirst = clip.end, drawnLast = clip.first - 1;
  for (const RowLayer& layer : layers) {
    int32_t first, last;
    if (layer.kind == RowLayer::Placed) {
      const BYTE* from;
      if (!PlacedColumns(layer, y, clip, mask, &first, &last, &from)) continue;
      if (pending) {
        if (cleared) {
          ClearColumns(row, clip.first, first);
          ClearColumns(row, last + 1, clip.end);
        } else {
          ClearColumns(row, clip.first, clip.end);
        }
        pending = false;
      }
      DrawPlacedColumns(from, first, last, mask, cleared, row);
    } else {
      const HandPlan& plan = plans[layer.hand];
      if (y < plan.firstRow || y > plan.lastRow) continue;
      const RowRun& run = rowRuns[layer.hand * runStride];
      first = std::max(run.first, clip.first);
      last = std::min(run.last, clip.end - 1);
      if (first > last) continue;
      if (pending) {
        ClearColumns(row, clip.first, clip.end);
        pending = false;
      }
      DrawHandColumns(plan, run, y, first, last, mask, row);
    }
    cleared = false;
    drawnFirst = std::min(drawnFirst, first);
    drawnLast = std::max(drawnLast, last);
  }
  if (pending) ClearColumns(row, clip.first, clip.end);
  if (!drawnOnly)
    render::PremultiplyPixels(row + static_cast<ptrdiff_t>(clip.first) * 4, clip.end - clip.first, mask);
  else if (drawnFirst <= drawnLast)
    PremultiplyDrawn(row, clip, drawnFirst, drawnLast, mask);
}

// One pass drawn row by row into `target`: per row only the runs of columns where
// its old or new hands lie when the buffer holds the last render of this pass, the
// whole row otherwise.
void RenderPassByRows(DibSurface target, INT first, INT end, const HandAngles& angles, Pass pass, uint32_t mask,
                      PassMemory* memory) {
  if (target.pixels == NULL || target.width <= 0 || target.height <= 0) return;
  if (first < 0) first = 0;
  if (end > kMaxLayers) end = kMaxLayers;
  RowScratch& scratch = g_scratch;
  PlanHands(target, first, end, angles, pass, mask, &scratch.plans, &scratch.runs, &scratch.spans);
  PlanRowLayers(target, first, end, pass, &scratch.layers);
  const bool keep = (mask & render::kShortcutRetainedFrame) && memory->drawn;
  const INT height = target.height;
  // Kept, a row that neither render's hands reach has nothing to redraw.
  INT firstRow = 0, lastRow = height - 1;
  if (keep && (mask & render::kShortcutReachedRows)) {
    firstRow = std::min(memory->spans.first, scratch.spans.first);
    lastRow = std::max(memory->spans.last, scratch.spans.last);
  }
  for (INT y = firstRow; y <= lastRow; ++y) {
    RowSpans dirty;
    if (keep) {
      dirty = memory->spans.rows[static_cast<size_t>(y)];
      const RowSpans& now = scratch.spans.rows[static_cast<size_t>(y)];
      for (int k = 0; k < now.count; ++k) dirty.Add(now.span[k]);
    } else {
      dirty.Add(Span{0, target.width});
    }
    BYTE* row = target.pixels + static_cast<ptrdiff_t>(height - 1 - y) * target.width * 4;
    // Hand h's run on row y stands at h * height + y; with no hands there are none.
    const RowRun* rowRuns = scratch.runs.empty() ? nullptr : scratch.runs.data() + y;
    for (int k = 0; k < dirty.count; ++k)
      ComposeClip(scratch.layers, scratch.plans, rowRuns, static_cast<size_t>(height), y, dirty.span[k], mask, row);
  }
  std::swap(memory->spans, scratch.spans);
  memory->drawn = (mask & render::kShortcutRetainedFrame) != 0;
}

// One pass as the rules read: the whole buffer cleared, each layer drawn over all
// of it, the whole buffer premultiplied.
void RenderPassWhole(DibSurface* target, INT first, INT end, const HandAngles& angles, Pass pass) {
  ClearPixels(target);
  DrawLayers(*target, first, end, angles, pass);
  PremultiplyAlpha(target);
}

void RenderPass(DibSurface* target, INT first, INT end, const HandAngles& angles, Pass pass, uint32_t mask) {
  constexpr uint32_t kRowShortcuts = render::kShortcutRetainedFrame | render::kShortcutTrimmedRuns |
                                     render::kShortcutCopyFirstLayer | render::kShortcutSteppedRuns |
                                     render::kShortcutDrawnPremultiply | render::kShortcutReachedRows |
                                     render::kShortcutBandedRuns;
  if (!(mask & kRowShortcuts)) {
    RenderPassWhole(target, first, end, angles, pass);
    return;
  }
  if (!SameInputs(mask)) PrepareRetainedFrame(mask);
  RenderPassByRows(*target, first, end, angles, pass, mask,
                   pass == Pass::Base ? &g_retained.basePass : &g_retained.secondsPass);
}

}  // namespace

HandAngles ComputeHandAngles(const SYSTEMTIME& time) {
  HandAngles angles;
  angles.minute = static_cast<double>(time.wMinute) * kRadiansPerMinuteMark;
  angles.hour = static_cast<double>(time.wHour % 12) * kRadiansPerHourMark +
                static_cast<double>(time.wMinute) * kHourHandRadiansPerMinute;
  angles.second = static_cast<double>(time.wSecond) * kRadiansPerMinuteMark;
  return angles;
}

void RenderFrame(INT full, INT seconds) {
  // The time is read and the angles worked out before the wait, so that a render
  // that had to wait draws the time at which it was asked for.
  GetLocalTime(&g_item.lastRenderTime);
  const HandAngles angles = ComputeHandAngles(g_item.lastRenderTime);

  WaitForSingleObject(g_item.renderLock, INFINITE);
  const uint32_t mask = render::PixelShortcutMask();
  if (full != 0) {
    const INT end = g_item.secondsStart != 0 ? g_item.secondsStart : g_item.layerCount;
    RenderPass(&g_item.baseBuffer, 0, end, angles, Pass::Base, mask);
  }
  if (seconds != 0 && g_item.secondsStart != 0) {
    RenderPass(&g_item.secondsBuffer, g_item.secondsStart, g_item.layerCount, angles, Pass::Seconds, mask);
  }
  g_item.composeDirty.store(1, std::memory_order_relaxed);
  ReleaseSemaphore(g_item.renderLock, 1, NULL);
}
