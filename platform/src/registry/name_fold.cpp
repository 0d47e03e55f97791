// Simple case folding (one unit to one unit) for the scripts that device names are
// written in. The fold is to lower case, as Unicode's case folding does, so that
// letters with two lower-case forms (final sigma, the Greek symbol variants) meet.
#include "registry/name_fold.h"

namespace ce::registry {

namespace {

// Pairs laid out as upper, lower, upper, lower...: the upper one is at an even or
// an odd position depending on the block.
constexpr bool InPairs(char16_t unit, char16_t first, char16_t last) { return unit >= first && unit <= last; }
constexpr char16_t EvenUpper(char16_t unit) { return (unit & 1) == 0 ? unit + 1 : unit; }
constexpr char16_t OddUpper(char16_t unit) { return (unit & 1) == 1 ? unit + 1 : unit; }

char16_t FoldLatin(char16_t unit) {
  if (unit >= u'A' && unit <= u'Z') return unit + 0x20;
  if (unit < 0x80) return unit;
  if (unit == 0x00B5) return 0x03BC;  // micro sign folds to Greek mu
  if (unit >= 0x00C0 && unit <= 0x00DE && unit != 0x00D7) return unit + 0x20;
  if (unit < 0x0100) return unit;
  // Latin Extended-A: dotted capital I, dotless i, kra and the n with apostrophe
  // have no one-unit fold.
  if (InPairs(unit, 0x0100, 0x012F) || InPairs(unit, 0x0132, 0x0137) || InPairs(unit, 0x014A, 0x0177))
    return EvenUpper(unit);
  if (InPairs(unit, 0x0139, 0x0148) || InPairs(unit, 0x0179, 0x017E)) return OddUpper(unit);
  if (unit == 0x0178) return 0x00FF;
  if (unit == 0x017F) return u's';  // long s
  return unit;
}

char16_t FoldGreek(char16_t unit) {
  if (unit == 0x0370 || unit == 0x0372 || unit == 0x0376) return unit + 1;
  if (unit == 0x037F) return 0x03F3;
  if (unit == 0x0386) return 0x03AC;
  if (unit >= 0x0388 && unit <= 0x038A) return unit + 0x25;
  if (unit == 0x038C) return 0x03CC;
  if (unit == 0x038E || unit == 0x038F) return unit + 0x3F;
  if (unit >= 0x0391 && unit <= 0x03AB && unit != 0x03A2) return unit + 0x20;
  switch (unit) {
    case 0x03C2:
      return 0x03C3;  // final sigma
    case 0x03CF:
      return 0x03D7;
    case 0x03D0:
      return 0x03B2;
    case 0x03D1:
      return 0x03B8;
    case 0x03D5:
      return 0x03C6;
    case 0x03D6:
      return 0x03C0;
    case 0x03F0:
      return 0x03BA;
    case 0x03F1:
      return 0x03C1;
    case 0x03F4:
      return 0x03B8;
    case 0x03F5:
      return 0x03B5;
    case 0x03F7:
      return 0x03F8;
    case 0x03F9:
      return 0x03F2;
    case 0x03FA:
      return 0x03FB;
    default:
      break;
  }
  if (InPairs(unit, 0x03D8, 0x03EF)) return EvenUpper(unit);
  if (unit >= 0x03FD && unit <= 0x03FF) return unit - 0x82;
  return unit;
}

char16_t FoldCyrillic(char16_t unit) {
  if (unit >= 0x0400 && unit <= 0x040F) return unit + 0x50;
  if (unit >= 0x0410 && unit <= 0x042F) return unit + 0x20;
  if (InPairs(unit, 0x0460, 0x0481) || InPairs(unit, 0x048A, 0x04BF) || InPairs(unit, 0x04D0, 0x052F))
    return EvenUpper(unit);
  if (unit == 0x04C0) return 0x04CF;  // palochka
  if (InPairs(unit, 0x04C1, 0x04CE)) return OddUpper(unit);
  return unit;
}

char16_t FoldLatinAdditional(char16_t unit) {
  if (InPairs(unit, 0x1E00, 0x1E95) || InPairs(unit, 0x1EA0, 0x1EFF)) return EvenUpper(unit);
  if (unit == 0x1E9B) return 0x1E61;  // long s with dot above
  if (unit == 0x1E9E) return 0x00DF;  // capital sharp s
  return unit;
}

}  // namespace

char16_t FoldUnit(char16_t unit) {
  if (unit < 0x0180) return FoldLatin(unit);
  if (unit >= 0x0370 && unit <= 0x03FF) return FoldGreek(unit);
  if (unit >= 0x0400 && unit <= 0x052F) return FoldCyrillic(unit);
  if (unit >= 0x0531 && unit <= 0x0556) return unit + 0x30;  // Armenian
  if (unit >= 0x1E00 && unit <= 0x1EFF) return FoldLatinAdditional(unit);
  if (unit >= 0xFF21 && unit <= 0xFF3A) return unit + 0x20;  // fullwidth Latin
  return unit;
}

std::u16string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& unit : folded) unit = FoldUnit(unit);
  return folded;
}

std::string FoldedBytes(std::u16string_view name) {
  std::string bytes;
  bytes.reserve(name.size() * 2);
  for (char16_t unit : name) {
    char16_t folded = FoldUnit(unit);
    bytes.push_back(static_cast<char>(folded >> 8));
    bytes.push_back(static_cast<char>(folded & 0xFF));
  }
  return bytes;
}

}  // namespace ce::registry
