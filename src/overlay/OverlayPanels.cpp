/*
 * Holds the 48 texts of each of the two panels, plus the unit flag kept in the shared session
 * values, and reports each real change through signals. Both panels start from buildInitial.
 * setText is the only writer and stays silent for an out-of-range index or an unchanged text, so
 * setTexts and resetToInitial emit only for boxes that differ. Numeric reads go through text(), so
 * a bad index reads as an empty text.
 */
#include "overlay/OverlayPanels.h"

#include "data/PzState.h"
#include "overlay/OverlayUnits.h"

namespace korvada {

namespace {

QStringList buildInitial(OverlayPanels::Panel panel)
{
    QStringList t;
    t.reserve(OverlayPanels::Size);
    // Boxes without a size of their own start as their own number.
    for (int n = 0; n < OverlayPanels::Size; ++n)
        t.append(QString::number(n));
    const bool rp = panel == OverlayPanels::ReceiptPayment;
    // Only some boxes get a preset: box 24, for example, starts as 3500 on the receipt/payment
    // panel and 2500 on the transfer/general panel, while box 23 keeps 23.
    t[22] = QStringLiteral("600");
    t[24] = rp ? QStringLiteral("3500") : QStringLiteral("2500");
    t[25] = QStringLiteral("1500");
    t[26] = rp ? QStringLiteral("2500") : QStringLiteral("2000");
    t[27] = QStringLiteral("1500");
    t[28] = QStringLiteral("1500");
    const char *foreignWidths[] = {"1000", "1500", "2000", "1500", "1000", "1500", "1500"};
    for (int k = 0; k < 7; ++k)
        t[34 + k] = QString::fromLatin1(foreignWidths[k]);
    for (int n = 41; n <= 47; ++n)
        t[n] = rp ? QStringLiteral("33") : QStringLiteral("34");
    return t;
}

} // namespace

OverlayPanels::OverlayPanels(std::shared_ptr<PzShared> shared, QObject *parent)
    : QObject(parent), m_shared(shared ? std::move(shared) : std::make_shared<PzShared>())
{
    m_texts[ReceiptPayment] = buildInitial(ReceiptPayment);
    m_texts[TransferGeneral] = buildInitial(TransferGeneral);
}

OverlayPanels::~OverlayPanels() = default;

QStringList OverlayPanels::initialTexts(Panel panel)
{
    return buildInitial(panel);
}

QString OverlayPanels::text(Panel panel, int index) const
{
    if (index < 0 || index >= Size)
        return QString();
    return m_texts[panel].at(index);
}

void OverlayPanels::setText(Panel panel, int index, const QString &text)
{
    if (index < 0 || index >= Size || m_texts[panel].at(index) == text)
        return;
    m_texts[panel][index] = text;
    emit textChanged(panel, index);
}

void OverlayPanels::setTexts(Panel panel, const QStringList &texts)
{
    for (int n = 0; n < Size && n < texts.size(); ++n)
        setText(panel, n, texts.at(n));
}

void OverlayPanels::resetToInitial()
{
    setTexts(ReceiptPayment, buildInitial(ReceiptPayment));
    setTexts(TransferGeneral, buildInitial(TransferGeneral));
}

bool OverlayPanels::millimetres() const
{
    // Any flag value other than 1 counts as twips.
    return m_shared->overlayUnitFlag == 1;
}

void OverlayPanels::setMillimetres(bool millimetres)
{
    if (this->millimetres() == millimetres)
        return;
    m_shared->overlayUnitFlag = millimetres ? 1 : 0;
    emit unitChanged(millimetres);
}

double OverlayPanels::value(Panel panel, int index) const
{
    return OverlayUnits::numericValue(text(panel, index));
}

double OverlayPanels::twips(Panel panel, int index) const
{
    return OverlayUnits::toTwips(value(panel, index), millimetres());
}

} // namespace korvada
