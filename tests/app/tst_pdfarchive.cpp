// The PDF files the tool writes for finding and keeping vouchers: the
// outline, page labels and metadata of a printed run, and an archive folder
// with its manifest, which `archive verify` checks file by file.
#include "PdfText.h"
#include "TestDatabase.h"
#include "ToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;
using korvada::test::runTool;
using korvada::test::toolPath;

namespace {

// Hex SHA-256 of the whole file; an unopenable file gives an empty string, so a missing file shows
// up as a mismatch against any non-empty manifest hash.
QString sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

// Returns an empty object when the file cannot be opened or does not parse to an object, so later
// lookups give undefined values and the size and content checks fail.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

QStringList entries(const QString &dir)
{
    // Hidden and system entries are included, so a leftover dotfile or temporary file makes a
    // listing differ.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void copyFolder(const QString &from, const QString &to)
{
    // Creates the target, then copies each top-level entry by name; there is no recursion into
    // subfolders.
    QDir().mkpath(to);
    for (const QString &name : entries(from))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

QString pdfMetadata(const QString &pdf)
{
    QProcess p;
    // pdfinfo -meta prints the XMP metadata stream; the result is empty if pdfinfo cannot run or
    // the file has no XMP.
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Whether every font of the file is embedded (pdffonts' "emb" column).
bool fontsEmbedded(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    p.waitForFinished();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // pdffonts prints a column header and a dashed rule before the font rows, so fewer than three
    // lines means no fonts, which counts as not embedded.
    if (lines.size() < 3)
        return false;
    for (const QString &line : lines.mid(2)) {
        // name type encoding emb sub uni object ID: "emb" is the fourth field from the end.
        const QStringList fields = line.simplified().split(u' ');
        // Names and types such as "Type 1" can contain spaces, so the column is counted from the
        // end: the object ID prints as two numbers, and sub and uni sit before them, which puts
        // emb at size−5.
        if (fields.size() < 7 || fields.at(fields.size() - 5) != QLatin1String("yes"))
            return false;
    }
    return true;
}

// Period for the printed-run and filled-folder tests, compared against the first ten characters of
// 凭证录入日期.
const QString From = QStringLiteral("2026-11-01");
const QString To = QStringLiteral("2026-11-30");

} // namespace

class TestPdfArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_settings;
    // One demo database shared by all tests. Tests change its print flags and a voucher number, so
    // each test that depends on the flags clears 是否打印 first.
    std::unique_ptr<TestDatabase> m_db;
    QString m_archive; // one day's per-voucher archive, made once

    int printedCount() const
    {
        // Any nonzero 是否打印 counts as printed.
        return m_db->connection().scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印<>0")).toInt();
    }
    int vouchersBetween(const QString &from, const QString &to) const
    {
        // Only the date part of 凭证录入日期 is compared, so a stored time of day cannot push a voucher
        // out of the last day; both bounds are inclusive.
        return m_db->connection()
            .scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where substr(凭证录入日期,1,10) between ? and ?"),
                    {from, to})
            .toInt();
    }
    QStringList db() const { return {QStringLiteral("--db"), m_db->path()}; }
    test::ToolRun archive(const QString &out, const QString &from, const QString &to, const QStringList &more = {}) const
    {
        // Every archive run uses the shared settings folder; extra options are appended after
        // --out.
        return runTool(QStringList{QStringLiteral("archive")} + db()
                           + QStringList{QStringLiteral("--from"), from, QStringLiteral("--to"), to,
                                         QStringLiteral("--out"), out}
                           + more,
                       m_settings.path());
    }

private slots:
    void initTestCase()
    {
        if (toolPath().isEmpty())
            QSKIP("the korvada tool is not built");
        if (!test::haveQpdf())
            QSKIP("qpdf is not installed (scripts/install-deps.sh --tests)");
        QVERIFY(m_dir.isValid() && m_settings.isValid());
        // Demo content supplies the vouchers the date ranges below select.
        m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Demo, QStringLiteral("TESTWS"), 120);
        m_archive = m_dir.filePath(QStringLiteral("day"));
        // Made once here for verifyNamesTheDifference, which tampers only with copies of it.
        const auto r = archive(m_archive, QStringLiteral("2026-11-03"), QStringLiteral("2026-11-03"),
                               {QStringLiteral("--per-voucher")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
    }

    // Every voucher once under its kind, the kinds in the order they first
    // appear, each entry on the page that shows its number; each page's
    // label is the number block printed on it; the metadata names the run.
    void printedRun_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("printType");
        QTest::addColumn<QString>("entrySuffix");
        QTest::newRow("plain") << QStringList{} << QStringLiteral("正常打印") << QString();
        QTest::newRow("summarised") << QStringList{QStringLiteral("--summarise")} << QStringLiteral("正常打印 汇总")
                                    << QStringLiteral(" (汇总)");
        QTest::newRow("foreign format") << QStringList{QStringLiteral("--foreign")} << QStringLiteral("正常打印 外币格式")
                                        << QString();
    }
    void printedRun()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, printType);
        QFETCH(QString, entrySuffix);
        // The data tag in the file name keeps each row's PDF separate inside m_dir.
        const QString pdf = m_dir.filePath(QStringLiteral("run-%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag())));
        const auto r = runTool(QStringList{QStringLiteral("print")} + db()
                                   + QStringList{QStringLiteral("--from"), From, QStringLiteral("--to"), To,
                                                 QStringLiteral("--pdf"), pdf}
                                   + options,
                               m_settings.path());
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // qpdf's check must report nothing for the file to pass.
        QCOMPARE(test::qpdfCheck(pdf), QString());
        const int vouchers = vouchersBetween(From, To);
        // The run's first output line starts with the voucher count, which must match the database
        // for the period.
        QVERIFY(r.out.startsWith(QStringLiteral("%1 vouchers").arg(vouchers)));

        const QStringList texts = test::pdfPageTexts(pdf);
        const QStringList labels = test::pageLabels(pdf);
        // One page label per page.
        QCOMPARE(labels.size(), texts.size());
        // Top-level outline items are voucher kinds and their kids are the vouchers;
        // destpageposfrom1 is the 1-based target page.
        const QJsonArray outline = test::qpdfJson(pdf, {QStringLiteral("outlines")}).value(QStringLiteral("outlines")).toArray();
        QStringList kinds;
        QSet<QString> numbers;
        QList<int> groupStarts;
        QList<int> starts;
        // Entry title: number, a date in the period's month, an amount with thousands separators
        // and two decimals, then the rest. For "N 2026-11-02 1,234.50 (汇总)" the fourth capture is
        // " (汇总)", compared with entrySuffix.
        static const QRegularExpression entry(QStringLiteral("^(\\S+) (2026-11-\\d\\d) ([\\d,]+\\.\\d\\d)(.*)$"));
        for (const QJsonValue &g : outline) {
            const QJsonObject group = g.toObject();
            const QString kind = group.value(QStringLiteral("title")).toString();
            // A kind seen twice would mean its vouchers were split over separate groups.
            QVERIFY2(!kinds.contains(kind), qPrintable(kind));
            kinds += kind;
            int previous = 0;
            const QJsonArray kids = group.value(QStringLiteral("kids")).toArray();
            QVERIFY(!kids.isEmpty());
            // Page of the group's first entry; sorted pages below mean kinds appear in the order
            // they first occur.
            groupStarts += kids.first().toObject().value(QStringLiteral("destpageposfrom1")).toInt();
            for (const QJsonValue &k : kids) {
                const QString title = k.toObject().value(QStringLiteral("title")).toString();
                const int page = k.toObject().value(QStringLiteral("destpageposfrom1")).toInt();
                const QRegularExpressionMatch m = entry.match(title);
                QVERIFY2(m.hasMatch() && m.captured(4) == entrySuffix, qPrintable(title));
                const QString number = m.captured(1);
                // Each number begins with its kind's title.
                QVERIFY2(number.startsWith(kind), qPrintable(title));
                QVERIFY2(!numbers.contains(number), qPrintable(title));
                numbers.insert(number);
                // In document order within the kind, on a page that shows it.
                QVERIFY2(page > previous && page <= texts.size(), qPrintable(title));
                previous = page;
                const QString &text = texts.at(page - 1);
                QVERIFY2(text.contains(number), qPrintable(title + u'\n' + text));
                // The label of its first page: the number, alone or as page 1 of n.
                QVERIFY2(labels.at(page - 1) == number || labels.at(page - 1).startsWith(number + QStringLiteral(" 1/")),
                         qPrintable(labels.at(page - 1)));
                // Start pages of all vouchers across kinds, used to work out each voucher's page
                // span.
                starts += page;
            }
        }
        // Distinct numbers equal the voucher count, so none is missing or repeated.
        QCOMPARE(numbers.size(), vouchers);
        QVERIFY(std::is_sorted(groupStarts.begin(), groupStarts.end()));
        // The pages between two vouchers' starts carry the first one's labels, 1/n … n/n.
        std::sort(starts.begin(), starts.end());
        // A sentinel one past the last page lets the last voucher's span be computed like the
        // others: starts 1 and 3 in a 4-page file become 1, 3, 5, giving two pages each.
        starts += texts.size() + 1;
        for (qsizetype v = 0; v + 1 < starts.size(); ++v) {
            const int pages = starts[v + 1] - starts[v];
            // The number is the first space-separated part of the start page's label, which drops
            // any " 1/n".
            const QString number = labels.at(starts[v] - 1).section(u' ', 0, 0);
            for (int p = 1; p <= pages; ++p) {
                // Pages are 1-based, so page p of a voucher that starts on page s is index s+p−2.
                const QString label = labels.at(starts[v] + p - 2);
                QCOMPARE(label, pages == 1 ? number : QStringLiteral("%1 %2/%3").arg(number).arg(p).arg(pages));
                // Each label must also be printed on its own page.
                QVERIFY2(texts.at(starts[v] + p - 2).contains(label), qPrintable(label));
            }
        }

        const QMap<QString, QString> info = test::pdfInfo(pdf);
        // The title names the period and printType, which reflects --summarise or --foreign.
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("会计凭证 %1 至 %2 %3").arg(From, To, printType));
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("华夏示范贸易有限公司"));
        QVERIFY2(info.value(QStringLiteral("Creator")).startsWith(QStringLiteral("korvada ")), qPrintable(info.value(QStringLiteral("Creator"))));
        QVERIFY(info.value(QStringLiteral("Subject")).contains(QStringLiteral("会计凭证")));
        QVERIFY(info.value(QStringLiteral("Keywords")).contains(From));
        QVERIFY(!info.value(QStringLiteral("CreationDate")).isEmpty());
        const QString xmp = pdfMetadata(pdf);
        // Each XMP field is checked as an opening tag, so an empty self-closing element would not
        // pass.
        for (const QString &field : {QStringLiteral("dc:title"), QStringLiteral("dc:creator"), QStringLiteral("dc:description"),
                                     QStringLiteral("pdf:Keywords"), QStringLiteral("xmp:CreatorTool"),
                                     QStringLiteral("xmp:CreateDate")})
            QVERIFY2(xmp.contains(u'<' + field + u'>'), qPrintable(field + u'\n' + xmp));
        QVERIFY(xmp.contains(QStringLiteral("华夏示范贸易有限公司")));
    }

    // An archive holds PDF/A-1b files whose manifest hashes match them,
    // passes verify, and marks nothing printed.
    void archiveAndManifest_data()
    {
        QTest::addColumn<bool>("perVoucher");
        QTest::newRow("one file") << false;
        QTest::newRow("a file per voucher") << true;
    }
    void archiveAndManifest()
    {
        QFETCH(bool, perVoucher);
        const QString out = m_dir.filePath(QStringLiteral("archive-%1").arg(perVoucher));
        const QString from = QStringLiteral("2026-11-04");
        const QString to = QStringLiteral("2026-11-05");
        // Clearing every flag first means a zero count afterwards shows the archive marked
        // nothing.
        m_db->connection().Execute(QStringLiteral("update [05凭证相关内容A] set 是否打印=0"));
        const auto r = archive(out, from, to, perVoucher ? QStringList{QStringLiteral("--per-voucher")} : QStringList{});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(printedCount(), 0);

        const int vouchers = vouchersBetween(from, to);
        const QJsonObject manifest = readJson(QDir(out).filePath(QStringLiteral("manifest.json")));
        QVERIFY(manifest.value(QStringLiteral("tool")).toString().startsWith(QStringLiteral("korvada ")));
        // --per-voucher appears in the recorded options exactly when it was used.
        QVERIFY(manifest.value(QStringLiteral("options")).toArray().contains(QStringLiteral("--per-voucher")) == perVoucher);
        const QJsonArray listed = manifest.value(QStringLiteral("vouchers")).toArray();
        QCOMPARE(listed.size(), vouchers);
        const QJsonArray files = manifest.value(QStringLiteral("files")).toArray();
        // One file for the whole range, or one per voucher.
        QCOMPARE(files.size(), perVoucher ? vouchers : 1);
        QStringList names;
        for (const QJsonValue &f : files) {
            const QString name = f.toObject().value(QStringLiteral("file")).toString();
            const QString path = QDir(out).filePath(name);
            names += name;
            QCOMPARE(f.toObject().value(QStringLiteral("sha256")).toString(), sha256(path));
            QCOMPARE(test::qpdfCheck(path), QString());
            // Page count in the manifest must match the file.
            QCOMPARE(test::pdfPages(path), f.toObject().value(QStringLiteral("pages")).toInt());
            QVERIFY2(fontsEmbedded(path), qPrintable(name));
            const QString xmp = pdfMetadata(path);
            // Declares PDF/A part 1, conformance B in the XMP.
            QVERIFY2(xmp.contains(QStringLiteral("<pdfaid:part>1</pdfaid:part>"))
                         && xmp.contains(QStringLiteral("<pdfaid:conformance>B</pdfaid:conformance>")),
                     qPrintable(xmp));
            if (perVoucher)
                QVERIFY2(QRegularExpression(QStringLiteral("^2026-11-0[45]_[收付转记]_\\d{4}\\.pdf$")).match(name).hasMatch(),
                         qPrintable(name));
        }
        // The folder must hold exactly the listed files and the two manifests.
        names += {QStringLiteral("manifest.csv"), QStringLiteral("manifest.json")};
        names.sort();
        QCOMPARE(entries(out), names);
        // Each voucher's entry points at the page that shows its number.
        for (const QJsonValue &v : listed) {
            const QJsonObject o = v.toObject();
            const QString path = QDir(out).filePath(o.value(QStringLiteral("file")).toString());
            const QStringList texts = test::pdfPageTexts(path);
            const int first = o.value(QStringLiteral("first_page")).toInt();
            QVERIFY2(texts.value(first - 1).contains(o.value(QStringLiteral("number")).toString()),
                     qPrintable(o.value(QStringLiteral("number")).toString()));
            // Each voucher entry must name its preparer.
            QVERIFY(!o.value(QStringLiteral("preparer")).toString().isEmpty());
        }
        // Verify runs with no settings folder and must report every file as checked.
        const auto verified = runTool({QStringLiteral("archive"), QStringLiteral("verify"), out});
        QCOMPARE(verified.status, 0);
        QCOMPARE(verified.out, QStringLiteral("%1 files verified\n").arg(files.size()));
    }

    // One line per difference, naming the file; a failing status.
    void verifyNamesTheDifference_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("line");
        QTest::newRow("one byte changed") << QStringLiteral("byte") << QStringLiteral("changed: %1");
        QTest::newRow("file removed") << QStringLiteral("remove") << QStringLiteral("missing: %1");
        QTest::newRow("file added") << QStringLiteral("add") << QStringLiteral("not listed: extra.pdf");
        QTest::newRow("csv hash edited") << QStringLiteral("csv") << QStringLiteral("manifest.csv: disagrees with manifest.json on '%1'");
    }
    void verifyNamesTheDifference()
    {
        QFETCH(QString, change);
        QFETCH(QString, line);
        const QString copy = m_dir.filePath(QStringLiteral("verify-") + change);
        // Works on a copy, so the shared archive stays intact for the other rows.
        copyFolder(m_archive, copy);
        const QJsonArray files = readJson(QDir(copy).filePath(QStringLiteral("manifest.json"))).value(QStringLiteral("files")).toArray();
        QVERIFY(files.size() > 2);
        // The second listed file is the one tampered with.
        const QString victim = files.at(1).toObject().value(QStringLiteral("file")).toString();
        const QString path = QDir(copy).filePath(victim);
        if (change == QLatin1String("byte")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Flips the lowest bit of the middle byte, so the size stays the same and only the
            // hash changes.
            f.seek(f.size() / 2);
            char c = 0;
            QVERIFY(f.getChar(&c));
            f.seek(f.size() / 2);
            QVERIFY(f.putChar(char(c ^ 1)));
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("add")) {
            QVERIFY(QFile::copy(path, QDir(copy).filePath(QStringLiteral("extra.pdf"))));
        } else {
            QFile csv(QDir(copy).filePath(QStringLiteral("manifest.csv")));
            QVERIFY(csv.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(csv.readAll());
            csv.close();
            const QString hash = sha256(path);
            // Replaces the first character of that file's hash in the CSV with a different digit,
            // so the CSV disagrees with manifest.json while the PDF still matches the JSON.
            text.replace(text.indexOf(hash), 1, hash.at(0) == u'0' ? QStringLiteral("1") : QStringLiteral("0"));
            QVERIFY(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
            csv.write(text.toUtf8());
        }
        const auto r = runTool({QStringLiteral("archive"), QStringLiteral("verify"), copy});
        // Any difference gives status 1.
        QCOMPARE(r.status, 1);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        // For lines containing %1, the expected text is filled in with the tampered file's name;
        // the line must start with it.
        QVERIFY2(lines.first().startsWith(line.contains(QLatin1String("%1")) ? line.arg(victim) : line), qPrintable(r.out));
    }

    // An existing folder with anything in it is never written into or over;
    // the run stops before the database is read and marks nothing.
    void refusesAFilledFolder()
    {
        const QString out = m_dir.filePath(QStringLiteral("filled"));
        QDir().mkpath(out);
        QFile keep(QDir(out).filePath(QStringLiteral("keep.txt")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("kept");
        keep.close();
        m_db->connection().Execute(QStringLiteral("update [05凭证相关内容A] set 是否打印=0"));
        const auto r = archive(out, From, To);
        // A refused folder gives status 2 with a single error line.
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY2(r.err.contains(QStringLiteral("refused")), qPrintable(r.err));
        QCOMPARE(entries(out), QStringList{QStringLiteral("keep.txt")});
        // No .part entry is left beside the folder, so no partial output was started.
        QCOMPARE(entries(m_dir.path()).filter(QStringLiteral(".part")), QStringList());
        // The run stopped before marking anything, since all flags were cleared just before it.
        QCOMPARE(printedCount(), 0);
    }

    // Voucher numbers from the database never make a path: separators,
    // dots and control characters become '_', and every file stays inside.
    void hostileNumbersStayInside()
    {
        // Gives that day's first voucher a number with parent-directory steps, slashes and a
        // control character.
        m_db->connection().Execute(
            QStringLiteral("update [05凭证相关内容A] set 凭证编号=? where 凭证连续编号 = (select min(凭证连续编号) from "
                           "[05凭证相关内容A] where substr(凭证录入日期,1,10)='2026-11-06')"),
            {QStringLiteral("../../收\u0001/0001")});
        // Listing taken before the run, to show afterwards that nothing was written outside the
        // new folder.
        const QStringList before = entries(m_dir.path());
        const QString out = m_dir.filePath(QStringLiteral("hostile"));
        const auto r = archive(out, QStringLiteral("2026-11-06"), QStringLiteral("2026-11-06"), {QStringLiteral("--per-voucher")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QStringList names = entries(out);
        // One file per voucher plus the two manifests.
        QCOMPARE(names.size(), vouchersBetween(QStringLiteral("2026-11-06"), QStringLiteral("2026-11-06")) + 2);
        // Only word characters, dots and hyphens, Unicode-aware so Chinese kind characters still
        // match.
        const QRegularExpression plain(QStringLiteral("^[\\w.-]+$"), QRegularExpression::UseUnicodePropertiesOption);
        for (const QString &name : names)
            QVERIFY2(plain.match(name).hasMatch(), qPrintable(name));
        const QStringList after = entries(m_dir.path());
        // m_dir gained only the hostile folder, so no "../" in the number escaped it.
        QCOMPARE(QSet<QString>(after.begin(), after.end()), QSet<QString>(before.begin(), before.end()) << QStringLiteral("hostile"));
        // The archive with rewritten names still verifies against its own manifest.
        QCOMPARE(runTool({QStringLiteral("archive"), QStringLiteral("verify"), out}).status, 0);
    }
};

QTEST_MAIN(TestPdfArchive)
#include "tst_pdfarchive.moc"
