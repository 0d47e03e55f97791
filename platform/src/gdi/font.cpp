// Logical fonts (CreateFontIndirectW) and the FreeType faces that render them.
#include "gdi/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

#include "gdi/drawing_objects.h"

namespace ce::gdi {

LOGFONTW DefaultLogFont(LONG height) {
  LOGFONTW font = {};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  const char16_t name[] = u"DejaVu Sans";
  for (size_t i = 0; i < sizeof(name) / sizeof(name[0]) && i < LF_FACESIZE; ++i) font.lfFaceName[i] = name[i];
  return font;
}

std::mutex& TextMutex() {
  static std::mutex* mutex = new std::mutex();  // never destroyed: used during exit
  return *mutex;
}

namespace {

constexpr const char* kDefaultFontDir = "/usr/share/fonts/truetype/dejavu";
// Faces kept open at a time; past that the cache starts afresh.
constexpr size_t kMaxFaces = 32;

bool IsFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FT_Library Library() {
  // Made once and never freed: faces may be in use while the process ends.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

LONG RoundToLong(double v) { return static_cast<LONG>(std::lround(v)); }

}  // namespace

class Face {
 public:
  Face(FT_Face face, bool emboldenSynthetic, bool slantSynthetic)
      : face_(face), embolden_(emboldenSynthetic), slant_(slantSynthetic) {}
  ~Face() { FT_Done_Face(face_); }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // Sizes the face for the logical font and works out its metrics.
  bool Size(const LOGFONTW& font) {
    const double unitsPerEm = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
    const double ascender = face_->ascender;
    const double descender = -static_cast<double>(face_->descender);
    const double cellUnits = ascender + descender > 0 ? ascender + descender : unitsPerEm;
    // Negative: the character (em) height; positive: the cell height (ascent plus
    // descent); 0: the system font's size.
    double em;
    if (font.lfHeight < 0)
      em = -static_cast<double>(font.lfHeight);
    else if (font.lfHeight > 0)
      em = font.lfHeight * unitsPerEm / cellUnits;
    else
      em = -static_cast<double>(kSystemFontHeight);
    em = std::min<double>(std::max(em, 1.0), kMaxFontPixels);

    double emX = em;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    const double avgUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : unitsPerEm / 2;
    // lfWidth asks for an average character width: the face is widened or narrowed.
    if (font.lfWidth > 0) emX = std::min<double>(font.lfWidth * unitsPerEm / avgUnits, kMaxFontPixels);
    if (FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(emX * 64), static_cast<FT_F26Dot6>(em * 64), 72, 72) != 0)
      return false;

    metrics_.height = std::max<LONG>(1, RoundToLong(em * cellUnits / unitsPerEm));
    metrics_.ascent = std::min(metrics_.height, RoundToLong(em * ascender / unitsPerEm));
    metrics_.descent = metrics_.height - metrics_.ascent;
    metrics_.internalLeading = std::max<LONG>(0, metrics_.height - RoundToLong(em));
    const double lineGap = face_->height - cellUnits;
    metrics_.externalLeading = lineGap > 0 ? RoundToLong(em * lineGap / unitsPerEm) : 0;
    metrics_.aveCharWidth = std::max<LONG>(1, RoundToLong(emX * avgUnits / unitsPerEm));
    metrics_.maxCharWidth = std::max<LONG>(1, RoundToLong(emX * face_->max_advance_width / unitsPerEm));
    metrics_.weight = font.lfWeight >= 600 ? FW_BOLD : FW_NORMAL;
    metrics_.italic = font.lfItalic != 0;
    metrics_.underlineOffset = std::max<LONG>(1, RoundToLong(-em * face_->underline_position / unitsPerEm));
    metrics_.underlineThickness = std::max<LONG>(1, RoundToLong(em * face_->underline_thickness / unitsPerEm));
    return true;
  }

  const FaceMetrics& metrics() const { return metrics_; }

  const GlyphImage& Glyph(char32_t codePoint) {
    auto found = glyphs_.find(codePoint);
    if (found != glyphs_.end()) return found->second;
    GlyphImage& glyph = glyphs_[codePoint];
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return glyph;  // control characters
    Render(FT_Get_Char_Index(face_, codePoint), &glyph);
    return glyph;
  }

 private:
  void Render(FT_UInt index, GlyphImage* glyph) {
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return;
    FT_GlyphSlot slot = face_->glyph;
    if (slant_) FT_GlyphSlot_Oblique(slot);
    if (embolden_) FT_GlyphSlot_Embolden(slot);
    glyph->advance = static_cast<int32_t>(slot->advance.x);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) return;
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->width = static_cast<int>(bitmap.width);
    glyph->rows = static_cast<int>(bitmap.rows);
    glyph->coverage.resize(static_cast<size_t>(glyph->width) * static_cast<size_t>(glyph->rows));
    for (int y = 0; y < glyph->rows; ++y) {
      const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch
                                                   : bitmap.buffer + static_cast<ptrdiff_t>(glyph->rows - 1 - y) *
                                                                         -bitmap.pitch;
      std::copy(row, row + glyph->width, glyph->coverage.begin() + static_cast<ptrdiff_t>(y) * glyph->width);
    }
  }

  FT_Face face_;
  bool embolden_;
  bool slant_;
  FaceMetrics metrics_;
  std::unordered_map<char32_t, GlyphImage> glyphs_;
};

namespace {

using FaceKey = std::tuple<std::string, LONG, LONG, bool, bool>;

std::map<FaceKey, std::unique_ptr<Face>>& Faces() {
  static auto* faces = new std::map<FaceKey, std::unique_ptr<Face>>();
  return *faces;
}

std::string FontDir() {
  const char* dir = std::getenv("CE_FONT_DIR");
  return dir && *dir ? std::string(dir) : std::string(kDefaultFontDir);
}

void SayNoFontOnce(const std::string& dir) {
  static auto* said = new std::set<std::string>();
  if (!said->insert(dir).second) return;
  std::fprintf(stderr, "coredll: no font for text: DejaVuSans.ttf not found in %s (set CE_FONT_DIR to a folder that holds it)\n",
               dir.c_str());
}

}  // namespace

Face* FaceForLocked(const LOGFONTW& font, DWORD* error) {
  const std::string dir = FontDir();
  const bool bold = font.lfWeight >= 600;
  const bool italic = font.lfItalic != 0;
  FaceKey key{dir, font.lfHeight, font.lfWidth, bold, italic};
  auto& faces = Faces();
  auto found = faces.find(key);
  if (found != faces.end()) return found->second.get();

  // The face of the style asked for, else the regular one made bold or slanted.
  static const char* const kFiles[2][2] = {{"DejaVuSans.ttf", "DejaVuSans-Oblique.ttf"},
                                           {"DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf"}};
  std::string path = dir + "/" + kFiles[bold][italic];
  bool synthBold = false;
  bool synthSlant = false;
  if (!IsFile(path)) {
    path = dir + "/" + kFiles[0][0];
    synthBold = bold;
    synthSlant = italic;
  }
  FT_Library library = Library();
  FT_Face ftFace = nullptr;
  if (!library || !IsFile(path) || FT_New_Face(library, path.c_str(), 0, &ftFace) != 0) {
    SayNoFontOnce(dir);
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  auto face = std::make_unique<Face>(ftFace, synthBold, synthSlant);
  if (!face->Size(font)) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  if (faces.size() >= kMaxFaces) faces.clear();
  Face* made = face.get();
  faces.emplace(std::move(key), std::move(face));
  return made;
}

const FaceMetrics& MetricsOf(const Face& face) { return face.metrics(); }

const GlyphImage& GlyphLocked(Face& face, char32_t codePoint) { return face.Glyph(codePoint); }

std::u32string DecodeUtf16(const WCHAR* text, size_t count) {
  std::u32string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

}  // namespace ce::gdi

using namespace ce;
using namespace ce::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  if (logFont == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<Font>();
  font->logFont = *logFont;
  void* handle = HandleTable::Instance().Insert(std::move(font));
  if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HFONT>(handle);
}
