#pragma once

#include <QStringList>

namespace korvada {

// Maps "宋体" and its relatives (SimSun, 新宋体, NSimSun) to an installed
// Song/Ming CJK font, whatever the locale: AR PL UMing first (half-width
// ASCII like the original font, and its PDF text extracts correctly), then
// other Song/Ming families. Safe to call repeatedly; every print object calls it.
void installFontAliases();

// The families tried for "宋体", in order.
QStringList songFontFamilies();

} // namespace korvada
