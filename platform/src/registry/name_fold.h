// Key and value names compare without regard to case. The registry stores each
// name twice: as first written (for enumeration) and folded (for lookup).
#pragma once

#include <string>
#include <string_view>

namespace ce::registry {

// The simple case fold of one UTF-16 code unit. Covers Basic Latin, Latin-1,
// Latin Extended-A, Latin Extended Additional, Greek, Cyrillic (with its
// supplement), Armenian and the fullwidth Latin letters; every other unit,
// surrogates included, folds to itself.
char16_t FoldUnit(char16_t unit);

std::u16string FoldName(std::u16string_view name);

// The folded name as the database keeps it: big-endian UTF-16, so that comparing
// the bytes orders names by code unit.
std::string FoldedBytes(std::u16string_view name);

}  // namespace ce::registry
