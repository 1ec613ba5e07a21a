/*
 * Builds the PDF document information for a whole run or for one voucher. Both paths hand make a
 * description and extra keywords; make adds the print type, the unit, the creator and the start
 * time. The unit comes from Dwdm, or else from the database's 单位名称 setting.
 */
#include "controller/DocumentInfo.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "controller/PrintLoop.h"
#include "data/PzState.h"
#include "data/VoucherList.h"

#include <QCoreApplication>

namespace korvada::DocumentInfo {

namespace {

QString printType(const PzState &state)
{
    // Pztd picks 套打 over 正常打印; a Dygs of 3 adds 外币格式 and Hzpz adds 汇总, for example "套打 汇总".
    QString type = state.Pztd ? QStringLiteral("套打") : QStringLiteral("正常打印");
    if (state.Dygs() == 3)
        type += QStringLiteral(" 外币格式");
    if (state.Hzpz)
        type += QStringLiteral(" 汇总");
    return type;
}

QString dates(const QDate &from, const QDate &to)
{
    const QString first = from.toString(Qt::ISODate);
    // A one-day run names the day once; otherwise the result reads "2024-03-01 至 2024-03-31".
    return from == to ? first : first + QStringLiteral(" 至 ") + to.toString(Qt::ISODate);
}

PdfDocumentInfo make(const PzState &state, const QString &unit, const QString &what, const QStringList &keys,
                     const QDateTime &started, bool archival)
{
    PdfDocumentInfo info;
    info.title = QStringLiteral("会计凭证 %1 %2").arg(what, printType(state));
    info.author = unit;
    // Without a unit the subject starts at 会计凭证, with no leading blank.
    info.subject = (unit.isEmpty() ? QString() : unit + u' ') + QStringLiteral("会计凭证 ") + what;
    QStringList keywords{QStringLiteral("会计凭证"), printType(state)};
    keywords += keys;
    if (archival)
        keywords += {QStringLiteral("电子会计档案"), QStringLiteral("PDF/A-1b")};
    // Drops empty keywords, such as a missing voucher number, so the join has no empty entries
    // between separators.
    keywords.removeAll(QString());
    info.keywords = keywords.join(QStringLiteral("; "));
    info.creator = creator();
    info.created = started;
    info.archival = archival;
    return info;
}

} // namespace

QString creator()
{
    const QString version = QCoreApplication::applicationVersion();
    const QString name = QCoreApplication::applicationName();
    // An unset version gives the name alone, with no trailing blank.
    return version.isEmpty() ? name : name + u' ' + version;
}

QString unitName(const PzState &state, Connection *db)
{
    // A nonempty Dwdm wins without touching the database. With no connection, an empty Dwdm gives
    // an empty unit.
    if (!state.Dwdm.trimmed().isEmpty() || !db)
        return state.Dwdm.trimmed();
    // Metadata only: a database without the setting simply has no author.
    try {
        Recordset row = VoucherList::readSetting(*db, QStringLiteral("单位名称"));
        if (row.isOpen() && row.RecordCount() > 0) {
            // Only the first row of the setting counts.
            row.MoveFirst();
            return row.Text(QStringLiteral("系统设置内容")).trimmed();
        }
    } catch (const Error &) {
    }
    return QString();
}

PdfDocumentInfo forRun(const PzState &state, const QString &unit, const QDate &from, const QDate &to,
                       const QDateTime &started, bool archival)
{
    return make(state, unit, dates(from, to), {from.toString(Qt::ISODate), to.toString(Qt::ISODate)}, started,
                archival);
}

PdfDocumentInfo forVoucher(const PzState &state, const QString &unit, const PrintedVoucher &voucher,
                           const QDateTime &started, bool archival)
{
    const QString day = voucher.date.toString(Qt::ISODate);
    // A voucher without a number is described by its date alone.
    const QString what = voucher.number.isEmpty() ? day : voucher.number + u' ' + day;
    return make(state, unit, what, {voucher.number, voucher.kindTitle, day}, started, archival);
}

} // namespace korvada::DocumentInfo
