#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

namespace korvada {

struct PzShared;

// The live overlay positions: two panels of 48 value texts, receipt/payment
// (the editor's Text2 boxes) and transfer/general (Text3). The session owns
// them; the editor shows and edits them and the overlay renderer reads them at
// every draw, so an edit shows at the next redraw even before it is saved.
// The texts are in the overlay unit (twips, or millimetres when the flag is set).
class OverlayPanels : public QObject
{
    Q_OBJECT

public:
    enum Panel { ReceiptPayment = 0, TransferGeneral = 1 };
    static constexpr int Size = 48;

    // `shared`: the session's values, which hold the unit flag (null: values of its own).
    explicit OverlayPanels(std::shared_ptr<PzShared> shared = nullptr, QObject *parent = nullptr);
    ~OverlayPanels() override;

    // The texts a panel holds before anything is loaded (also the values of a new table).
    static QStringList initialTexts(Panel panel);
    // Receipt and payment vouchers (kinds 0, 1) use the receipt/payment panel.
    static Panel panelForKind(int kind) { return kind == 0 || kind == 1 ? ReceiptPayment : TransferGeneral; }
    // The boxes the editor hides: 累计 always, the fifth and seventh columns on receipts/payments.
    static bool hiddenInEditor(int n, bool transferGeneral)
    {
        return n == 18 || n == 19 || (!transferGeneral && (n == 28 || n == 33 || n == 40 || n == 47));
    }

    QString text(Panel panel, int index) const;
    QStringList texts(Panel panel) const { return m_texts[panel]; }
    void setText(Panel panel, int index, const QString &text);
    void setTexts(Panel panel, const QStringList &texts); // missing entries keep their text
    void resetToInitial();

    // The values of the session the panels belong to.
    PzShared &shared() const { return *m_shared; }

    // The overlay unit flag (the session's, settings JLDW/Mmtotwip): true = millimetres.
    bool millimetres() const;
    // Sets the flag for everything that reads it; the texts are not converted.
    void setMillimetres(bool millimetres);

    // The numeric value of box `index` (leading numeric part of its text, 0 when none).
    double value(Panel panel, int index) const;
    // Box `index` in twips, as every overlay layout uses it.
    double twips(Panel panel, int index) const;

signals:
    void textChanged(int panel, int index);
    void unitChanged(bool millimetres);

private:
    std::shared_ptr<PzShared> m_shared;
    QStringList m_texts[2];
};

} // namespace korvada
