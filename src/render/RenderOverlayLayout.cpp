/*
 * Turns the overlay positions of a layout's panel into grid entries for its entry table and totals
 * row. Each method picks a run of position numbers from the currency flag and from whether the
 * kind is receipt or payment, then formats each value with entry(). make() only stores the three
 * flags, and nothing else is kept between calls.
 */
#include "render/RenderOverlayLayout.h"

#include "overlay/OverlayUnits.h"

namespace korvada {

RenderOverlayLayout RenderOverlayLayout::make(int kind, bool foreign, bool continued)
{
    RenderOverlayLayout l;
    l.kind = kind;
    l.foreign = foreign;
    l.continued = continued;
    return l;
}

// Column 2 at 1234.5 twips gives "2-" followed by the decimal text of 1234.5.
QString RenderOverlayLayout::entry(int column, double twips)
{
    return QString::number(column) + QLatin1Char('-') + OverlayUnits::decimalText(twips);
}

int RenderOverlayLayout::lastColumn() const
{
    if (cashLayout())
        return foreign ? 5 : 3;
    return foreign ? 6 : 4;
}

double RenderOverlayLayout::defaultWidth(const Position &P) const
{
    if (!foreign)
        return P(27);
    return cashLayout() ? P(39) : P(40);
}

QStringList RenderOverlayLayout::columnWidths(const Position &P) const
{
    // Columns 0 to lastColumn read consecutive positions: a plain transfer layout reads P(24) to
    // P(28), a foreign one P(34) to P(40).
    const int first = foreign ? 34 : 24;
    QStringList out;
    for (int k = 0; k <= lastColumn(); ++k)
        out << entry(k, P(first + k));
    return out;
}

QStringList RenderOverlayLayout::columnNudges(const Position &P) const
{
    const int first = foreign ? 41 : 29;
    QStringList out;
    for (int k = 0; k <= lastColumn(); ++k)
        out << entry(k, P(first + k));
    return out;
}

double RenderOverlayLayout::totalDefaultWidth(const Position &P) const
{
    if (!foreign)
        return P(27);
    if (cashLayout())
        return P(39);
    // Only here does a foreign transfer or general layout differ from defaultWidth: a one-page
    // voucher takes P(27).
    return continued ? P(40) : P(27);
}

QStringList RenderOverlayLayout::totalWidths(const Position &P) const
{
    if (!foreign) {
        QStringList out{entry(0, P(24) + P(25) + P(26)), entry(1, P(27))};
        if (!cashLayout())
            out << entry(2, P(28));
        return out;
    }
    double label = P(34) + P(35) + P(36) + P(37) + P(38);
    // A continued foreign transfer or general page widens the label by P(16).
    if (!cashLayout() && continued)
        label = P(16) + P(34) + P(35) + P(36) + P(37) + P(38);
    QStringList out{entry(0, label), entry(1, P(39))};
    if (!cashLayout())
        out << entry(2, P(40));
    return out;
}

QStringList RenderOverlayLayout::totalNudges(const Position &P) const
{
    if (!foreign)
        return cashLayout() ? QStringList{entry(1, P(32))} : QStringList{entry(1, P(32)), entry(2, P(33))};
    return cashLayout() ? QStringList{entry(1, P(46))} : QStringList{entry(1, P(46)), entry(2, P(47))};
}

bool RenderOverlayLayout::accentTotalLabel() const
{
    if (!foreign)
        return true;
    if (cashLayout())
        return false;
    return kind == 3;
}

QString RenderOverlayLayout::accountLabel() const
{
    return kind == 0 ? QStringLiteral("借方科目:") : QStringLiteral("贷方科目:");
}

QString RenderOverlayLayout::numberMeasureLabel() const
{
    return kind == 0 ? QStringLiteral("借    方    科    目:") : QStringLiteral("贷    方    科    目:");
}

} // namespace korvada
