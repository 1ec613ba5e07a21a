// Prints the cost of voucher line assembly on a generated demo month (SQLite):
// building the expression sets, the summary step every page runs, a page's
// plain lines query, and rebuilding the summarised line table per voucher.
//   bench_lines
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "data/LineAssembly.h"
#include "demo/DemoGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace korvada;

namespace {

// Calls f with 0 to n-1 and returns the mean microseconds per call.
template<typename F>
double perCallMicros(int n, F &&f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        f(i);
    return t.nsecsElapsed() / 1e3 / n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("demo.sqlite"));
        DemoGenerator::createFile(path, DemoGenerator::Options{}, false);
        auto c = Connection::openSqlite(path, Connection::SqliteMode::MustExist, QStringLiteral("BENCH"));
        const Recordset list = c->Open(QStringLiteral(
            "select 凭证连续编号,凭证录入日期,分录条数,收付转记类型 FROM [05凭证相关内容] order by 凭证连续编号"));
        QList<VoucherKey> vouchers;
        QList<int> kinds;
        // Gathers each voucher's key and kind in list order, so vouchers[i] and kinds[i] describe
        // the same voucher in the timings below.
        for (Recordset rs = list; !rs.Eof(); rs.MoveNext()) {
            vouchers << VoucherKey::fromRecord(rs);
            kinds << rs.Value(QStringLiteral("收付转记类型")).toInt();
        }

        // `o` holds the base options. Each timing below starts from a copy of it, or from `o`
        // itself after it is restored.
        LineOptions o;
        o.Zzws = 4;
        LineAssembly lines(*c, o);
        std::printf("plain set build: %.1f us\n", perCallMicros(200, [&](int) { lines.BuildPlainExpressions(); }));
        for (int levels : {1, 3, 5}) {
            // Every call sets Hzjs to the level count and alternates Hzkm between 0 and 1. Two
            // calls in a row therefore never pass equal options, and each one times a rebuild.
            std::printf("summary set rebuild, %d level(s): %.1f us\n", levels, perCallMicros(200, [&](int i) {
                LineOptions changed = o;
                changed.Hzjs = levels;
                changed.Hzkm = i % 2;
                lines.setOptions(changed);
                lines.SaveSummarySettings();
            }));
        }
        // With the base options set again, the next 10000 calls all repeat options that are
        // already in place.
        lines.setOptions(o);
        std::printf("summary step, unchanged options: %.2f us\n",
                    perCallMicros(10000, [&](int) { lines.SaveSummarySettings(); }));

        const PlainExpressions &p = lines.plain();
        const int n = int(vouchers.size());
        // Per voucher, voucherFilter fills `params` and returns the WHERE text. The select then
        // uses the plain expressions from `p`. The figure is the mean over all n vouchers.
        std::printf("plain lines query per page: %.1f us\n", perCallMicros(n, [&](int i) {
            QVariantList params;
            const QString filter = lines.voucherFilter(vouchers[i], params);
            c->Open(QStringLiteral("select ") + p.ZyExpr + u',' + p.KmExpr + u',' + p.WbjeExpr + QStringLiteral(" as 外币金额,")
                        + p.HlExpr + QStringLiteral(" as [汇   率],") + p.JfjeExpr + QStringLiteral(" AS [借 方],") + p.DfjeExpr
                        + QStringLiteral(" AS [贷 方] FROM [04会计凭证] as a WHERE ") + filter
                        + QStringLiteral(" order by 分录顺序号"),
                    params);
        }));

        // From here `o` keeps Hzpz on. One summary step then runs with it before the per-voucher
        // table builds are timed.
        o.Hzpz = true;
        lines.setOptions(o);
        lines.SaveSummarySettings();
        // Each pass builds every voucher's table with that voucher's own kind, first unsplit and
        // then split.
        for (bool split : {false, true}) {
            std::printf("summarised line table per voucher (%s): %.1f us\n", split ? "split" : "single",
                        perCallMicros(n, [&](int i) { lines.PrepareVoucher(split, kinds[i], vouchers[i]); }));
        }
    } catch (const Error &e) {
        // Prints the error's description, then its context, and exits with 1.
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.description()), qPrintable(e.context()));
        return 1;
    }
    return 0;
}
