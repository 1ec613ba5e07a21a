#pragma once

#include "grid/CellFormat.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <utility>

namespace korvada {

class Prompt;

class PrintObject;
class TableSource;

// The grid engine: draws a table source as a ruled, styled, wrapped table on a
// print object. Configure with PrintSetup, PrintBorder and PrintWrapSetup
// (kept until the next call), hand in the per-table lists (Colwidth, the cell
// format strings, TinMoveLeftRight; consumed by every PrintData), call
// PrintData and read the end point Lx/Ly.
//
// Positions are page twips; the engine multiplies what it draws by Rate.
// Flags use the host convention: only -1 (True) is on.
class PrtCls
{
public:
    static constexpr int True = -1;
    static constexpr int False = 0;
    // The largest drawing rate kept (a larger one is stored as this).
    static constexpr double MaxRate = 100;
    // A wrapped cell too tall for its row is drawn smaller in these steps,
    // down to this size (points at rate 1).
    static constexpr double MinWrapPoints = 6;
    static constexpr double WrapStepPoints = 0.5;

    PrtCls();
    ~PrtCls();
    PrtCls(const PrtCls &) = delete;
    PrtCls &operator=(const PrtCls &) = delete;

    // Rowstart 0 means a heading row of field names followed by record 1.
    // A Rate of 0 or less (or no number) is stored as 1, one above MaxRate as MaxRate;
    // sizes and positions are limited to ±VbNumber::MaxTwips.
    void PrintSetup(int Rowstart, int Rowend, int Colstart, int Colend, double RowHeightDef, double ColWidthDef,
                    double DefColPosition, double DefRowPosition, double RightPosition, double Rate, int PrintLineOff);
    // BorderWidth ≤ 0 is stored as 1, negative colours as 0; the flags choose
    // which frame sides are BorderWidth thick.
    void PrintBorder(int BorderWidth, int BorderColor, int LineColor, int BorderTopLine, int BorderDownLine,
                     int BorderLeftLine, int BorderRightLine);
    void PrintWrapSetup(int WordWarp, int WrapAuto, double WordWrapDistance, int WrapIncreaseRowCount);

    // "k-width" entries; the first entry for a column wins, entries without "-" are dropped.
    void Colwidth(const QStringList &Colwid);
    // "ROWSTART r1 ROWEND r2 COLSTART c1 COLEND c2 FONT name SIZE s COLOR c ALIGN a POSITION p";
    // kept unparsed until drawing, the first string covering a cell wins.
    void CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(const QStringList &FontNameSizeColorAlinegmentStartposition);
    // "k-offset" entries moving a column's text (only with PrintLineOff).
    void TinMoveLeftRight(const QStringList &TinMove);

    // Draws the table with its top-left corner at (LeftMag, Top). Errors end
    // the table with a message; the lists are emptied in every case.
    // NotWrapNumberDistance is accepted for the callers' sake and unused;
    // Bold is any non-zero value, as the host converts it to a boolean on the call.
    void PrintData(PrintObject *PrintTag, double Top, double LeftMag, TableSource &DBRE, double NotwrapDistance,
                   double NotWrapNumberDistance, const QString &Font, int Bold);

    // The table's bottom-right corner in scaled units (divide by Rate for page twips).
    int Lx() const { return m_lx; }
    void setLx(int x) { m_lx = x; }
    int Ly() const { return m_ly; }
    void setLy(int y) { m_ly = y; }
    // Where the last cell text was drawn, scaled.
    int Ftx() const { return m_ftx; }
    int Fty() const { return m_fty; }

    // Raised at the end of a successful PrintData with the print object's
    // current point and Ftx/Fty.
    std::function<void(int &LineX, int &LineY, int &Fontx, int &FontY)> FinishPrint;

    // Stored settings.
    int Rowstart() const { return m_rowStart; }
    int Rowend() const { return m_rowEnd; }
    int Colstart() const { return m_colStart; }
    int Colend() const { return m_colEnd; }
    double RowHeightDef() const { return m_rowHeightDef; }
    double ColWidthDef() const { return m_colWidthDef; }
    double DefColPosition() const { return m_defColPosition; }
    double DefRowPosition() const { return m_defRowPosition; }
    double RightPosition() const { return m_rightPosition; }
    double Rate() const { return m_rate; }
    bool PrintLineOff() const { return m_printLineOff; }
    int BorderWidth() const { return m_borderWidth; }
    int BorderColor() const { return m_borderColor; }
    int LineColor() const { return m_lineColor; }
    bool BorderTopLine() const { return m_borderTop; }
    bool BorderDownLine() const { return m_borderDown; }
    bool BorderLeftLine() const { return m_borderLeft; }
    bool BorderRightLine() const { return m_borderRight; }
    bool WordWarp() const { return m_wordWrap; }
    bool WrapAuto() const { return m_wrapAuto; }
    double WordWrapDistance() const { return m_wordWrapDistance; }
    int WrapIncreaseRowCount() const { return m_wrapIncreaseRowCount; }

    // The per-table lists as they stand.
    QList<std::pair<QString, double>> columnWidths() const { return m_colWidths; }
    QStringList cellFormats() const { return m_cellFormats; }
    QStringList columnNudges() const { return m_nudges; }
    // The values of the last cell format string parsed (they outlive the table).
    CellFormat lastCellFormat() const { return m_format; }

    // Message of a cell format string that cannot be cut into its values.
    static QString cellFormatMessage();

    // Where the grid's messages go (null: the process's prompt).
    void setPrompt(std::shared_ptr<Prompt> prompt) { m_prompt = std::move(prompt); }

private:
    Prompt &prompt() const;
    std::shared_ptr<Prompt> m_prompt;
    struct Draw;
    void drawTable(Draw &d);
    void drawCell(Draw &d, int row, int col);
    void drawWrapped(Draw &d, const QString &text, int col, double y0, double rowBottom, double dx, bool styled);
    const CellFormat *styleFor(int row, int col);
    void resolveTableFormats();
    double nudgeFor(int col) const;
    void clearLists();

    int m_rowStart = 0;
    int m_rowEnd = 0;
    int m_colStart = 0;
    int m_colEnd = 0;
    double m_rowHeightDef = 0;
    double m_colWidthDef = 0;
    double m_defColPosition = 0;
    double m_defRowPosition = 0;
    double m_rightPosition = 0;
    double m_rate = 0;
    bool m_printLineOff = false;

    int m_borderWidth = 0;
    int m_borderColor = 0;
    int m_lineColor = 0;
    bool m_borderTop = false;
    bool m_borderDown = false;
    bool m_borderLeft = false;
    bool m_borderRight = false;

    bool m_wordWrap = false;
    bool m_wrapAuto = false;
    double m_wordWrapDistance = 0;
    int m_wrapIncreaseRowCount = 0;

    QList<std::pair<QString, double>> m_colWidths; // key text before "-", width
    QStringList m_cellFormats;
    QStringList m_nudges;

    CellFormat m_format; // the last string parsed, kept across tables
    // Strings that parsed, by text: a string that parses yields the same values
    // every time, so each is cut only once (a failing one is parsed, and reported, per cell).
    QHash<QString, CellFormat> m_parsedFormats;
    // m_cellFormats looked up once per table rather than once per cell: the
    // strings are long and a table has many cells. Empty: a string that fails.
    std::vector<std::optional<CellFormat>> m_tableFormats;
    bool m_tableFormatsValid = false;

    int m_lx = 0;
    int m_ly = 0;
    int m_ftx = 0;
    int m_fty = 0;
};

} // namespace korvada
