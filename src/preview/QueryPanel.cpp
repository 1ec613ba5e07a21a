/*
 * Builds the voucher query panel of the preview window, keeps it and its shadow frame placed
 * beside the page, steers and filters the keys typed into its fields, and turns the fields into a
 * VoucherQuery that the controller runs. The constructor lays out Text1 slots 0 to 15 (slot 3 is
 * never created), the two lists, the check and the two buttons. It installs the panel as event
 * filter on the fields, the client area and the PreviewPicture it finds. toggle() refreshes the
 * kind list and dates before showing the panel. confirm() reads query(), checks the dates, runs
 * the controller's Query and, in select-and-print mode, calls printAll, with the progress
 * component switched on around it.
 */
#include "preview/QueryPanel.h"

#include <korvada/Error.h>
#include "common/Prompt.h"
#include "controller/Companions.h"
#include "controller/PrtPzcls.h"
#include "controls/GradientPanel.h"
#include "data/PzState.h"
#include "grid/VbNumber.h"
#include "preview/PreviewPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvada {

namespace {

// The shadow lies 60 twips right and 45 down: 4 and 3 pixels at 15 twips a pixel.
constexpr int ShadowDx = 4;
constexpr int ShadowDy = 3;

// Slots 8 to 11 are the line amount and voucher total ranges, whose typed keys filterKey limits to
// a number.
bool isAmountField(int index)
{
    return index >= 8 && index <= 11;
}

// The title, drawn twice, white over black one pixel apart, for its shadow.
class TitleText : public QWidget
{
public:
    // The caption is the widget's accessible name, so that it is read, and
    // translated, as any other caption.
    TitleText(const QString &text, QWidget *parent) : QWidget(parent)
    {
        // Clicks pass through to the gradient panel beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(titleFont());
        // Leaves 16 pixels across and 8 down around the text, measured in titleFont rather than
        // the widget's own font.
        return QSize(fm.horizontalAdvance(accessibleName()) + 16, fm.height() + 8);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *e) override
    {
        // A caption translated as it is shown needs room of its own.
        if (e->type() == QEvent::Show)
            updateGeometry();
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(titleFont());
        p.setPen(Qt::black);
        // The black copy is drawn first so that the white one lies over it.
        p.drawText(rect().translated(1, 1), Qt::AlignCenter, accessibleName());
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, accessibleName());
    }

private:
    // A tenth larger than the panel's font, bold: it follows the font scale.
    QFont titleFont() const
    {
        QFont f = font();
        f.setBold(true);
        // A font set in pixels reports a point size of -1, so it is scaled in pixels instead: 20
        // px becomes 22.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * 1.1);
        else
            f.setPixelSize(f.pixelSize() * 11 / 10);
        return f;
    }
};

// The bound holds Val of the text and whether the field is empty, so an empty field is told apart
// from an entered 0.
VoucherQuery::Bound amount(const QLineEdit *field)
{
    const QString text = field->text();
    return VoucherQuery::Bound{VbNumber::val(text), text.trimmed().isEmpty()};
}

// The numbers are 32-bit integers, as the fields' values were.
VoucherQuery::Bound whole(const QLineEdit *field)
{
    const QString text = field->text();
    // Val's double is clamped to the 32-bit range and then held as a double again; an empty field
    // still reports empty.
    return VoucherQuery::Bound{double(VbNumber::toIntClamped(VbNumber::val(text))), text.trimmed().isEmpty()};
}

} // namespace

QueryPanel::QueryPanel(PrtPzcls &controller, QWidget *shadow, QWidget *parent)
    : QFrame(parent), m_controller(controller), m_shadow(shadow)
{
    setObjectName(QStringLiteral("Picture2_0"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    // The panel's grey only under a light palette: a dark or high-contrast
    // one keeps its own background, which its text colour is chosen for.
    QPalette grey = palette();
    // Lightness above 128 for the background and below it for the text marks a light palette.
    if (grey.color(QPalette::Window).lightness() > 128 && grey.color(QPalette::WindowText).lightness() < 128) {
        grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        setPalette(grey);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 10);
    outer->setSpacing(8);
    m_title = new GradientPanel(this);
    m_title->setBrandingSource(m_controller.state().settings(), m_controller.state().shared().clientName);
    m_title->setObjectName(QStringLiteral("Gradient2"));
    m_title->setStartcolor(16777215);
    m_title->setEndcolor(10841658);
    m_title->setRate(1);
    auto *titleLayout = new QVBoxLayout(m_title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(new TitleText(QStringLiteral("凭 证 查 询 打 印"), m_title));
    outer->addWidget(m_title);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 10, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    outer->addLayout(grid);
    // Every field with its caption as buddy, so the caption names it too.
    auto label = [this, grid](const QString &caption, QWidget *buddy, int row, int column) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(buddy);
        // Captions in column 2 stand right-aligned against the field in column 3; those in column
        // 0 start at the left edge.
        grid->addWidget(l, row, column, column == 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    };
    // Creates Text1 slot `index`, key-filtered by this panel, stores it in m_text and places it at
    // row and column over `span` columns; it is returned so that a caption can take it as buddy.
    auto field = [this, grid](int index, int row, int column, int span = 1) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Text1_%1").arg(index));
        e->installEventFilter(this);
        m_text[index] = e;
        grid->addWidget(e, row, column, 1, span);
        return e;
    };
    // Each field is created inside the call, before its caption, so that the caption can take it
    // as buddy.
    label(QStringLiteral("开始日期"), field(0, 0, 1), 0, 0);
    label(QStringLiteral("结束日期"), field(1, 0, 3), 0, 2);
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->addItems(VoucherQuery::numberingEntries());
    grid->addWidget(m_combo1, 1, 1, 1, 3);
    label(QStringLiteral("编号类型"), m_combo1, 1, 0);
    // A closed list is read by its current item otherwise.
    m_combo1->setAccessibleName(QStringLiteral("编号类型"));
    label(QStringLiteral("凭证编号"), field(2, 2, 1), 2, 0);
    m_combo2 = new QComboBox(this);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    // The kind list can be typed into, and its line edit gets the filter too, because keys arrive
    // there; eventFilter maps them back to the list.
    m_combo2->setEditable(true);
    m_combo2->installEventFilter(this);
    m_combo2->lineEdit()->installEventFilter(this);
    grid->addWidget(m_combo2, 2, 3);
    label(QStringLiteral("凭证类型"), m_combo2, 2, 2);
    // The typing takes the focus, so it carries the field's name too.
    m_combo2->lineEdit()->setAccessibleName(QStringLiteral("凭证类型"));
    label(QStringLiteral("科目代码"), field(4, 3, 1), 3, 0);
    label(QStringLiteral("科目名称"), field(5, 3, 3), 3, 2);
    label(QStringLiteral("凭证摘要"), field(6, 4, 1, 3), 4, 0);
    label(QStringLiteral("制　　单"), field(7, 5, 1), 5, 0);
    const char *ranges[] = {"分录金额", "凭证金额", "记录号", "编  号"};
    // Rows 6 to 9 each take a from slot 8+2r in column 1 and an up-to slot 9+2r in column 3: r = 1
    // gives slots 10 and 11 on row 7.
    for (int r = 0; r < 4; ++r) {
        label(QString::fromUtf8(ranges[r]), field(8 + 2 * r, 6 + r, 1), 6 + r, 0);
        QLineEdit *upTo = field(9 + 2 * r, 6 + r, 3);
        label(QStringLiteral("到"), upTo, 6 + r, 2);
        // Four fields share the caption 到: a screen reader names the range too.
        upTo->setAccessibleName(QString::fromUtf8(ranges[r]).remove(u' ') + QStringLiteral(" 到"));
    }
    m_check4 = new QCheckBox(QStringLiteral("显示未打印过凭证"), this);
    m_check4->setObjectName(QStringLiteral("Check4"));
    grid->addWidget(m_check4, 10, 1, 1, 3);
    // Only the field columns 1 and 3 stretch, so the captions keep their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // Enter on a focused button presses it, as in a dialog.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_confirm = new QPushButton(QStringLiteral("确 认(&S)"), this);
    m_confirm->setObjectName(QStringLiteral("Command1_0"));
    m_confirm->setAutoDefault(true);
    buttons->addWidget(m_confirm);
    buttons->addSpacing(24);
    m_return = new QPushButton(QStringLiteral("返 回(&X)"), this);
    m_return->setObjectName(QStringLiteral("Command1_1"));
    m_return->setAutoDefault(true);
    buttons->addWidget(m_return);
    buttons->addStretch();
    outer->addLayout(buttons);
    for (QWidget *w : {static_cast<QWidget *>(m_check4), static_cast<QWidget *>(m_confirm),
                       static_cast<QWidget *>(m_return)})
        w->installEventFilter(this);

    // The order is: dates, numbering, number prefix, kind, slots 4 to 15, the check and the two
    // buttons. Slot 3 is left out because it is never created.
    m_order = {m_text[0], m_text[1], m_combo1, m_text[2], m_combo2};
    for (int i = 4; i < 16; ++i)
        m_order.append(m_text[i]);
    m_order << m_check4 << m_confirm << m_return;
    // Chained setTabOrder calls give Tab the same order that moveFocus uses for Enter and the
    // arrows.
    for (int i = 1; i < m_order.size(); ++i)
        setTabOrder(m_order[i - 1], m_order[i]);

    // The open panel follows the page when the window or the page changes.
    if (parent) {
        parent->installEventFilter(this);
        // The page is looked up once, anywhere in the top window; when none is found the panel
        // follows only the client area.
        m_picture = parent->window()->findChild<PreviewPicture *>();
        if (m_picture)
            m_picture->installEventFilter(this);
    }
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    // The return button hides the panel through toggle, since the panel is visible whenever its
    // button can be clicked.
    connect(m_return, &QPushButton::clicked, this, &QueryPanel::toggle);
    // The panel starts hidden; toggle shows it.
    hide();
}

QLineEdit *QueryPanel::text(int index) const
{
    // Indexes out of range give null, and so does slot 3, which is never created.
    return index >= 0 && index < 16 ? m_text[index] : nullptr;
}

void QueryPanel::preselectNumbering(int entry)
{
    // An entry outside the list is ignored and the current one stays.
    if (entry >= 0 && entry < m_combo1->count())
        m_combo1->setCurrentIndex(entry);
}

void QueryPanel::placeShadow()
{
    // The shadow keeps the panel's size, offset by ShadowDx and ShadowDy; this runs on each move
    // and before showing.
    if (m_shadow)
        m_shadow->setGeometry(geometry().translated(ShadowDx, ShadowDy));
}

void QueryPanel::moveEvent(QMoveEvent *event)
{
    QFrame::moveEvent(event);
    placeShadow();
}

void QueryPanel::hidePanel()
{
    hide();
    if (m_shadow)
        m_shadow->hide();
}

void QueryPanel::toggle()
{
    if (isVisible()) {
        hidePanel();
        return;
    }
    const PzState &s = m_controller.state();
    // The kind entries depend on the state's Bhlx, so the list is rebuilt each time. It is left
    // with no item chosen and an empty edit text, which query() reads through kindDigitOf.
    m_combo2->clear();
    m_combo2->addItems(VoucherQuery::kindEntries(s.Bhlx));
    m_combo2->setCurrentIndex(-1);
    m_combo2->setEditText(QString());
    // The state's start and end dates fill the date fields as yyyy-MM-dd.
    m_text[0]->setText(s.DateStart().toString(QStringLiteral("yyyy-MM-dd")));
    m_text[1]->setText(s.DateEnd().toString(QStringLiteral("yyyy-MM-dd")));
    adjustSize(); // the font or the captions may have changed since last time
    // Placement comes before placeShadow so the shadow copies the new geometry. The shadow is
    // raised and shown before the panel, so the panel's raise puts it on top.
    placeBesidePage();
    placeShadow();
    if (m_shadow) {
        m_shadow->raise();
        m_shadow->show();
    }
    raise();
    show();
    m_text[0]->setFocus();
}

void QueryPanel::placeBesidePage()
{
    QWidget *client = parentWidget();
    if (!client)
        return;
    const QRect area = client->rect();
    // The default spot is centred across and a third of the way down the client area; it is used
    // when there is no visible page.
    QPoint at((area.width() - width()) / 2, (area.height() - height()) / 3);
    QRect page;
    if (m_picture && m_picture->isVisible())
        page = QRect(m_picture->mapTo(client, QPoint(0, 0)), m_picture->size()) & area;
    if (!page.isEmpty()) {
        constexpr int Gap = 8;
        // Right of the page comes first, with room for the gap and the shadow, then left of it,
        // else over the page at 3/10 of its height. Example: client 1000 wide, page right edge
        // 600, panel 300 wide: 999 - 600 = 399 ≥ 312, so x = 608.
        if (area.right() - page.right() >= width() + Gap + ShadowDx)
            at = QPoint(page.right() + Gap, page.top());
        else if (page.left() - area.left() >= width() + Gap)
            at = QPoint(page.left() - width() - Gap, page.top());
        else // over the lines, below the title, date and number
            at.setY(page.top() + page.height() * 3 / 10);
    }
    // Clamping keeps panel and shadow inside the client area; qMax stops the upper bound from
    // falling below 0 when the panel is wider than the area, which pins the panel at 0.
    at.setX(qBound(0, at.x(), qMax(0, area.width() - width() - ShadowDx)));
    at.setY(qBound(0, at.y(), qMax(0, area.height() - height() - ShadowDy)));
    move(at);
}

void QueryPanel::moveFocus(QWidget *from, int step)
{
    // A widget that is not in m_order leaves the focus where it is.
    const qsizetype at = m_order.indexOf(from);
    if (at < 0)
        return;
    const qsizetype n = m_order.size();
    // Adding n before the modulo wraps backwards: from index 0 with step -1 it lands on the last
    // entry, the return button.
    m_order[(at + step + n) % n]->setFocus();
}

bool QueryPanel::filterKey(int index, QLineEdit *field, const QString &typed)
{
    if (typed.contains(u',') || typed.contains(u'，') || typed.contains(u'\''))
        return true;
    // Spaces are also dropped in the dates, the number prefix and the account code (slots 0 to 4).
    if (index <= 4 && typed.contains(u' '))
        return true;
    // Other fields take any other text; the amount slots go on to the checks below.
    if (!isAmountField(index))
        return false;
    // The full-width stop is treated as the point; any text longer than one character is dropped.
    const QString t = typed == QStringLiteral("。") ? QStringLiteral(".") : typed;
    if (t.size() != 1)
        return true;
    const QChar c = t.at(0);
    // Only ASCII digits pass, since isDigit also accepts full-width and other digits.
    if (c.isDigit() && c.unicode() < 128)
        return false;
    // Only one point is allowed per field. When it came as 。, the ASCII point is inserted by hand
    // and the key is dropped, because letting the key through would insert 。.
    if (c == u'.' && !field->text().contains(u'.')) {
        if (typed != t) {
            field->insert(t); // "。" stands for the point
            return true;
        }
        return false;
    }
    // A minus passes only once and only at the start of the field.
    if (c == u'-' && !field->text().contains(u'-') && field->cursorPosition() == 0)
        return false;
    return true;
}

bool QueryPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Client-area and page events only reposition a visible panel and are never consumed.
    if (watched == parentWidget() || (m_picture && watched == m_picture)) {
        const QEvent::Type t = event->type();
        if ((t == QEvent::Resize || t == QEvent::Move || t == QEvent::Show) && isVisible())
            placeBesidePage();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QWidget *w = qobject_cast<QWidget *>(watched);
    // Keys in the kind list's typing area count as the kind list, so that m_order finds it.
    if (w == m_combo2->lineEdit())
        w = m_combo2;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The watched widget's slot in m_text, or 16 when it is not a Text1 field (the kind list
    // included).
    const int index = int(std::find(std::begin(m_text), std::end(m_text), watched) - std::begin(m_text));
    if (index < 16) {
        // Enter and Down move to the next field and Up to the previous one; the key is consumed,
        // so the field never sees it.
        if (enter || key->key() == Qt::Key_Down) {
            moveFocus(w, 1);
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            moveFocus(w, -1);
            return true;
        }
        const QString typed = key->text();
        // Only printable text without Ctrl goes through filterKey, so editing keys and Ctrl
        // shortcuts pass untouched.
        if (!typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier))
            return filterKey(index, m_text[index], typed);
        return false;
    }
    // In the kind list Enter moves on too, while its arrows stay with the list so that Up and Down
    // still change the item.
    if (w == m_combo2 && enter) {
        moveFocus(m_combo2, 1);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

VoucherQuery QueryPanel::query() const
{
    VoucherQuery q;
    // Dates are parsed here; an unreadable date stays invalid, and confirm refuses it.
    q.from = PzState::parseDate(m_text[0]->text());
    q.to = PzState::parseDate(m_text[1]->text());
    // The first numbering entry, or no entry chosen (-1), means the default numbering.
    q.defaultNumbering = m_combo1->currentIndex() <= 0;
    q.numberPrefix = m_text[2]->text();
    // The kind comes from the list's text, whether typed or chosen.
    q.kindDigit = VoucherQuery::kindDigitOf(m_combo2->currentText());
    q.accountCode = m_text[4]->text();
    q.accountName = m_text[5]->text();
    q.summary = m_text[6]->text();
    q.preparer = m_text[7]->text();
    // Slots pair up as 8/9 line amount, 10/11 total, 12/13 serial and 14/15 position.
    q.lineAmount = {amount(m_text[8]), amount(m_text[9])};
    q.total = {amount(m_text[10]), amount(m_text[11])};
    q.serial = {whole(m_text[12]), whole(m_text[13])};
    q.position = {whole(m_text[14]), whole(m_text[15])};
    q.unprintedOnly = m_check4->isChecked();
    return q;
}

bool QueryPanel::confirm()
{
    const std::shared_ptr<ProgressComponent> progress = m_controller.context().progress;
    // Switches the progress component on or off and swallows its errors, so a progress failure
    // never stops the query.
    auto running = [&](bool on) {
        if (progress) {
            try {
                progress->setStartend(on);
            } catch (const Error &) {
            }
        }
    };
    running(true);
    if (progress) {
        try {
            progress->setTitle(m_controller.state().shared().tr(QStringLiteral("正在执行查询,请稍等...")));
        } catch (const Error &) {
        }
    }
    const VoucherQuery q = query();
    bool found = false;
    // A field that holds no real day (2026-02-30, 2026-13-01, text) is refused as a reversed range is.
    QLineEdit *wrong = !q.from.isValid() ? m_text[0] : !q.to.isValid() ? m_text[1] : q.to < q.from ? m_text[0] : nullptr;
    // The first bad field gets the warning and the focus, checked in this order: start, then end,
    // then the start again for a reversed range.
    if (wrong) {
        const PzShared &sh = m_controller.state().shared();
        sh.prompt().message(Prompt::Icon::Warning, QStringLiteral("警告"),
                                   sh.tr(QStringLiteral("日期输入有误，请检查！")));
        // Focus only goes to a visible field, so a hidden panel does not take it.
        if (wrong->isVisible()) {
            wrong->setFocus();
            wrong->selectAll();
        }
    } else {
        try {
            found = m_controller.Query(q);
            // Printing needs a match, select-and-print mode and a printAll handler. The progress
            // is switched off first, and Pztd is passed as the overlay flag.
            if (found && m_controller.state().shared().selectAndPrint && printAll) {
                running(false);
                printAll(m_controller.state().Pztd);
            }
        } catch (const Error &e) {
            // A failed query is not an empty selection: say what failed.
            found = false;
            m_controller.state().shared().prompt().message(Prompt::Icon::Critical, QStringLiteral("警告"), e.description());
        }
    }
    // The progress is switched off again on every path, including after printing or a failed
    // query.
    running(false);
    return found;
}

} // namespace korvada
