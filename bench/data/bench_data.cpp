// Prints the cost of the data layer's hot paths on the demo month (SQLite):
// the per-voucher lines query that every page draw runs, and opening the list
// of all vouchers of the month.
//   bench_data [DEMO.sqlite]   (without a path a default demo month is generated)
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "data/VoucherList.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "demo/DemoGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvada;

namespace {

// Takes its own copy to sort. For even sizes it picks the upper middle: 20 times give index 10. An
// empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        // Holds the generated demo database when no path is given. It is deleted on exit.
        QTemporaryDir dir;
        QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("demo.sqlite"));
            QElapsedTimer t;
            t.start();
            DemoGenerator::createFile(path, DemoGenerator::Options{}, false);
            std::printf("demo month generated (2000 vouchers): %.0f ms\n", t.nsecsElapsed() / 1e6);
        }
        auto c = Connection::openSqlite(path, Connection::SqliteMode::MustExist, QStringLiteral("BENCH"));
        // The dialect supplies the SQL fragments that differ between databases: the nolock hint,
        // the day of a timestamp and the money text.
        const SqlDialect &d = dialectOf(*c);

        // the month's vouchers, as the list query selects them
        const QDate from(2026, 11, 1);
        const QDate to(2026, 11, 30);
        const QString list = VoucherList::dateRangeQuery(d, VoucherList::columnList(), from, to);
        std::vector<double> listTimes;
        Recordset vouchers;
        // Each of the 20 timed runs includes walking to the last record and back. `vouchers` ends
        // on its first record, ready for the Clone below.
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            vouchers = c->Open(list);
            vouchers.MoveLast();
            vouchers.MoveFirst();
            listTimes.push_back(t.nsecsElapsed() / 1e6);
        }
        // The count comes from the last of the 20 opens.
        std::printf("open the list of the month (%d vouchers): median %.2f ms\n", vouchers.RecordCount(), median(listTimes));

        // one voucher's lines: the same statement each time, with the serial and the day bound
        const QString plain = QStringLiteral("select 分录顺序号, 摘要, 科目代码, 科目名称, 借方金额, 贷方金额 FROM [04会计凭证] as a ")
            + d.nolock() + QStringLiteral(" where 凭证连续编号=? and ") + d.dayOf(QStringLiteral("凭证录入日期"))
            + QStringLiteral("=? order by 分录顺序号");
        // The replace applies only to the first literal, rewriting its `+` concatenation as `||`.
        // The dialect fragments are appended afterwards, unchanged.
        const QString formatted = QStringLiteral("select 分录顺序号, 摘要, 科目代码+' '+科目名称 as [会 计 科 目], ")
                                      .replace(QStringLiteral("+' '+"), QStringLiteral("||' '||"))
            + d.moneyText(QStringLiteral("借方金额")) + QStringLiteral(" as [借 方], ") + d.moneyText(QStringLiteral("贷方金额"))
            + QStringLiteral(" as [贷 方] FROM [04会计凭证] as a ") + d.nolock() + QStringLiteral(" where 凭证连续编号=? and ")
            + d.dayOf(QStringLiteral("凭证录入日期")) + QStringLiteral("=? order by 分录顺序号");
        // Both statements run over the same vouchers with the same parameters, so their medians
        // compare directly.
        for (const auto &[name, sql] : {std::pair{"lines query", plain}, std::pair{"lines query with money texts", formatted}}) {
            std::vector<double> times;
            int lines = 0;
            for (int round = 0; round < 3; ++round) {
                // Three passes over every voucher. The Clone leaves `vouchers` itself unmoved for
                // the next statement.
                for (Recordset v = vouchers.Clone(); !v.Eof(); v.MoveNext()) {
                    // Binds the serial and the first 10 characters of the entry date's text, which
                    // the query compares with the dialect's day of the stored date.
                    const QVariantList params{v.Value(QStringLiteral("凭证连续编号")),
                                              v.Text(QStringLiteral("凭证录入日期")).left(10)};
                    QElapsedTimer t;
                    t.start();
                    // Only the Open is timed, not building the parameters. The times are in
                    // microseconds.
                    const Recordset rs = c->Open(sql, params);
                    times.push_back(t.nsecsElapsed() / 1e3);
                    lines += rs.RecordCount();
                }
            }
            // The average lines per run is the total line count over the number of runs.
            std::printf("%s, per voucher (reused prepared statement, %zu runs, %.1f lines on average): median %.1f us\n", name,
                        times.size(), double(lines) / double(times.size()), median(times));
        }
    } catch (const Error &e) {
        // Only the project's Error is caught here. Any other exception ends the program uncaught.
        std::fprintf(stderr, "bench_data: %s [%s]\n", qPrintable(e.description()), qPrintable(e.context()));
        return 1;
    }
    return 0;
}
