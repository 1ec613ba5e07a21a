#pragma once

#include <QString>

namespace korvada {

class PzState;

// The format options of a print run as one compact text, kept in the print
// log so that a reprint draws its vouchers as the run did:
//   "dygs=1 layout=0 summarise=0 mono caption-entered font=100"
// (flags appear when on; unknown words are ignored when read back).
class RunFormat
{
public:
    static QString describe(PzState &state);
    // Applies a text describe() wrote; an option it leaves out goes back to its default.
    static void apply(const QString &text, PzState &state);
};

} // namespace korvada
