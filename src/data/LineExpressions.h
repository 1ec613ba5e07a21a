#pragma once

#include "data/LineOptions.h"

#include <QString>

namespace korvada {

class LineDialect;

// Column texts of the plain line set: one printed line per entry row of
// [04会计凭证]. Each is a complete SQL expression for the dialect it was built
// for; the rate (HlExpr) refers to the entry table under the alias "a".
struct PlainExpressions
{
    QString ZyExpr;        // summary text, aliased [摘 要]
    QString KmText;        // code, dimension codes, a blank, name, dimension names
    QString KmExpr;        // KmText aliased [会 计 科 目]
    QString YjkmText;      // first-level code and name
    QString MxkmText;      // detail code part, dimension codes, detail name, dimension names
    QString MxkmNameText;  // Mxdm on: detail name and dimension names only; else MxkmText
    QString MxkmBriefText; // detail code part and detail name, no dimensions
    QString WbjeExpr;      // foreign amount (debit + credit) as money text
    QString JfjeExpr;      // debit as money text
    QString DfjeExpr;      // credit as money text
    QString HlExpr;        // exchange rate with the currency's decimals, '' for 0
    QString SumJfExpr;
    QString SumDfExpr;
    QString SumWbjfExpr;
    QString SumWbdfExpr;
    QString SumJfPair; // SumJfExpr AS [金 额], SumWbjfExpr AS [外币]
    QString SumDfPair; // SumDfExpr AS [金 额], SumWbdfExpr AS [外币]
};

// Column texts of the summarised set: one printed line per account group.
struct SummaryExpressions
{
    QString HzZyExpr;   // greatest summary text of the group, aliased [摘 要]
    QString HzYjkmText; // first-level code and name (name cut to Hzjs levels when it has no separator)
    QString HzKmText;   // account cut to Hzjs levels, with dimensions unless Hzkm
    QString HzKmExpr;   // HzKmText aliased [会 计 科 目]
    QString HzKmGroup;  // the GROUP BY key (HzKmText)
    QString HzMxkmText; // detail name, with dimension names unless Hzkm
    QString HzWbjeExpr;
    QString HzJfjeExpr;
    QString HzDfjeExpr;
    QString HzHlExpr; // '' (no rate on a summarised line)
};

// Builds the line texts from the options through the dialect: T-SQL gives the
// bookkeeping server's texts, SQLite equivalents with the same results.
class LineExpressions
{
public:
    LineExpressions(const LineDialect &dialect, const LineOptions &options);

    PlainExpressions plain() const;
    SummaryExpressions summary() const;

    // x unchanged, or with Dyhsjc the part after the last separator.
    QString ShortName(const QString &x) const;
    // x up to its Hzjs-th separator, without a trailing separator. The
    // server's text nests two CASE levels per round and grows fourfold, so
    // beyond what the dialect nests it is rendered as cutLevelsFlat.
    QString CutLevels(const QString &x) const;
    // The same result in a text that grows linearly with Hzjs (rounds capped per dialect).
    QString cutLevelsFlat(const QString &x) const;

    // The pieces the sets are made of (exposed for the renderers and tests).
    QString moneyText(const QString &amount) const;
    QString rateText() const;
    QString dimensionCodes() const;
    QString dimensionNames() const;

private:
    QString cat(const QStringList &parts) const;
    QString isNull(const QString &x, const QString &fallback = QStringLiteral("''")) const;
    QString fn(const QString &name, const QStringList &args) const;
    QString charIndexFgf(const QString &x) const; // charindex('<Fgf>',x)
    QString fgf() const;                          // the separator as a text literal
    QString flagIsOn(bool on) const;              // "cast(1 as bit)=1" / "cast(0 as bit)=1"
    QStringList zyTail() const;                   // the summary from the quantity up to 人员代码
    QString detailName() const;                   // account name after its first separator
    QString codePart() const;                     // first-level code, or all of it unless Mxdm
    QString detailCode() const;                   // account code after its first-level part

    const LineDialect &m_dialect;
    LineOptions m_options;
};

} // namespace korvada
