/*
 * Builds and runs the overlay position editor that sits in a preview window's frame for one
 * voucher kind. Each line edit mirrors one index of the session's shared OverlayPanels: typing
 * writes into the shared panels, and the panels' textChanged signal flows back into the boxes.
 * Every change queues a single window redraw. The command buttons create a fresh OverlayStore per
 * call to save, restore, list and name formats, and database errors are shown as prompts. The
 * editor also converts both panels when the unit changes, paints a faint ruled form under the
 * preview picture, lets the user drag the frame with Ctrl held, and prints a calibration sheet.
 */
#include "preview/OverlayPanel.h"

#include <korvada/Error.h>
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/PreviewSession.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "output/PicturePrintObject.h"
#include "output/PrinterPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayStore.h"
#include "overlay/OverlayUnits.h"
#include "preview/PreviewPicture.h"
#include "preview/PreviewWindow.h"
#include "printer/PrinterSetup.h"
#include "render/CalibrationSheet.h"
#include "render/NormalRenderer.h"
#include "render/OverlayFit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace korvada {

namespace {

// The editor's contents at their own size, scrolled when the window has less
// room (a large scale factor on a small screen).
class FittingScroll : public QScrollArea
{
public:
    explicit FittingScroll(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // The contents take the viewport's full width; horizontal scrolling is off, and the width
        // comes from the hints below instead.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const QSize inner = widget()->sizeHint();
        // The vertical bar's width is added while the bar shows, so the bar never covers the right
        // edge of the boxes.
        return QSize(inner.width() + barWidth(), inner.height());
    }
    // As wide as the contents, never scrolled sideways; as short as a few rows.
    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        const QSize inner = widget()->minimumSizeHint();
        // Example: contents needing 600 px with a 16 px font line give a minimum of 64 px, so
        // fitInto can shorten the frame and let it scroll.
        return QSize(inner.width() + barWidth(), std::min(inner.height(), 4 * fontMetrics().height()));
    }

protected:
    // Contents that grow (translated as they are shown) widen the editor.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A change in the inner layout reaches the scroll area as a LayoutRequest on the inner
        // widget; updateGeometry passes the new hint on to the frame's layout.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int barWidth() const { return verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0; }
};

// Room above the editor for the toolbar strip, which it never covers.
constexpr int TopRoom = 60;

// Keeps `frame` inside the window's client area below the strip: moved left
// and up first, then shortened so that its contents scroll.
void fitInto(QWidget *frame)
{
    QWidget *area = frame->parentWidget();
    if (!area)
        return;
    // The page's scroll bars stay uncovered.
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Example: an area of 1000×700 with 16 px bars gives right 984 and bottom 684. A 400-wide
    // frame at x 700 would end at 1100, so it moves to x 584.
    const int right = area->width() - bar;
    const int bottom = area->height() - bar;
    if (frame->x() + frame->width() > right)
        frame->move(std::max(0, right - frame->width()), frame->y());
    if (frame->y() + frame->height() <= bottom)
        return;
    // The frame keeps at least its minimum height; otherwise it may use everything from TopRoom
    // down to the bottom. Example: with bottom 684, the room is 624, and an 800-high frame is cut
    // to 624 at y 60.
    const int room = std::max(frame->minimumSizeHint().height(), bottom - TopRoom);
    frame->move(frame->x(), std::max(TopRoom, bottom - frame->height()));
    if (frame->height() > room) {
        // The width grows by one bar because the shortened scroll area now shows its vertical bar.
        // The x position is clamped again for that wider frame.
        frame->resize(frame->width() + bar, room);
        frame->move(std::max(0, std::min(frame->x(), right - frame->width())), TopRoom);
    }
}

// Captions of the ten X/Y rows, in order. Row 0's caption is replaced when transferGeneral()
// holds, and row 9's labels are hidden.
const char *const kRows[] = {"科目：", "当前记录：", "单位名称：", "日期：", "编号：",
                             "附件：", "复核：",     "制单：",     "合计：", "累计："};

// Captions for up to seven columns; the local grid uses the first five and the foreign grid all
// seven.
const char *const kColumns[] = {"第一列", "第二列", "第三列", "第四列", "第五列", "第六列", "第七列"};

// A position box as wide as the longest value either unit gives (and its text, when longer).
class ValueBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

    QSize sizeHint() const override
    {
        const QSize base = QLineEdit::sizeHint();
        const QFontMetrics fm(font());
        const int room = std::max(fm.horizontalAdvance(QStringLiteral("-00000.00")), fm.horizontalAdvance(text()) + 2);
        // QLineEdit's own hint holds room for 17 'x' characters. That room is swapped for the
        // wider of "-00000.00" and the current text plus 2 px.
        return QSize(base.width() - 17 * fm.horizontalAdvance(QLatin1Char('x')) + room, base.height());
    }
    // The minimum equals the hint, so the layout never squeezes a box below the width of its
    // value.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QLineEdit *valueBox(const QString &name, QWidget *parent)
{
    auto *box = new ValueBox(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Typing a long value widens its box at once.
    QObject::connect(box, &QLineEdit::textChanged, box, &QWidget::updateGeometry);
    box->setToolTip(QStringLiteral("单位：缇（1 缇 = 1/1440 英寸）或毫米，见“单位”。"
                                   "位置是从打印机原点（纸张可打印区域的左上角）起的偏移。"));
    return box;
}

QString withoutColon(const QString &caption)
{
    QString t = caption;
    // Both the full-width and the ASCII colon are stripped, so "左边距：" becomes "左边距" inside
    // accessible names.
    while (t.endsWith(u'：') || t.endsWith(u':'))
        t.chop(1);
    return t;
}

} // namespace

OverlayPanel *OverlayPanel::of(PreviewWindow &window, int kind)
{
    QWidget *frame = window.overlayPanel(kind);
    // Null when the window has no frame for this kind, or when the editor has not been opened yet.
    return frame ? frame->findChild<OverlayPanel *>() : nullptr;
}

int OverlayPanel::kindShown(PreviewWindow &window)
{
    PrtPzcls &c = window.controller();
    VoucherList &list = c.list();
    // Kind 1 is returned when DyLx is 1 or when the list is closed or has no current record.
    // Otherwise the record's 收付转记类型 decides: 0 or 1 gives kind 0, and any other value, including
    // text that does not parse, gives kind 1.
    if (c.state().DyLx == 1 || !list.isOpen() || !list.hasCurrent())
        return 1;
    bool ok = false;
    const int kind = list.value(QStringLiteral("收付转记类型")).toString().trimmed().toInt(&ok);
    return ok && (kind == 0 || kind == 1) ? 0 : 1;
}

OverlayPanel *OverlayPanel::open(PreviewWindow &window, int kind)
{
    QWidget *frame = window.overlayPanel(kind);
    if (!frame)
        return nullptr;
    // Without the print right, a prompt is shown and nothing is built or opened.
    if (!window.controller().printRight()) {
        window.controller().state().shared().prompt().information(window.translated(QStringLiteral("提示")), window.translated(QStringLiteral("无此权限！")));
        return nullptr;
    }
    OverlayPanel *panel = of(window, kind);
    const bool first = !panel;
    // Each frame's editor is built once and reused; later opens only refresh it through openPanel.
    if (first)
        panel = new OverlayPanel(window, kind, frame);
    panel->openPanel();
    // Only the first open places the frame, 40 px from the area's right edge and below the strip.
    // Later opens keep wherever the user dragged it, and fitInto only clamps it.
    if (QWidget *area = frame->parentWidget(); first && area)
        frame->move(std::max(0, area->width() - frame->width() - 40), TopRoom);
    fitInto(frame);
    return panel;
}

OverlayPanel::OverlayPanel(PreviewWindow &window, int kind, QWidget *frame)
    : QWidget(frame), m_window(window), m_kind(kind), m_frame(frame)
{
    const bool tg = transferGeneral();
    // Box object names carry the OverlayPanels index: Text3_n or Text2_n.
    const QString boxPrefix = tg ? QStringLiteral("Text3_") : QStringLiteral("Text2_");
    auto *outer = new QVBoxLayout(frame);
    outer->setContentsMargins(6, 4, 6, 6);
    // The editor is never narrower than its contents, translated or not.
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    auto *scroll = new FittingScroll(frame);
    outer->addWidget(scroll);
    // The editor has two columns: the position boxes on the left, and the commands and options on
    // the right.
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    columns->addLayout(left);

    // The ten X/Y rows.
    left->addWidget(new QLabel(QStringLiteral("套打移动位置："), this));
    auto *rows = new QGridLayout;
    // Row r owns indices 2r (X) and 2r+1 (Y), so the ten rows fill indices 0 … 19.
    for (int r = 0; r < 10; ++r) {
        const QString caption = r == 0 && tg ? QStringLiteral("凭证类型：") : QString::fromUtf8(kRows[r]);
        auto *label = new QLabel(caption, this);
        auto *xy = new QLabel(QStringLiteral("X:"), this);
        auto *y = new QLabel(QStringLiteral("Y:"), this);
        m_boxes[2 * r] = valueBox(boxPrefix + QString::number(2 * r), this);
        m_boxes[2 * r + 1] = valueBox(boxPrefix + QString::number(2 * r + 1), this);
        label->setBuddy(m_boxes[2 * r]);
        xy->setBuddy(m_boxes[2 * r]);
        y->setBuddy(m_boxes[2 * r + 1]);
        m_boxes[2 * r]->setAccessibleName(withoutColon(caption) + QStringLiteral(" X"));
        m_boxes[2 * r + 1]->setAccessibleName(withoutColon(caption) + QStringLiteral(" Y"));
        rows->addWidget(label, r, 0);
        rows->addWidget(xy, r, 1);
        rows->addWidget(m_boxes[2 * r], r, 2);
        rows->addWidget(y, r, 3);
        rows->addWidget(m_boxes[2 * r + 1], r, 4);
        // For row 9, only the captions are hidden here; whether its boxes show is decided below by
        // hiddenInEditor, as for every other box.
        if (r == 9) {
            for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(xy), static_cast<QWidget *>(y)})
                w->hide();
        }
    }
    rows->setColumnStretch(5, 1); // room to spare goes right of the boxes, not between caption and box
    left->addLayout(rows);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    left->addWidget(line);

    // Spacing: 左边距/上边距, 行间距/中间距.
    left->addWidget(new QLabel(QStringLiteral("套打间距："), this));
    auto *spacing = new QGridLayout;
    const char *const spacingCaptions[] = {"左边距：", "上边距：", "行间距：", "中间距："};
    // Indices 20 … 23 are laid out two per row: k / 2 picks the grid row and (k % 2) × 2 the
    // caption column. Example: k = 3 goes to row 1, with its caption in column 2 and its box in
    // column 3.
    for (int k = 0; k < 4; ++k) {
        m_boxes[20 + k] = valueBox(boxPrefix + QString::number(20 + k), this);
        auto *caption = new QLabel(QString::fromUtf8(spacingCaptions[k]), this);
        caption->setBuddy(m_boxes[20 + k]);
        m_boxes[20 + k]->setAccessibleName(withoutColon(caption->text()));
        spacing->addWidget(caption, k / 2, (k % 2) * 2);
        spacing->addWidget(m_boxes[20 + k], k / 2, (k % 2) * 2 + 1);
    }
    spacing->setColumnStretch(4, 1);
    left->addLayout(spacing);

    // Column widths and nudges, local (24 … 33) or foreign (34 … 47) in the same place.
    auto columnGrid = [&](QWidget *owner, int widthsFrom, int nudgesFrom, int count) {
        // Grid rows 0 and 3 hold the group captions across all columns, rows 1 and 4 the column
        // captions, and rows 2 and 5 the boxes.
        auto *grid = new QGridLayout(owner);
        grid->setContentsMargins(0, 0, 0, 0);
        const QString groups[] = {QStringLiteral("列间距："), QStringLiteral("列移动距离：")};
        grid->addWidget(new QLabel(groups[0], owner), 0, 0, 1, count);
        grid->addWidget(new QLabel(groups[1], owner), 3, 0, 1, count);
        for (int k = 0; k < count; ++k) {
            m_boxes[widthsFrom + k] = valueBox(boxPrefix + QString::number(widthsFrom + k), owner);
            m_boxes[nudgesFrom + k] = valueBox(boxPrefix + QString::number(nudgesFrom + k), owner);
            for (int row : {1, 4}) {
                QLineEdit *box = m_boxes[(row == 1 ? widthsFrom : nudgesFrom) + k];
                auto *caption = new QLabel(QString::fromUtf8(kColumns[k]), owner);
                caption->setBuddy(box);
                // Both captions of a column follow the width index (widthsFrom + k), so the nudge
                // row's caption shows or hides with the width above it.
                caption->setVisible(!OverlayPanels::hiddenInEditor(widthsFrom + k, tg)); // no caption over a hidden column
                grid->addWidget(caption, row, k);
                // row / 3 maps row 1 to the width group's caption and row 4 to the nudge group's
                // caption.
                box->setAccessibleName(withoutColon(groups[row / 3]) + QLatin1Char(' ') + caption->text());
                grid->addWidget(box, row + 1, k);
            }
        }
    };
    m_local = new QWidget(this);
    // The local grid holds widths 24 … 28 and nudges 29 … 33; the foreign grid holds widths 34 …
    // 40 and nudges 41 … 47.
    columnGrid(m_local, 24, 29, 5);
    auto *foreignFrame = new QGroupBox(tg ? QStringLiteral("外币凭证") : QString(), this);
    foreignFrame->setObjectName(tg ? QStringLiteral("Frame6") : QStringLiteral("Frame7"));
    m_foreign = foreignFrame;
    columnGrid(m_foreign, 34, 41, 7);
    // Starts hidden; showForPrintFormat shows one of the two grids according to the print format.
    m_foreign->hide();
    left->addWidget(m_local);
    left->addWidget(m_foreign);
    left->addStretch();

    // The right column: current format, the five buttons, the options.
    auto *right = new QVBoxLayout;
    columns->addLayout(right);
    m_label = new QLabel(this);
    m_label->setObjectName(tg ? QStringLiteral("Label6") : QStringLiteral("Label5"));
    m_label->setWordWrap(true);
    right->addWidget(m_label);
    // Button i calls command(i), so this caption order must match the cases in command.
    const char *const captions[] = {"保存当前设置", "恢复默认设置", "打印格式选择", "另 存 为", "返    回"};
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        m_buttons[i]->setObjectName(QStringLiteral("%1_%2").arg(tg ? QStringLiteral("Command4") : QStringLiteral("Command3")).arg(i));
        m_buttons[i]->setAutoDefault(false);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { command(i); });
        right->addWidget(m_buttons[i]);
    }
    m_check = new QCheckBox(QStringLiteral("打印科目代码"), this);
    m_check->setObjectName(tg ? QStringLiteral("Check3") : QStringLiteral("Check2"));
    // Ticking the box stores 1 or 0 under JZKmdm or SFKmdm, sets the matching PzState flag and
    // queues a redraw.
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) {
        PzState &s = m_window.controller().state();
        s.settings().setValue(s.optionApp(), PzState::optionSection(),
                              transferGeneral() ? QStringLiteral("JZKmdm") : QStringLiteral("SFKmdm"),
                              on ? QStringLiteral("1") : QStringLiteral("0"));
        (transferGeneral() ? s.JZKmdm : s.SFKmdm) = on;
        scheduleRedraw();
    });
    right->addWidget(m_check);
    auto *unit = new QGroupBox(QStringLiteral("单位"), this);
    unit->setObjectName(tg ? QStringLiteral("Frame12") : QStringLiteral("Frame13"));
    auto *unitLayout = new QHBoxLayout(unit);
    m_twips = new QRadioButton(QStringLiteral("缇"), unit);
    m_mm = new QRadioButton(QStringLiteral("毫米"), unit);
    m_twips->setObjectName(QStringLiteral("Option1_%1").arg(tg ? 0 : 3));
    m_mm->setObjectName(QStringLiteral("Option1_%1").arg(tg ? 1 : 2));
    unitLayout->addWidget(m_twips);
    unitLayout->addWidget(m_mm);
    connect(m_mm, &QRadioButton::clicked, this, [this] { setMillimetres(true); });
    connect(m_twips, &QRadioButton::clicked, this, [this] { setMillimetres(false); });
    right->addWidget(unit);

    // Calibration aids: the ruled form faintly under the overlay data, and the
    // calibration sheet with every item at its position.
    m_formUnder = new QCheckBox(QStringLiteral("显示凭证格式线"), this);
    m_formUnder->setObjectName(QStringLiteral("formUnder"));
    // Clearing m_formKey makes the next paint render the faint form again instead of reusing the
    // cached image.
    connect(m_formUnder, &QCheckBox::toggled, this, [this] {
        m_formKey.clear();
        m_window.picture()->update();
    });
    // This filter lets eventFilter paint the ruled form under the picture.
    m_window.picture()->installEventFilter(this);
    right->addWidget(m_formUnder);
    m_calibrate = new QPushButton(QStringLiteral("打印校准页"), this);
    m_calibrate->setObjectName(QStringLiteral("calibrate"));
    m_calibrate->setAutoDefault(false);
    connect(m_calibrate, &QPushButton::clicked, this, [this] { printCalibration(); });
    right->addWidget(m_calibrate);
    auto *fit = new QPushButton(QStringLiteral("按正常格式定位"), this);
    fit->setObjectName(QStringLiteral("fitForm"));
    fit->setAutoDefault(false);
    fit->setToolTip(QStringLiteral("把各项定位到本程序正常打印的凭证格式的格子里（保存后才存入数据库）"));
    connect(fit, &QPushButton::clicked, this, &OverlayPanel::fitToForm);
    right->addWidget(fit);
    right->addStretch();

    // The format list frame and the name frame, over the panel.
    m_list = new QListWidget;
    m_list->setObjectName(tg ? QStringLiteral("List2") : QStringLiteral("List1"));
    m_listFrame = choiceFrame(QStringLiteral("选择凭证套打格式"), tg ? QStringLiteral("Frame10") : QStringLiteral("Frame8"),
                              m_list, QStringLiteral("Command5_%1").arg(tg ? 3 : 0),
                              QStringLiteral("Command5_%1").arg(tg ? 2 : 1), m_listOk, m_listCancel);
    connect(m_listOk, &QPushButton::clicked, this, &OverlayPanel::confirmFormat);

    m_name = new QLineEdit;
    m_name->setObjectName(tg ? QStringLiteral("Text5") : QStringLiteral("Text4"));
    m_nameFrame = choiceFrame(QStringLiteral("请输入格式名称"), tg ? QStringLiteral("Frame11") : QStringLiteral("Frame9"),
                              m_name, QStringLiteral("Command6_%1").arg(tg ? 3 : 0),
                              QStringLiteral("Command6_%1").arg(tg ? 2 : 1), m_nameOk, m_nameCancel);
    m_nameOk->setDefault(true); // Enter in the name box confirms
    connect(m_nameOk, &QPushButton::clicked, this, &OverlayPanel::confirmName);
    // Both the default button and Return in the box reach confirmName, which ignores an empty
    // name.
    connect(m_name, &QLineEdit::returnPressed, this, &OverlayPanel::confirmName);

    // Tab walks the boxes as they read: row by row, the column rows left to right, then the commands.
    QList<QWidget *> order;
    // Boxes are taken in index order, so Tab follows indices 0 … 47 across all the grids. Hidden
    // boxes get no focus.
    for (QLineEdit *box : m_boxes)
        order.append(box);
    for (QPushButton *b : m_buttons)
        order.append(b);
    order << m_check << m_twips << m_mm << m_formUnder << m_calibrate << fit;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The boxes show the shared panel and write every edit into it.
    const auto panel = tg ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment;
    OverlayPanels &panels = m_window.session().overlayPanels();
    for (int n = 0; n < OverlayPanels::Size; ++n) {
        QLineEdit *box = m_boxes[n];
        // textEdited fires only on user input, not on setText, so the updates panelChanged makes
        // do not echo back into the panels.
        box->setText(panels.text(panel, n));
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, n](const QString &text) { boxEdited(n, text); });
        connect(box, &QLineEdit::editingFinished, this, [this, n] { boxFinished(n); });
        if (OverlayPanels::hiddenInEditor(n, tg))
            box->hide();
    }
    // Changes to the shared panels that do not come from this box's typing arrive here through
    // panelChanged.
    connect(&panels, &OverlayPanels::textChanged, this, &OverlayPanel::panelChanged);

    PzState &s = window.controller().state();
    m_caption = s.settings().value(s.optionApp(), PzState::optionSection(),
                                   tg ? QStringLiteral("JzTdgs") : QStringLiteral("SfTdgs"));
    // m_caption keeps the stored text with '\r' breaks; the label shows the same text with '\n'.
    m_label->setText(QString(m_caption).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // The filter on the frame refits it on resize and handles the Ctrl drag.
    frame->installEventFilter(this);
    scroll->setWidget(this);
}

QGroupBox *OverlayPanel::choiceFrame(const QString &title, const QString &name, QWidget *content, const QString &okName,
                                     const QString &cancelName, QPushButton *&ok, QPushButton *&cancel)
{
    auto *frame = new QGroupBox(title, this);
    frame->setObjectName(name);
    // The filled background hides the boxes this frame is shown over.
    frame->setAutoFillBackground(true);
    auto *layout = new QGridLayout(frame);
    ok = new QPushButton(QStringLiteral("确认"), frame);
    cancel = new QPushButton(QStringLiteral("放弃"), frame);
    ok->setObjectName(okName);
    cancel->setObjectName(cancelName);
    layout->addWidget(content, 0, 0, 1, 2);
    layout->addWidget(ok, 1, 0);
    layout->addWidget(cancel, 1, 1);
    // Cancel only hides the frame; OK is left for the caller to connect.
    connect(cancel, &QPushButton::clicked, frame, &QWidget::hide);
    frame->hide();
    return frame;
}

void OverlayPanel::showOver(QWidget *frame)
{
    frame->adjustSize();
    // Centred horizontally and a third of the way down the editor; both coordinates are clamped at
    // 0 when the frame is larger.
    frame->move(std::max(0, (width() - frame->width()) / 2), std::max(0, (height() - frame->height()) / 3));
    frame->raise();
    frame->show();
}

void OverlayPanel::openPanel()
{
    showForPrintFormat();
    PzState &s = m_window.controller().state();
    // Read again at each open, so the box follows the current state flag.
    m_check->setChecked(transferGeneral() ? s.JZKmdm : s.SFKmdm);
    m_frame->raise();
    m_frame->show();
    showUnit();
    // Focus goes to the first box only when it is shown.
    if (m_boxes[0]->isVisible())
        m_boxes[0]->setFocus();
}

void OverlayPanel::showForPrintFormat()
{
    const bool foreign = m_window.controller().state().Dygs() == 3;
    m_local->setVisible(!foreign);
    m_foreign->setVisible(foreign);
    // Foreign columns are wider; texts and fonts may have changed too: every
    // size is asked again now, not at the next turn of the event loop.
    QLayout *outer = m_frame->layout();
    for (QLayout *layout : m_frame->findChildren<QLayout *>())
        layout->invalidate();
    for (QWidget *w : m_frame->findChildren<QWidget *>())
        w->updateGeometry();
    if (outer) {
        outer->invalidate();
        // The outer layout is activated both before and after adjustSize, so the frame's size and
        // its children's geometry come from the refreshed hints.
        outer->activate();
    }
    m_frame->adjustSize();
    if (outer)
        outer->activate();
    fitInto(m_frame);
}

void OverlayPanel::showUnit()
{
    const bool mm = m_window.session().overlayPanels().millimetres();
    // Blocked so that checking a button emits nothing back into setMillimetres.
    const QSignalBlocker a(m_mm), b(m_twips);
    (mm ? m_mm : m_twips)->setChecked(true);
}

OverlayStore OverlayPanel::store() const
{
    // A new store is made per call, on the controller's connection, the session's panels and the
    // current print format. Without a connection it throws Error, which each caller catches and
    // shows.
    Connection *db = m_window.controller().connection();
    if (!db)
        throw Error(QStringLiteral("No database connection"));
    OverlayStore s(*db, m_window.session().overlayPanels());
    PzState &state = m_window.controller().state();
    s.setPrintFormat(state.Dygs());
    return s;
}

void OverlayPanel::command(int index)
{
    PzState &s = m_window.controller().state();
    const QString key = transferGeneral() ? QStringLiteral("JzTdgs") : QStringLiteral("SfTdgs");
    try {
        switch (index) {
        case 0:
            // The caption goes into the settings first. SaveOverlayFormat then writes the in-use
            // row, and the default row too when the user agrees.
            s.settings().setValue(s.optionApp(), PzState::optionSection(), key, m_caption);
            store().SaveOverlayFormat(transferGeneral(), QString());
            break;
        case 1:
            // The question defaults to No; only Yes loads the group's default row into the panel.
            if (m_window.controller().state().shared().prompt().question(m_window.translated(QStringLiteral("询问")), m_window.translated(QStringLiteral("是否要恢复默认值？")),
                                            Prompt::Answer::No)
                == Prompt::Answer::Yes)
                store().LoadOverlayDefaults(transferGeneral());
            break;
        case 2: {
            // The list passed in starts with the items shown now, because ListOverlayFormats
            // leaves the list as it is when there is no row.
            QStringList names;
            for (int i = 0; i < m_list->count(); ++i)
                names << m_list->item(i)->text();
            // ListOverlayFormats takes the opposite flag (receiptPayment), hence the negation.
            store().ListOverlayFormats(names, !transferGeneral());
            m_list->clear();
            m_list->addItems(names);
            showOver(m_listFrame);
            if (m_list->count() > 0)
                m_list->setCurrentRow(0);
            break;
        }
        case 3:
            showOver(m_nameFrame);
            m_name->setFocus();
            break;
        case 4:
            // Hides the frame only; the editor is kept for the next open.
            m_frame->hide();
            break;
        default:
            break;
        }
    } catch (const Error &e) {
        m_window.controller().state().shared().prompt().information(m_window.translated(QStringLiteral("提示")), e.description());
    }
}

void OverlayPanel::confirmFormat()
{
    if (m_list->count() == 0 || !m_list->currentItem())
        return;
    const QString name = m_list->currentItem()->text();
    // The caption changes before loading, so it shows the chosen name whether or not the load
    // succeeds.
    setCaption(name);
    try {
        store().LoadOverlayFormat(transferGeneral(), name);
    } catch (const Error &e) {
        m_window.controller().state().shared().prompt().information(QStringLiteral("提示"), e.description());
    }
    // The list frame closes after a failed load as well.
    m_listFrame->hide();
}

void OverlayPanel::confirmName()
{
    const QString name = m_name->text().trimmed();
    // A blank name keeps the frame open and writes nothing.
    if (name.isEmpty())
        return;
    setCaption(name);
    PzState &s = m_window.controller().state();
    // The new caption is stored in the settings before the named row is saved.
    s.settings().setValue(s.optionApp(), PzState::optionSection(),
                          transferGeneral() ? QStringLiteral("JzTdgs") : QStringLiteral("SfTdgs"), m_caption);
    try {
        store().SaveOverlayFormat(transferGeneral(), name);
    } catch (const Error &e) {
        m_window.controller().state().shared().prompt().information(m_window.translated(QStringLiteral("提示")), e.description());
    }
    m_nameFrame->hide();
}

void OverlayPanel::setCaption(const QString &name)
{
    m_caption = QStringLiteral("当前设置:\r") + name;
    m_label->setText(QStringLiteral("当前设置:\n") + name);
}

void OverlayPanel::setMillimetres(bool millimetres)
{
    OverlayPanels &panels = m_window.session().overlayPanels();
    // Clicking the unit already in force only resyncs the radio buttons.
    if (panels.millimetres() == millimetres) {
        showUnit();
        return;
    }
    // The flag is one for both panels and the renderer reads both in it, so
    // both panels' texts are converted.
    for (auto p : {OverlayPanels::ReceiptPayment, OverlayPanels::TransferGeneral}) {
        QStringList texts = panels.texts(p);
        for (QString &t : texts) {
            // Example: a twips "1418" becomes "25.01" mm. Going back, 25.01 × 56.70000076… =
            // 1418.067…, which rounds to "1418".
            t = millimetres ? OverlayUnits::toPanelText(OverlayUnits::numericValue(t), true)
                            : OverlayUnits::decimalText(OverlayUnits::roundTo(
                                OverlayUnits::toTwips(OverlayUnits::numericValue(t), true), 0));
        }
        panels.setTexts(p, texts);
    }
    panels.setMillimetres(millimetres);
    PzState &s = m_window.controller().state();
    // The unit is stored under JLDW/Mmtotwip in the summary application's settings, not in the
    // option section.
    s.settings().setValue(s.summaryApp(), QStringLiteral("JLDW"), QStringLiteral("Mmtotwip"),
                          millimetres ? QStringLiteral("1") : QStringLiteral("0"));
    // Both editors' radio buttons are resynced because the unit flag is shared.
    for (int k = 0; k < 2; ++k) {
        if (OverlayPanel *other = of(m_window, k))
            other->showUnit();
    }
    scheduleRedraw();
}

void OverlayPanel::boxEdited(int index, const QString &text)
{
    // Writes the typed text as it is, even when it is not a number; boxFinished cleans it up when
    // editing ends.
    m_window.session().overlayPanels().setText(transferGeneral() ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment,
                                    index, text);
    scheduleRedraw();
}

void OverlayPanel::boxFinished(int index)
{
    // A pasted text that is no number counts as its leading number; the box shows it.
    QLineEdit *box = m_boxes[index];
    bool ok = false;
    // Text that parses as a number is left as typed (" 12.5 " stays as it is). Otherwise "12abc"
    // becomes "12" and "abc" becomes "0", and the result is written through.
    box->text().trimmed().toDouble(&ok);
    if (ok)
        return;
    const QString read = OverlayUnits::decimalText(OverlayUnits::numericValue(box->text()));
    box->setText(read);
    boxEdited(index, read);
}

void OverlayPanel::panelChanged(int panel, int index)
{
    // Changes to the other panel are ignored (0 or 1, as in transferGeneral()).
    if (panel != (transferGeneral() ? 1 : 0))
        return;
    const QString text = m_window.session().overlayPanels().text(OverlayPanels::Panel(panel), index);
    // Comparing first means a box's own echo does not call setText and move the cursor of a box
    // being typed in.
    if (m_boxes[index]->text() != text)
        m_boxes[index]->setText(text);
    scheduleRedraw();
}

void OverlayPanel::scheduleRedraw()
{
    // Any number of edits in one pass of the event loop give a single redraw: the flag holds
    // further requests until the zero-delay timer runs. The timer belongs to this widget.
    if (m_redrawQueued)
        return;
    m_redrawQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_redrawQueued = false;
        m_window.redraw();
    });
}

void OverlayPanel::fitToForm()
{
    const auto panel = transferGeneral() ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment;
    // Computes positions from the normal form for the current state and writes them into the
    // shared panels only.
    OverlayFit::apply(m_window.session().overlayPanels(), panel, OverlayFit::formFor(panel, m_window.controller().state()));
}

bool OverlayPanel::printCalibration()
{
    PzState &s = m_window.controller().state();
    std::shared_ptr<PrinterPrintObject> job;
    QString failure;
    try {
        // job is declared outside the try so that a failure after the document has started can
        // still kill it.
        job = CurrentPrinter::newJob();
        // On the paper and in the orientation stored for overlay printing, as the vouchers print.
        m_window.controller().applyStoredPrinterSettings(1, *job);
        CalibrationSheet::draw(*job, m_window.session().overlayPanels(), transferGeneral(), s.Dygs() == 3, job->Width(),
                               job->Height());
        job->EndDoc();
        return true;
    } catch (const Error &e) {
        failure = e.description();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // A job that failed before printing began is not killed.
    if (job && job->isPrinting())
        job->KillDoc();
    m_window.controller().state().shared().prompt().information(m_window.translated(QStringLiteral("提示")), failure);
    return false;
}

QImage OverlayPanel::faintForm(const QImage &shown)
{
    PrtPzcls &c = m_window.controller();
    PzState &s = c.state();
    // The cache key holds the record, page, rate, pixel ratio, image size and left/top offsets.
    // When all of them match, the last image is reused.
    const QString key = QStringLiteral("%1/%2/%3/%4/%5x%6/%7/%8")
                            .arg(s.CurrentRecord)
                            .arg(s.PageNo)
                            .arg(s.Rate())
                            .arg(shown.devicePixelRatio())
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(s.Leftnum)
                            .arg(s.Topnum);
    if (key == m_formKey)
        return m_form;
    m_formKey = key;
    m_form = QImage();
    // Without ruled lines or a current record, the result is a null image, which the caller skips.
    // The key is still kept, so this check is not redone on every paint.
    if (!c.lines() || s.CurrentRecord < 1)
        return m_form;
    // The ruled form of the same page, drawn apart from the window's picture;
    // what the overlay draw left in the state stays.
    const PzState saved = s;
    try {
        NormalRenderer normal;
        normal.picture().setDevicePixelRatio(shown.devicePixelRatio());
        c.drawWith(normal, 0, saved.CurrentRecord);
        m_form = normal.picture().image().convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception &) {
        m_form = QImage();
    }
    // These seven paging fields are copied back one by one; any other field drawWith changed keeps
    // its new value.
    s.CurrentRecord = saved.CurrentRecord;
    s.PageNo = saved.PageNo;
    s.PageCount = saved.PageCount;
    s.MorePages = saved.MorePages;
    s.LineCount = saved.LineCount;
    s.OutOfRange = saved.OutOfRange;
    s.Wbpz = saved.Wbpz;
    // Light blue at a quarter of the ink, so the data stays in front.
    for (int y = 0; y < m_form.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_form.scanLine(y));
        for (int x = 0; x < m_form.width(); ++x) {
            // Example: black (gray 0) gives ink 63 and the colour (192, 224, 255); white gives ink
            // 0 and stays white.
            const int ink = (255 - qGray(line[x])) / 4;
            line[x] = qRgb(255 - ink, 255 - ink / 2, 255);
        }
    }
    return m_form;
}

bool OverlayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.picture()) {
        // Paints only when the box is ticked, the editor shows and Pztd is set; otherwise the
        // picture paints itself.
        if (event->type() != QEvent::Paint || !m_formUnder->isChecked() || !m_frame->isVisible()
            || !m_window.controller().state().Pztd)
            return false;
        auto *picture = m_window.picture();
        const QImage shown = picture->image();
        const QImage form = faintForm(shown);
        // A form of another size, such as during a resize, is not stretched; the picture paints
        // normally instead.
        if (form.isNull() || form.size() != shown.size())
            return false;
        // The picture, then the form multiplied in: white stays, the data stays dark.
        QPainter p(picture);
        p.fillRect(picture->rect(), QColor(0xFF, 0xFF, 0xEE));
        p.drawImage(QPointF(0, 0), shown);
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.drawImage(QPointF(0, 0), form);
        // Returning true stops the picture's own paint, since this painter has already drawn the
        // picture.
        return true;
    }
    if (watched == m_frame) {
        if (event->type() == QEvent::Resize)
            fitInto(m_frame);
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            // The anchor is in frame coordinates; adding the mouse's offset from it keeps the
            // grabbed point under the mouse.
            if (e->button() == Qt::LeftButton)
                m_dragAnchor = e->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            auto *e = static_cast<QMouseEvent *>(event);
            // Only a left-button drag with exactly Ctrl held moves the frame.
            if (e->buttons() == Qt::LeftButton && e->modifiers() == Qt::ControlModifier)
                m_frame->move(m_frame->pos() + e->position().toPoint() - m_dragAnchor);
        }
        // Frame events always pass on, so the frame still handles its own mouse and resize.
        return false;
    }
    // The remaining watched objects are the position boxes.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *e = static_cast<QKeyEvent *>(event);
    switch (e->key()) {
    // Down, Return and Enter move to the next box and Up to the previous one. Tab, Backtab and
    // Backspace pass unchanged.
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return true;
    case Qt::Key_Up:
        focusPreviousChild();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    const QString text = e->text();
    // Ctrl combinations pass, so Ctrl+V can paste any text; boxFinished later reduces it to its
    // leading number.
    if (text.isEmpty() || (e->modifiers() & Qt::ControlModifier))
        return false; // navigation and shortcuts (a paste is not filtered)
    for (QChar c : text) {
        // Only ASCII digits, '-' and '.' can be typed, and any other character is swallowed.
        // Example: 'e' is blocked, so an exponent can only arrive by pasting.
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return true;
    }
    return false;
}

} // namespace korvada
