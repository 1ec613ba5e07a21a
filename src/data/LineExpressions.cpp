/*
 * Builds the SQL expression texts that turn voucher entry columns into printed line fields,
 * spelled through LineDialect for each engine. plain() yields per-row and summed expressions, and
 * summary() yields the aggregated ones used when lines are grouped, where code and name are cut to
 * Hzjs levels by CutLevels. Both read the options given at construction: Fgf is the separator
 * searched in names, Zzws the number of leading code characters kept for the top level, and flags
 * such as Dyhsjc, Mxdm and Hzkm pick between variants. Shared pieces such as zyTail, codePart,
 * dimensionCodes and dimensionNames keep the two sets laid out alike.
 */
#include "data/LineExpressions.h"

#include "data/LineDialect.h"
#include "db/SqlDialect.h"

#include <algorithm>

namespace korvada {

namespace {

const QString kEmpty = QStringLiteral("''");
const QString kBlank = QStringLiteral("' '");
const QString kCode = QStringLiteral("科目代码");
const QString kName = QStringLiteral("科目名称");

// The decimals settings are texts from the host's settings table; only their
// number may reach the statement.
QString decimalsOf(const QString &setting)
{
    // Takes the integer part of the trimmed text, and a text that does not parse gives 0. For
    // example, " 2.7" gives "2" and "abc" gives "0", so only text produced by QString::number
    // enters the statement.
    bool ok = false;
    const double value = setting.trimmed().toDouble(&ok);
    return QString::number(ok ? int(value) : 0);
}

} // namespace

LineExpressions::LineExpressions(const LineDialect &dialect, const LineOptions &options)
    : m_dialect(dialect), m_options(options)
{
}

QString LineExpressions::cat(const QStringList &parts) const
{
    return m_dialect.concat(parts);
}

QString LineExpressions::isNull(const QString &x, const QString &fallback) const
{
    return m_dialect.isNull(x, fallback);
}

QString LineExpressions::fn(const QString &name, const QStringList &args) const
{
    return m_dialect.fn(name, args);
}

QString LineExpressions::fgf() const
{
    return m_dialect.literal(m_options.Fgf);
}

QString LineExpressions::charIndexFgf(const QString &x) const
{
    return fn(QStringLiteral("charindex"), {fgf(), x});
}

QString LineExpressions::flagIsOn(bool on) const
{
    return m_dialect.sql().flagIsOn(on);
}

QString LineExpressions::ShortName(const QString &x) const
{
    if (!m_options.Dyhsjc)
        return x;
    // Keeps the text after the last separator. charindex on the reversed text gives the
    // separator's distance from the end, and that minus one is the tail's length. For a
    // one-character separator '/', "A/B/C" reversed is "C/B/A", the separator sits at 2, and
    // right(x,1) gives "C". Text without a separator is returned whole.
    return QStringLiteral("case when ") + charIndexFgf(x) + QStringLiteral(">0 then ")
        + fn(QStringLiteral("right"),
             {x, fn(QStringLiteral("charindex"), {fgf(), fn(QStringLiteral("REVERSE"), {x})}) + QStringLiteral("-1")})
        + QStringLiteral(" else ") + x + QStringLiteral(" end");
}

QString LineExpressions::CutLevels(const QString &x) const
{
    // Above the nested limit the flat form is used, because each nested round embeds the previous
    // prefix several times, so the text grows by a factor with every round.
    if (m_options.Hzjs > m_dialect.nestedCutLevels())
        return cutLevelsFlat(x);
    const QString charindex = QStringLiteral("charindex");
    QString start = QStringLiteral("1");
    QString prefix;
    // At least one round runs, even when Hzjs is 0 or negative. Each round keeps x up to and
    // including the separator found from start. With '/' and Hzjs 2 on "A/B/C", round one finds 2,
    // giving prefix "A/" and start 4. Round two finds 4, giving prefix "A/B/".
    for (int round = 0; round < std::max(1, m_options.Hzjs); ++round) {
        const QString found = fn(charindex, {fgf(), x, start});
        prefix = QStringLiteral(" case when ") + found + QStringLiteral(">0 then ") + fn(QStringLiteral("LEFT"), {x, found})
            + QStringLiteral(" else ") + x + QStringLiteral(" end");
        // The next level is searched two characters after the separator; with
        // none found the search starts past the end, so later rounds keep all of x.
        start = QStringLiteral("(CASE WHEN ") + fn(QStringLiteral("RIGHT"), {prefix, QStringLiteral("1")}) + u'=' + fgf()
            + QStringLiteral(" THEN ") + fn(QStringLiteral("LEN"), {prefix}) + QStringLiteral("+2 ELSE ")
            + fn(QStringLiteral("LEN"), {x}) + QStringLiteral("+1 END)");
    }
    // The separator ending the last kept level is dropped, so "A/B/" becomes "A/B". When no
    // separator was found, prefix is x itself and is returned whole.
    return QStringLiteral("CASE WHEN ") + fn(QStringLiteral("RIGHT"), {prefix, QStringLiteral("1")}) + u'=' + fgf()
        + QStringLiteral(" THEN ") + fn(QStringLiteral("LEFT"), {prefix, fn(QStringLiteral("LEN"), {prefix}) + QStringLiteral("-1")})
        + QStringLiteral(" ELSE ") + prefix + QStringLiteral(" END");
}

QString LineExpressions::cutLevelsFlat(const QString &x) const
{
    // Names of more levels do not occur; the cap keeps the text within what the dialect parses.
    const int rounds = std::clamp(m_options.Hzjs, 1, m_dialect.maxCutLevels());
    // Position of the k-th separator, each searched two characters after the
    // previous one; once one is missing the search starts past the end, so
    // later rounds stay missing. Each round names the previous one only once.
    QString position = fn(QStringLiteral("charindex"), {fgf(), x, QStringLiteral("1")});
    // Each round names the previous position once. NULLIF turns a missing separator (0) into NULL,
    // so ISNULL substitutes LEN(x)+2, past the end. With '/' and Hzjs 2 on "A/B/C", the positions
    // are 2 and then 4.
    for (int round = 1; round < rounds; ++round)
        position = fn(QStringLiteral("charindex"),
                      {fgf(), x,
                       isNull(fn(QStringLiteral("NULLIF"), {position, QStringLiteral("0")}) + QStringLiteral("+2"),
                              fn(QStringLiteral("LEN"), {x}) + QStringLiteral("+2"))});
    // This is the value when fewer than Hzjs separators exist: x whole, minus one trailing
    // separator.
    const QString whole = QStringLiteral("CASE WHEN ") + fn(QStringLiteral("RIGHT"), {x, QStringLiteral("1")}) + u'=' + fgf()
        + QStringLiteral(" THEN ") + fn(QStringLiteral("LEFT"), {x, fn(QStringLiteral("LEN"), {x}) + QStringLiteral("-1")})
        + QStringLiteral(" ELSE ") + x + QStringLiteral(" END");
    // When the Hzjs-th separator was found, x is cut just before it, so "A/B/C" with Hzjs 2 gives
    // "A/B", the same as the nested form.
    return QStringLiteral("CASE WHEN ") + position + QStringLiteral(">0 THEN ")
        + fn(QStringLiteral("LEFT"), {x, position + QStringLiteral("-1")}) + QStringLiteral(" ELSE ") + whole
        + QStringLiteral(" END");
}

QString LineExpressions::moneyText(const QString &amount) const
{
    return m_dialect.moneyText(amount);
}

QString LineExpressions::rateText() const
{
    // The rate's decimals come from the 保留位数 of the [035外币汇率] row whose 外币代号 matches a.币种, or 0
    // without a row. STR then prints the rate 9 wide with that many decimals.
    const QString blws = QStringLiteral("cast(")
        + isNull(u'('
                     + m_dialect.selectTop1(QStringLiteral("b.保留位数"),
                                            QStringLiteral("[035外币汇率] as b ") + m_dialect.nolock(),
                                            QStringLiteral("b.外币代号=") + isNull(QStringLiteral("a.币种")))
                     + u')',
                 QStringLiteral("0"))
        + QStringLiteral(" as int)");
    const QString rate = fn(QStringLiteral("LTRIM"),
                            {fn(QStringLiteral("STR"), {isNull(QStringLiteral("汇率"), QStringLiteral("0")), QStringLiteral("9"), blws})});
    // A rate whose text is "0" prints as empty; any other rate prints its trimmed text.
    return QStringLiteral("CASE WHEN ") + rate + QStringLiteral("='0' THEN '' ELSE ") + rate + QStringLiteral(" END");
}

QString LineExpressions::dimensionCodes() const
{
    QStringList parts;
    for (const char *column : {"核算代码", "客户代码", "项目代码"}) {
        const QString code = isNull(QString::fromUtf8(column));
        // A code column adds "-" and its code only when non-empty after ISNULL. For example, 核算代码
        // "H1" with the other two empty gives "-H1".
        parts << QStringLiteral("case when ") + code + QStringLiteral("<>'' then ") + cat({QStringLiteral("'-'"), code})
                + QStringLiteral(" else '' end");
    }
    return cat(parts);
}

QString LineExpressions::dimensionNames() const
{
    QStringList parts;
    const std::pair<const char *, const char *> dimensions[] = {
        {"核算代码", "核算名称"}, {"客户代码", "客户名称"}, {"项目代码", "项目名称"}};
    for (const auto &[code, name] : dimensions) {
        // A name is emitted only when its code column is non-empty, so names line up with
        // dimensionCodes. Under Dyhsjc each name is shortened by ShortName.
        parts << QStringLiteral("case when ") + isNull(QString::fromUtf8(code)) + QStringLiteral("<>'' then ")
                + cat({QStringLiteral("'-'"), ShortName(isNull(QString::fromUtf8(name)))}) + QStringLiteral(" else '' end");
    }
    return cat(parts);
}

QString LineExpressions::detailName() const
{
    // Keeps the text after the first separator, so "A/B/C" with '/' gives "B/C" (len 5 minus 2 = 3
    // characters). A name without a separator yields the empty text.
    return QStringLiteral("case when ") + charIndexFgf(kName) + QStringLiteral(">0 then ")
        + fn(QStringLiteral("right"), {kName, fn(QStringLiteral("len"), {kName}) + u'-' + charIndexFgf(kName)})
        + QStringLiteral(" else '' end");
}

QString LineExpressions::detailCode() const
{
    // Drops the first Zzws characters of the code. For example, Zzws 4 on "100201" gives "01".
    return fn(QStringLiteral("right"), {kCode, fn(QStringLiteral("len"), {kCode}) + u'-' + QString::number(m_options.Zzws)});
}

QString LineExpressions::codePart() const
{
    // Returns an open CASE, so each caller appends the ELSE value and "end". With Mxdm on, only
    // the first Zzws characters of the code are shown.
    return QStringLiteral("case when ") + flagIsOn(m_options.Mxdm) + QStringLiteral(" then ")
        + fn(QStringLiteral("left"), {kCode, QString::number(m_options.Zzws)}) + QStringLiteral(" else ");
}

QStringList LineExpressions::zyTail() const
{
    const QString slws = decimalsOf(m_options.Slws);
    // The credit quantity wins over the debit quantity.
    auto quantity = [&](const QString &column) {
        const QString value = isNull(column, QStringLiteral("0"));
        // A quantity is printed with the decimals from Slws, 20 wide, then trimmed. Because it is
        // a WHEN branch, the first non-zero quantity in the CASE is the one printed.
        return QStringLiteral(" when ") + value + QStringLiteral(" <> 0 then ")
            + cat({QStringLiteral("' 数量:'"),
                   fn(QStringLiteral("ltrim"), {fn(QStringLiteral("str"), {value, QStringLiteral("20"), slws})})});
    };
    const QString quantities = quantity(QStringLiteral("贷方数量")) + quantity(QStringLiteral("借方数量"));
    const QString price = isNull(QStringLiteral("单价"), QStringLiteral("0"));
    // The order of the parts fixes the printed order: quantity, price, the 核销类型 of an invoiced row
    // unless Dyhxlx is on, then a blank and the invoice number.
    QStringList parts{
        QStringLiteral("case") + quantities + QStringLiteral(" else '' end"),
        QStringLiteral("case when ") + price + QStringLiteral(" <> 0 then ")
            + cat({QStringLiteral("' 单价:'"),
                   fn(QStringLiteral("ltrim"),
                      {fn(QStringLiteral("str"), {price, QStringLiteral("11"), decimalsOf(m_options.Djws)})})})
            + QStringLiteral(" else '' end"),
        QStringLiteral("case when ") + isNull(QStringLiteral("发票编号")) + QStringLiteral("<>''  then case when ")
            + flagIsOn(m_options.Dyhxlx) + QStringLiteral(" then '' else ") + isNull(QStringLiteral("核销类型"))
            + QStringLiteral(" end else '' end"),
        kBlank,
        isNull(QStringLiteral("发票编号")),
    };
    // The document number is added only when Sfbddjbh is off.
    if (!m_options.Sfbddjbh) {
        parts << QStringLiteral("CASE WHEN ") + isNull(QStringLiteral("单据编号")) + QStringLiteral("<>'' THEN ")
                + cat({QStringLiteral("'单据:'"), isNull(QStringLiteral("单据编号"))}) + QStringLiteral(" else '' END");
    }
    // Settlement method, bill number and person code follow, each preceded by a blank.
    parts << kBlank << isNull(QStringLiteral("结算方式")) << kBlank << isNull(QStringLiteral("票据编号")) << kBlank
          << isNull(QStringLiteral("人员代码"));
    return parts;
}

PlainExpressions LineExpressions::plain() const
{
    PlainExpressions p;
    const QString zzws = QString::number(m_options.Zzws);
    const QString codes = dimensionCodes();
    const QString names = dimensionNames();
    const QString person = ShortName(isNull(QStringLiteral("人员名称")));

    // The person's name, shortened under Dyhsjc, goes after every zyTail part.
    p.ZyExpr = cat(QStringList{QStringLiteral("摘要")} + zyTail() + QStringList{person}) + QStringLiteral("   as [摘 要]");
    // Closes codePart's open CASE with the full code as its ELSE value, then adds dimension codes,
    // a blank, the name and the dimension names.
    p.KmText = cat({codePart() + kCode + QStringLiteral(" end"), codes, kBlank, kName, names});
    p.KmExpr = p.KmText + QStringLiteral(" as [会 计 科 目]");
    // The top-level account is the first Zzws characters of the code, a blank, and the name up to
    // its first separator (or the whole name when there is none).
    p.YjkmText = cat({fn(QStringLiteral("left"), {kCode, zzws}), kBlank,
                      QStringLiteral("case  when ") + charIndexFgf(kName) + QStringLiteral(">0 then ")
                          + fn(QStringLiteral("left"), {kName, charIndexFgf(kName) + QStringLiteral("-1")})
                          + QStringLiteral(" else ") + kName + QStringLiteral(" end")});
    p.MxkmText = cat({detailCode(), codes, kBlank, detailName(), names});
    // With Mxdm the detail line shows the name part without its code; otherwise it is the same
    // text as MxkmText.
    p.MxkmNameText = m_options.Mxdm ? cat({detailName(), names}) : p.MxkmText;
    p.MxkmBriefText = u'(' + cat({detailCode(), kBlank, detailName()}) + u')';

    const QString debit = isNull(QStringLiteral("借方金额"), QStringLiteral("0"));
    const QString credit = isNull(QStringLiteral("贷方金额"), QStringLiteral("0"));
    const QString foreignDebit = isNull(QStringLiteral("外币借方金额"), QStringLiteral("0"));
    const QString foreignCredit = isNull(QStringLiteral("外币贷方金额"), QStringLiteral("0"));
    // Foreign debit and credit are summed into one column.
    p.WbjeExpr = moneyText(foreignDebit + QStringLiteral("+ ") + foreignCredit);
    p.JfjeExpr = moneyText(debit);
    p.DfjeExpr = moneyText(credit);
    p.HlExpr = rateText();
    p.SumJfExpr = moneyText(QStringLiteral("sum(") + debit + u')');
    p.SumDfExpr = moneyText(QStringLiteral("sum(") + credit + u')');
    p.SumWbjfExpr = moneyText(QStringLiteral("sum(") + foreignDebit + u')');
    p.SumWbdfExpr = moneyText(QStringLiteral("sum(") + foreignCredit + u')');
    // The total rows select local and foreign sums together, under [金 额] and [外币].
    p.SumJfPair = p.SumJfExpr + QStringLiteral(" AS [金 额],") + p.SumWbjfExpr + QStringLiteral(" AS [外币]");
    p.SumDfPair = p.SumDfExpr + QStringLiteral(" AS [金 额],") + p.SumWbdfExpr + QStringLiteral(" AS [外币]");
    return p;
}

SummaryExpressions LineExpressions::summary() const
{
    SummaryExpressions s;
    const QString zzws = QString::number(m_options.Zzws);
    const QString person = ShortName(isNull(QStringLiteral("人员名称")));
    const QString cutName = CutLevels(kName);

    // The plain summary empties on a NULL 摘要; the summarised one keeps the rest.
    s.HzZyExpr = QStringLiteral("MAX(") + cat(QStringList{isNull(QStringLiteral("摘要"))} + zyTail() + QStringList{person})
        + QStringLiteral(")  as [摘 要]");
    // Same layout as the plain YjkmText. It is parenthesised, and a name without a separator goes
    // through CutLevels.
    s.HzYjkmText = u'('
        + cat({fn(QStringLiteral("left"), {kCode, zzws}), kBlank,
               QStringLiteral("case  when ") + charIndexFgf(kName) + QStringLiteral(">0 then ")
                   + fn(QStringLiteral("left"), {kName, charIndexFgf(kName) + QStringLiteral("-1")})
                   + QStringLiteral(" else ") + cutName + QStringLiteral(" end")})
        + u')';
    // Both code and name are cut to Hzjs levels. Under Mxdm, codePart still shows only the first
    // Zzws characters.
    const QString code = codePart() + CutLevels(kCode) + QStringLiteral("  end");
    // With Hzkm the dimension codes and names are left out, so lines that differ only in
    // dimensions are summarised together.
    s.HzKmText = m_options.Hzkm ? u'(' + cat({code, kBlank, cutName}) + u')'
                                : u'(' + cat({code, dimensionCodes(), kBlank, cutName, dimensionNames()}) + u')';
    s.HzKmExpr = s.HzKmText + QStringLiteral(" as [会 计 科 目]");
    // The group key is the same text as the selected column, so the grouped and selected values
    // match.
    s.HzKmGroup = s.HzKmText;
    s.HzMxkmText = m_options.Hzkm ? u'(' + detailName() + u')'
                                  : u'(' + cat({detailName(), kBlank, dimensionNames()}) + u')';
    s.HzWbjeExpr = moneyText(QStringLiteral("SUM(") + isNull(QStringLiteral("外币借方金额"), QStringLiteral("0"))
                             + QStringLiteral("+ ") + isNull(QStringLiteral("外币贷方金额"), QStringLiteral("0")) + u')');
    s.HzJfjeExpr = moneyText(QStringLiteral("SUM(") + isNull(QStringLiteral("借方金额"), QStringLiteral("0")) + u')');
    s.HzDfjeExpr = moneyText(QStringLiteral("SUM(") + isNull(QStringLiteral("贷方金额"), QStringLiteral("0")) + u')');
    // Summarised lines print no rate, because the expression is the empty literal.
    s.HzHlExpr = kEmpty;
    return s;
}

} // namespace korvada
