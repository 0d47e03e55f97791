// The frame composer: the hands' angles for the local time, and the two passes
// that draw the layers into baseBuffer and secondsBuffer under renderLock.
#include "render/composer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  render::PaddedHand padded;              // hands
  std::vector<render::ColumnRun> imageRuns;  // placed images: per source memory row
};

struct PassMemory {
  bool drawn = false;           // the buffer holds a render of this pass
  std::vector<RowSpans> spans;  // per picture row, where its hands lay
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
};

struct RowRun {
  int32_t first;
  int32_t last;
  bool checked;
};

void PlanHands(const DibSurface& target, INT first, INT end, const HandAngles& angles, Pass pass, uint32_t mask,
               std::vector<HandPlan>* plans, std::vector<RowRun>* runs, std::vector<RowSpans>* spans) {
  const INT width = target.width, height = target.height;
  for (INT i = first; i < end; ++i) {
    const ClockLayer& layer = g_item.layers[i];
    if (!IsRotated(layer.kind, pass)) continue;
    HandPlan plan;
    plan.layer = i;
    plan.steps = render::SetUpRotatedBlit(width, AngleOf(layer.kind, angles), layer.pivotX, layer.pivotY, layer.x,
                                          layer.y);
    plan.bounds = (mask & render::kShortcutTrimmedRuns) ? render::TrimmedBounds(layer.image, g_retained.prep[i].box)
                                                        : render::BoundsOf(layer.image);
    plans->push_back(plan);
  }
  runs->assign(plans->size() * static_cast<size_t>(height), RowRun{1, 0, false});
  spans->assign(static_cast<size_t>(height), RowSpans());
  for (size_t h = 0; h < plans->size(); ++h) {
    const HandPlan& plan = (*plans)[h];
    const render::StepInverses inverses = render::InversesOf(plan.steps.du, plan.steps.dv);
    // Rows beyond the hand's reach keep their empty runs.
    INT firstRow, lastRow;
    render::RowsThatCanPass(plan.steps, plan.bounds, width, height, &firstRow, &lastRow);
    for (INT y = firstRow; y <= lastRow; ++y) {
      int32_t u, v;
      render::RowStart(plan.steps, y, &u, &v);
      render::ColumnRun run;
      RowRun& out = (*runs)[h * static_cast<size_t>(height) + static_cast<size_t>(y)];
      if (!render::ColumnsInside(u, v, plan.steps.du, plan.steps.dv, inverses, width, plan.bounds, &run))
        out = RowRun{0, width - 1, true};
      else
        out = RowRun{run.first, run.last, false};
      (*spans)[static_cast<size_t>(y)].Add(Span{out.first, out.last + 1});
    }
  }
}

// Columns first ... end - 1 of picture row y from a placed image, as
// DrawPlacedLayer would draw them.
// True when it drew into the row.
bool DrawPlacedRow(const DibSurface& target, const ClockLayer& layer, const LayerPrep& prep, INT y, Span clip,
                   uint32_t mask, bool copy, BYTE* row) {
  const DibSurface& src = layer.image;
  const INT x0 = render::TruncateToInt32(layer.x);
  const INT y0 = render::TruncateToInt32(layer.y);
  if (x0 < 0 || y0 < 0 || static_cast<int64_t>(x0) + src.width > target.width ||
      static_cast<int64_t>(y0) + src.height > target.height || src.height <= 0 || src.width <= 0 ||
      src.pixels == NULL)
    return false;
  // Source memory row 0 lands on picture row y0 + src.height - 1.
  const INT sourceRow = y0 + src.height - 1 - y;
  if (sourceRow < 0 || sourceRow >= src.height) return false;
  int32_t first = 0, last = src.width - 1;
  if ((mask & render::kShortcutTrimmedRuns) && !prep.imageRuns.empty()) {
    first = prep.imageRuns[static_cast<size_t>(sourceRow)].first;
    last = prep.imageRuns[static_cast<size_t>(sourceRow)].last;
  }
  first = std::max(first, clip.first - x0);
  last = std::min(last, clip.end - 1 - x0);
  if (first > last) return false;
  const BYTE* from = src.pixels + (static_cast<ptrdiff_t>(sourceRow) * src.width + first) * 4;
  BYTE* to = row + (static_cast<ptrdiff_t>(x0) + first) * 4;
  if (copy) {
    std::memcpy(to, from, static_cast<size_t>(last - first + 1) * 4);
    return true;
  }
  for (int32_t j = first; j <= last; ++j, from += 4, to += 4) {
    BgraPixel pixel;
    std::memcpy(&pixel, from, sizeof(pixel));
    render::BlendSourceOverWith(mask, pixel, to);
  }
  return true;
}

// True when its run meets the clip (whether or not a sample had alpha).
bool DrawHandRow(const HandPlan& plan, const RowRun& run, INT y, Span clip, uint32_t mask, BYTE* row) {
  const int32_t first = std::max(run.first, clip.first);
  const int32_t last = std::min(run.last, clip.end - 1);
  if (first > last) return false;
  int32_t u, v;
  render::RowStart(plan.steps, y, &u, &v);
  // Column `first` of the row, in the same 32-bit arithmetic as the column steps.
  u = static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(first) * static_cast<uint32_t>(plan.steps.du));
  v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(first) * static_cast<uint32_t>(plan.steps.dv));
  const ClockLayer& layer = g_item.layers[plan.layer];
  const LayerPrep& prep = g_retained.prep[plan.layer];
  render::BlendRotatedColumns(mask, layer.image, &prep.padded, plan.bounds, run.checked, row, first, last, u, v,
                              plan.steps.du, plan.steps.dv);
  return true;
}

// One pass drawn row by row into `target`: per row only the runs of columns where
// its old or new hands lie when the buffer holds the last render of this pass, the
// whole row otherwise.
void RenderPassByRows(DibSurface target, INT first, INT end, const HandAngles& angles, Pass pass, uint32_t mask,
                      PassMemory* memory) {
  if (target.pixels == NULL || target.width <= 0 || target.height <= 0) return;
  if (first < 0) first = 0;
  if (end > kMaxLayers) end = kMaxLayers;
  std::vector<HandPlan> plans;
  std::vector<RowRun> runs;
  std::vector<RowSpans> spans;
  PlanHands(target, first, end, angles, pass, mask, &plans, &runs, &spans);
  const bool keep = (mask & render::kShortcutRetainedFrame) && memory->drawn;
  const INT height = target.height;
  for (INT y = 0; y < height; ++y) {
    RowSpans dirty;
    if (keep) {
      dirty = memory->spans[static_cast<size_t>(y)];
      const RowSpans& now = spans[static_cast<size_t>(y)];
      for (int k = 0; k < now.count; ++k) dirty.Add(now.span[k]);
    } else {
      dirty.Add(Span{0, target.width});
    }
    BYTE* row = target.pixels + static_cast<ptrdiff_t>(height - 1 - y) * target.width * 4;
    const size_t rowRuns = static_cast<size_t>(y);
    for (int k = 0; k < dirty.count; ++k) {
      const Span clip = dirty.span[k];
      std::memset(row + static_cast<ptrdiff_t>(clip.first) * 4, 0, static_cast<size_t>(clip.end - clip.first) * 4);
      size_t hand = 0;
      bool cleared = (mask & render::kShortcutCopyFirstLayer) != 0;  // nothing drawn into the run yet
      for (INT i = first; i < end; ++i) {
        const ClockLayer& layer = g_item.layers[i];
        if (layer.kind == Image) {
          if (DrawPlacedRow(target, layer, g_retained.prep[i], y, clip, mask, cleared, row)) cleared = false;
        } else if (IsRotated(layer.kind, pass)) {
          if (DrawHandRow(plans[hand], runs[hand * static_cast<size_t>(height) + rowRuns], y, clip, mask, row))
            cleared = false;
          ++hand;
        }
      }
      render::PremultiplyPixels(row + static_cast<ptrdiff_t>(clip.first) * 4, clip.end - clip.first, mask);
    }
  }
  memory->spans.swap(spans);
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
  if (!(mask & (render::kShortcutRetainedFrame | render::kShortcutTrimmedRuns | render::kShortcutCopyFirstLayer))) {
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
