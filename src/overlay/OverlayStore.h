#pragma once

#include "overlay/OverlayPanels.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace korvada {

class Connection;

// The stored overlay formats in [101凭证套打设置]: one row per format, the
// name in 套打类型 and the 48 positions in A_0 … A_47 (always twips).
//
// Four groups of rows, chosen by the panel and by the print format (3 =
// foreign currency): each has a default row, an in-use row (loaded when
// vouchers are opened) and named rows "<default row name><user's name>".
//
// Loading, restoring and saving stop at the first database error and show it
// ("提示"); creating and upgrading the table ignore each failing statement and
// go on. User-given names are bound as parameters, so any text stores exactly.
class OverlayStore
{
public:
    using Translate = std::function<QString(const QString &)>;

    static const QString TableName; // 101凭证套打设置
    static constexpr int NameColumnLength = 20; // nvarchar(20)

    OverlayStore(Connection &connection, OverlayPanels &panels);

    // The print format `Dygs` of the controller: 3 selects the foreign groups.
    void setPrintFormat(int dygs) { m_foreign = dygs == 3; }
    bool foreign() const { return m_foreign; }
    // Translation of question texts and captions; the session's translator when unset.
    void setTranslate(Translate translate) { m_translate = std::move(translate); }

    static QString defaultRowName(bool transferGeneral, bool foreign);
    static QString inUseRowName(bool transferGeneral, bool foreign);
    // The longest user name that fits 套打类型 after the group's prefix.
    static int maxNameLength(bool transferGeneral, bool foreign);

    // Creates or upgrades the table and loads both in-use rows into the panels.
    void EnsureOverlayTable();
    // Loads both in-use rows into the panels and writes nothing: without the
    // table or a row the panels keep what they hold (the defaults).
    void LoadInUseFormats();
    // Empty name: the table and its eight fixed rows, or only the four foreign
    // rows; with a name: one named row of the group chosen by the two flags.
    void CreateOverlayRows(bool foreignOnly, const QString &name, bool transferGeneral);
    // Adds A_34 … A_47 to a table made before they existed.
    void AddOverlayColumns();
    // The in-use row (empty name) or a named row into the panel; false on a database error.
    bool LoadOverlayFormat(bool transferGeneral, const QString &name);
    // The in-use row (empty name) or a named row into the panel, creating and
    // writing nothing; false when there is no such row. Throws korvada::Error.
    bool ReadOverlayFormat(bool transferGeneral, const QString &name);
    // The group's default row into the panel; false on a database error.
    bool LoadOverlayDefaults(bool transferGeneral);
    // The panel into the in-use row and, when the user agrees, the default row
    // (empty name), or into a named row (inserted or updated). False when
    // nothing or not everything was written.
    bool SaveOverlayFormat(bool transferGeneral, const QString &name);
    // The names of the group's named rows, without the prefix. With no row the
    // list keeps its items.
    void ListOverlayFormats(QStringList &list, bool receiptPayment);

private:
    OverlayPanels::Panel panel(bool transferGeneral) const
    {
        return transferGeneral ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment;
    }
    QString tr(const QString &text) const;
    QString valueList(OverlayPanels::Panel panel) const;
    QString assignmentList(OverlayPanels::Panel panel) const;
    // Reads a row into the panel; true when a row was found. A user-given name
    // is bound. Throws on a database error.
    bool readRowInto(OverlayPanels::Panel panel, const QString &rowName, bool userName);
    bool nameFits(const QString &fullName, bool transferGeneral, bool foreign) const;
    void executeIgnoringErrors(const QString &statement, const QVariantList &params = {});

    Connection &m_connection;
    OverlayPanels &m_panels;
    bool m_foreign = false;
    Translate m_translate;
};

} // namespace korvada
