#include "preview/QueryPanel.h"

#include <korvada/Error.h>
#include "common/Prompt.h"
#include "controller/Companions.h"
#include "controller/PrtPzcls.h"
#include "controls/GradientPanel.h"
#include "data/PzState.h"
#include "grid/VbNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace korvada {

namespace {

constexpr int PanelWidth = 400;
constexpr int TitleHeight = 24;
constexpr int RowHeight = 26;
// The shadow lies 60 twips right and 45 down: 4 and 3 pixels at 15 twips a pixel.
constexpr int ShadowDx = 4;
constexpr int ShadowDy = 3;

bool isAmountField(int index)
{
    return index >= 8 && index <= 11;
}

// The title, drawn twice, white over black one pixel apart, for its shadow.
class TitleText : public QWidget
{
public:
    TitleText(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = font();
        f.setBold(true);
        f.setPointSize(11);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(rect().translated(1, 1), Qt::AlignCenter, m_text);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

VoucherQuery::Bound amount(const QLineEdit *field)
{
    const QString text = field->text();
    return VoucherQuery::Bound{VbNumber::val(text), text.trimmed().isEmpty()};
}

// The numbers are 32-bit integers, as the fields' values were.
VoucherQuery::Bound whole(const QLineEdit *field)
{
    const QString text = field->text();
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
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(grey);

    m_title = new GradientPanel(this);
    m_title->setBrandingSource(m_controller.state().settings(), m_controller.state().shared().clientName);
    m_title->setObjectName(QStringLiteral("Gradient2"));
    m_title->setStartcolor(16777215);
    m_title->setEndcolor(10841658);
    m_title->setRate(1);
    m_title->setGeometry(2, 2, PanelWidth - 4, TitleHeight);
    auto *title = new TitleText(QStringLiteral("凭 证 查 询 打 印"), m_title);
    title->setGeometry(0, 0, PanelWidth - 4, TitleHeight);

    auto label = [this](const QString &caption, int x, int y, int w) {
        auto *l = new QLabel(caption, this);
        l->setGeometry(x, y, w, RowHeight - 4);
        return l;
    };
    auto field = [this](int index, int x, int y, int w) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Text1_%1").arg(index));
        e->setGeometry(x, y, w, RowHeight - 4);
        e->installEventFilter(this);
        m_text[index] = e;
        return e;
    };
    const int lx = 12, fx = 78, fw = 110, rx = 204, rfx = 268, rw = 116;
    int y = TitleHeight + 10;
    label(QStringLiteral("开始日期"), lx, y, 64);
    field(0, fx, y, fw);
    label(QStringLiteral("结束日期"), rx, y, 64);
    field(1, rfx, y, rw);
    y += RowHeight;
    label(QStringLiteral("编号类型"), lx, y, 64);
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->addItems(VoucherQuery::numberingEntries());
    m_combo1->setGeometry(fx, y, rfx + rw - fx, RowHeight - 4);
    y += RowHeight;
    label(QStringLiteral("凭证编号"), lx, y, 64);
    field(2, fx, y, fw);
    label(QStringLiteral("凭证类型"), rx, y, 64);
    m_combo2 = new QComboBox(this);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    m_combo2->setEditable(true);
    m_combo2->setGeometry(rfx, y, rw, RowHeight - 4);
    m_combo2->installEventFilter(this);
    m_combo2->lineEdit()->installEventFilter(this);
    y += RowHeight;
    label(QStringLiteral("科目代码"), lx, y, 64);
    field(4, fx, y, fw);
    label(QStringLiteral("科目名称"), rx, y, 64);
    field(5, rfx, y, rw);
    y += RowHeight;
    label(QStringLiteral("凭证摘要"), lx, y, 64);
    field(6, fx, y, rfx + rw - fx);
    y += RowHeight;
    label(QStringLiteral("制　　单"), lx, y, 64);
    field(7, fx, y, fw);
    const char *ranges[] = {"分录金额", "凭证金额", "记录号", "编  号"};
    for (int r = 0; r < 4; ++r) {
        y += RowHeight;
        label(QString::fromUtf8(ranges[r]), lx, y, 64);
        field(8 + 2 * r, fx, y, fw);
        label(QStringLiteral("到"), rx + 24, y, 30);
        field(9 + 2 * r, rfx, y, rw);
    }
    y += RowHeight + 4;
    m_check4 = new QCheckBox(QStringLiteral("显示未打印过凭证"), this);
    m_check4->setObjectName(QStringLiteral("Check4"));
    m_check4->setGeometry(fx, y, 170, RowHeight - 4);
    label(QStringLiteral("打印类型"), rx + 24, y, 64);
    // Hidden: nothing reads it.
    m_check1 = new QCheckBox(QStringLiteral("记帐凭证"), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setGeometry(rfx + 20, y, 96, RowHeight - 4);
    m_check1->hide();
    y += RowHeight + 8;
    m_confirm = new QPushButton(QStringLiteral("确 认(&S)"), this);
    m_confirm->setObjectName(QStringLiteral("Command1_0"));
    m_confirm->setGeometry(fx + 10, y, 100, 28);
    m_return = new QPushButton(QStringLiteral("返 回(&X)"), this);
    m_return->setObjectName(QStringLiteral("Command1_1"));
    m_return->setGeometry(rfx, y, 100, 28);
    for (QWidget *w : {static_cast<QWidget *>(m_check4), static_cast<QWidget *>(m_confirm),
                       static_cast<QWidget *>(m_return)})
        w->installEventFilter(this);
    resize(PanelWidth, y + 28 + 12);

    m_order = {m_text[0], m_text[1], m_combo1, m_text[2], m_combo2};
    for (int i = 4; i < 16; ++i)
        m_order.append(m_text[i]);
    m_order << m_check4 << m_confirm << m_return;
    for (int i = 1; i < m_order.size(); ++i)
        setTabOrder(m_order[i - 1], m_order[i]);

    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_return, &QPushButton::clicked, this, &QueryPanel::toggle);
    hide();
}

QLineEdit *QueryPanel::text(int index) const
{
    return index >= 0 && index < 16 ? m_text[index] : nullptr;
}

void QueryPanel::preselectNumbering(int entry)
{
    if (entry >= 0 && entry < m_combo1->count())
        m_combo1->setCurrentIndex(entry);
}

void QueryPanel::placeShadow()
{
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
    if (QWidget *client = parentWidget())
        move(qMax(0, (client->width() - width()) / 2), qMax(0, (client->height() - height()) / 3));
    placeShadow();
    if (m_shadow) {
        m_shadow->raise();
        m_shadow->show();
    }
    raise();
    show();
    const PzState &s = m_controller.state();
    m_combo2->clear();
    m_combo2->addItems(VoucherQuery::kindEntries(s.Bhlx));
    m_combo2->setCurrentIndex(-1);
    m_combo2->setEditText(QString());
    m_text[0]->setText(s.DateStart().toString(QStringLiteral("yyyy-MM-dd")));
    m_text[1]->setText(s.DateEnd().toString(QStringLiteral("yyyy-MM-dd")));
    m_text[0]->setFocus();
}

void QueryPanel::moveFocus(QWidget *from, int step)
{
    const qsizetype at = m_order.indexOf(from);
    if (at < 0)
        return;
    const qsizetype n = m_order.size();
    m_order[(at + step + n) % n]->setFocus();
}

bool QueryPanel::filterKey(int index, QLineEdit *field, const QString &typed)
{
    if (typed.contains(u',') || typed.contains(u'，') || typed.contains(u'\''))
        return true;
    if (index <= 4 && typed.contains(u' '))
        return true;
    if (!isAmountField(index))
        return false;
    const QString t = typed == QStringLiteral("。") ? QStringLiteral(".") : typed;
    if (t.size() != 1)
        return true;
    const QChar c = t.at(0);
    if (c.isDigit() && c.unicode() < 128)
        return false;
    if (c == u'.' && !field->text().contains(u'.')) {
        if (typed != t) {
            field->insert(t); // "。" stands for the point
            return true;
        }
        return false;
    }
    if (c == u'-' && !field->text().contains(u'-') && field->cursorPosition() == 0)
        return false;
    return true;
}

bool QueryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QWidget *w = qobject_cast<QWidget *>(watched);
    if (w == m_combo2->lineEdit())
        w = m_combo2;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const int index = int(std::find(std::begin(m_text), std::end(m_text), watched) - std::begin(m_text));
    if (index < 16) {
        if (enter || key->key() == Qt::Key_Down) {
            moveFocus(w, 1);
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            moveFocus(w, -1);
            return true;
        }
        const QString typed = key->text();
        if (!typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier))
            return filterKey(index, m_text[index], typed);
        return false;
    }
    if (w == m_combo2 && enter) {
        moveFocus(m_combo2, 1);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

VoucherQuery QueryPanel::query() const
{
    VoucherQuery q;
    q.from = PzState::parseDate(m_text[0]->text());
    q.to = PzState::parseDate(m_text[1]->text());
    q.defaultNumbering = m_combo1->currentIndex() <= 0;
    q.numberPrefix = m_text[2]->text();
    q.kindDigit = VoucherQuery::kindDigitOf(m_combo2->currentText());
    q.accountCode = m_text[4]->text();
    q.accountName = m_text[5]->text();
    q.summary = m_text[6]->text();
    q.preparer = m_text[7]->text();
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
            progress->setTitle(QStringLiteral("正在执行查询,请稍等..."));
        } catch (const Error &) {
        }
    }
    const VoucherQuery q = query();
    bool found = false;
    if (!q.from.isValid() || !q.to.isValid()) {
        // Not dates: nothing to ask for, and nothing to say.
    } else if (q.to < q.from) {
        const PzShared &sh = m_controller.state().shared();
        m_controller.state().shared().prompt().message(Prompt::Icon::Warning, QStringLiteral("警告"),
                                   sh.tr(QStringLiteral("日期输入有误，请检查！")));
        if (m_text[0]->isVisible())
            m_text[0]->setFocus();
    } else {
        try {
            found = m_controller.Query(q);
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
    running(false);
    return found;
}

} // namespace korvada
