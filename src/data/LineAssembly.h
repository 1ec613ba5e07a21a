#pragma once

#include "data/LineExpressions.h"
#include "data/LineOptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

namespace korvada {

class Connection;
class LineDialect;
class Prompt;
class SqlDialect;

// The preview window's summarising controls (汇总级数 Text6, 汇总至科目 Check5).
// Headless runs use this base: it supplies nothing, so the controller's values stay.
class SummaryControls
{
public:
    virtual ~SummaryControls() = default;
    virtual std::optional<QString> levelsText() const { return std::nullopt; }
    // True unless the box is unchecked.
    virtual std::optional<bool> toAccount() const { return std::nullopt; }
};

// One statement and the values bound to its '?' markers.
struct LineStatement
{
    QString text;
    QVariantList params;
};

// What PrepareVoucher hands back to the controller.
struct PreparedVoucher
{
    QString Rmbzjs;    // general-layout title, local currency
    QString Wbjzs;     // general-layout title, foreign currency
    int kind = 0;      // kind the lines were built for (3 under DyLx 1)
    int lineCount = 0; // summarised lines in TempTable when Hzpz, else 分录条数
};

// Turns a voucher's entry rows into printable lines: keeps the plain and the
// summarised expression sets for the renderers, and builds the per-workstation
// table of summarised lines.
class LineAssembly
{
public:
    enum Kind { Receipt = 0, Payment = 1, Transfer = 2, General = 3 };

    explicit LineAssembly(Connection &connection, const LineOptions &options = {});
    // Statement texts only (no connection): what a dialect sends, for checks and tools.
    LineAssembly(const SqlDialect &dialect, const LineOptions &options);
    ~LineAssembly();
    LineAssembly(const LineAssembly &) = delete;
    LineAssembly &operator=(const LineAssembly &) = delete;

    // Throws korvada::Error on a text-only assembly.
    Connection &connection() const;
    // The primitives the renderers build their line statements with.
    const LineDialect &dialect() const { return *m_dialect; }
    const LineOptions &options() const { return m_options; }
    // Takes effect at the next BuildPlainExpressions / SaveSummarySettings.
    void setOptions(const LineOptions &options) { m_options = options; }

    // Builds the plain set (the controller does it when it opens its voucher list).
    void BuildPlainExpressions();
    const PlainExpressions &plain() const { return m_plain; }

    // Takes Hzjs (at least 1) and Hzkm from the window's controls when it has
    // them, then rebuilds the summarised set and MxkmNameText. Returns whether
    // the controls supplied values (the caller stores them in its settings).
    bool SaveSummarySettings(const SummaryControls &controls = SummaryControls());
    const SummaryExpressions &summary() const { return m_summary; }

    // "dbo.[##<workstation>_Pz] " on T-SQL (trailing blank included); a
    // temporary table of the same name on SQLite.
    QString TempTable() const;

    // "  and CONVERT(CHAR(10),凭证录入日期,20)='yyyy-mm-dd'" with its quote closed;
    // on SQLite the day is bound and appended to `params`.
    QString dayFilter(const QDate &day, QVariantList &params) const;
    // The serial after "凭证连续编号=": the number itself on T-SQL, bound on SQLite.
    QString serialArg(qint64 serial, QVariantList &params) const;
    // "凭证连续编号=<serial>  and CONVERT(CHAR(10),凭证录入日期,20)='<day>'".
    // Bound values are appended in call order: build a text that takes
    // several of them in separate statements, since the operands of '+' are
    // evaluated in no fixed order.
    QString voucherFilter(const VoucherKey &voucher, QVariantList &params) const;

    // The statements BuildLineTable runs after dropping the table (create and
    // insert; one batch where the server takes it). Empty for a kind outside 0..3.
    QList<LineStatement> lineTableStatements(int kind, bool split, const VoucherKey &voucher) const;
    // Rebuilds TempTable for the voucher and returns its row count; a failure
    // shows the database's description ("提示") and returns 0, or, when
    // `strict` (printing), throws korvada::Error.
    int BuildLineTable(int kind, bool split, const VoucherKey &voucher, bool strict = false);
    // BuildLineTable's statements in one list for a server that takes them
    // together: the drop (no error where the table is missing), the build
    // and the count of rows, which is the last statement's only value.
    QList<LineStatement> lineTableBuild(int kind, bool split, const VoucherKey &voucher);

    // Titles, effective kind and line count of the voucher (split: overlay
    // columns); `strict` as for BuildLineTable.
    PreparedVoucher PrepareVoucher(bool split, int kind, const VoucherKey &voucher, bool strict = false);
    // What PrepareVoucher returns for a voucher whose line count and
    // 现银转记类型 are known (the count read with lineTableBuild's statements,
    // or 分录条数 when not summarised).
    PreparedVoucher preparedWith(int kind, int lineCount, int xyzjlx) const;
    // The kind PrepareVoucher builds the lines of a voucher of `kind` for.
    int preparedKind(int kind) const;
    // The voucher's 现银转记类型 under numbering type 8, else 0 (also 0 without
    // a row); a failed read counts as no row unless `strict`, which throws.
    int LookupXyzjlx(const VoucherKey &voucher, bool strict = false) const;
    LineStatement xyzjlxStatement(const VoucherKey &voucher) const;

    // General-layout titles for a numbering type and 现银转记类型.
    static QString localTitle(int bhlx, int xyzjlx);
    static QString foreignTitle(int bhlx, int xyzjlx);

    // Where a failed line table is reported (null: the process's prompt).
    void setPrompt(std::shared_ptr<Prompt> prompt) { m_prompt = std::move(prompt); }

private:
    void ensureBuilt();
    std::shared_ptr<Prompt> m_prompt;

    Connection *m_connection = nullptr;
    std::unique_ptr<LineDialect> m_dialect;
    LineOptions m_options;
    PlainExpressions m_plain;
    SummaryExpressions m_summary;
    bool m_plainBuilt = false;
    // The options the summarised set was last built from: pages of the same
    // options reuse it (and the statements the renderers make of it).
    std::optional<LineOptions> m_summaryFrom;
};

} // namespace korvada
