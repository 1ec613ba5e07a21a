/*
 * Builds the voucher preview window and routes its commands: eight shared actions drive the
 * toolbar, menus and keys, and the page image scrolls in an area below a fixed-height strip. While
 * loaded, the window is the surface and summary-control source of both renderers, and the normal
 * renderer's picture passes each finished image to the picture widget through onRefresh.
 * Navigation, zoom, margin and format commands change the controller's state, write settings and
 * call draw. Printing goes through printing, which sets m_busy so that drawing, closing and
 * unloading wait while the progress window lets events through.
 */
#include "preview/PreviewWindow.h"
#include "preview/PrinterDialog.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/Environment.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "controls/GradientPanel.h"
#include "data/LineOptions.h"
#include "data/PzState.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "output/PicturePrintObject.h"
#include "output/PrinterPrintObject.h"
#include "output/SheetLayout.h"
#include "preview/Icons.h"
#include "preview/OverlayPanel.h"
#include "preview/PreviewPicture.h"
#include "preview/PrintProgressWindow.h"
#include "preview/PrinterDialog.h"
#include "preview/PrintLogDialog.h"
#include "preview/QueryPanel.h"
#include "preview/ShownTexts.h"
#include "printer/PrintLog.h"
#include "printer/PrinterSetup.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

namespace korvada {

namespace {

// Renderer positions and sizes are in twips: dividing by this gives screen pixels, and multiplying
// a pixel position gives the twips the renderer expects.
constexpr double Twips = PicturePrintObject::TwipsPerPixel; // twips per screen pixel
constexpr int StripHeight = 40;                              // Frame1, pixels
constexpr int OffsetStep = 50;                               // twips per 增加 / 减少
constexpr int ShadowOffset = 2;                              // pixels, 30 twips

// The commands of the toolbar, in its order: the menus and keys share these actions.
struct Command
{
    const char *name;
    const char *text;
    const char *tooltip;
    QKeyCombination key;
};

// The index of each entry is shared by buildCommands (which pairs it with run[i]), the toolbar
// buttons, toolbarButton and Comclick. Index 5 (查询) and 6 (返回) are treated specially there. An
// entry with an empty combination gets no shortcut, so F9 reaches the 正常打印 menu's 打印当前页 item, not
// 打印.
const Command kToolbar[8] = {
    {"actFirst", "首页", "首页(^Home)", Qt::CTRL | Qt::Key_Home},
    {"actPrevious", "上页", "上页(PageUp)", QKeyCombination(Qt::Key_PageUp)},
    {"actNext", "下页", "下页(PageDown)", QKeyCombination(Qt::Key_PageDown)},
    {"actLast", "末页", "末页(^End)", Qt::CTRL | Qt::Key_End},
    {"actPrint", "打印", "打印(F9)", QKeyCombination()},
    {"actQuery", "查询(F2)", "查询(F2)", QKeyCombination(Qt::Key_F2)},
    {"actReturn", "返回", "退出(Esc)", QKeyCombination()},
    {"actOpenPicture", "打开位图", "打开位图(F4)", QKeyCombination(Qt::Key_F4)},
};

// The plain toggles of 打印格式: item, caption, settings key, controller field.
struct FormatToggle
{
    const char *name;
    const char *text;
    const char *key;
    // A pointer to the PzState member that the toggle reads in load and writes in toggleOption
    // through m_state.*field.
    bool PzState::*field;
    // When false, the item exists and keeps its state but is never shown on the menu; 套打外币合计 is
    // the only such entry.
    bool visible;
};

// The key is also what toggleOption compares to pick the extra work for Dyds, Hzpz and tdwbhj, so
// those three keys must stay as they are.
const FormatToggle kToggles[] = {
    {"actDyJZ", "打印\"记帐:\"", "DyJZ", &PzState::sfDyjz, true},
    {"actDyFKQS", "打印付款\"签收:\"", "DyFKQS", &PzState::Sfdyfkqs, true},
    {"actDyFKCN", "打印付款\"出纳:\"", "DyFKCN", &PzState::Sfdyfkcn, true},
    {"actMxdm", "不打印明细代码", "Mxdm", &PzState::Mxdm, true},
    {"actDyhxlx", "不打印核销类型", "Dyhxlx", &PzState::Dyhxlx, true},
    {"actTdwbhj", "套打外币合计", "tdwbhj", &PzState::Tdwbhj, false},
    {"actDyhsjc", "显示核算简称", "Dyhsjc", &PzState::Dyhsjc, true},
    {"actHzpz", "汇总凭证", "Hzpz", &PzState::Hzpz, true},
    {"actDyds", "单色打印", "Dyds", &PzState::SFdyds, true},
};

// zoomStep walks this list from the front for a larger rate and from the back for a smaller one,
// so it must stay in ascending order.
const int kZoomPercents[] = {50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
// load checks an item only when the stored ratio is exactly one of these values.
const int kFontPercents[] = {55, 60, 65, 70, 75, 80, 90, 100, 110, 120};

// The menu's rates are single-precision values, compared as such.
bool sameRate(double rate, int percent)
{
    // Both sides are rounded to float: a rate stored as the float 0.7 reads back as about
    // 0.699999988 in double, and only the float comparison matches it to 70.
    return float(rate) == float(percent / 100.0);
}

QIcon iconOf(const Command &command)
{
    // The icon is looked up by the tooltip text, so the same command gets the same icon on the
    // button and in the menus.
    return commandIcon(QString::fromUtf8(command.tooltip));
}

QKeySequence keyOf(QKeyCombination key)
{
    // A default-constructed combination holds Qt::Key_unknown; it becomes an empty sequence, and
    // addItem then sets no shortcut at all.
    return key.key() == Qt::Key_unknown ? QKeySequence() : QKeySequence(key);
}

} // namespace

QString PreviewWindow::translated(const QString &text) const
{
    // An unloaded window may outlive its controller until it is deleted.
    if (m_unloading)
        return text;
    return m_state.shared().tr(text);
}

bool PreviewWindow::displayAvailable()
{
    // True only under a full QApplication that has a primary screen; otherwise open returns null
    // and the session gets no window.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && QGuiApplication::primaryScreen();
}

ShowPrinterDialog PreviewWindowOpener::printerDialog() const
{
    // Wraps the static dialog call so the opener can hand it out as a plain function.
    return [](PrinterPrintObject &printer, QObject *owner) { return PrinterDialog::ShowPrinter(printer, owner); };
}

std::shared_ptr<PreviewWindowHost> PreviewWindowOpener::open(PreviewSession &session)
{
    if (!PreviewWindow::displayAvailable())
        return nullptr;
    // The session drops its reference from inside the window's own handlers (Esc, 返回).
    return std::shared_ptr<PreviewWindow>(new PreviewWindow(session), [](PreviewWindow *w) { w->deleteLater(); });
}

// The build steps depend on this order: buildToolbar puts the actions of buildCommands on its
// buttons, buildMenus adds m_commands[5..7] to menus, and load checks and hides actions created by
// buildMenus. The window takes the whole available area of the primary screen before load runs.
PreviewWindow::PreviewWindow(PreviewSession &session, QWidget *parent)
    : QMainWindow(parent), m_session(session), m_controller(session.controller()), m_state(m_controller.state())
{
    setObjectName(QStringLiteral("Pzpreview"));
    setAttribute(Qt::WA_QuitOnClose, true);
    // Installed on the whole application, so texts shown in any widget pass through translated;
    // unload deletes it, and that removes the filter.
    m_shownTexts = new ShownTexts([this](const QString &text) { return translated(text); }, this);
    qApp->installEventFilter(m_shownTexts);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    // The client's Resize events drive layoutStrip and the queued redraw in eventFilter.
    m_client->installEventFilter(this);
    setCentralWidget(m_client);
    buildCommands();
    buildToolbar();
    buildSurface();
    buildMenus();
    buildKeys();
    m_progress = new PrintProgressWindow(this);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    load();
}

PreviewWindow::~PreviewWindow()
{
    // Once unload has detached the renderers, m_renderer is null and this call returns at once.
    attachRenderers(false);
    // The overlay editors filter the picture's events and read this window:
    // they go while it is whole, before QWidget deletes the picture under them.
    for (QWidget *&panel : m_overlayPanels) {
        delete panel;
        panel = nullptr;
    }
}

QAction *PreviewWindow::addItem(QMenu *menu, const QString &name, const QString &text, const QKeySequence &key)
{
    // The window owns every action, and action() finds it again by objectName, so each name must
    // be unique among the window's children.
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The action is also added to the window itself, so its key works in the whole window,
        // whether or not the menu holding it is open or visible.
        a->setShortcutContext(Qt::WindowShortcut);
        // Shortcuts work while their menu is hidden, as the key table asks.
        addAction(a);
    }
    // With a null menu the action only carries a key and appears nowhere, as Esc and F5 do.
    if (menu)
        menu->addAction(a);
    return a;
}

void PreviewWindow::buildToolbar()
{
    m_strip = new GradientPanel(m_client);
    m_strip->setBrandingSource(m_state.settings(), m_state.shared().clientName);
    m_strip->setObjectName(QStringLiteral("Gradient3"));
    m_strip->setStartcolor(16777215);
    m_strip->setEndcolor(10841658);
    m_strip->setRate(1);
    m_strip->setIncRate1(1);
    m_strip->setIncRate2(0.5f);
    auto *row = new QHBoxLayout(m_strip);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(2);
    // The buttons are appended in table order, so m_buttons[i] shows m_commands[i], and the
    // arrow-key walk in eventFilter follows that order.
    for (int i = 0; i < 8; ++i) {
        auto *b = new QToolButton(m_strip);
        b->setObjectName(QStringLiteral("Command2_%1").arg(i));
        QAction *command = m_commands[i];
        b->setDefaultAction(command);
        b->setIcon(iconOf(kToolbar[i]));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        // Reached by Tab, not by a click, so a click leaves the focus on the page.
        b->setFocusPolicy(Qt::TabFocus);
        // The filter gives the toolbar its Left and Right arrow navigation.
        b->installEventFilter(this);
        // A screen reader names the button by its command, also once translated.
        b->setAccessibleName(command->text());
        // The button takes the action's icon again on every change, and 查询's action has none; the
        // table's icon is put back after that, and the accessible name follows the new text.
        connect(command, &QAction::changed, b, [this, b, command, i] {
            b->setAccessibleName(command->text());
            b->setIcon(iconOf(kToolbar[i]));
        });
        m_buttons.append(b);
        row->addWidget(b);
    }
    row->addSpacing(16);
    QFont labelFont(QStringLiteral("宋体"));
    labelFont.setPointSizeF(11.25);
    for (int i = 0; i < 2; ++i) {
        // Placeholders until the renderer reports the real page through setPageLabels.
        m_xh[i] = new QLabel(i == 0 ? QStringLiteral("第0页") : QStringLiteral("共0页"), m_strip);
        m_xh[i]->setObjectName(QStringLiteral("XH_%1").arg(i));
        m_xh[i]->setFont(labelFont);
        m_xh[i]->setStyleSheet(statusTextStyle());
        row->addWidget(m_xh[i]);
        row->addSpacing(8);
    }
    m_printed = new QLabel(m_strip);
    m_printed->setObjectName(QStringLiteral("Image1"));
    // The tooltip set here is only a fallback: eventFilter replaces it with printedMarkTip each
    // time a tip is asked for.
    m_printed->setPixmap(QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_DialogApplyButton))
                             .pixmap(22, 22));
    m_printed->setToolTip(QStringLiteral("已打印"));
    m_printed->installEventFilter(this);
    m_printed->hide();
    row->addWidget(m_printed);
    row->addSpacing(8);
    m_sheets = new QLabel(m_strip);
    m_sheets->setObjectName(QStringLiteral("sheetCount"));
    m_sheets->setFont(labelFont);
    m_sheets->setStyleSheet(statusTextStyle());
    row->addWidget(m_sheets);
    row->addStretch(1);
    m_label7 = new QLabel(QStringLiteral("汇总级数"), m_strip);
    m_label7->setObjectName(QStringLiteral("Label7"));
    // On the strip's fixed gradient, text keeps its own colour and background.
    m_label7->setStyleSheet(statusTextStyle());
    // The summary level that levelsText hands to the renderer; it is shown only while 汇总凭证 is on.
    m_text6 = new QLineEdit(QStringLiteral("1"), m_strip);
    m_text6->setObjectName(QStringLiteral("Text6"));
    m_text6->setAlignment(Qt::AlignRight);
    m_text6->setFixedWidth(36);
    m_check5 = new QCheckBox(m_strip);
    m_check5->setObjectName(QStringLiteral("Check5"));
    m_label8 = new QLabel(QStringLiteral("汇总至科目"), m_strip);
    m_label8->setObjectName(QStringLiteral("Label8"));
    m_label8->setStyleSheet(statusTextStyle());
    m_label8->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(m_label7), static_cast<QWidget *>(m_text6),
                       static_cast<QWidget *>(m_check5), static_cast<QWidget *>(m_label8)})
        row->addWidget(w);
    m_label7->setBuddy(m_text6);
    m_check5->setAccessibleName(m_label8->text());
    // Enter redraws through zoomAgain, so a new level is handed over at that draw; when the stored
    // rate is not on the zoom menu, nothing is redrawn.
    connect(m_text6, &QLineEdit::returnPressed, this, &PreviewWindow::zoomAgain);
}

void PreviewWindow::buildSurface()
{
    // The page scrolls below the toolbar strip and never over it.
    m_scroll = new QScrollArea(m_client);
    m_scroll->setObjectName(QStringLiteral("scrollPage"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area never takes focus, so keys go to the picture or the window's shortcuts.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("canvas"));
    m_scroll->setWidget(m_canvas);
    // The viewport filter turns Ctrl+wheel into zoom steps.
    m_scroll->viewport()->installEventFilter(this);
    // A hidden canvas learns its size only when shown: the placement's scroll position follows.
    for (QScrollBar *bar : {m_scroll->horizontalScrollBar(), m_scroll->verticalScrollBar()})
        connect(bar, &QScrollBar::rangeChanged, this, [this] { scrollToPlacement(); });

    // A dark frame laid under the picture, offset by ShadowOffset; picturePlaced shows it and
    // layoutCanvas moves it with the page.
    m_shadow = new QFrame(m_canvas);
    m_shadow->setObjectName(QStringLiteral("Frame3"));
    m_shadow->setAutoFillBackground(true);
    QPalette dark = m_shadow->palette();
    dark.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    m_shadow->setPalette(dark);
    m_shadow->hide();

    m_picture = new PreviewPicture(m_canvas);
    connect(m_picture, &PreviewPicture::mousePressed, this, [this](QMouseEvent *e) {
        // The press point in picture coordinates; later moves keep that point under the cursor.
        if (e->button() == Qt::LeftButton) {
            m_dragStart = e->position().toPoint();
            m_dragging = true;
        }
    });
    connect(m_picture, &PreviewPicture::mouseMoved, this, [this](QMouseEvent *e) {
        if (!m_dragging || !(e->buttons() & Qt::LeftButton))
            return;
        // From where the page shows now, scrolled or not.
        const QPoint to = m_picture->mapTo(m_scroll->viewport(), e->position().toPoint() - m_dragStart);
        m_placed.moveTopLeft(to);
        // The canvas is laid out again and scrolled so the page shows at the new place, even where
        // that is left of or above the view.
        layoutCanvas(true);
        if (m_renderer) {
            // The renderer keeps client-area twips, so the strip's height goes back onto the top:
            // a view y of 30 under a 40-pixel strip is stored as 70 pixels' worth of twips.
            m_renderer->picture().setLeft(to.x() * Twips);
            m_renderer->picture().setTop((to.y() + stripBottom()) * Twips);
        }
    });
    connect(m_picture, &PreviewPicture::mouseReleased, this, [this](QMouseEvent *e) {
        m_dragging = false;
        // Any release ends a drag; only the right button goes on to open a menu.
        if (e->button() != Qt::RightButton)
            return;
        const QPointF p = e->position();
        // The release point is turned into twips, and popupAt picks the menu by which quarter of
        // the page was clicked, or none.
        if (QMenu *m = popupAt(QPointF(p.x() * Twips, p.y() * Twips))) {
            if (m == m_zoomMenu)
                emit m_zoomMenu->aboutToShow();
            m->popup(m_picture->mapToGlobal(p.toPoint()));
        }
    });
    connect(m_picture, &PreviewPicture::doubleClicked, this, &PreviewWindow::zoomAgain);

    // Overlay totals on the picture, shown by 套打外币合计 and dragged like the picture.
    for (QLabel **l : {&m_fcpz, &m_srpz}) {
        *l = new QLabel(m_picture);
        (*l)->installEventFilter(this);
        (*l)->hide();
    }
    m_fcpz->setObjectName(QStringLiteral("FCPZ"));
    m_fcpz->setText(QStringLiteral("外币合计：00,123,456,789.12"));
    m_srpz->setObjectName(QStringLiteral("SRPZ"));
    m_srpz->setText(QStringLiteral("贷方合计：00,123,456,789.12"));
    m_fcpz->move(40, 40);
    m_srpz->move(40, 60);

    // The query panel and the overlay editor panels: placeholders the later panels fill.
    m_queryShadow = new QFrame(m_client);
    m_queryShadow->setObjectName(QStringLiteral("Picture2_1"));
    m_queryShadow->setAutoFillBackground(true);
    QPalette grey = m_queryShadow->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    m_queryShadow->setPalette(grey);
    m_queryShadow->hide();
    // The query panel gets a grey frame for its backdrop, and its continuous-print request runs
    // the same path as the 连续打印 items.
    auto *query = new QueryPanel(m_controller, m_queryShadow, m_client);
    query->printAll = [this](bool overlay) { printContinuous(overlay); };
    m_query = query;
    const char *titles[2] = {"收付凭证套打设置", "记帐凭证套打设置"};
    // Empty group boxes, one per overlay kind (0 receipt/payment, 1 transfer/general). escape
    // hides them, and the destructor deletes them before the picture goes.
    for (int k = 0; k < 2; ++k) {
        auto *panel = new QGroupBox(QString::fromUtf8(titles[k]), m_client);
        panel->setObjectName(QStringLiteral("Frame4_%1").arg(k));
        panel->setAutoFillBackground(true);
        panel->hide();
        m_overlayPanels[k] = panel;
    }
}

void PreviewWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    // Every menu gets an objectName so that menu() can find it later, as load does to hide the
    // overlay menus.
    auto menuOf = [this](QMenu *parent, const QString &name, const QString &title) {
        auto *m = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
        m->setObjectName(name);
        return m;
    };

    QMenu *manage = menuOf(nullptr, QStringLiteral("mnuManage"), QStringLiteral("打印管理"));
    QMenu *setup = menuOf(manage, QStringLiteral("mnuSetup"), QStringLiteral("打印设置"));
    QMenu *printerSetup = menuOf(setup, QStringLiteral("mnuPrinterSetup"), QStringLiteral("打印机设置"));
    // F12 sets up normal printing and F6 overlay printing; the number is the print type that
    // printerSetupCommand uses.
    connect(addItem(printerSetup, QStringLiteral("actSetupNormal"), QStringLiteral("正常打印..."), Qt::Key_F12),
            &QAction::triggered, this, [this] { printerSetupCommand(0); });
    connect(addItem(printerSetup, QStringLiteral("actSetupOverlay"), QStringLiteral("套打..."), Qt::Key_F6),
            &QAction::triggered, this, [this] { printerSetupCommand(1); });
    QMenu *overlayFormat = menuOf(setup, QStringLiteral("mnuOverlayFormat"), QStringLiteral("套打格式设置"));
    connect(addItem(overlayFormat, QStringLiteral("actEditorReceipt"), QStringLiteral("收付凭证...")),
            &QAction::triggered, this, [this] { overlayEditorCommand(0); });
    connect(addItem(overlayFormat, QStringLiteral("actEditorGeneral"), QStringLiteral("记帐凭证...")),
            &QAction::triggered, this, [this] { overlayEditorCommand(1); });
    QMenu *overlay = menuOf(manage, QStringLiteral("mnuOverlay"), QStringLiteral("套打"));
    connect(addItem(overlay, QStringLiteral("actPrintOverlayPage"), QStringLiteral("打印当前页"), Qt::Key_F8),
            &QAction::triggered, this, [this] { printPageOnScreen(true); });
    connect(addItem(overlay, QStringLiteral("actPrintOverlayAll"), QStringLiteral("连续打印"), Qt::Key_F7),
            &QAction::triggered, this, [this] { printContinuous(true); });
    QMenu *normal = menuOf(manage, QStringLiteral("mnuNormal"), QStringLiteral("正常打印"));
    connect(addItem(normal, QStringLiteral("actPrintPage"), QStringLiteral("打印当前页"), Qt::Key_F9),
            &QAction::triggered, this, [this] { printPageOnScreen(false); });
    connect(addItem(normal, QStringLiteral("actPrintAll"), QStringLiteral("连续打印"), Qt::Key_F11),
            &QAction::triggered, this, [this] { printContinuous(false); });
    connect(addItem(manage, QStringLiteral("actPrintLog"), QStringLiteral("打印记录")), &QAction::triggered, this,
            [this] { openPrintLog(); });
    // F4 opens the background picture, as the toolbar's tooltip says.
    manage->addAction(m_commands[7]);
    // 返回 sits under 打印管理, while 查询 goes straight onto the menu bar as a top-level item.
    manage->addAction(m_commands[6]);
    bar->addAction(m_commands[5]);

    m_zoomMenu = menuOf(nullptr, QStringLiteral("mnuZoom"), QStringLiteral("打印比率"));
    // One rate at a time, or none when the stored rate is not on the menu.
    auto *rates = new QActionGroup(this);
    rates->setObjectName(QStringLiteral("grpZoom"));
    // With this policy an item can be unchecked without another being checked, which zoom needs
    // when the rate is off the list.
    rates->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int percent : kZoomPercents) {
        QAction *a = addItem(m_zoomMenu, QStringLiteral("actZoom%1").arg(percent), QStringLiteral("%1%").arg(percent));
        a->setCheckable(true);
        rates->addAction(a);
        connect(a, &QAction::triggered, this, [this, percent] { zoom(percent); });
    }
    // The checks are refreshed each time the menu opens, since a stored rate, a step or the host
    // can change the rate behind the menu.
    connect(m_zoomMenu, &QMenu::aboutToShow, this, [this] {
        for (int percent : kZoomPercents)
            action(QStringLiteral("actZoom%1").arg(percent))->setChecked(sameRate(m_state.Rate(), percent));
    });

    buildFormatMenu(menuOf(nullptr, QStringLiteral("mnuFormat"), QStringLiteral("打印格式")));

    // Both margin menus stay off the menu bar; they are reached only as right-click popups through
    // popupAt.
    m_topMenu = menuOf(nullptr, QStringLiteral("mnuTop"), QStringLiteral("上边距"));
    m_leftMenu = menuOf(nullptr, QStringLiteral("mnuLeft"), QStringLiteral("左边距"));
    for (QMenu *m : {m_topMenu, m_leftMenu}) {
        const bool top = m == m_topMenu;
        const QString side = top ? QStringLiteral("Top") : QStringLiteral("Left");
        connect(addItem(m, QStringLiteral("act%1Up").arg(side), QStringLiteral("增加")), &QAction::triggered, this,
                [this, top] { offsetStep(top, 1); });
        connect(addItem(m, QStringLiteral("act%1Down").arg(side), QStringLiteral("减少")), &QAction::triggered, this,
                [this, top] { offsetStep(top, -1); });
        connect(addItem(m, QStringLiteral("act%1Reset").arg(side), QStringLiteral("还原")), &QAction::triggered, this,
                [this, top] { offsetStep(top, 0); });
        m->menuAction()->setVisible(false);
    }
    // Only the left margin can be reset from its menu.
    action(QStringLiteral("actTopReset"))->setVisible(false);
    action(QStringLiteral("actTopReset"))->setEnabled(false);
}

void PreviewWindow::buildFormatMenu(QMenu *format)
{
    QMenu *font = format->addMenu(QStringLiteral("科目字体大小比率(标准小五号)"));
    font->setObjectName(QStringLiteral("mnuFontRatio"));
    auto *ratios = new QActionGroup(this);
    ratios->setObjectName(QStringLiteral("grpFontRatio"));
    ratios->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int percent : kFontPercents) {
        QAction *a = addItem(font, QStringLiteral("actFont%1").arg(percent), QStringLiteral("%1%").arg(percent));
        a->setCheckable(true);
        ratios->addAction(a);
        // 100% is checked until load applies the stored ratio.
        a->setChecked(percent == 100);
        connect(a, &QAction::triggered, this, [this, percent] { setFontRatio(percent); });
    }
    QAction *dygs = addItem(format, QStringLiteral("actDygs"), QStringLiteral("外币格式"));
    dygs->setCheckable(true);
    connect(dygs, &QAction::triggered, this, [this, dygs] {
        // The check mark already flipped; the setter writes the key, and so does the item once more.
        m_state.setDygs(dygs->isChecked() ? 3 : 0);
        m_state.settings().setValue(m_state.optionApp(), PzState::optionSection(), QStringLiteral("Dygs"),
                                    dygs->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        redraw();
    });
    QAction *pztd = addItem(format, QStringLiteral("actPztd"), QStringLiteral("套打格式"));
    pztd->setCheckable(true);
    connect(pztd, &QAction::triggered, this, [this, pztd] {
        // The check mark is set from the flipped state rather than trusted from the click, so menu
        // and state cannot disagree.
        m_state.Pztd = !m_state.Pztd;
        pztd->setChecked(m_state.Pztd);
        redraw();
    });
    QAction *dylx = addItem(format, QStringLiteral("actDyLx"), QStringLiteral("记帐凭证"));
    dylx->setCheckable(true);
    connect(dylx, &QAction::triggered, this, [this, dylx] {
        // The mark is set from the old value: DyLx 0 gives a check and becomes 1, which reads as
        // 记帐凭证. The new value is saved and the line expressions are rebuilt before the redraw.
        dylx->setChecked(m_state.DyLx != 1);
        m_state.DyLx = m_state.DyLx == 1 ? 0 : 1;
        m_state.settings().setValue(m_state.optionApp(), PzState::optionSection(), QStringLiteral("DyLx"),
                                    QString::number(m_state.DyLx));
        m_controller.buildLineExpressions();
        redraw();
    });
    format->addSeparator();
    for (const FormatToggle &t : kToggles) {
        QAction *a = addItem(format, QString::fromLatin1(t.name), QString::fromUtf8(t.text));
        a->setCheckable(true);
        a->setVisible(t.visible);
        // t refers into the static table, so the captured reference stays valid for as long as the
        // action does.
        connect(a, &QAction::triggered, this, [this, a, &t] { toggleOption(a, t.key, t.field); });
    }
    // These three are not in an action group, so their marks are brought back in line with the
    // state each time the menu opens.
    connect(format, &QMenu::aboutToShow, this, [this] {
        action(QStringLiteral("actDygs"))->setChecked(m_state.Dygs() == 3);
        action(QStringLiteral("actPztd"))->setChecked(m_state.Pztd);
        action(QStringLiteral("actDyLx"))->setChecked(m_state.DyLx == 1);
    });
}

void PreviewWindow::toggleOption(QAction *item, const char *key, bool PzState::*field)
{
    // The check mark flipped on the click already: it is the option's new state.
    const bool on = item->isChecked();
    m_state.settings().setValue(m_state.optionApp(), PzState::optionSection(), QString::fromLatin1(key),
                                on ? QStringLiteral("1") : QStringLiteral("0"));
    // The setting is written first and the field second, so both hold the new state before the
    // line expressions are rebuilt.
    m_state.*field = on;
    const QByteArray k(key);
    // The line texts follow the options at the next draw.
    try {
        m_controller.buildLineExpressions();
    } catch (const std::exception &) {
    }
    // Only Dyds redraws at once, after the accent colours follow the single-colour choice; the
    // other toggles show at the next draw.
    if (k == "Dyds") {
        m_state.applyAccentColours();
        redraw();
    } else if (k == "Hzpz") {
        // Turning 汇总凭证 on or off reloads the level and account choice from the state and shows or
        // hides their controls.
        m_text6->setText(QString::number(m_state.Hzjs()));
        m_check5->setChecked(m_state.Hzkm());
        // Marking the shown values as already handed means levelsText and toAccount report nothing
        // until the user changes a control.
        m_handedLevel = m_text6->text();
        m_handedToAccount = m_check5->isChecked() ? 1 : 0;
        setSummaryVisible(on);
    } else if (k == "tdwbhj") {
        showOverlayTotals();
    }
}

void PreviewWindow::showOverlayTotals()
{
    // Tdwbhj on with Wbpz 0 shows SRPZ, and with Wbpz 1 shows FCPZ; any other Wbpz value, or
    // Tdwbhj off, hides both.
    m_srpz->setVisible(m_state.Tdwbhj && m_state.Wbpz == 0);
    m_fcpz->setVisible(m_state.Tdwbhj && m_state.Wbpz == 1);
}

void PreviewWindow::buildKeys()
{
    // Esc closes the open panel first, so it is a command of its own, not 返回.
    connect(addItem(nullptr, QStringLiteral("actEscape"), QStringLiteral("关闭"), Qt::Key_Escape), &QAction::triggered,
            this, &PreviewWindow::escape);
    // F5 edits the overlay positions of the kind on screen, whichever menu item that is.
    connect(addItem(nullptr, QStringLiteral("actEditorShown"), QStringLiteral("套打格式设置"), Qt::Key_F5),
            &QAction::triggered, this, [this] { overlayEditorCommand(OverlayPanel::kindShown(*this)); });
}

void PreviewWindow::load()
{
    PzShared &sh = m_state.shared();
    // Set before anything is drawn, and cleared again by unload.
    sh.windowLoaded = true;
    m_renderer = &m_session.normalRenderer();
    // The picture starts reporting new images through showPicture from here on.
    attachRenderers(true);

    m_state.loadWindowOptions(); // also the window offsets and the accent colours
    try {
        m_controller.buildLineExpressions();
    } catch (const std::exception &) {
    }
    // Only a whole percent from the list is applied: 80 checks 80%, while 82.5 rounds to 83, which
    // is not listed, and 80.4 rounds to 80 but is not equal to it, so both leave every item
    // unchecked. setFontRatio also writes the value back, and it returns before redrawing because
    // the window is not yet visible.
    const int ratio = int(std::lround(sh.fontRatio));
    if (std::find(std::begin(kFontPercents), std::end(kFontPercents), ratio) != std::end(kFontPercents)
        && ratio == sh.fontRatio)
        setFontRatio(ratio);
    else
        for (int percent : kFontPercents)
            action(QStringLiteral("actFont%1").arg(percent))->setChecked(false);
    // The toggle marks start from the state that loadWindowOptions read.
    for (const FormatToggle &t : kToggles)
        action(QString::fromLatin1(t.name))->setChecked(m_state.*t.field);

    setSummaryVisible(m_state.Hzpz);
    m_text6->setText(QString::number(m_state.Hzjs()));
    m_check5->setChecked(m_state.Hzkm());
    // As in toggleOption, what is shown counts as already handed over.
    m_handedLevel = m_text6->text();
    m_handedToAccount = m_check5->isChecked() ? 1 : 0;

    // Without Sftd, the overlay menus, the overlay printer setup item and 套打格式 are hidden.
    const bool sftd = m_state.Sftd;
    menu(QStringLiteral("mnuOverlay"))->menuAction()->setVisible(sftd);
    menu(QStringLiteral("mnuOverlayFormat"))->menuAction()->setVisible(sftd);
    action(QStringLiteral("actSetupOverlay"))->setVisible(sftd);
    action(QStringLiteral("actPztd"))->setVisible(sftd);
    // A hidden menu's keys do nothing either.
    action(QStringLiteral("actPrintOverlayPage"))->setEnabled(sftd);
    action(QStringLiteral("actPrintOverlayAll"))->setEnabled(sftd);

    // When the software runs under another name, the status texts turn dark blue and the window
    // takes a themed icon.
    if (Environment::softwareName() != Environment::builtInSoftwareName()) {
        for (QLabel *l : {m_xh[0], m_xh[1], m_label7, m_label8})
            l->setStyleSheet(QStringLiteral("color: #000080;"));
        setWindowIcon(QIcon::fromTheme(QStringLiteral("x-office-document")));
    }
}

void PreviewWindow::attachRenderers(bool attach)
{
    // After a detach m_renderer is null, so a second call in either direction does nothing.
    if (!m_renderer)
        return;
    OverlayRenderer &overlay = m_session.overlayRenderer();
    PicturePrintObject &pic = m_renderer->picture();
    if (attach) {
        m_renderer->setSurface(this);
        m_renderer->setSummaryControls(this);
        overlay.setSurface(this);
        overlay.setSummaryControls(this);
        pic.setBackColor(0xEEFFFF);
        // The picture draws at the screen's density, matching the pixel ratio PreviewPicture
        // paints with.
        pic.setDevicePixelRatio(devicePixelRatioF());
        // Each refresh of the picture puts its current image on screen.
        pic.onRefresh = [this] { showPicture(); };
    } else {
        m_renderer->setSurface(nullptr);
        m_renderer->setSummaryControls(nullptr);
        overlay.setSurface(nullptr);
        overlay.setSummaryControls(nullptr);
        pic.onRefresh = nullptr;
        // The session may go before the window, deleted later, does.
        m_renderer = nullptr;
    }
}

void PreviewWindow::setSummaryVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(m_label7), static_cast<QWidget *>(m_text6),
                       static_cast<QWidget *>(m_check5), static_cast<QWidget *>(m_label8)})
        w->setVisible(visible);
}

QAction *PreviewWindow::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

QMenu *PreviewWindow::menu(const QString &name) const
{
    return findChild<QMenu *>(name);
}

QToolButton *PreviewWindow::toolbarButton(int index) const
{
    // Outside 0..7 the result is null.
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

QLabel *PreviewWindow::pageLabel(int index) const
{
    return index == 0 || index == 1 ? m_xh[index] : nullptr;
}

QWidget *PreviewWindow::overlayPanel(int kind) const
{
    return kind == 0 || kind == 1 ? m_overlayPanels[kind] : nullptr;
}

// ---- the controller's side

void PreviewWindow::preselectNumbering(int xhlx)
{
    // The numbering is kept and passed on to the query panel's choice.
    m_xhlx = xhlx;
    static_cast<QueryPanel *>(m_query)->preselectNumbering(xhlx);
}

void PreviewWindow::showOnTop(const QString &caption)
{
    setWindowTitle(programTitle(caption));
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // The screen's area is set again first, because the window may have been closed and shown
    // since the constructor ran.
    showMaximized();
    setOnTop(true);
    raise();
    activateWindow();
}

void PreviewWindow::setOnTop(bool on)
{
    m_onTop = on;
    // Before the window has a native handle, only the flag is kept.
    if (windowHandle())
        Environment::keepOnTop(windowHandle(), on);
}

void PreviewWindow::openQueryDialog()
{
    // This triggers 查询, which toggles the query panel, so calling it while the panel is open hides
    // it.
    m_commands[5]->trigger();
}

void PreviewWindow::focus()
{
    activateWindow();
    m_picture->setFocus();
}

void PreviewWindow::hidePrintedMark()
{
    m_printed->hide();
}

void PreviewWindow::unload()
{
    // A print run lets events through between pages; the window stays until it ends.
    if (m_busy || m_unloading)
        return;
    m_unloading = true;
    // The texts shown from now on belong to whatever window comes next.
    delete m_shownTexts;
    m_shownTexts = nullptr;
    setOnTop(false);
    // The data is closed before the renderers are detached, then the run value is written. close()
    // then reaches closeEvent with m_unloading set, so the close is accepted.
    m_controller.CloseData();
    attachRenderers(false);
    m_state.shared().windowLoaded = false;
    m_state.writeRunValue();
    close();
    // Last: this may release the window (deleted later, outside this handler).
    m_session.releaseWindow(this);
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    // During a print run the window cannot close. Otherwise the first close goes through unload,
    // which calls close again once the window is ready to go.
    if (m_busy) {
        event->ignore();
        return;
    }
    if (!m_unloading) {
        event->ignore();
        unload();
        return;
    }
    event->accept();
}

// ---- the renderers' side

void PreviewWindow::setPrintedMark(bool visible)
{
    m_printed->setVisible(visible);
}

void PreviewWindow::setPageLabels(const QString &position, const QString &count)
{
    m_xh[0]->setText(position);
    m_xh[1]->setText(count);
    updateSheetCount();
}

void PreviewWindow::updateSheetCount(bool force)
{
    // Drawing on the printer changes neither the list nor the layout.
    if (m_state.PrtObject || !m_sheets)
        return;
    // The count is worked out again only when one of these inputs changes; force skips this check
    // after a printer setup may have changed the pages per sheet.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(m_state.TotalRecord)
                            .arg(m_state.DyLx)
                            .arg(m_state.Pztd)
                            .arg(m_state.Hzpz)
                            .arg(m_controller.list().isOpen());
    if (!force && key == m_sheetKey)
        return;
    m_sheetKey = key;
    const int pages = m_controller.continuousPages();
    // With no continuous pages the count text is cleared.
    if (pages <= 0) {
        m_sheets->clear();
        return;
    }
    // The layout is the one stored for the print type of the current mode: overlay when Pztd is
    // set, normal otherwise.
    const int perSheet = m_controller.storedPagesPerSheet(m_state.Pztd ? 1 : 0);
    const int sheets = SheetLayout::sheetsFor(pages, perSheet);
    QString text = translated(QStringLiteral("连续打印%1张纸")).arg(sheets);
    // With 2 pages per sheet, （每张2页） is added; one page per sheet adds nothing.
    if (perSheet > 1)
        text += translated(QStringLiteral("（每张%1页）")).arg(perSheet);
    m_sheets->setText(text);
    m_sheets->setToolTip(translated(QStringLiteral("连续打印共%1页")).arg(pages));
}

void PreviewWindow::hideShadow()
{
    // While drawing on the printer the shadow stays as it is.
    if (!m_state.PrtObject)
        m_shadow->hide();
}

void PreviewWindow::picturePlaced(double left, double top, double width, double height)
{
    // Drawing on the printer leaves the preview where it is.
    if (m_state.PrtObject)
        return;
    // The renderer places the page in the client area; the scroll area starts below the strip.
    const QRect r(int(std::lround(left / Twips)), int(std::lround(top / Twips)) - stripBottom(),
                  int(std::lround(width / Twips)), int(std::lround(height / Twips)));
    // Only a changed placement scrolls back to the page, so redrawing in place keeps the user's
    // scroll position.
    const bool moved = r != m_placed;
    m_placed = r;
    layoutCanvas(moved);
    m_shadow->show();
    m_shadow->stackUnder(m_picture);
}

int PreviewWindow::stripBottom() const
{
    // The first client pixel row below the strip, used to turn client positions into view
    // positions and back.
    return m_strip->y() + m_strip->height();
}

void PreviewWindow::layoutCanvas(bool scrollToPage)
{
    // The canvas holds the page with its shadow where the offsets placed it
    // in the view; what lies beyond either side of the view is reached by scrolling.
    const QRect covered = m_placed.united(m_placed.translated(ShadowOffset, ShadowOffset)).united(QRect(0, 0, 1, 1));
    const QSize most = m_scroll->maximumViewportSize();
    const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    QSize view = most;
    QRect extent;
    // The scroll bars change the view's size, and that size can widen the extent again, so three
    // passes let the two settle.
    for (int pass = 0; pass < 3; ++pass) {
        extent = covered;
        // A page above or left of the view: the view's far side must stay reachable.
        if (extent.left() < 0)
            extent.setRight(std::max(extent.right(), view.width() - 1));
        if (extent.top() < 0)
            extent.setBottom(std::max(extent.bottom(), view.height() - 1));
        // A scroll bar in one direction takes its width from the other.
        view = QSize(most.width() - (extent.height() > most.height() ? bar : 0),
                     most.height() - (extent.width() > most.width() ? bar : 0));
    }
    // m_origin is where the view's origin lies in the canvas, (30, 0) in the example above; the
    // picture and shadow are placed relative to it.
    m_origin = -extent.topLeft();
    m_canvas->resize(extent.size());
    m_picture->setGeometry(m_placed.translated(m_origin));
    m_shadow->setGeometry(m_placed.translated(m_origin + QPoint(ShadowOffset, ShadowOffset)));
    if (scrollToPage)
        scrollToPlacement();
}

void PreviewWindow::scrollToPlacement()
{
    // This puts canvas point m_origin at the view's top-left, so the page shows where the offsets
    // put it, and the part left of or above it is reached by scrolling back.
    m_scroll->horizontalScrollBar()->setValue(m_origin.x());
    m_scroll->verticalScrollBar()->setValue(m_origin.y());
}

void PreviewWindow::zoomStep(int direction)
{
    // Picks the next listed rate beyond the current one: at 0.85, up gives 90% and down gives 80%.
    // At 150% up does nothing, and at 50% down does nothing.
    const float rate = float(m_state.Rate());
    if (direction > 0) {
        for (int percent : kZoomPercents)
            if (float(percent / 100.0) > rate) {
                zoom(percent);
                return;
            }
    } else {
        for (auto p = std::rbegin(kZoomPercents); p != std::rend(kZoomPercents); ++p)
            if (float(*p / 100.0) < rate) {
                zoom(*p);
                return;
            }
    }
}

std::optional<PreviewSurface::Room> PreviewWindow::room() const
{
    Room r;
    // The room is the whole client area in twips, with the strip's bottom given separately so the
    // renderer can place the page below it.
    r.scaleWidth = m_client->width() * Twips;
    r.scaleHeight = m_client->height() * Twips;
    r.toolbarBottom = stripBottom() * Twips;
    r.twipsPerPixel = Twips;
    return r;
}

// The controls count only while summarising, and only a changed choice is
// handed over: the renderer stores what it gets, a file write on every page.
std::optional<QString> PreviewWindow::levelsText() const
{
    if (!m_state.Hzpz)
        return std::nullopt;
    const QString text = m_text6->text();
    // An unchanged text is not handed over again, so the renderer only stores a level that was
    // really edited.
    if (text == m_handedLevel)
        return std::nullopt;
    m_handedLevel = text;
    return text;
}

std::optional<bool> PreviewWindow::toAccount() const
{
    if (!m_state.Hzpz)
        return std::nullopt;
    const int checked = m_check5->isChecked() ? 1 : 0;
    if (checked == m_handedToAccount)
        return std::nullopt;
    m_handedToAccount = checked;
    return checked == 1;
}

void PreviewWindow::showPicture()
{
    // After unload there is no renderer, and the picture keeps its last image.
    if (m_renderer)
        m_picture->setImage(m_renderer->picture().image());
}

// ---- commands

void PreviewWindow::draw(int code, int recordNumber)
{
    // The print loop lets events through between pages, so a click or key could otherwise draw in
    // the middle of a run.
    if (m_busy)
        return;
    // The ratio is set again on each draw, since the window may have moved to a screen of another
    // density.
    if (m_renderer)
        m_renderer->picture().setDevicePixelRatio(devicePixelRatioF());
    // Let go of the shown image, so the renderer draws into it instead of copying it
    // first; the new page replaces it before the next paint.
    m_picture->releaseImage();
    try {
        m_controller.Draw(code, recordNumber);
    } catch (const std::exception &) {
        // The drawing steps ignore their errors; a failed positioning leaves the page as it is.
    }
    if (m_picture->image().isNull())
        showPicture(); // a draw that ended early left the picture as it was
    // A level below 1 is shown as 1 again; a text such as "0", or one that does not parse, reads
    // as 0 here.
    if (m_state.Hzpz && m_text6->text().toInt() < 1)
        m_text6->setText(QStringLiteral("1"));
    if (m_state.Tdwbhj)
        showOverlayTotals();
    describePicture();
}

void PreviewWindow::describePicture()
{
    const PzShared &sh = m_state.shared();
    // A screen reader hears the voucher's kind and number followed by the page position.
    m_picture->setAccessibleName(sh.tr(QStringLiteral("凭证")));
    QString voucher;
    try {
        VoucherList &list = m_controller.list();
        if (list.hasCurrent()) {
            static const QString kinds[] = {QStringLiteral("收"), QStringLiteral("付"), QStringLiteral("转"),
                                            QStringLiteral("记")};
            bool ok = false;
            // Kinds 0..3 stand for 收, 付, 转 and 记. With kind 2, "转-0012" loses its 转 and dash and
            // gets them back as "转-0012", and "12" becomes "转-12". Any other kind leaves the
            // number as stored.
            const int k = list.value(QStringLiteral("收付转记类型")).toInt(&ok);
            QString number = list.text(QStringLiteral("Bh")).trimmed();
            if (ok && k >= 0 && k < 4) {
                // Numbers are often stored with their kind in front: it is said once.
                if (number.startsWith(kinds[k]))
                    number.remove(0, kinds[k].size());
                if (number.startsWith(u'-'))
                    number.remove(0, 1);
                number.prepend(kinds[k] + u'-');
            }
            voucher = number;
        }
    } catch (const std::exception &) {
        // A host's query may leave the columns out: the page alone is described.
    }
    // A single page reads as page 1 of 1. A stored page beyond the count is held to it, so page 5
    // of 3 reads as page 3 of 3.
    const int pages = m_state.MorePages ? qMax(1, m_state.PageCount) : 1;
    const int page = m_state.MorePages ? qBound(1, m_state.PageNo, pages) : 1;
    const QString where = sh.pageWordDi + QString::number(page) + sh.pageWordYe + u' ' + sh.pageWordGong
        + QString::number(pages) + sh.pageWordYe;
    m_picture->setAccessibleDescription(voucher.isEmpty() ? where : voucher + QStringLiteral(", ") + where);
}

void PreviewWindow::redraw()
{
    draw(0, m_state.CurrentRecord);
}

void PreviewWindow::buildCommands()
{
    PzState &s = m_state;
    // The lambdas line up with kToolbar by index; 首页 and 末页 check here whether there is anywhere
    // to go, and 上页 and 下页 check in their own methods.
    const std::function<void()> run[8] = {
        [this, &s] {
            if (s.CurrentRecord > 1 || s.MorePages)
                draw(0, 0);
        },
        [this] { previousPage(); },
        [this] { nextPage(); },
        [this, &s] {
            if (s.MorePages || s.CurrentRecord < s.TotalRecord)
                draw(3, 0);
        },
        [this] { printToolbar(); },
        [this] { static_cast<QueryPanel *>(m_query)->toggle(); },
        [this] { unload(); },
        [this] { openPictureDialog(); },
    };
    for (int i = 0; i < 8; ++i) {
        const Command &c = kToolbar[i];
        QAction *a = addItem(nullptr, QString::fromLatin1(c.name), QString::fromUtf8(c.text), keyOf(c.key));
        a->setToolTip(QString::fromUtf8(c.tooltip));
        // A menu bar shows an action with an icon by the icon alone: 查询 keeps its icon on the button.
        if (i != 5)
            a->setIcon(iconOf(c));
        // The query panel keeps its focus, and after 返回 there is no page to focus.
        const bool focusPage = i != 5 && i != 6;
        // Each action keeps its own copy of its function, and the page gets the focus afterwards
        // only while the window is still shown.
        connect(a, &QAction::triggered, this, [this, f = run[i], focusPage] {
            f();
            if (focusPage && isVisible())
                m_picture->setFocus();
        });
        m_commands[i] = a;
    }
}

void PreviewWindow::Comclick(int index)
{
    // Out-of-range indexes are ignored.
    if (index >= 0 && index < 8)
        m_commands[index]->trigger();
}

void PreviewWindow::openPictureDialog()
{
    // Keeping on top is dropped while the file dialog is open so the dialog can come in front, and
    // it is restored whatever was chosen.
    setOnTop(false);
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("*.jpg (*.jpg);;*.bmp (*.bmp);;*.png (*.png);;*.ico (*.ico)"));
    setOnTop(true);
    if (!file.isEmpty())
        openBackgroundPicture(file);
}

void PreviewWindow::previousPage()
{
    PzState &s = m_state;
    // On the first record with a single page there is nowhere to go back to.
    if (!(s.CurrentRecord > 1 || s.MorePages))
        return;
    // Inside a voucher of several pages, the page number steps back on the same record.
    if (s.MorePages && s.PageNo > 1) {
        s.PageNo -= 1;
        redraw();
    } else if (s.MorePages) {
        if (s.CurrentRecord == 1)
            return;
        s.MorePages = false;
        s.PageCount = 1;
        s.PageNo = 1;
        draw(1, 0);
    } else {
        draw(1, 0);
    }
}

void PreviewWindow::nextPage()
{
    PzState &s = m_state;
    if (!(s.MorePages || s.CurrentRecord < s.TotalRecord))
        return;
    // As in previousPage, but forward: the last page of a voucher of several pages moves on to the
    // next record, unless this is the last one.
    if (s.MorePages && s.PageNo < s.PageCount) {
        s.PageNo += 1;
        redraw();
    } else if (s.MorePages) {
        if (s.CurrentRecord == s.TotalRecord)
            return;
        s.MorePages = false;
        s.PageCount = 1;
        s.PageNo = 1;
        draw(2, 0);
    } else {
        draw(2, 0);
    }
}

void PreviewWindow::zoom(int percent)
{
    // A rate the host or an earlier run stored need not be on the menu: then no item is checked.
    for (int p : kZoomPercents)
        action(QStringLiteral("actZoom%1").arg(p))->setChecked(p == percent);
    m_state.setRate(percent / 100.0f);
    // layoutPending makes the next draw place the picture anew for the new size.
    m_state.shared().layoutPending = true;
    redraw();
}

void PreviewWindow::zoomAgain()
{
    // Redraws at the current rate only when it is on the menu; a rate from elsewhere leaves the
    // page as it is.
    for (int percent : kZoomPercents)
        if (sameRate(m_state.Rate(), percent)) {
            zoom(percent);
            return;
        }
}

void PreviewWindow::offsetStep(bool top, int direction)
{
    PzState &s = m_state;
    PzShared &sh = m_state.shared();
    // value is the margin the drawing uses; remembered is the window's running offset, which moves
    // with it.
    double &value = top ? s.Topnum : s.Leftnum;
    double &remembered = top ? sh.windowTop : sh.windowLeft;
    // For example, a left margin of 1700 refuses 增加 and disables it, while a top margin of 1100
    // still steps to 1150, and only then refuses.
    const double upper = top ? 1100 : 1700;
    const double lower = top ? -1000 : 0;
    // 左边距 refuses at its limits, 上边距 only beyond them.
    auto refusedUp = [&] { return top ? value > upper : value >= upper; };
    auto refusedDown = [&] { return top ? value < lower : value <= lower; };
    QAction *up = action(top ? QStringLiteral("actTopUp") : QStringLiteral("actLeftUp"));
    QAction *down = action(top ? QStringLiteral("actTopDown") : QStringLiteral("actLeftDown"));
    bool moved = false;
    if (direction > 0) {
        if (refusedUp())
            up->setEnabled(false);
        else {
            value += OffsetStep;
            remembered += OffsetStep;
            moved = true;
        }
    } else if (direction < 0) {
        if (refusedDown())
            down->setEnabled(false);
        else {
            value -= OffsetStep;
            remembered -= OffsetStep;
            moved = true;
        }
    } else {
        // 还原 puts the top margin at 0 and the left margin at 800, and always clears the remembered
        // offset.
        value = top ? 0 : 800;
        remembered = 0;
        moved = true;
    }
    if (moved)
        redraw();
    // The margin is saved even when a step was refused, so the stored value always matches the
    // state.
    s.settings().setValue(s.optionApp(), PzState::optionSection(), top ? QStringLiteral("PzTop") : QStringLiteral("PzLeft"),
                          QString::number(value));
    // Enabled again exactly when the next step would be taken.
    if (!refusedUp())
        up->setEnabled(true);
    if (!refusedDown())
        down->setEnabled(true);
}

void PreviewWindow::setFontRatio(int percent)
{
    action(QStringLiteral("actFont%1").arg(percent))->setChecked(true);
    m_state.shared().fontRatio = percent;
    // The ratio is saved in its own section and key, apart from the option section the toggles
    // use.
    m_state.settings().setValue(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"),
                                QString::number(percent));
    // While the window is still hidden, as during load, only the mark and the stored value change.
    if (!isVisible())
        return;
    // The 外币格式 state is applied again from its check mark before the redraw.
    m_state.setDygs(action(QStringLiteral("actDygs"))->isChecked() ? 3 : 0);
    redraw();
}

QMenu *PreviewWindow::popupAt(const QPointF &twips) const
{
    // The page is split at 1000 twips down and 1200 twips across. A click at (1500, 1200) gets the
    // zoom menu, (1500, 500) 上边距, (500, 1200) 左边距, and (500, 500) no menu.
    const bool low = twips.y() > 1000;
    const bool right = twips.x() > 1200;
    if (low && right)
        return m_zoomMenu;
    if (right)
        return m_topMenu;
    if (low)
        return m_leftMenu;
    return nullptr;
}

void PreviewWindow::escape()
{
    // Esc closes one thing at a time: an open overlay panel first (receipt before general), then
    // the query panel, and only then the window.
    if (m_overlayPanels[0]->isVisible()) {
        m_overlayPanels[0]->hide();
    } else if (m_overlayPanels[1]->isVisible()) {
        m_overlayPanels[1]->hide();
    } else {
        if (m_query->isVisible())
            static_cast<QueryPanel *>(m_query)->hidePanel();
        else
            unload();
    }
}

bool PreviewWindow::openBackgroundPicture(const QString &path)
{
    // A missing path, a directory, an image that does not load, or no renderer after unload all
    // return false and leave the picture alone.
    if (!QFileInfo(path).isFile())
        return false;
    const QImage image(path);
    if (image.isNull() || !m_renderer)
        return false;
    m_renderer->picture().setPicture(image);
    // The page is redrawn at the current rate so the new background appears.
    zoomAgain();
    activateWindow();
    return true;
}

void PreviewWindow::printerSetupCommand(int printType)
{
    // Without the print right a message is shown and the dialog never opens.
    if (!m_controller.printRight()) {
        m_state.shared().prompt().information(translated(QStringLiteral("提示")), translated(QStringLiteral("无此权限！")));
        return;
    }
    setOnTop(false);
    try {
        PrinterPrintObject &printer = CurrentPrinter::get();
        // The dialog offers the layout stored for this print type.
        printer.setPagesPerSheet(m_controller.storedPagesPerSheet(printType));
        // Only a nonzero result from the dialog passes on to the controller's printerSetup for
        // this print type.
        if (PrinterDialog::ShowPrinter(printer, this) != 0)
            m_controller.printerSetup(printType, false, nullptr);
    } catch (const std::exception &) {
        // errors end the command
    }
    // The stored pages per sheet may have changed, so the sheet count is redone whatever the
    // dialog returned.
    updateSheetCount(true);
    setOnTop(true);
}

void PreviewWindow::overlayEditorCommand(int kind)
{
    OverlayPanel::open(*this, kind);
}

template<typename F>
bool PreviewWindow::printing(bool overlay, bool applySettings, F &&run)
{
    // A second print while one runs is refused and reports nothing printed.
    if (m_busy)
        return false;
    PzState &s = m_state;
    // Pztd is restored after the run whatever happened in it, so the window keeps its own mode.
    const bool pztd = s.Pztd;
    bool printed = false;
    // While m_busy is set, draw, unload, closeEvent, the queued relayout and another print all
    // wait.
    m_busy = true;
    m_progress->start();
    try {
        std::shared_ptr<PrinterPrintObject> printer = m_session.newPrintJob();
        if (!printer || !m_renderer)
            throw Error(QStringLiteral("没有可用的打印机"), QStringLiteral("Pzpreview"));
        // The job's own printer: settings put on the shared one would not reach it.
        if (applySettings)
            m_controller.applyStoredPrinterSettings(overlay ? 1 : 0, *printer);
        PrintLoop loop(*m_renderer, *printer);
        loop.setOverlay(overlay);
        // Each voucher steps the progress window and lets events through, so the cancel button can
        // be pressed; returning false asks the loop to stop.
        loop.setProgress([this](int voucher, int total, int) {
            m_progress->step(voucher, total);
            QCoreApplication::processEvents();
            return !m_progress->cancelRequested();
        });
        // A run counts as printed only when the loop reports Printed; a cancelled or empty run
        // returns false.
        printed = run(loop) == PrintLoop::Outcome::Printed;
    } catch (const Error &e) {
        // The progress window is closed before the message box appears.
        m_progress->finish();
        m_state.shared().prompt().warning(translated(QStringLiteral("提示")), e.description());
    } catch (const std::exception &e) {
        m_progress->finish();
        m_state.shared().prompt().warning(translated(QStringLiteral("提示")), QString::fromLocal8Bit(e.what()));
    }
    m_progress->finish();
    s.Pztd = pztd;
    m_busy = false;
    // The page on screen again, in the window's mode, with its printed mark and labels.
    redraw();
    // The keys act on the window again, not on the progress window just hidden.
    if (isVisible()) {
        activateWindow();
        m_picture->setFocus();
    }
    return printed;
}

bool PreviewWindow::printPageOnScreen(bool overlay)
{
    return printing(overlay, true, [this, overlay](PrintLoop &loop) {
        // The page on screen: a move by position that keeps the page number.
        const bool pztd = m_state.Pztd;
        const bool findLxbh = m_state.FindLxbh;
        m_state.Pztd = overlay;
        m_state.FindLxbh = false;
        const PrintLoop::Outcome outcome = loop.Dydqy(m_controller, m_state.CurrentRecord);
        m_state.FindLxbh = findLxbh;
        m_state.Pztd = pztd;
        return outcome;
    });
}

bool PreviewWindow::printContinuous(bool overlay)
{
    // The run's own controller applies the settings of its mode when it opens its list.
    const int batch = int(m_state.settings().number(QStringLiteral("Korvada"), QStringLiteral("PrintLog"),
                                                    QStringLiteral("BatchSize"), 0, 0, 1000000));
    return printing(overlay, false, [this, batch](PrintLoop &loop) {
        loop.setBatchSize(batch);
        return loop.PrintLxdy(m_controller);
    });
}

PrintLogDialog *PreviewWindow::openPrintLog()
{
    Connection *db = m_controller.connection();
    // Without a database connection there is no print log to show.
    if (!db)
        return nullptr;
    PrintLogDialog *dialog = nullptr;
    try {
        dialog = new PrintLogDialog(*db, [this](const QString &text) { return translated(text); }, this);
    } catch (const Error &e) {
        m_state.shared().prompt().warning(translated(QStringLiteral("提示")), e.description());
        return nullptr;
    }
    // The dialog deletes itself when closed; the window keeps no pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PrintLogDialog::reprintRequested, this, [this, dialog](qint64 run, int page) {
        // After a reprint that worked, the dialog reloads its runs so the new one shows.
        if (reprintFrom(run, page))
            dialog->loadRuns();
    });
    dialog->show();
    return dialog;
}

bool PreviewWindow::reprintFrom(qint64 run, int fromPage)
{
    Connection *db = m_controller.connection();
    if (!db || run <= 0)
        return false;
    // A run the log cannot read prints in normal mode; printing then reports what went wrong.
    bool overlay = false;
    try {
        const std::optional<LoggedRun> logged = PrintLog(*db).run(run);
        overlay = logged && logged->overlay;
    } catch (const Error &) {
        // printing says what is wrong with the log
    }
    return printing(overlay, false, [this, run, fromPage](PrintLoop &loop) { return loop.reprint(m_controller, run, fromPage); });
}

QString PreviewWindow::printedMarkTip()
{
    // The last run that printed the voucher on screen, read when the tip is asked for.
    Connection *db = m_controller.connection();
    const VoucherList &list = m_controller.list();
    if (!db || !list.hasCurrent())
        return translated(QStringLiteral("已打印"));
    try {
        const VoucherKey key = VoucherKey::fromRecord(list.records());
        // The log is read only when its run table exists; otherwise the plain mark is shown.
        if (!db->Open(dialectOf(*db).tableExistsQuery(PrintLog::runTable())).Eof()) {
            if (const std::optional<LoggedRun> run = PrintLog(*db).lastRunOf(key.day, key.serial)) {
                // The job number is added only when it is positive.
                const QString output =
                    run->job > 0 ? translated(QStringLiteral("%1 作业 %2")).arg(run->output).arg(run->job) : run->output;
                return translated(QStringLiteral("已打印：%1，%2，%3，%4"))
                    .arg(run->started.toString(QStringLiteral("yyyy-MM-dd HH:mm")), run->workstation, run->operatorName,
                         output);
            }
        }
    } catch (const Error &) {
        // no log to read: the plain mark
    }
    return translated(QStringLiteral("已打印"));
}

bool PreviewWindow::printToolbar()
{
    // The toolbar's 打印 prints the page on screen in the window's current mode.
    return printPageOnScreen(m_state.Pztd);
}

// ---- layout and events

void PreviewWindow::layoutStrip()
{
    // The strip is 100 twips wider than the client area, as the window's design has it.
    const int width = m_client->width() + int(std::lround(100 / Twips));
    if (m_strip->width() != width || m_strip->height() != StripHeight)
        m_strip->setGeometry(0, 0, width, StripHeight);
    if (m_scroll)
        m_scroll->setGeometry(0, stripBottom(), m_client->width(), std::max(0, m_client->height() - stripBottom()));
}

void PreviewWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutStrip();
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_printed && event->type() == QEvent::ToolTip)
        m_printed->setToolTip(printedMarkTip());
    if (watched == m_client && event->type() == QEvent::Resize) {
        layoutStrip();
        // The picture is placed in the new room at the next draw, which comes at once when shown.
        m_state.shared().layoutPending = true;
        // Resizes that arrive together queue a single redraw, run once the event loop is free.
        if (isVisible() && !m_relayoutQueued) {
            m_relayoutQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_relayoutQueued = false;
                // There is nothing to redraw before a voucher is shown, or during a print run.
                if (m_state.CurrentRecord > 0 && !m_busy)
                    redraw();
            });
        }
    } else if (event->type() == QEvent::Wheel && m_scroll && watched == m_scroll->viewport()) {
        auto *e = static_cast<QWheelEvent *>(event);
        // A plain wheel scrolls the page; with Ctrl held it zooms one listed step and the event is
        // consumed.
        if (e->modifiers() & Qt::ControlModifier) {
            if (const int dy = e->angleDelta().y())
                zoomStep(dy > 0 ? 1 : -1);
            return true;
        }
    } else if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
               && m_buttons.contains(qobject_cast<QToolButton *>(watched))) {
        // The arrows walk the toolbar, wrapping at its ends, over the buttons that can be used.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // Accepting the override stops the arrow being taken as a shortcut, so it comes back
            // as a key press.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            const qsizetype n = m_buttons.size();
            const qsizetype i = m_buttons.indexOf(static_cast<QToolButton *>(watched));
            for (qsizetype step = 1; step < n; ++step) {
                // The walk wraps around the buttons, skipping hidden or disabled ones. With 8
                // buttons, Left from button 0 tries 7, then 6, and so on.
                QToolButton *next = m_buttons[(i + (key == Qt::Key_Right ? step : n - step)) % n];
                if (next->isVisible() && next->isEnabled()) {
                    next->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
            return true;
        }
    } else if (watched == m_label8 && event->type() == QEvent::MouseButtonRelease) {
        // A release on the caption toggles the check box it names.
        m_check5->setChecked(!m_check5->isChecked());
    } else if ((watched == m_fcpz || watched == m_srpz) && event->type() >= QEvent::MouseButtonPress
               && event->type() <= QEvent::MouseMove) {
        auto *label = static_cast<QLabel *>(watched);
        auto *e = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) {
            m_labelDrag = label;
            m_dragStart = e->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_labelDrag == label && (e->buttons() & Qt::LeftButton)) {
            // The label moves by how far the cursor has gone from the press point, which keeps the
            // grabbed spot under the cursor.
            label->move(label->pos() + e->position().toPoint() - m_dragStart);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_labelDrag = nullptr;
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace korvada
