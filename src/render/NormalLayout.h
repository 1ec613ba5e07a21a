#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvada {

// The fixed parameters of one ruled voucher layout: which kind it serves
// (0 收, 1 付, 2 转, 3 记), local or foreign-currency format, and whether the
// page belongs to a voucher of more than five lines (a few texts differ then).
// Pure data, so the geometry can be checked without drawing.
struct NormalLayout
{
    int kind = 3;
    bool foreign = false;
    bool longVoucher = false;

    QString title;
    double titleSize = 15;
    int formWidth = 9000;     // W: centring of title and date, right end of the number block
    int rightEdge = 9560;     // R: the 附/张 column
    QString accountLabel;     // "借方科目:" / "贷方科目:", empty when the layout has no cash line
    QString numberLabel;      // "凭证编号: " or "编号 No: "
    int lastColumn = 3;       // c
    QStringList columnWidths; // Colwidth entries of the heading and line tables
    int lastTotalColumn = 2;  // t
    QStringList totalWidths;
    int notWrapDistance = 150; // d of the heading row
    bool dateSuffix = false;   // "(Date)" after the date

    // `generalLocal` / `generalForeign` are the controller's Rmbzjs / Wbjzs.
    static NormalLayout make(int kind, bool foreign, bool longVoucher, const QString &generalLocal,
                             const QString &generalForeign);

    bool isCashLayout() const { return kind == 0 || kind == 1; }
    // The table width, for callers that place things after the table.
    int tableWidth() const { return foreign ? 11800 : 9000; }

    // The one row of the English heading line (foreign layouts; empty otherwise).
    QStringList englishHeadingNames() const; // field names of the row
    QStringList englishHeadingTexts() const;
};

// One text of the signature line. `english` puts it on the second line;
// labels print in the kind colour, values in black.
struct SignatureItem
{
    QString text;
    double x = 0; // twips at rate 1 from the form origin
    bool english = false;
    bool label = true;

    bool operator==(const SignatureItem &o) const
    {
        return text == o.text && qFuzzyCompare(x + 1, o.x + 1) && english == o.english && label == o.label;
    }
};

struct SignatureOptions
{
    bool entered = false; // sfDyjz: "记帐:"
    bool cashier = false; // Sfdyfkcn: "出纳:" on receipts and payments
    QString supervisor;   // Kjzg
    QString supervisorCode; // Kjzgdh
    QString checker;      // the voucher's 复核
    QString preparer;     // the voucher's 制单
};

// The signature line of a layout. `labelWidth` gives the width of a label at
// size 11 in twips at rate 1 (the measured width divided by the rate), since
// a value and some labels sit right after an earlier label.
QList<SignatureItem> signatureLine(const NormalLayout &layout, const SignatureOptions &options,
                                   const std::function<double(const QString &)> &labelWidth);

} // namespace korvada
