// Tables per second for a voucher-like table into a PDF and into the preview
// image; `--png FILE` writes one such table as a picture instead.
#include <korvada/Recordset.h>
#include "common/Prompt.h"
#include "data/RecordsetTable.h"
#include "grid/PrtCls.h"
#include "output/PicturePrintObject.h"
#include "output/PrinterPrintObject.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

using namespace korvada;

namespace {

// Five fixed rows of four text columns. The amounts are preformatted strings, with an empty string
// on the side a line does not use.
Recordset voucherLines()
{
    const QStringList names{QStringLiteral("摘要"), QStringLiteral("会计科目"), QStringLiteral("借方金额"),
                            QStringLiteral("贷方金额")};
    QList<QVariantList> rows{
        {QStringLiteral("支付本月职工工资及社会保险费用和住房公积金"), QStringLiteral("应付职工薪酬/工资"), QStringLiteral("128,450.00"), QString()},
        {QStringLiteral("收到客户货款"), QStringLiteral("银行存款/工商银行中山路支行"), QStringLiteral("56,000.00"), QString()},
        {QStringLiteral("结转本月销售成本"), QStringLiteral("主营业务成本"), QString(), QStringLiteral("9,876.54")},
        {QStringLiteral("计提固定资产折旧"), QStringLiteral("管理费用/折旧费"), QStringLiteral("3,210.00"), QString()},
        {QStringLiteral("报销差旅费"), QStringLiteral("其他应收款/张三"), QString(), QStringLiteral("177,783.46")},
    };
    return Recordset(names, rows);
}

// Heading and five ruled lines, amounts right-aligned, as the normal layout draws them.
void drawVoucherTable(PrtCls &grid, PrintObject &po, double rate)
{
    // The rate is passed through: 1.0 for the preview image, 1.12 for the PDF, the print scale
    // monthPdf also uses.
    grid.PrintSetup(0, 5, 0, 3, 600, 1800, 30, 60, 60, rate, PrtCls::False);
    grid.PrintBorder(2, 0x00FF00, 0x00FF00, PrtCls::True, PrtCls::True, PrtCls::True, PrtCls::True);
    grid.PrintWrapSetup(PrtCls::True, PrtCls::False, 15, 2);
    // One width per column index 0 to 3. Together they add up to 10800.
    grid.Colwidth({QStringLiteral("0-3500"), QStringLiteral("1-3700"), QStringLiteral("2-1800"), QStringLiteral("3-1800")});
    // Three cell formats, each keyed by row and column ranges: row 0 across all four columns, then
    // rows 1 to 5 in columns 2 to 3, then rows 1 to 5 in column 1.
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND3FONT宋体SIZE11COLOR%1ALIGN2POSITION30").arg(0x00FF00),
         QStringLiteral("ROWSTART1ROWEND5COLSTART2COLEND3FONT宋体SIZE10COLOR0ALIGN1POSITION30"),
         QStringLiteral("ROWSTART1ROWEND5COLSTART1COLEND1FONT宋体SIZE9COLOR0ALIGN0POSITION30")});
    Recordset rs = voucherLines();
    // The font size is set on the target before PrintData draws into it.
    po.setFontsize(10);
    RecordsetTable table(rs);
    grid.PrintData(&po, 400, 400, table, 150, 10, QStringLiteral("宋体"), PrtCls::False);
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to offscreen only when no platform is chosen, so an explicit QT_QPA_PLATFORM is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("png"), QStringLiteral("Write one table to FILE and exit."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("Tables per target (default 2000)."), QStringLiteral("N"),
                      QStringLiteral("2000")});
    parser.process(app);
    QTextStream out(stdout);
    // One grid serves every table, so each drawVoucherTable call runs the full setup again on the
    // same object.
    PrtCls grid;

    if (parser.isSet(QStringLiteral("png"))) {
        PicturePrintObject pic(12000, 5000);
        drawVoucherTable(grid, pic, 1.0);
        const QString file = parser.value(QStringLiteral("png"));
        if (!pic.image().save(file)) {
            out << "cannot write " << file << '\n';
            return 1;
        }
        out << "wrote " << file << '\n';
        return 0;
    }

    // At least 1: a count that is not a number parses as 0 and becomes 1, which also keeps count /
    // s meaningful.
    const int count = std::max(1, parser.value(QStringLiteral("count")).toInt());
    QTemporaryDir dir;

    {
        PicturePrintObject pic(12000, 5000);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) {
            // Cls clears the picture before every table. The single Refresh after the loop is
            // still inside the timing.
            pic.Cls();
            drawVoucherTable(grid, pic, 1.0);
        }
        pic.Refresh();
        const double s = t.nsecsElapsed() / 1e9;
        out << "preview image: " << count << " tables in " << s * 1000 << " ms, " << qRound(count / s)
            << " tables/s\n";
    }
    {
        auto pdf = PrinterPrintObject::toPdf(dir.filePath(QStringLiteral("bench.pdf")));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) {
            // One page per table, with a new page before every table but the first.
            if (i > 0)
                pdf->NewPage();
            drawVoucherTable(grid, *pdf, 1.12);
        }
        // EndDoc writes out the PDF and is counted in the time, as the printed label says.
        pdf->EndDoc();
        const double s = t.nsecsElapsed() / 1e9;
        out << "PDF (one page per table, incl. EndDoc): " << count << " tables in " << s * 1000 << " ms, "
            << qRound(count / s) << " tables/s\n";
    }
    return 0;
}
