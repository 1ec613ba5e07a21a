/*
 * Runs the built tool's overlay subcommands against throwaway test databases and checks what each
 * run prints, what it leaves in the [101凭证套打设置] table and what it writes to the settings folder.
 * Most tests make their own TestDatabase and settings folder and pass both to runTool.
 * blankSaveNameIsRefused and calibrationSheet share m_settings, so settings stored by one are
 * visible to the other. Database values are read back through a separate connection named CHECK,
 * which scalar opens on each call.
 */
#include "PdfText.h"
#include "TestDatabase.h"
#include "ToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;
using korvada::test::runTool;

namespace {

// Every settings file with a digest of its content.
QStringList snapshot(const QString &dir)
{
    QStringList out;
    // Files are listed in name order, so two snapshots of an unchanged folder compare equal as
    // lists; subfolders are not included.
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(f.absoluteFilePath());
        // A file that cannot be opened is left out, so it also drops out of any comparison.
        if (file.open(QIODevice::ReadOnly))
            out << f.fileName() + u' ' + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    }
    return out;
}

} // namespace

class TestOverlayCommand : public QObject
{
    Q_OBJECT

private:
    // Settings folder for the tests that do not make their own; it lives as long as the test
    // object, so anything one test stores there carries over to later tests.
    QTemporaryDir m_settings;

    // Opens a fresh CHECK connection for each query and converts the result with toInt, so a null
    // result reads as 0.
    int scalar(TestDatabase &db, const QString &sql)
    {
        return db.openAnother(QStringLiteral("CHECK"))->scalar(sql).toInt();
    }

private slots:
    void initTestCase()
    {
        // Every test here runs the tool binary, so an empty path skips the whole case instead of
        // failing each test.
        if (korvada::test::toolPath().isEmpty())
            QSKIP("the korvada tool is not built");
    }

    // --foreign and --transfer apply to the one run: the stored options stay.
    void formatOptionsApplyToTheRunOnly_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("--foreign") << QStringList{QStringLiteral("--foreign")};
        QTest::newRow("--transfer --foreign") << QStringList{QStringLiteral("--transfer"), QStringLiteral("--foreign")};
    }
    void formatOptionsApplyToTheRunOnly()
    {
        QFETCH(QStringList, options);
        TestDatabase db;
        QTemporaryDir settings;
        const QStringList base{QStringLiteral("overlay"), QStringLiteral("show"), QStringLiteral("--db"), db.path()};
        // The first plain run lets the tool store whatever it stores by default, so the snapshot
        // taken next is a settled state and any later change comes from the options.
        QCOMPARE(runTool(base, settings.path()).status, 0);
        const QStringList before = snapshot(settings.path());
        const auto withOptions = runTool(base + options, settings.path());
        QCOMPARE(withOptions.status, 0);
        // The output must begin with 外币 rather than the default heading seen in the final run,
        // which shows the options reached this run.
        QVERIFY(withOptions.out.startsWith(QStringLiteral("外币")));
        // Every settings file keeps the same digest and no file appears or vanishes, so the
        // options were not written back.
        QCOMPARE(snapshot(settings.path()), before);
        const auto after = runTool(base, settings.path());
        // A later run without options shows the 收付 在用 heading again, so nothing from the optioned
        // run persisted.
        QVERIFY2(after.out.startsWith(QStringLiteral("收付 在用")), qPrintable(after.out));
    }

    void blankSaveNameIsRefused()
    {
        TestDatabase db;
        const QString rows = QStringLiteral("select count(*) from [101凭证套打设置]");
        // Storing a position makes the table (showing only reads it).
        QCOMPARE(runTool({QStringLiteral("overlay"), QStringLiteral("set"), QStringLiteral("20=300"), QStringLiteral("--db"),
                          db.path()},
                         m_settings.path())
                     .status,
                 0);
        // Row count and the in-use A_20 value are taken after the set, so both can be checked
        // unchanged after the refused save.
        const int before = scalar(db, rows);
        const QString inUse = QStringLiteral("select A_20 from [101凭证套打设置] where 套打类型='收付在用'");
        const int a20 = scalar(db, inUse);
        // The name is two spaces, so whitespace-only names must count as blank, not just the empty
        // string.
        const auto r = runTool({QStringLiteral("overlay"), QStringLiteral("save"), QStringLiteral("  "),
                                QStringLiteral("--db"), db.path()},
                               m_settings.path());
        QVERIFY(r.status != 0);
        QVERIFY2(r.err.contains(QStringLiteral("not blank")), qPrintable(r.err));
        // A refused save must neither add a row nor overwrite the in-use row.
        QCOMPARE(scalar(db, rows), before);
        QCOMPARE(scalar(db, inUse), a20);
    }

    // fit-form stores the group's positions as set does, leaves the other
    // groups alone, and the calibration sheet then shows the stored values.
    void fitFormStoresTheGroup_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("untouched");
        QTest::newRow("receipt/payment") << QStringList{} << "收付在用" << "记帐在用";
        QTest::newRow("foreign transfer/general") << QStringList{QStringLiteral("--transfer"), QStringLiteral("--foreign")}
                                                  << "外币记帐在用" << "记帐在用";
    }
    void fitFormStoresTheGroup()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, row);
        QFETCH(QString, untouched);
        TestDatabase db;
        QTemporaryDir settings;
        const auto r = runTool(QStringList{QStringLiteral("overlay"), QStringLiteral("fit-form"), QStringLiteral("--db"),
                                           db.path()} + options,
                               settings.path());
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The tool reports which 套打类型 row it wrote, and that must be the row chosen by this data
        // row's options.
        QVERIFY2(r.out.contains(QStringLiteral("saved to ") + row), qPrintable(r.out));
        const auto value = [&](const QString &column, const QString &name) {
            return scalar(db, QStringLiteral("select %1 from [101凭证套打设置] where 套打类型='%2'").arg(column, name));
        };
        QCOMPARE(value(QStringLiteral("A_5"), row), -300); // the company: the form's y 1100 from the overlay's 1400
        QCOMPARE(value(QStringLiteral("A_22"), row), 600);
        QCOMPARE(value(QStringLiteral("A_23"), row), 0);
        // The other group keeps the fixture's A_5 of 5, so fit-form wrote only its own row.
        QCOMPARE(value(QStringLiteral("A_5"), untouched), 5);

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("sheet.pdf"));
        // Runs with the same options as the fit, so the sheet reads the row that was just stored.
        const auto sheet = runTool(QStringList{QStringLiteral("overlay"), QStringLiteral("calibrate"), QStringLiteral("--pdf"),
                                               pdf, QStringLiteral("--db"), db.path()} + options,
                                   settings.path());
        QVERIFY2(sheet.status == 0, qPrintable(sheet.err));
        const QString text = korvada::test::pdfPageTexts(pdf).value(0);
        // The sheet's text must show item=value pairs that match the stored positions, plus the 缇
        // marker.
        for (const char *pair : {"4=500", "5=-300", "22=600", "23=0", "缇"})
            QVERIFY2(text.contains(QString::fromUtf8(pair)), pair);
    }

    // The sheet carries the captions of the items and marks no voucher printed.
    void calibrationSheet()
    {
        TestDatabase db(TestDatabase::Content::Demo);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("sheet.pdf"));
        const QString printed = QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印=1");
        // Vouchers already flagged printed before calibrating; the count must not change
        // afterwards.
        const int marked = scalar(db, printed);
        const QStringList args{QStringLiteral("overlay"), QStringLiteral("calibrate"), QStringLiteral("--db"), db.path()};
        // Without --pdf there is no output to write, so the command must fail.
        QVERIFY(runTool(args, m_settings.path()).status != 0); // no output named
        const auto r = runTool(args + QStringList{QStringLiteral("--pdf"), pdf, QStringLiteral("--transfer")},
                               m_settings.path());
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The calibration sheet is exactly one page.
        QCOMPARE(korvada::test::pdfPages(pdf), 1);
        const QString text = korvada::test::pdfPageTexts(pdf).value(0);
        for (const char *caption : {"标题", "日期", "单位名称", "附件", "编号", "第一列", "第五列", "合计", "复核", "制单"})
            QVERIFY2(text.contains(QString::fromUtf8(caption)), caption);
        // Calibrating prints no voucher, so no 是否打印 flag was set.
        QCOMPARE(scalar(db, printed), marked);
    }
};

QTEST_GUILESS_MAIN(TestOverlayCommand)
#include "tst_overlaycommand.moc"
