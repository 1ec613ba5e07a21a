/*
 * The setup calls store limited settings, and the list calls add to per-table lists. PrintData
 * saves the print object's font state and walks the source row by row through drawTable, drawCell
 * and drawWrapped. It then restores that state, records the end point and empties the lists. Cell
 * format strings are resolved once per table into m_tableFormats, and a cache keeps successful
 * parses across tables. styleFor keeps m_format as it would stand had the strings been parsed one
 * after another. Exceptions thrown while drawing go to the prompt instead of the caller.
 */
#include "grid/PrtCls.h"

#include <korvada/Error.h>
#include "common/Prompt.h"
#include "grid/ColumnLayout.h"
#include "grid/TableSource.h"
#include "grid/TextFit.h"
#include "grid/TextWrap.h"
#include "grid/VbNumber.h"
#include "output/PrintObject.h"
#include "output/PrinterError.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace korvada {

namespace {
// Any value but -1, 1 included, counts as off.
bool isTrue(int flag)
{
    return flag == PrtCls::True;
}

const QString &caption()
{
    static const QString text = QStringLiteral("Information");
    return text;
}
} // namespace

// The state of one PrintData call, shared by the drawing helpers. addedHeight collects how far
// earlier rows grew under WrapAuto, and rowOverflow is the deepest wrapped line of the current
// row.
struct PrtCls::Draw
{
    PrintObject *po = nullptr;
    TableSource *rs = nullptr;
    double top = 0;
    double left = 0;
    double notwrapDistance = 0;
    QString font;
    bool bold = false;

    // the print object's state on entry, restored at the end
    QString entryFont;
    double entrySize = 0;
    int entryColor = 0;
    bool entryBold = false;
    // The default cell font size: the entry size times the rate.
    double cellSize = 0;

    ColumnLayout columns;
    double addedHeight = 0;
    double rowOverflow = 0;
    QString text; // the last cell text
};

Prompt &PrtCls::prompt() const
{
    // With no prompt set, messages go to the process-wide instance.
    return m_prompt ? *m_prompt : Prompt::instance();
}

PrtCls::PrtCls() = default;
PrtCls::~PrtCls() = default;

QString PrtCls::cellFormatMessage()
{
    return QStringLiteral("FONT：ROWSTART，ROWEND，COLSTART，COLEND") + QStringLiteral("\r\n")
        + QStringLiteral("FONT,SIZE,COLOR,ALIGN,POSITION");
}

void PrtCls::PrintSetup(int Rowstart, int Rowend, int Colstart, int Colend, double RowHeightDef, double ColWidthDef,
                        double DefColPosition, double DefRowPosition, double RightPosition, double Rate, int PrintLineOff)
{
    m_rowStart = Rowstart;
    m_rowEnd = Rowend;
    m_colStart = Colstart;
    m_colEnd = Colend;
    // Sizes and positions come from stored overlay values and options: a
    // value far beyond any sheet is limited before anything is drawn or
    // converted to an integer.
    m_rowHeightDef = VbNumber::clampTwips(RowHeightDef);
    m_colWidthDef = VbNumber::clampTwips(ColWidthDef);
    m_defColPosition = VbNumber::clampTwips(DefColPosition);
    m_defRowPosition = VbNumber::clampTwips(DefRowPosition);
    m_rightPosition = VbNumber::clampTwips(RightPosition);
    // Example: a Rate of 0 or -2 becomes 1, 150 becomes 100, and 2.5 is kept. A NaN fails both
    // comparisons and becomes 1.
    m_rate = Rate > 0 && Rate <= MaxRate ? Rate : (Rate > MaxRate ? MaxRate : 1);
    m_printLineOff = isTrue(PrintLineOff);
}

void PrtCls::PrintBorder(int BorderWidth, int BorderColor, int LineColor, int BorderTopLine, int BorderDownLine,
                         int BorderLeftLine, int BorderRightLine)
{
    // 0 and negative widths become 1.
    m_borderWidth = BorderWidth <= 0 ? 1 : BorderWidth;
    m_borderColor = std::max(0, BorderColor);
    m_lineColor = std::max(0, LineColor);
    m_borderTop = isTrue(BorderTopLine);
    m_borderDown = isTrue(BorderDownLine);
    m_borderLeft = isTrue(BorderLeftLine);
    m_borderRight = isTrue(BorderRightLine);
}

void PrtCls::PrintWrapSetup(int WordWarp, int WrapAuto, double WordWrapDistance, int WrapIncreaseRowCount)
{
    m_wordWrap = isTrue(WordWarp);
    m_wrapAuto = isTrue(WrapAuto);
    m_wordWrapDistance = VbNumber::clampTwips(WordWrapDistance);
    m_wrapIncreaseRowCount = WrapIncreaseRowCount;
}

// Keys are column indexes counted from Colstart. They are compared as text against
// QString::number(k), so "01-500" never matches column 1.
void PrtCls::Colwidth(const QStringList &Colwid)
{
    for (const QString &entry : Colwid) {
        const qsizetype dash = entry.indexOf(u'-');
        if (dash < 0)
            continue;
        const QString key = entry.left(dash);
        // The first entry for a key wins, across calls too, until the lists are cleared.
        const bool present = std::any_of(m_colWidths.cbegin(), m_colWidths.cend(),
                                         [&key](const auto &e) { return e.first == key; });
        if (!present)
            m_colWidths.append({key, VbNumber::clampTwips(VbNumber::val(QStringView(entry).mid(dash + 1)))});
    }
}

void PrtCls::CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(const QStringList &FontNameSizeColorAlinegmentStartposition)
{
    // The per-table resolution is redone at the next styleFor.
    m_cellFormats += FontNameSizeColorAlinegmentStartposition;
    m_tableFormatsValid = false;
}

void PrtCls::TinMoveLeftRight(const QStringList &TinMove)
{
    m_nudges += TinMove;
}

void PrtCls::clearLists()
{
    m_colWidths.clear();
    m_cellFormats.clear();
    m_tableFormats.clear();
    m_tableFormatsValid = false;
    m_nudges.clear();
}

// Fills m_tableFormats index for index with m_cellFormats. A string that fails to parse is left
// empty, so styleFor parses it again for each cell.
void PrtCls::resolveTableFormats()
{
    m_tableFormats.clear();
    m_tableFormats.reserve(size_t(m_cellFormats.size()));
    for (const QString &text : std::as_const(m_cellFormats)) {
        const auto known = m_parsedFormats.constFind(text);
        if (known != m_parsedFormats.cend()) {
            m_tableFormats.emplace_back(*known);
            continue;
        }
        CellFormat format;
        if (!CellFormat::parse(text, format)) {
            m_tableFormats.emplace_back();
            continue;
        }
        // The whole cache is dropped at 512 entries, which keeps its size bounded.
        if (m_parsedFormats.size() >= 512)
            m_parsedFormats.clear();
        m_parsedFormats.insert(text, format);
        m_tableFormats.emplace_back(std::move(format));
    }
    m_tableFormatsValid = true;
}

// Returns the first format covering the cell, or null. The pointer refers to m_format, which the
// next call overwrites.
const CellFormat *PrtCls::styleFor(int row, int col)
{
    if (!m_tableFormatsValid)
        resolveTableFormats();
    // m_format ends up holding the last string tried, as when each string
    // was parsed in turn; a string that fails is parsed into it again, since
    // what it leaves depends on what was there.
    const CellFormat *tried = nullptr;
    for (size_t i = 0; i < m_tableFormats.size(); ++i) {
        if (const std::optional<CellFormat> &format = m_tableFormats[i]) {
            tried = &*format;
            if (format->contains(row, col)) {
                m_format = *format;
                return &m_format;
            }
            continue;
        }
        // A failed parse keeps whatever fields it did not reach. m_format must therefore hold the
        // last successful string before it, as it would after parsing in turn. Example: string A
        // parses, and string B stops after ROWEND. B then keeps A's COLSTART and everything after
        // it.
        if (tried) {
            m_format = *tried;
            tried = nullptr;
        }
        // A failing string is reported once for each cell that reaches it.
        if (!CellFormat::parse(m_cellFormats.at(qsizetype(i)), m_format))
            prompt().information(caption(), cellFormatMessage());
        // A failed string can still match on its partial values mixed with the earlier ones.
        if (m_format.contains(row, col))
            return &m_format;
    }
    // On no match, m_format is left as the last successful string tried, which drawWrapped reads
    // for its inset.
    if (tried)
        m_format = *tried;
    return nullptr;
}

// Unlike Colwidth, the key is read as a number, so "01-30" matches column 1; the first matching
// entry wins.
double PrtCls::nudgeFor(int col) const
{
    for (const QString &entry : m_nudges) {
        const qsizetype dash = entry.indexOf(u'-');
        if (dash >= 0 && VbNumber::val(QStringView(entry).left(dash)) == col)
            return VbNumber::clampTwips(VbNumber::val(QStringView(entry).mid(dash + 1)));
    }
    return 0;
}

void PrtCls::PrintData(PrintObject *PrintTag, double Top, double LeftMag, TableSource &DBRE, double NotwrapDistance,
                       double /*NotWrapNumberDistance*/, const QString &Font, int Bold)
{
    Draw d;
    d.po = PrintTag;
    d.rs = &DBRE;
    d.top = VbNumber::clampTwips(Top);
    d.left = VbNumber::clampTwips(LeftMag);
    d.notwrapDistance = VbNumber::clampTwips(NotwrapDistance);
    d.font = Font;
    d.bold = Bold != 0;

    // Font, size, colour and bold are put back; the draw width is set to 1, not to its entry
    // value.
    const auto restore = [&d] {
        d.po->setFontBold(d.entryBold);
        d.po->setFontsize(d.entrySize);
        d.po->setFontname(d.entryFont);
        d.po->setForeColor(d.entryColor);
        d.po->setDrawWidth(1);
    };

    // Set only once the entry state is read. A missing print object therefore never gets a
    // restore, and neither does a failure before that point.
    bool entered = false;
    try {
        if (!PrintTag)
            throw Error(QStringLiteral("No print object to draw on."));
        d.entryFont = PrintTag->Fontname();
        d.entrySize = PrintTag->Fontsize();
        d.entryColor = PrintTag->ForeColor();
        d.entryBold = PrintTag->FontBold();
        entered = true;
        d.cellSize = m_rate * d.entrySize;

        if (!DBRE.isOpen())
            (void)DBRE.FieldCount(); // the source's own error for a closed object
        // An empty source draws nothing, but the end point is still recorded.
        if (DBRE.RecordCount() > 0)
            drawTable(d);

        // The end point is the print object's current point after the last line or text drawn.
        m_lx = VbNumber::toIntClamped(PrintTag->CurrentX());
        m_ly = VbNumber::toIntClamped(PrintTag->CurrentY());
        restore();
    } catch (const std::exception &e) {
        const auto *error = dynamic_cast<const Error *>(&e);
        const bool printerFault = dynamic_cast<const PrinterError *>(&e) != nullptr;
        // A PrinterError skips the restore, so the print object gets no further calls after a
        // printer failure.
        if (entered && !printerFault) {
            try {
                restore();
            } catch (const std::exception &) {
                // the first error is the one reported
            }
        }
        // The lists are emptied on failure too, and FinishPrint is not raised.
        clearLists();
        prompt().information(caption(), error ? error->description() : QString::fromUtf8(e.what()));
        return;
    }

    // The handler receives the members themselves, so it can change Lx, Ly, Ftx and Fty.
    if (FinishPrint)
        FinishPrint(m_lx, m_ly, m_ftx, m_fty);
    clearLists();
}

void PrtCls::drawTable(Draw &d)
{
    PrintObject &po = *d.po;
    TableSource &rs = *d.rs;

    // The cursor is placed on record Rowstart: Rowstart 3 moves it two past the first record,
    // while 0 and 1 leave it on the first.
    rs.MoveFirst();
    if (m_rowStart > 0)
        rs.Move(m_rowStart - 1);

    QList<double> widths;
    // One width for each column k from 0 to Colend-Colstart; a Colend below Colstart gives no
    // columns.
    for (int k = 0; k <= m_colEnd - m_colStart; ++k) {
        const QString key = QString::number(k);
        double w = m_colWidthDef;
        for (const auto &entry : std::as_const(m_colWidths)) {
            if (entry.first == key) {
                w = entry.second;
                break;
            }
        }
        widths.append(w);
    }
    d.columns = ColumnLayout::compute(widths);
    const double W = d.columns.total;
    const double rate = m_rate;

    // Example: Rowstart 0 and Rowend 5 give 6 rows, the heading and records 1 to 5.
    const int rows = std::max(0, m_rowEnd - m_rowStart + 1);
    for (int j = 0; j < rows; ++j) {
        // Rows below a grown row are pushed down by the growth above them.
        const double rowTop = d.addedHeight + d.top + j * m_rowHeightDef;
        po.setFontBold(d.bold);
        po.setDrawWidth(1);
        if (!m_printLineOff) {
            // The top edge uses the border colour, and BorderWidth only when BorderTopLine is set.
            // Inner rules use the line colour at width 1.
            if (j == 0) {
                po.setDrawWidth(m_borderTop ? m_borderWidth : 1);
                po.Line(d.left * rate, rowTop * rate, (d.left + W) * rate, rowTop * rate, m_borderColor);
                po.setDrawWidth(1);
            } else {
                po.Line(d.left * rate, rowTop * rate, (d.left + W) * rate, rowTop * rate, m_lineColor);
            }
        }
        d.rowOverflow = 0;
        for (int k = 0; k < widths.size(); ++k)
            drawCell(d, j, k);
        // Only WrapAuto grows a row; the next row moves down by this row's deepest wrapped line.
        if (m_wrapAuto)
            d.addedHeight += d.rowOverflow;

        // The heading row reads field names without moving the cursor, so record 1 follows it.
        const bool headingRow = j == 0 && m_rowStart == 0;
        if (!headingRow) {
            // drawCell keeps the previous text when the source is at Eof. Clearing it here makes
            // the rows past the last record print empty cells.
            if (rs.Eof()) {
                d.text.clear();
            } else {
                rs.MoveNext();
                if (rs.Eof())
                    d.text.clear();
            }
        }
    }

    const double bottom = d.addedHeight + d.top + rows * m_rowHeightDef;
    if (!m_printLineOff) {
        po.setDrawWidth(m_borderDown ? m_borderWidth : 1);
        po.Line(d.left * rate, bottom * rate, (d.left + W) * rate, bottom * rate, m_borderColor);
        po.setDrawWidth(m_borderLeft ? m_borderWidth : 1);
        // The left side and the column rules run from the table's top to its bottom, growth
        // included.
        po.Line(d.left * rate, d.top * rate, d.left * rate, bottom * rate, m_borderColor);
        const int last = int(widths.size()) - 1;
        for (int k = 0; k <= last; ++k) {
            // A right edge is the rounded left edge plus the rounded width, which may differ by a
            // twip from the next column's left edge.
            const double x = (d.left + d.columns.left[k] + d.columns.width[k]) * rate;
            if (k == last) {
                po.setDrawWidth(m_borderRight ? m_borderWidth : 1);
                po.Line(x, d.top * rate, x, bottom * rate, m_borderColor);
            } else {
                po.setDrawWidth(1);
                po.Line(x, d.top * rate, x, bottom * rate, m_lineColor);
            }
        }
    } else {
        // Without lines, the current point is set to the bottom-right corner, so Lx and Ly still
        // read the corner.
        po.setCurrentX((d.left + W) * rate);
        po.setCurrentY(bottom * rate);
    }
}

void PrtCls::drawCell(Draw &d, int row, int col)
{
    PrintObject &po = *d.po;
    TableSource &rs = *d.rs;
    const double rate = m_rate;

    // Every cell starts from the table font, the entry colour and cellSize, so a styled cell does
    // not carry its font into the next.
    po.setFontname(d.font);
    po.setFontBold(d.bold);
    po.setFontsize(d.cellSize);
    po.setForeColor(d.entryColor);

    const CellFormat *style = styleFor(row, col);
    const double dx = m_printLineOff ? nudgeFor(col) : 0;

    // Fields past the source's count print as empty text.
    const int field = col + m_colStart;
    if (field >= rs.FieldCount())
        d.text.clear();
    else if (row == 0 && m_rowStart == 0)
        d.text = rs.FieldName(field);
    else if (!rs.Eof())
        d.text = rs.Text(field);

    const double colLeft = d.columns.left[col];
    const double colWidth = d.columns.width[col];

    TextFit fit;
    double x = 0; // scaled
    if (!style) {
        fit = TextFit::fit(d.text, colWidth * rate - m_defColPosition, po);
        x = (dx + d.left + m_defColPosition + colLeft) * rate;
    } else {
        po.setFontname(style->font);
        po.setFontsize(style->size * rate);
        po.setForeColor(style->color);
        switch (style->align) {
        case 0: {
            const double inset = style->position + m_defColPosition;
            fit = TextFit::fit(d.text, colWidth * rate - inset, po);
            x = (dx + style->position + d.left + m_defColPosition + colLeft) * rate;
            break;
        }
        // Example: colLeft 0, width 1000, RightPosition 50, rate 1 and a fitted width of 300 give
        // x = 650, so the text ends 50 twips inside the column.
        case 1:
            // Cut against the column plus RightPosition: right-aligned text may
            // overhang the column's text inset by that much.
            fit = TextFit::fit(d.text, colWidth * rate + m_rightPosition, po);
            x = (dx + d.left + colLeft - m_rightPosition + colWidth) * rate - po.TextWidth(fit.fitted);
            break;
        case 2:
            fit = TextFit::fit(d.text, colWidth * rate, po);
            // Example: width 1000 and a fitted width of 400 give a left offset of 300.
            x = (dx + d.left + colLeft) * rate + (colWidth * rate - po.TextWidth(fit.fitted)) / 2;
            break;
        default:
            // Alignments other than 0, 1 and 2 draw nothing, though the style's font is already
            // set.
            return;
        }
    }

    // y0 is the text top, lowered by DefRowPosition; rowBottom bounds the wrapped lines.
    const double y0 = d.addedHeight + d.top + m_defRowPosition + row * m_rowHeightDef;
    const double rowBottom = d.addedHeight + d.top + (row + 1) * m_rowHeightDef;
    const auto drawAt = [this, &po](double px, double py, const QString &s) {
        po.setCurrentX(px);
        po.setCurrentY(py);
        m_ftx = VbNumber::toIntClamped(px);
        m_fty = VbNumber::toIntClamped(py);
        po.Print(s);
    };

    // Text that fits is lowered by NotwrapDistance. Cut text without word wrap prints only its
    // fitted prefix at y0. With word wrap, the whole text goes to drawWrapped.
    if (!fit.more)
        drawAt(x, (y0 + d.notwrapDistance) * rate, fit.fitted);
    else if (!m_wordWrap)
        drawAt(x, y0 * rate, fit.fitted);
    else
        drawWrapped(d, d.text, col, y0, rowBottom, dx, style != nullptr);
}

void PrtCls::drawWrapped(Draw &d, const QString &text, int col, double y0, double rowBottom, double dx, bool styled)
{
    PrintObject &po = *d.po;
    const double rate = m_rate;
    const double colLeft = d.columns.left[col];
    const double colWidth = d.columns.width[col];
    // The inset comes from the last string parsed even for an unstyled cell,
    // whose lines are nevertheless drawn without it.
    const double position = m_format.position;
    // The fit width always subtracts the inset, even for unstyled cells drawn without it.
    const double x = ((styled ? position : 0) + dx + d.left + m_defColPosition + colLeft) * rate;
    const double fitWidth = colWidth * rate - (position + m_defColPosition);
    const double top = y0 * rate;

    const auto wrap = [&] { return TextWrap::wrap(text, fitWidth, m_wrapIncreaseRowCount, po); };
    // The line pitch is the scaled wrap distance plus the height of one full-width glyph.
    const auto pitch = [&] { return m_wordWrapDistance * rate + po.TextHeight(QStringLiteral("中")); };
    // Half a twip of slack absorbs rounding in the row's own arithmetic.
    const auto inRow = [&](qsizetype lines) {
        // Example: top 100, pitch 250, glyph height 200 and 3 lines: the last line ends at 800,
        // which must not pass the scaled row bottom plus 0.5.
        return top + double(lines - 1) * pitch() + po.TextHeight(QStringLiteral("中")) <= rowBottom * rate + 0.5;
    };
    const auto fits = [&](const TextWrap &w) { return w.complete && inRow(w.lines.size()); };

    TextWrap lines = wrap();
    // Lines below the bottom of a fixed row would run into the next row, and
    // a number wider than a line would be split: the font is then reduced
    // step by step until the whole text fits the row within the line limit,
    // numbers whole where the floor size allows. Lines are cut only at the
    // floor. A growing row holds its lines, and lines that already fit stay
    // as they are.
    if (!m_wrapAuto && m_wrapIncreaseRowCount > 0 && (!inRow(lines.lines.size()) || lines.numberCut)) {
        const double floor = MinWrapPoints * rate;
        const double step = WrapStepPoints * rate;
        double size = po.Fontsize();
        // The initial size is recorded too when its lines fit despite a split number.
        std::optional<std::pair<double, TextWrap>> numberCut; // the largest size holding the text
        if (fits(lines))
            numberCut.emplace(size, lines);
        bool found = false;
        // Example at rate 1 from 12 points: the loop tries 11.5, 11 and so on down to 6. It stops
        // at the first size whose lines fit with no number split.
        while (!found && size > floor) {
            size = std::max(floor, size - step);
            po.setFontsize(size);
            lines = wrap();
            if (fits(lines) && !lines.numberCut)
                found = true;
            else if (fits(lines) && !numberCut)
                numberCut.emplace(size, lines);
        }
        // Otherwise the largest fitting size with a split number is used; failing that, the lines
        // stay at the floor size.
        if (!found && numberCut) {
            po.setFontsize(numberCut->first);
            lines = numberCut->second;
        }
        // At least one line is kept even when it overruns the row.
        while (lines.lines.size() > 1 && !inRow(lines.lines.size()))
            lines.lines.removeLast();
    }

    // The pitch is measured at the final font size.
    const double p = pitch();
    for (qsizetype n = 0; n < lines.lines.size(); ++n) {
        const double y = top + double(n) * p;
        po.setCurrentX(x);
        po.setCurrentY(y);
        m_ftx = VbNumber::toIntClamped(x);
        m_fty = VbNumber::toIntClamped(y);
        po.Print(lines.lines.at(n));
        // The offset of the lowest line below the first, kept as the row's largest over all its
        // cells; for 3 lines at a pitch of 250 it is 500.
        d.rowOverflow = std::max(d.rowOverflow, double(n) * p);
    }
}

} // namespace korvada
