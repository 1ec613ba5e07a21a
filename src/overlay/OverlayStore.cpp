/*
 * Moves the overlay panels' texts to and from rows of the settings table over one connection. Each
 * row name is a prefix (an optional 外币, then 收付 or 记帐, then 默认 or 在用); a user name, if any, is
 * appended to the 默认 prefix, and m_foreign picks the foreign rows for loading, saving and listing.
 * Reads turn stored numbers into panel texts in the current unit through readRowInto, and writes
 * turn panel texts back into numbers through valueList or assignmentList. EnsureOverlayTable is
 * the start-up path that creates or upgrades the table. The public load and save methods report
 * database errors through the session prompt.
 */
#include "overlay/OverlayStore.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/Prompt.h"
#include "data/PzState.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "overlay/OverlaySql.h"
#include "overlay/OverlayUnits.h"

namespace korvada {

// Kept without brackets for the catalogue queries in EnsureOverlayTable; the statement texts use
// the bracketed name.
const QString OverlayStore::TableName = QStringLiteral("101凭证套打设置");

namespace {

void showDatabaseError(Prompt &prompt, const Error &e)
{
    prompt.information(QStringLiteral("提示"), e.description());
}

} // namespace

OverlayStore::OverlayStore(Connection &connection, OverlayPanels &panels)
    : m_connection(connection), m_panels(panels)
{
}

QString OverlayStore::defaultRowName(bool transferGeneral, bool foreign)
{
    // For example, foreign plus transfer/general gives 外币记帐默认.
    return QString(foreign ? QStringLiteral("外币") : QString())
        + (transferGeneral ? QStringLiteral("记帐默认") : QStringLiteral("收付默认"));
}

QString OverlayStore::inUseRowName(bool transferGeneral, bool foreign)
{
    return QString(foreign ? QStringLiteral("外币") : QString())
        + (transferGeneral ? QStringLiteral("记帐在用") : QStringLiteral("收付在用"));
}

int OverlayStore::maxNameLength(bool transferGeneral, bool foreign)
{
    // The room left for a user name after the default prefix: NameColumnLength minus 4 for 收付默认,
    // or minus 6 for 外币收付默认.
    return NameColumnLength - int(defaultRowName(transferGeneral, foreign).size());
}

QString OverlayStore::tr(const QString &text) const
{
    // A translator set on the store overrides the session's own.
    return m_translate ? m_translate(text) : m_panels.shared().tr(text);
}

QString OverlayStore::valueList(OverlayPanels::Panel p) const
{
    QStringList values;
    for (int n = 0; n < OverlayPanels::Size; ++n)
        values << OverlayUnits::decimalText(OverlayUnits::toStored(m_panels.text(p, n), m_panels.millimetres()));
    return values.join(QLatin1Char(','));
}

QString OverlayStore::assignmentList(OverlayPanels::Panel p) const
{
    QStringList items;
    for (int n = 0; n < OverlayPanels::Size; ++n) {
        items << QStringLiteral("A_%1=").arg(n)
                + OverlayUnits::decimalText(OverlayUnits::toStored(m_panels.text(p, n), m_panels.millimetres()));
    }
    return QStringLiteral("SET ") + items.join(QLatin1Char(','));
}

void OverlayStore::executeIgnoringErrors(const QString &statement, const QVariantList &params)
{
    try {
        m_connection.Execute(statement, params);
    } catch (const Error &) {
        // Creating and upgrading go on statement by statement: a row or column
        // that already exists must not keep the others from being made.
    }
}

bool OverlayStore::nameFits(const QString &fullName, bool transferGeneral, bool foreign) const
{
    // The check covers the whole stored name, but the message quotes only the part the user may
    // type.
    if (fullName.size() <= NameColumnLength)
        return true;
    m_panels.shared().prompt().information(
        tr(QStringLiteral("提示")),
        tr(QStringLiteral("格式名称太长，最多只能有%1个字，没有保存。")).arg(maxNameLength(transferGeneral, foreign)));
    return false;
}

void OverlayStore::EnsureOverlayTable()
{
    const SqlDialect &dialect = dialectOf(m_connection);
    bool tableExists = false;
    try {
        tableExists = m_connection.Open(dialect.tableExistsQuery(TableName)).RecordCount() > 0;
    } catch (const Error &) {
        tableExists = false; // the catalogue could not say: treat as missing
    }
    if (!tableExists) {
        // A missing table is built and filled from whatever the panels hold now, and nothing is
        // read back.
        CreateOverlayRows(false, QString(), false);
        return;
    }
    bool hasForeignColumns = false;
    try {
        hasForeignColumns = m_connection.Open(dialect.columnExistsQuery(TableName, QStringLiteral("A_34"))).RecordCount() > 0;
    } catch (const Error &) {
        hasForeignColumns = false;
    }
    // When the later columns exist, the in-use rows are loaded into both panels; when they don't,
    // only the columns are added and the panels keep their texts.
    if (hasForeignColumns) {
        LoadOverlayFormat(false, QString());
        LoadOverlayFormat(true, QString());
    } else {
        AddOverlayColumns();
    }
}

void OverlayStore::LoadInUseFormats()
{
    for (const bool transferGeneral : {false, true}) {
        try {
            readRowInto(panel(transferGeneral), inUseRowName(transferGeneral, m_foreign), false);
        } catch (const Error &) {
            // No table, or one without the later columns: the defaults stand.
        }
    }
}

void OverlayStore::CreateOverlayRows(bool foreignOnly, const QString &name, bool transferGeneral)
{
    const SqlDialect &dialect = dialectOf(m_connection);
    // Both value lists are taken once, before any statement runs, so every row made here gets the
    // same snapshot of the panels.
    const QString rp = valueList(OverlayPanels::ReceiptPayment);
    const QString tg = valueList(OverlayPanels::TransferGeneral);
    auto insertFixed = [&](const char *rowName, const QString &values) {
        executeIgnoringErrors(OverlaySql::insertFixedRow(dialect, QString::fromUtf8(rowName), values));
    };

    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        // foreignOnly skips the table and the four plain rows; this is how LoadOverlayFormat adds
        // only the foreign rows to an older table.
        if (!foreignOnly) {
            executeIgnoringErrors(OverlaySql::createTable(dialect));
            insertFixed("收付默认", rp);
            insertFixed("记帐默认", tg);
            insertFixed("收付在用", rp);
            insertFixed("记帐在用", tg);
        }
        insertFixed("外币收付默认", rp);
        insertFixed("外币记帐默认", tg);
        insertFixed("外币收付在用", rp);
        insertFixed("外币记帐在用", tg);
        return;
    }

    // With a name, foreignOnly only chooses the prefix, and one row is inserted for the chosen
    // panel with the full name bound as the parameter.
    const QString fullName = defaultRowName(transferGeneral, foreignOnly) + trimmed;
    if (!nameFits(fullName, transferGeneral, foreignOnly))
        return;
    executeIgnoringErrors(OverlaySql::insertNamedRow(transferGeneral ? tg : rp), {fullName});
}

void OverlayStore::AddOverlayColumns()
{
    for (int n = 34; n <= 47; ++n)
        executeIgnoringErrors(OverlaySql::addColumn(n));
}

bool OverlayStore::readRowInto(OverlayPanels::Panel p, const QString &rowName, bool userName)
{
    QVariantList params;
    QString condition;
    if (userName) {
        condition = QStringLiteral("套打类型=?");
        params << rowName;
    } else {
        condition = OverlaySql::fixedRowCondition(dialectOf(m_connection), rowName);
    }
    const QString statement = OverlaySql::selectRow(dialectOf(m_connection), condition);
    Recordset rs = m_connection.Open(statement, params);
    // When no row matches, the method returns false and leaves the panel untouched; database
    // errors propagate to the caller.
    if (rs.RecordCount() <= 0)
        return false;
    rs.MoveFirst();
    QStringList texts;
    for (int n = 0; n < OverlayPanels::Size; ++n) {
        // Column 0 is 套打类型, so box n is read from column n+1; a null value reads as 0 before it is
        // converted to the panel unit.
        const QVariant v = rs.Value(n + 1);
        texts << OverlayUnits::toPanelText(v.isNull() ? 0.0 : v.toDouble(), m_panels.millimetres());
    }
    // setTexts emits textChanged only for boxes whose text actually changes.
    m_panels.setTexts(p, texts);
    return true;
}

bool OverlayStore::LoadOverlayFormat(bool transferGeneral, const QString &name)
{
    try {
        // A table made before the foreign rows existed gets them now, from
        // whatever the panels hold at this moment.
        const SqlDialect &dialect = dialectOf(m_connection);
        const QString probe =
            OverlaySql::selectRow(dialect, OverlaySql::fixedRowCondition(dialect, QStringLiteral("外币收付在用")));
        if (m_connection.Open(probe).RecordCount() <= 0)
            CreateOverlayRows(true, QString(), false);

        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            readRowInto(panel(transferGeneral), inUseRowName(transferGeneral, m_foreign), false);
        else
            readRowInto(panel(transferGeneral), defaultRowName(transferGeneral, m_foreign) + trimmed, true);
        // true means no database error occurred; a missing row still returns true, with the panel
        // unchanged.
        return true;
    } catch (const Error &e) {
        showDatabaseError(m_panels.shared().prompt(), e);
        return false;
    }
}

bool OverlayStore::ReadOverlayFormat(bool transferGeneral, const QString &name)
{
    const QString trimmed = name.trimmed();
    // Unlike LoadOverlayFormat, this method catches no errors, and its result tells whether the
    // row was found.
    if (trimmed.isEmpty())
        return readRowInto(panel(transferGeneral), inUseRowName(transferGeneral, m_foreign), false);
    return readRowInto(panel(transferGeneral), defaultRowName(transferGeneral, m_foreign) + trimmed, true);
}

bool OverlayStore::LoadOverlayDefaults(bool transferGeneral)
{
    try {
        // The result of readRowInto is dropped, so a missing default row also returns true.
        readRowInto(panel(transferGeneral), defaultRowName(transferGeneral, m_foreign), false);
        return true;
    } catch (const Error &e) {
        showDatabaseError(m_panels.shared().prompt(), e);
        return false;
    }
}

bool OverlayStore::SaveOverlayFormat(bool transferGeneral, const QString &name)
{
    const SqlDialect &dialect = dialectOf(m_connection);
    const QString assignments = assignmentList(panel(transferGeneral));
    const QString trimmed = name.trimmed();
    try {
        if (trimmed.isEmpty()) {
            // An unnamed save always updates the in-use row first. The default row is overwritten
            // only after a Yes, and No is the preselected answer.
            m_connection.Execute(OverlaySql::update(
                assignments, OverlaySql::fixedRowCondition(dialect, inUseRowName(transferGeneral, m_foreign))));
            const Prompt::Answer answer = m_panels.shared().prompt().question(
                tr(QStringLiteral("询问")), tr(QStringLiteral("是否要保存到默认中?")), Prompt::Answer::No);
            if (answer == Prompt::Answer::Yes)
                m_connection.Execute(OverlaySql::update(
                    assignments, OverlaySql::fixedRowCondition(dialect, defaultRowName(transferGeneral, m_foreign))));
            return true;
        }

        const QString fullName = defaultRowName(transferGeneral, m_foreign) + trimmed;
        if (!nameFits(fullName, transferGeneral, m_foreign))
            return false;
        // The existence check binds the full name. A new name is inserted through
        // CreateOverlayRows, which ignores insert errors; an existing one is updated in place.
        const Recordset existing = m_connection.Open(OverlaySql::selectNamedRow(dialect), {fullName});
        if (existing.RecordCount() <= 0)
            CreateOverlayRows(m_foreign, trimmed, transferGeneral);
        else
            m_connection.Execute(OverlaySql::update(assignments, QStringLiteral("套打类型=?")), {fullName});
        return true;
    } catch (const Error &e) {
        showDatabaseError(m_panels.shared().prompt(), e);
        return false;
    }
}

void OverlayStore::ListOverlayFormats(QStringList &list, bool receiptPayment)
{
    const QString statement =
        OverlaySql::listNames(dialectOf(m_connection), defaultRowName(!receiptPayment, m_foreign));
    Recordset rs;
    try {
        rs = m_connection.Open(statement);
    } catch (const Error &) {
        return; // a failed list leaves the items as they were, like an empty one
    }
    if (rs.RecordCount() <= 0)
        return;
    list.clear();
    rs.MoveFirst();
    // Reads at most 10000 names, each from the single result column.
    for (int i = 0; i < 10000 && !rs.Eof(); ++i, rs.MoveNext())
        list << rs.Text(0);
}

} // namespace korvada
