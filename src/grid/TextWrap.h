#pragma once

#include "grid/TextFit.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace korvada {

class PrintObject;

// A text cut into the lines of a wrapped cell.
struct TextWrap
{
    QStringList lines;
    bool complete = false;  // the lines hold the whole text
    bool numberCut = false; // a number wider than a line was cut inside

    // Fills at most maxLines lines, each the piece TextFit cuts from what is
    // left, and stops at a piece that fits nothing. A line never ends inside
    // a number: it ends before the number instead, unless the number starts
    // the line and so is wider than a line by itself; then it is cut where
    // the fit cuts it and numberCut is set.
    static TextWrap wrap(const QString &text, int maxLines, const std::function<TextFit(const QString &)> &fitLine);
    static TextWrap wrap(const QString &text, double fitWidth, int maxLines, const PrintObject &po);

    // Where the number that a cut before `cut` would split starts, or `cut`
    // when no number spans it. A number is a run of digits with its sign,
    // thousands separators and decimal point ("-12,345.67").
    static qsizetype numberStart(const QString &text, qsizetype cut);
};

} // namespace korvada
