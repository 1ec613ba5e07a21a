/*
 * Drives the preview window in-process through the CPreview facade and PreviewSession. The tests
 * cover loading and closing, navigation, options kept in SettingsStore, the overlay and query
 * panels, keyboard and screen-reader access, translation, printing to PDF files or a private CUPS
 * queue, reprinting from the print log and the GradientPanel strip. The Preview fixture adds
 * transfer vouchers to a TestDatabase, opens November 2026 through the facade and waits until the
 * window is exposed and active. ToolWindow instead opens the window as the command-line tool does,
 * on a copy of the settings. initTestCase installs the shared window test setup and a
 * ScriptedPrompt whose log init clears before each test. The installed SettingsStore persists
 * between tests, so some tests install a private store or put values back.
 */
#include "PdfText.h"
#include "TestDatabase.h"
#include "TransferFixture.h"
#include "WindowTestSetup.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "controller/Languagecls.h"
#include "controller/PreviewSession.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "controls/GradientPanel.h"
#include "data/PzState.h"
#include "facade/CPreviewAccess.h"
#include "output/FontAlias.h"
#include "output/PicturePrintObject.h"
#include "output/PrinterPrintObject.h"
#include "preview/Icons.h"
#include "preview/OverlayPanel.h"
#include "preview/PreviewPicture.h"
#include "preview/PreviewWindow.h"
#include "preview/PrintLogDialog.h"
#include "preview/PrintProgressWindow.h"
#include "printer/PrintLog.h"
#include "printer/PrinterSetup.h"
#include "preview/RunSettings.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

using namespace korvada;
using korvada::test::TestDatabase;
using korvada::test::addTransfers;

namespace {

// Counts pixels equal to colour with alpha ignored: converting to RGB32 lets each scan line be
// read as QRgb words, and masking off the top byte on both sides makes 0xFF00FF00 and 0x0000FF00
// match.
int countPixels(const QImage &image, QRgb colour)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            n += (line[x] & 0xFFFFFF) == (colour & 0xFFFFFF);
    }
    return n;
}

// The first page's size in millimetres, as pdfinfo reads it.
QSizeF firstPageMm(const QString &pdf)
{
    // pdfinfo must be on PATH; a run longer than 30 s returns an empty size.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000))
        return {};
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    // pdfinfo reports points and 1 pt = 25.4/72 mm, so 419.53 × 595.28 pt becomes about 148 × 210
    // mm; no match gives an empty QSizeF, whose zero sides fail the caller's size check.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72) : QSizeF();
}

// The month of November through the facade, as a host opens it.
void open(CPreview &preview, TestDatabase &db)
{
    // A second connection to the same database, for workstation TESTWS, is handed to the facade.
    preview.setGetDb(db.openAnother(QStringLiteral("TESTWS")));
    preview.setDateStart(QStringLiteral("2026-11-01"));
    preview.setDateEnd(QStringLiteral("2026-11-30"));
    // Opendata comes after both dates so it reads the vouchers of the whole month.
    preview.Opendata();
}

// Three transfers: one page, three pages (12 lines), one page; opened
// through the facade and shown in the real window.
struct Preview
{
    // Each Preview has its own database, so the added transfers are the only vouchers and carry
    // serials 1, 2 and 3.
    TestDatabase db;
    std::unique_ptr<CPreview> preview;
    // Not owned here: Closeme unloads the window, so it must not be used after the destructor.
    PreviewWindow *window = nullptr;
    // True once the window is both exposed and active, which QTest key clicks need to reach it.
    bool exposed = false;

    // The default 2, 12 and 1 lines give vouchers of one, three and one pages, i.e. pages 1, 2–4
    // and 5 of a continuous print.
    explicit Preview(const QList<int> &lines = {2, 12, 1})
    {
        addTransfers(db.connection(), lines);
        preview = std::make_unique<CPreview>();
        // Rate 1 is 100%, so picture sizes and click positions do not depend on a stored zoom.
        preview->setRate(1);
        open(*preview, db);
        // The cast is null when no window was loaded; the constructor then leaves window null and
        // the tests' QVERIFY(pv.window) fails.
        window = dynamic_cast<PreviewWindow *>(loadedWindow());
        if (window) {
            // Activation is requested and awaited because key clicks go to the active window.
            preview->ShowMe();
            window->activateWindow();
            exposed = QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window);
        }
    }
    ~Preview()
    {
        // Closeme unloads the window; the deferred deletes it leaves are processed at once so the
        // next test starts with no window.
        preview->Closeme();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The controller behind the facade, reached through CPreviewAccess; it belongs to whichever
    // CPreview was built last.
    PzState &state() { return CPreviewAccess::controller()->state(); }
    int printedFlag(int serial)
    {
        // A separate connection reads the flag as stored in the database, not as the window's list
        // holds it.
        auto check = db.openAnother(QStringLiteral("CHECK"));
        // 是否打印 is 0 before a voucher is printed and -1 after, as printPageKeepsThePicture checks.
        return check->scalar(QStringLiteral("select 是否打印 from [05凭证相关内容A] where 凭证连续编号=?"), {serial}).toInt();
    }
    QString setting(const QString &app, const QString &section, const QString &key)
    {
        return SettingsStore::instance().value(app, section, key);
    }
    // Reads a key of the window options under the option app the state reports.
    QString option(const QString &key) { return setting(state().optionApp(), PzState::optionSection(), key); }
    // Characters other than D, U, H and E are ignored, so an empty sequence sends no key.
    void keys(const QString &sequence)
    {
        for (QChar k : sequence) {
            if (k == u'D')
                QTest::keyClick(window, Qt::Key_PageDown);
            else if (k == u'U')
                QTest::keyClick(window, Qt::Key_PageUp);
            else if (k == u'H')
                QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
            else if (k == u'E')
                QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        }
    }
};

// A window as `korvada preview` opens it: on a private copy of the user's
// settings that holds a one-run option (单色打印, as --mono gives it).
struct ToolWindow
{
    // Holds a copy of the user's settings files; it is removed with the fixture.
    QTemporaryDir copyDir;
    std::unique_ptr<SettingsStore> copy;
    std::unique_ptr<PreviewSession> session;
    PreviewWindowOpener opener;
    PreviewWindow *window = nullptr;

    explicit ToolWindow(TestDatabase &db)
    {
        SettingsStore &user = SettingsStore::instance();
        // Only plain files directly in the settings directory are copied, not subdirectories.
        for (const QFileInfo &f : QDir(user.directory()).entryInfoList(QDir::Files))
            QFile::copy(f.absoluteFilePath(), copyDir.filePath(f.fileName()));
        // The session reads and writes this copy, so values set here, such as Dyds below, stay out
        // of the user's store unless keepWindowChoices carries them over.
        copy = std::make_unique<SettingsStore>(copyDir.path());
        session = std::make_unique<PreviewSession>(copy.get());
        PrtPzcls &c = session->controller();
        // The shared_ptr takes over the connection openAnother returns.
        c.context().connection = std::shared_ptr<Connection>(db.openAnother(QStringLiteral("TESTWS")));
        PzState &s = c.state();
        // Options are loaded first so the forced Dyds overrides whatever the copy held.
        s.loadWindowOptions();
        s.SFdyds = true;
        // The one-run option is set both in the state and in the copy's option section.
        copy->setValue(s.optionApp(), PzState::optionSection(), QStringLiteral("Dyds"), QStringLiteral("1"));
        s.setDateStart(QDate(2026, 11, 1));
        s.setDateEnd(QDate(2026, 11, 30));
        c.setRecordString(QString());
        // The opener is set before Opendata and Show, which open the window through the session.
        session->setWindowOpener(&opener);
        c.Opendata();
        c.Show(true);
        // Null when the session loaded no window.
        window = dynamic_cast<PreviewWindow *>(session->window());
        if (window)
            keepWindowChoices(*window, *copy, user, false);
    }
    ~ToolWindow()
    {
        // The window is unloaded before the session is destroyed, then pending deletes run so the
        // next ToolWindow starts clean.
        session->unloadWindow();
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PzState &state() { return session->controller().state(); }
};

// What the next window shows of a choice.
QString observed(const QString &choice, ToolWindow &run)
{
    // Reads back, as text, the value each choice changes, so every choice compares alike; an
    // unknown choice gives an empty string.
    PzState &s = run.state();
    if (choice == QStringLiteral("外币格式"))
        return QString::number(s.Dygs());
    if (choice == QStringLiteral("汇总凭证"))
        return QString::number(s.Hzpz);
    if (choice == QStringLiteral("科目字体"))
        return QString::number(s.shared().fontRatio);
    if (choice == QStringLiteral("打印比率"))
        return QString::number(s.Rate());
    if (choice == QStringLiteral("上边距"))
        return QString::number(s.Topnum);
    if (choice == QStringLiteral("单位"))
        return QString::number(s.shared().overlayUnitFlag);
    // The overlay format name is read from the settings the state uses, under key SfTdgs.
    if (choice == QStringLiteral("套打格式名"))
        return s.settings().value(s.optionApp(), PzState::optionSection(), QStringLiteral("SfTdgs"));
    return {};
}

// Makes the choice through the window's own actions, or through overlay editor 0 for 单位 and 套打格式名;
// any other text also opens the editor but changes nothing.
void choose(const QString &choice, ToolWindow &run)
{
    PreviewWindow &w = *run.window;
    if (choice == QStringLiteral("外币格式"))
        w.action(QStringLiteral("actDygs"))->trigger();
    else if (choice == QStringLiteral("汇总凭证"))
        w.action(QStringLiteral("actHzpz"))->trigger();
    else if (choice == QStringLiteral("科目字体"))
        w.action(QStringLiteral("actFont120"))->trigger();
    else if (choice == QStringLiteral("打印比率"))
        w.action(QStringLiteral("actZoom150"))->trigger();
    else if (choice == QStringLiteral("上边距"))
        w.action(QStringLiteral("actTopDown"))->trigger();
    else if (auto *panel = OverlayPanel::open(w, 0)) {
        if (choice == QStringLiteral("单位")) {
            panel->setMillimetres(true);
        } else if (choice == QStringLiteral("套打格式名")) {
            panel->command(3); // 另存为
            // The name is typed and confirmed as a user would after the command opens the name
            // box.
            panel->nameBox()->setText(QStringLiteral("财务章格式"));
            panel->confirmName();
        }
    }
}

// Opens an overlay editor (0, 1, with the print right) or the query panel (2); -1 opens none.
bool openPanel(Preview &pv, int panel)
{
    // F2 opens the query panel; its visibility tells whether it opened.
    if (panel == 2) {
        QTest::keyClick(pv.window, Qt::Key_F2);
        return pv.window->queryPanel()->isVisible();
    }
    if (panel < 0)
        return true;
    // This Lz_fQxjc row grants the print-setting right that the overlay editor needs; it is
    // written on each call.
    pv.db->Execute(QStringLiteral("insert into Lz_fQxjc (模块,功能,结果) values ('凭证','打印设置','-1')"));
    // Both the open call and the panel's visibility must succeed.
    return OverlayPanel::open(*pv.window, panel) && pv.window->overlayPanel(panel)->isVisible();
}

// The controls under `root` a screen reader reaches and finds no name for;
// `hiddenRoot`: a menu, walked while it is closed.
QStringList unnamed(QAccessibleInterface *root, bool hiddenRoot)
{
    // Only interactive roles are checked; labels and containers may stay unnamed.
    static const QList<QAccessible::Role> controls{QAccessible::PushButton, QAccessible::MenuItem,
                                                   QAccessible::EditableText, QAccessible::ComboBox,
                                                   QAccessible::CheckBox, QAccessible::RadioButton,
                                                   QAccessible::SpinBox};
    QStringList found;
    // Invisible subtrees are skipped, except a root passed with hiddenRoot, such as a closed menu
    // whose items a screen reader still reads.
    if (!root || (!hiddenRoot && root->state().invisible))
        return found;
    // A name of only spaces counts as none.
    if (controls.contains(root->role()) && root->text(QAccessible::Name).trimmed().isEmpty()) {
        const QObject *o = root->object();
        const QObject *up = o ? o->parent() : nullptr;
        // Each finding reads "ClassName objectName/parentObjectName", or starts with "?" when the
        // interface has no QObject.
        found << (o ? QString::fromLatin1(o->metaObject()->className()) + u' ' + o->objectName() : QStringLiteral("?"))
                + u'/' + (up ? up->objectName() : QString());
    }
    // Children are walked with hiddenRoot false, so only the root of a call may be invisible.
    for (int i = 0; i < root->childCount(); ++i)
        found += unnamed(root->child(i), false);
    return found;
}


// The interface language of the windows opened while it lives: Chinese as
// the texts are written, English from the tool's own translation (the test
// database has no Language table).
class RunLanguageScope
{
public:
    // Sets the run language for windows opened while this object lives; for English it also loads
    // korvada_en.qm from the build tree and installs it only if the load succeeded.
    explicit RunLanguageScope(const QString &name) : m_name(name)
    {
        Languagecls::setRunLanguage(name);
        if (name == QLatin1String("English")
            && m_english.load(qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada_en.qm")))
            QCoreApplication::installTranslator(&m_english);
    }
    ~RunLanguageScope()
    {
        // removeTranslator only returns false for a translator never installed, so the Chinese
        // case needs no check.
        QCoreApplication::removeTranslator(&m_english);
        Languagecls::setRunLanguage(QString());
    }
    // False only for English without a loaded translation; callers then skip instead of failing.
    bool ready() const { return m_name != QLatin1String("English") || !m_english.isEmpty(); }

private:
    QString m_name;
    QTranslator m_english;
};

} // namespace

// Each slot builds its own fixtures; m_dir and m_prompt live for the whole run.
class TestPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The window test setup takes the temporary directory and the prompt, which records
        // messages instead of showing them.
        setUpWindowTests(m_dir, m_prompt);
        // The first family from songFontFamilies becomes the application font, so drawn text does
        // not depend on the system default.
        QApplication::setFont(QFont(songFontFamilies().value(0), 10));
    }

    void init()
    {
        // Cleared before each test so prompt counts and texts belong to the current test only.
        m_prompt->log.clear();
    }

    // The first draw loads the window; ShowMe shows it and Closeme unloads it
    // (the run value "3"); the controller keeps the list until then.
    void loadShowAndClose()
    {
        auto pv = std::make_unique<Preview>();
        QVERIFY(pv->window);
        QVERIFY(pv->window->isVisible());
        // The shared state handle outlives the fixture, so windowLoaded can still be read after
        // the reset.
        const std::shared_ptr<PzShared> shared = pv->state().sharedHandle();
        QVERIFY(shared->windowLoaded);
        QCOMPARE(pv->window->windowTitle(), QStringLiteral("Korvada 凭证打印"));
        // Label 0 shows the current voucher's position in the list and label 1 the number of
        // vouchers, 3 here, not pages.
        QCOMPARE(pv->window->pageLabel(0)->text(), QStringLiteral("第1页"));
        QCOMPARE(pv->window->pageLabel(1)->text(), QStringLiteral("共3页"));
        QVERIFY(!pv->window->picture()->image().isNull());
        // Full screen: the window covers the available screen.
        QCOMPARE(pv->window->frameGeometry().size().width() >= QGuiApplication::primaryScreen()->availableSize().width(),
                 true);
        // The run app's name is read now because the state goes with the fixture.
        const QString runApp = pv->state().runApp();
        // The destructor runs Closeme and the deferred deletes.
        pv.reset();
        QVERIFY(!loadedWindow());
        QVERIFY(!shared->windowLoaded);
        // The value is read from the installed store under the app name the state reported.
        QCOMPARE(SettingsStore::instance().value(runApp, QStringLiteral("Run"), QStringLiteral("Value")),
                 QStringLiteral("3"));
    }

    // The strip says how many sheets a continuous print of the list takes
    // with the layout stored for the print type.
    void sheetCountOnTheStrip()
    {
        Preview pv; // 1, 3 and 1 pages
        QVERIFY(pv.window);
        // With the default layout each page takes one sheet: 1 + 3 + 1 = 5.
        QCOMPARE(pv.window->sheetCount()->text(), QStringLiteral("连续打印5张纸"));
        PrinterValues values;
        // Paper 9 with two pages per sheet, saved as the shared values of print type 0 for
        // workstation TESTWS.
        values.paper = 9;
        values.perSheet = 2;
        PrinterSettingsStore(pv.db.connection(), QStringLiteral("TESTWS")).save(0, PrinterSettingsStore::Scope::Shared, values);
        // 3 = ceil(5 / 2), so pages of different vouchers share sheets; starting each voucher on a
        // fresh sheet would give 1 + 2 + 1 = 4.
        pv.window->updateSheetCount(true);
        QCOMPARE(pv.window->sheetCount()->text(), QStringLiteral("连续打印3张纸（每张2页）"));
    }

    // A new CPreview replaces the controller: the window loaded with the old
    // one goes with it, and an empty selection leaves no window behind.
    void windowGoesWithItsController()
    {
        Preview pv;
        QVERIFY(pv.window);
        const std::shared_ptr<PzShared> shared = pv.state().sharedHandle();
        // When the assignment returns the new facade is built and the old one is gone; the window
        // must survive neither.
        pv.preview = std::make_unique<CPreview>();
        QVERIFY(!loadedWindow());
        QVERIFY(!shared->windowLoaded);

        // No transfers are added to this database, so the November selection is empty.
        TestDatabase empty;
        CPreview preview;
        open(preview, empty);
        // An empty selection leaves no controller behind the facade.
        QVERIFY(!CPreviewAccess::controller());
        QVERIFY(!loadedWindow());
        // Processes the deletes the destroyed controller left behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The overlay menus show only where overlay printing is available (是否套打).
    void overlayMenusFollowSftd_data()
    {
        QTest::addColumn<QString>("setting"); // empty: no row
        QTest::addColumn<bool>("available");
        QTest::newRow("no setting: available") << "" << true;
        QTest::newRow("是否套打 否") << "否" << false;
    }
    void overlayMenusFollowSftd()
    {
        QFETCH(QString, setting);
        QFETCH(bool, available);
        TestDatabase db;
        // The row is written before open, so it is in the database when the state reads 是否套打.
        if (!setting.isEmpty())
            db->Execute(QStringLiteral("insert into [10系统设置A] (系统设置名称, 系统设置内容) values ('是否套打', ?)"),
                        {setting});
        addTransfers(db.connection(), {2});
        CPreview preview;
        open(preview, db);
        auto *window = dynamic_cast<PreviewWindow *>(loadedWindow());
        QVERIFY(window);
        QCOMPARE(CPreviewAccess::controller()->state().Sftd, available);
        // When unavailable the overlay menus and the actPztd toggle are hidden, while the overlay
        // page print is only disabled.
        QCOMPARE(window->menu(QStringLiteral("mnuOverlay"))->menuAction()->isVisible(), available);
        QCOMPARE(window->menu(QStringLiteral("mnuOverlayFormat"))->menuAction()->isVisible(), available);
        QCOMPARE(window->action(QStringLiteral("actPztd"))->isVisible(), available);
        QCOMPARE(window->action(QStringLiteral("actPrintOverlayPage"))->isEnabled(), available);
        // Normal printing stays visible either way.
        QVERIFY(window->menu(QStringLiteral("mnuNormal"))->menuAction()->isVisible());
        preview.Closeme();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // SendPrint closes only by its button or the program; it keeps the
    // preview from input and stays above it, and its text is not cut.
    void progressWindow()
    {
        // A shown owner is needed for window modality to block anything.
        QWidget owner;
        owner.resize(800, 600);
        owner.show();
        PrintProgressWindow w(&owner);
        QCOMPARE(w.windowTitle(), QStringLiteral("打印凭证"));
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(w.windowModality(), Qt::WindowModal);
        // start shows the window as the application's active modal widget.
        w.start();
        QVERIFY(w.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &w);
        // step sets the value and the maximum; the text fills in the bar's %v/%m format, as
        // languageSurfaces compares.
        w.step(12, 2000);
        QCOMPARE(w.bar()->text(), QStringLiteral("第 12 页，共 2000 页"));
        // Every child must be at least its size hint, so no text is clipped.
        for (const QWidget *child : w.findChildren<QWidget *>())
            QVERIFY2(child->width() >= child->sizeHint().width() && child->height() >= child->sizeHint().height(),
                     qPrintable(child->objectName()));
        // The bar must be wider than its text, a four-digit total included.
        QVERIFY(w.bar()->width() > w.bar()->fontMetrics().horizontalAdvance(w.bar()->text()));
        // Neither close() nor Esc hides it; only the cancel button does.
        w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QVERIFY(!w.cancelRequested());
        QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        QVERIFY(w.cancelRequested());
        QVERIFY(!w.isVisible());
        // The button keeps its caption after the click.
        QCOMPARE(w.cancelButton()->text(), QStringLiteral("取消打印"));
    }

    // Commands by their captions: theme icons (the declared Adwaita theme when
    // the desktop has none), never the style's floppy disk for printing.
    void commandIcons_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("theme"); // empty: no icon
        QTest::newRow("toolbar print") << "打印(F9)" << "document-print";
        QTest::newRow("menu print page") << "打印当前页" << "document-print";
        QTest::newRow("continuous") << "连续打印" << "document-print";
        QTest::newRow("printer setup") << "正常打印..." << "document-page-setup";
        QTest::newRow("accelerator") << "&查询(F2)" << "edit-find";
        QTest::newRow("first page") << "首页(^Home)" << "go-first";
        QTest::newRow("toggle without icon") << "外币格式" << "";
    }
    void commandIcons()
    {
        QFETCH(QString, caption);
        QFETCH(QString, theme);
        // Accelerator marks and key hints do not stop the match, as "&查询(F2)" shows.
        QCOMPARE(commandIconName(caption), theme);
        const QIcon icon = commandIcon(caption);
        // The icon is null exactly when no theme name is mapped.
        QCOMPARE(icon.isNull(), theme.isEmpty());
        if (!theme.isEmpty())
            QCOMPARE(icon.name(), theme);
    }

    // The tool's window: a choice made in one is there in the next, and the
    // one-run option of the first stays out of the user's settings.
    void choicesReachTheNextWindow_data()
    {
        QTest::addColumn<QString>("choice");
        // One row per choice, named by the choice itself.
        for (const char *c : {"外币格式", "汇总凭证", "科目字体", "打印比率", "上边距", "单位", "套打格式名"})
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    void choicesReachTheNextWindow()
    {
        QFETCH(QString, choice);
        QTemporaryDir userDir;
        // A private user store takes the choices and Dyds; the guard reinstalls the previous store
        // even when a check returns early.
        const auto before = SettingsStore::install(std::make_shared<SettingsStore>(userDir.path()));
        const auto restore = qScopeGuard([&] { SettingsStore::install(before); });
        TestDatabase db;
        // Two transfers, of 2 and 3 lines.
        addTransfers(db.connection(), {2, 3});
        // The overlay editor opens with the print right.
        db->Execute(QStringLiteral("insert into Lz_fQxjc (模块,功能,结果) values ('凭证','打印设置','-1')"));
        QString chosen;
        {
            // The first window is closed at the end of this block, before the next opens.
            ToolWindow first(db);
            QVERIFY(first.window);
            const QString was = observed(choice, first);
            choose(choice, first);
            chosen = observed(choice, first);
            // The choice must change the observed value, or the comparison in the next window
            // would pass trivially.
            QVERIFY2(chosen != was, qPrintable(chosen));
        }
        ToolWindow next(db);
        QVERIFY(next.window);
        QCOMPARE(observed(choice, next), chosen);
        // Dyds, forced on by ToolWindow as a one-run option, must not reach the user's store.
        QVERIFY(!SettingsStore::instance().flag(next.state().optionApp(), PzState::optionSection(), QStringLiteral("Dyds")));
    }

    // A zoom the host stored that the menu does not offer (200%) opens the
    // window at that zoom with no zoom item checked.
    void storedZoomOffTheMenu()
    {
        QTemporaryDir userDir;
        const auto before = SettingsStore::install(std::make_shared<SettingsStore>(userDir.path()));
        const auto restore = qScopeGuard([&] { SettingsStore::install(before); });
        TestDatabase db;
        addTransfers(db.connection(), {2, 3});
        {
            PzState host; // kept under whether overlay printing is available: both
            // The host state stores a rate of 2; only what it stored outlives the block.
            host.setRate(2);
            host.Sftd = true;
            host.setRate(2);
        }
        ToolWindow run(db);
        QVERIFY(run.window);
        // The window opens at 2.0 although no zoom item offers 200%.
        QCOMPARE(run.state().Rate(), 2.0);
        // No item of the zoom group is checked, not even 100% as a fallback.
        for (QAction *a : run.window->action(QStringLiteral("actZoom100"))->actionGroup()->actions())
            QVERIFY2(!a->isChecked(), qPrintable(a->objectName()));
    }

    // A host that prints without showing the window: the continuous run's
    // second controller does not load one (it would outlive that controller).
    void printingWithoutWindowLoadsNone()
    {
        TestDatabase db;
        addTransfers(db.connection(), {2, 7});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
        WindowOpener *opener = CPreviewAccess::windowOpener();
        // The opener is cleared only while the facade is built, so its session starts without one,
        // and is restored right after.
        CPreviewAccess::setWindowOpener(nullptr);
        CPreview preview;
        CPreviewAccess::setWindowOpener(opener);
        // Print jobs of this session are written to all.pdf.
        CPreviewAccess::session()->setPrinter([pdf] { return PrinterPrintObject::toPdf(pdf); });
        open(preview, db);
        // Setting the opener after open must not load a window by itself.
        CPreviewAccess::session()->setWindowOpener(opener);
        QVERIFY(!loadedWindow());
        preview.PrintLxdy();
        QVERIFY(!loadedWindow());
        // 3 pages: one for the 2-line voucher and two for the 7-line one.
        QCOMPARE(test::pdfPages(pdf), 3);
        preview.Closeme();
    }

    // Vouchers of one, three and one pages, moved through with the keys.
    void navigation_data()
    {
        QTest::addColumn<QString>("before"); // D PageDown, U PageUp, H Ctrl+Home, E Ctrl+End
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("page"); // 0: a one-page voucher
        QTest::addColumn<bool>("unchanged");
        QTest::addColumn<QString>("described"); // the picture's accessible description
        QTest::newRow("Ctrl+Home on the first page does nothing") << "" << "H" << 1 << 0 << true << "转-0001, 第1页 共1页";
        QTest::newRow("PageUp on the first page does nothing") << "" << "U" << 1 << 0 << true << "转-0001, 第1页 共1页";
        // The page column is the page within the voucher; 0 marks a one-page voucher whose page
        // state is not checked.
        QTest::newRow("PageDown into a long voucher shows its page 1") << "" << "D" << 2 << 1 << false
                                                                       << "转-0002, 第1页 共3页";
        QTest::newRow("PageDown on page 2 of 3 shows page 3") << "DD" << "D" << 2 << 3 << false << "转-0002, 第3页 共3页";
        QTest::newRow("PageUp on page 3 of 3 shows page 2") << "DDD" << "U" << 2 << 2 << false << "转-0002, 第2页 共3页";
        // Paging up from a voucher's first page goes to the previous voucher's last page.
        QTest::newRow("PageUp on the third voucher shows the second's last page") << "DDDD" << "U" << 2 << 3 << false
                                                                                  << "转-0002, 第3页 共3页";
        QTest::newRow("PageDown on the last page of the last voucher does nothing") << "DDDD" << "D" << 3 << 0 << true
                                                                                    << "转-0003, 第1页 共1页";
        QTest::newRow("Ctrl+End shows the last voucher") << "" << "E" << 3 << 0 << false << "转-0003, 第1页 共1页";
        QTest::newRow("Ctrl+Home from the last voucher shows the first") << "E" << "H" << 1 << 0 << false
                                                                         << "转-0001, 第1页 共1页";
    }
    void navigation()
    {
        QFETCH(QString, before);
        QFETCH(QString, key);
        QFETCH(int, record);
        QFETCH(int, page);
        QFETCH(bool, unchanged);
        QFETCH(QString, described);
        Preview pv;
        QVERIFY(pv.window);
        pv.keys(before);
        // The cache key changes with new image data, so an equal key afterwards means nothing was
        // redrawn.
        const qint64 picture = pv.window->picture()->image().cacheKey();
        pv.keys(key);
        QCOMPARE(pv.state().CurrentRecord, record);
        // MorePages and PageNo are checked only for the multi-page voucher.
        if (page > 0) {
            QVERIFY(pv.state().MorePages);
            QCOMPARE(pv.state().PageNo, page);
        }
        QCOMPARE(pv.window->picture()->image().cacheKey() == picture, unchanged);
        // Label 0 follows the voucher, not the page.
        QCOMPARE(pv.window->pageLabel(0)->text(), QStringLiteral("第%1页").arg(record));
        QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(pv.window->picture());
        QVERIFY(!shown->text(QAccessible::Name).isEmpty());
        // The description names voucher and page, e.g. "转-0002, 第3页 共3页"; the name only has to
        // exist.
        QCOMPARE(shown->text(QAccessible::Description), described);
    }

    // A screen reader finds a name on every control of the window, its menus and its panels.
    void accessibleNames_data()
    {
        QTest::addColumn<int>("panel"); // -1 none (the window and its menus), 0/1 overlay editor, 2 query panel
        QTest::addColumn<QString>("language");
        // Four surfaces in each language give 8 rows.
        for (const char *language : {"Chinese", "English"}) {
            QTest::addRow("window and menus, %s", language) << -1 << language;
            QTest::addRow("receipt overlay editor, %s", language) << 0 << language;
            QTest::addRow("transfer overlay editor, %s", language) << 1 << language;
            QTest::addRow("query panel, %s", language) << 2 << language;
        }
    }
    void accessibleNames()
    {
        QFETCH(int, panel);
        QFETCH(QString, language);
        // The scope is set before Preview so the window is built in that language.
        RunLanguageScope scope(language);
        if (!scope.ready())
            QSKIP("the tool's English translation is not built");
        Preview pv;
        QVERIFY(pv.window);
        QVERIFY(openPanel(pv, panel));
        QStringList missing = unnamed(QAccessible::queryAccessibleInterface(pv.window), false);
        // The window's own walk skips its closed menus as invisible, so for the bare window each
        // menu is walked as a hidden root.
        if (panel < 0) {
            for (QMenu *m : pv.window->findChildren<QMenu *>())
                missing += unnamed(QAccessible::queryAccessibleInterface(m), true);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    }

    // Each surface of the window shows the run's language.
    void languageSurfaces_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("surface");
        QTest::addColumn<QString>("expected");
        // The surface numbers 0–5 follow this order; the switch below uses the same numbers.
        enum { Menus, Tooltips, MessageBox, QueryPanel, Progress, PageWords };
        const struct
        {
            int surface;
            const char *name;
            const char *chinese;
            const char *english;
        } rows[] = {
            {Menus, "menu", "打印管理", "Printing"},
            {Tooltips, "toolbar tooltip", "下页(PageDown)", "Next (PageDown)"},
            {MessageBox, "message box", "警告 / 日期输入有误，请检查！", "Warning / The date is not valid. Please check!"},
            {QueryPanel, "query panel", "开始日期", "Start date"},
            {Progress, "progress window", "打印凭证 / 第 %v 页，共 %m 页", "Printing vouchers / Page %v of %m"},
            {PageWords, "page words", "第1页 共1页", "Page 1 of 1"},
        };
        // Two rows per surface, 12 in all.
        for (const auto &row : rows) {
            QTest::addRow("%s, Chinese", row.name) << "Chinese" << row.surface << QString::fromUtf8(row.chinese);
            QTest::addRow("%s, English", row.name) << "English" << row.surface << QString::fromUtf8(row.english);
        }
    }
    void languageSurfaces()
    {
        QFETCH(QString, language);
        QFETCH(int, surface);
        QFETCH(QString, expected);
        RunLanguageScope scope(language);
        if (!scope.ready())
            QSKIP("the tool's English translation is not built");
        Preview pv;
        QVERIFY(pv.window);
        QStringList shown;
        switch (surface) {
        case 0:
            // Any menu title may match, e.g. English "Printing".
            for (QMenu *m : pv.window->findChildren<QMenu *>())
                shown << m->title();
            break;
        case 1:
            // Tooltips of the eight toolbar buttons, indexes 0–7.
            for (int i = 0; i < 8; ++i)
                shown << pv.window->toolbarButton(i)->toolTip();
            break;
        case 2: {
            // The box is built with the Chinese texts and read after show, so any translation must
            // have been applied by then.
            QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"), QStringLiteral("日期输入有误，请检查！"),
                            QMessageBox::Ok, pv.window);
            box.show();
            shown << box.windowTitle() + QStringLiteral(" / ") + box.text();
            break;
        }
        case 3:
            QVERIFY(openPanel(pv, 2));
            for (QLabel *l : pv.window->queryPanel()->findChildren<QLabel *>())
                shown << l->text();
            break;
        case 4: {
            PrintProgressWindow *progress = pv.window->progressWindow();
            progress->show();
            // The bar's format string with %v and %m unexpanded is compared, not a filled-in text.
            shown << progress->windowTitle() + QStringLiteral(" / ") + progress->findChild<QProgressBar *>()->format();
            progress->hide();
            break;
        }
        default:
            // Surface 5: the part of the picture's description after its last ", ", e.g. "第1页 共1页"
            // from "转-0001, 第1页 共1页".
            shown << pv.window->picture()->accessibleDescription().section(QStringLiteral(", "), -1);
        }
        // Every shown text is printed, separated by " | ", when none matches.
        QVERIFY2(shown.contains(expected), qPrintable(shown.join(QStringLiteral(" | "))));
    }

    // The toolbar is reached by Tab from the page and the arrows walk it, wrapping at its
    // ends; the focused button shows it.
    void toolbarByKeyboard()
    {
        Preview pv;
        QVERIFY(pv.window);
        QList<QToolButton *> usable;
        for (int i = 0; i < 8; ++i) {
            QToolButton *b = pv.window->toolbarButton(i);
            // Every button, usable or not, must accept Tab focus.
            QCOMPARE(b->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
            // Only visible, enabled buttons are expected to be reached.
            if (b->isVisible() && b->isEnabled())
                usable << b;
        }
        QVERIFY(usable.size() > 2);
        pv.window->picture()->setFocus();
        QSet<QWidget *> reached;
        // Whatever holds focus after each of 40 Tab presses is collected; every usable button and
        // the picture must be among them.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        for (QToolButton *b : usable)
            QVERIFY2(reached.contains(b), qPrintable(b->objectName()));
        QVERIFY(reached.contains(pv.window->picture()));

        usable.first()->setFocus(Qt::TabFocusReason);
        // The neighbour is grabbed while unfocused, to compare with its focused look.
        const QImage unfocused = usable[1]->grab().toImage();
        QTest::keyClick(usable.first(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), usable[1]);
        // Focus must change the button's look, compared pixel by pixel.
        QVERIFY2(usable[1]->grab().toImage() != unfocused, "the focused button looks as before");
        QTest::keyClick(usable[1], Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), usable.first());
        // Left on the first usable button wraps round to the last.
        QTest::keyClick(usable.first(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), usable.last());
    }

    // Tab walks each panel's fields and out of it; Esc in a field closes the panel.
    void panelsByKeyboard_data()
    {
        QTest::addColumn<int>("panel");
        QTest::newRow("receipt overlay editor") << 0;
        QTest::newRow("transfer overlay editor") << 1;
        QTest::newRow("query panel") << 2;
    }
    void panelsByKeyboard()
    {
        QFETCH(int, panel);
        Preview pv;
        QVERIFY(pv.window);
        QVERIFY(openPanel(pv, panel));
        // Panel 2 is the query panel; 0 and 1 are overlay editors by index.
        QWidget *frame = panel == 2 ? pv.window->queryPanel() : pv.window->overlayPanel(panel);
        QVERIFY(frame->isVisible());
        QWidget *field = nullptr;
        // The first visible, enabled, Tab-focusable child in findChildren order.
        for (QWidget *w : frame->findChildren<QWidget *>())
            if (!field && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                field = w;
        QVERIFY(field);
        field->setFocus(Qt::TabFocusReason);
        QSet<QWidget *> inside;
        bool left = false;
        // Up to 200 Tab presses, stopping once focus leaves the frame; the widgets met inside are
        // collected.
        for (int i = 0; i < 200 && !left; ++i) {
            inside << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            left = !frame->isAncestorOf(QApplication::focusWidget());
        }
        QVERIFY(left);
        // More than two distinct widgets inside shows Tab walked the fields, not one spot.
        QVERIFY(inside.size() > 2);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Escape);
        // Esc hides the panel while the window stays loaded.
        QVERIFY(!frame->isVisible());
        QVERIFY(loadedWindow());
    }

    // 左边距 stops at 1700 and 0, 上边距 beyond 1100 and −1000; the value is stored.
    void offsets()
    {
        Preview pv;
        QVERIFY(pv.window);
        QAction *up = pv.window->action(QStringLiteral("actLeftUp"));
        QAction *down = pv.window->action(QStringLiteral("actLeftDown"));
        // Set at the upper limit directly: a further up step keeps 1700 and disables the action.
        pv.state().Leftnum = 1700;
        up->trigger();
        QCOMPARE(pv.state().Leftnum, 1700.0);
        QVERIFY(!up->isEnabled());
        down->trigger();
        // Each step is 50: 1700 goes to 1650, and up is enabled again.
        QCOMPARE(pv.state().Leftnum, 1650.0);
        QVERIFY(up->isEnabled());
        // The new value is stored as text under PzLeft in the option section.
        QCOMPARE(pv.option(QStringLiteral("PzLeft")), QStringLiteral("1650"));
        pv.window->action(QStringLiteral("actLeftReset"))->trigger();
        // Reset brings Leftnum back to 800 and the shared windowLeft to 0.
        QCOMPARE(pv.state().Leftnum, 800.0);
        QCOMPARE(pv.state().shared().windowLeft, 0.0);

        QAction *topUp = pv.window->action(QStringLiteral("actTopUp"));
        pv.state().Topnum = 1100;
        topUp->trigger(); // 1100 is not beyond the limit: one more step
        QCOMPARE(pv.state().Topnum, 1150.0);
        // Now beyond 1100, the next up step is refused and the action disabled.
        topUp->trigger();
        QCOMPARE(pv.state().Topnum, 1150.0);
        QVERIFY(!topUp->isEnabled());
        // The refused step leaves 1150 stored under PzTop.
        QCOMPARE(pv.option(QStringLiteral("PzTop")), QStringLiteral("1150"));
    }

    // A right click on the picture opens the pop-up of its region.
    void rightClickRegions_data()
    {
        QTest::addColumn<int>("x"); // twips
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("menu");
        QTest::newRow("x 1300, y 1000: 上边距") << 1300 << 1000 << "mnuTop";
        QTest::newRow("x 1000, y 1300: 左边距") << 1000 << 1300 << "mnuLeft";
        QTest::newRow("x 1300, y 1300: 打印比率") << 1300 << 1300 << "mnuZoom";
        QTest::newRow("x 500, y 500: nothing") << 500 << 500 << "";
    }
    void rightClickRegions()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, menu);
        Preview pv;
        QVERIFY(pv.window);
        // Twips become pixels at 15 per pixel at rate 1: 1300 twips → 86 px, 500 → 33.
        QTest::mouseClick(pv.window->picture(), Qt::RightButton, {}, QPoint(x / 15, y / 15));
        QWidget *popup = QApplication::activePopupWidget();
        // The pop-up's object name tells the region; no pop-up gives an empty name.
        QCOMPARE(popup ? popup->objectName() : QString(), menu);
        // The zoom pop-up shows 100% checked, the rate Preview set.
        if (menu == QLatin1String("mnuZoom"))
            QVERIFY(pv.window->action(QStringLiteral("actZoom100"))->isChecked());
        // Closed so the pop-up does not take later input.
        if (popup)
            popup->close();
    }

    // Esc closes the open panel first, then the window.
    void escape()
    {
        Preview pv;
        QVERIFY(pv.window);
        QTest::keyClick(pv.window, Qt::Key_F2);
        QVERIFY(pv.window->queryPanel()->isVisible());
        QTest::keyClick(pv.window, Qt::Key_Escape);
        QVERIFY(!pv.window->queryPanel()->isVisible());
        QVERIFY(loadedWindow());
        QVERIFY(pv.window->isVisible());
        // The overlay editor opens only with the print right.
        pv.db->Execute(QStringLiteral("insert into Lz_fQxjc (模块,功能,结果) values ('凭证','打印设置','-1')"));
        // F5 opens overlay editor 1 now that the right is granted.
        QTest::keyClick(pv.window, Qt::Key_F5);
        QVERIFY(pv.window->overlayPanel(1)->isVisible());
        QTest::keyClick(pv.window, Qt::Key_Escape);
        QVERIFY(!pv.window->overlayPanel(1)->isVisible());
        QVERIFY(loadedWindow());
        // The editor filters the picture's events and reads the window: it must
        // be gone before the window, half destroyed, deletes the picture.
        QObject watch;
        QStringList gone;
        // The connections use watch as context, so they are dropped when watch goes out of scope.
        connect(OverlayPanel::of(*pv.window, 1), &QObject::destroyed, &watch, [&] { gone << QStringLiteral("editor"); });
        connect(pv.window->picture(), &QObject::destroyed, &watch, [&] { gone << QStringLiteral("picture"); });
        // With no panel open, the third Esc closes the window.
        QTest::keyClick(pv.window, Qt::Key_Escape);
        QVERIFY(!loadedWindow());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The editor's destruction must come before the picture's.
        QCOMPARE(gone, QStringList({QStringLiteral("editor"), QStringLiteral("picture")}));
    }

    // Printer setup needs the print right; without it no dialog opens.
    void printerSetupNeedsTheRight()
    {
        Preview pv;
        QVERIFY(pv.window);
        int dialogs = 0;
        // A dialog opened by mistake is counted and closed, not waited for.
        QTimer closer;
        // Polled every 50 ms while F12 is handled, since a modal dialog would block keyClick until
        // closed.
        connect(&closer, &QTimer::timeout, &closer, [&dialogs] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                ++dialogs;
                dialog->close();
            }
        });
        closer.start(50);
        QTest::keyClick(pv.window, Qt::Key_F12);
        closer.stop();
        QCOMPARE(dialogs, 0);
        // Exactly one prompt, recorded by the ScriptedPrompt instead of shown.
        QCOMPARE(m_prompt->log.size(), 1);
        QCOMPARE(m_prompt->log.constFirst().text, QStringLiteral("无此权限！"));
        QCOMPARE(m_prompt->log.constFirst().caption, QStringLiteral("提示"));
    }

    void zoom()
    {
        Preview pv;
        QVERIFY(pv.window);
        const int width = pv.window->picture()->width();
        pv.window->action(QStringLiteral("actZoom150"))->trigger();
        // Compared as float so the double rate matches 1.5 without rounding noise.
        QCOMPARE(float(pv.state().Rate()), 1.5f);
        // The picture widget grows with the rate, e.g. a width of 794 becomes qRound(794 × 1.5) =
        // 1191.
        QCOMPARE(pv.window->picture()->width(), qRound(width * 1.5));
        QVERIFY(pv.window->action(QStringLiteral("actZoom150"))->isChecked());
        QVERIFY(!pv.window->action(QStringLiteral("actZoom100"))->isChecked());
        // Zoom items form an exclusive group, so one check clears the others.
        QVERIFY(pv.window->action(QStringLiteral("actZoom150"))->actionGroup()->isExclusive());
    }

    // Each toolbar command is one action, the toolbar button's and the menu's
    // or key's alike, with its text, tooltip, icon and shortcut.
    void commandsAreActions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("menu"); // where the menu bar shows it; empty: toolbar and keys only
        QTest::newRow("首页") << 0 << "actFirst" << QKeySequence(Qt::CTRL | Qt::Key_Home) << "";
        QTest::newRow("上页") << 1 << "actPrevious" << QKeySequence(Qt::Key_PageUp) << "";
        QTest::newRow("下页") << 2 << "actNext" << QKeySequence(Qt::Key_PageDown) << "";
        QTest::newRow("末页") << 3 << "actLast" << QKeySequence(Qt::CTRL | Qt::Key_End) << "";
        QTest::newRow("打印") << 4 << "actPrint" << QKeySequence() << "";
        QTest::newRow("查询") << 5 << "actQuery" << QKeySequence(Qt::Key_F2) << "menubar";
        QTest::newRow("返回") << 6 << "actReturn" << QKeySequence() << "mnuManage";
        QTest::newRow("打开位图") << 7 << "actOpenPicture" << QKeySequence(Qt::Key_F4) << "mnuManage";
    }
    void commandsAreActions()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QKeySequence, key);
        QFETCH(QString, menu);
        Preview pv;
        QVERIFY(pv.window);
        // Each command is looked up by object name and must exist.
        QAction *a = pv.window->action(name);
        QVERIFY(a);
        QToolButton *button = pv.window->toolbarButton(index);
        // The toolbar button runs the same QAction, not a copy.
        QCOMPARE(button->defaultAction(), a);
        QCOMPARE(a->shortcut(), key);
        QVERIFY(!a->text().isEmpty());
        QCOMPARE(button->toolTip(), a->toolTip());
        // The button's accessible name comes from the action's text and its description from the
        // tooltip.
        QCOMPARE(button->accessibleName(), a->text());
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description), a->toolTip());
        QVERIFY(!button->icon().isNull());
        // "menubar" means a top-level item of the menu bar; any other non-empty value names a
        // menu.
        if (menu == QLatin1String("menubar"))
            QVERIFY(pv.window->menuBar()->actions().contains(a));
        else if (!menu.isEmpty())
            QVERIFY(pv.window->menu(menu)->actions().contains(a));
        // The facade's index runs the same action (printing, 返回 and the file dialog left out).
        if (index >= 4 && index != 5)
            return;
        int triggered = 0;
        connect(a, &QAction::triggered, pv.window, [&triggered] { ++triggered; });
        // Only indexes 0–3 and 5 reach here; Comclick by toolbar index must trigger the action
        // exactly once.
        pv.window->Comclick(index);
        QCOMPARE(triggered, 1);
    }

    // 打印当前页 in the other mode leaves the page as it was drawn before,
    // on the stored paper of its print type, and shows the printed mark.
    void printPageKeepsThePicture_data()
    {
        QTest::addColumn<bool>("overlayMode");
        QTest::addColumn<int>("key");
        QTest::newRow("F8 in normal mode") << false << int(Qt::Key_F8);
        QTest::newRow("F9 in overlay mode") << true << int(Qt::Key_F9);
        QTest::newRow("F9 in normal mode") << false << int(Qt::Key_F9);
    }
    void printPageKeepsThePicture()
    {
        QFETCH(bool, overlayMode);
        QFETCH(int, key);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        Preview pv;
        QVERIFY(pv.window);
        // Jobs of this session are written to page.pdf.
        CPreviewAccess::session()->setPrinter([pdf] { return PrinterPrintObject::toPdf(pdf); });
        // actPztd switches to overlay mode before the page is printed.
        if (overlayMode)
            pv.window->action(QStringLiteral("actPztd"))->trigger();
        QCOMPARE(pv.state().Pztd, overlayMode);
        pv.keys(QStringLiteral("D")); // voucher 2, page 1 of 3
        // Converted to RGB32 so the later comparison checks pixels, not formats.
        const QImage before = pv.window->picture()->image().convertToFormat(QImage::Format_RGB32);
        const QString labels = pv.window->pageLabel(0)->text() + pv.window->pageLabel(1)->text();
        QCOMPARE(pv.printedFlag(2), 0);
        QVERIFY(!pv.window->printedMark()->isVisible());
        QTest::keyClick(pv.window, Qt::Key(key));
        // One page printed, whichever key and mode.
        QCOMPARE(test::pdfPages(pdf), 1);
        QCOMPARE(pv.state().Pztd, overlayMode);
        QCOMPARE(pv.window->picture()->image().convertToFormat(QImage::Format_RGB32), before);
        QCOMPARE(pv.window->pageLabel(0)->text() + pv.window->pageLabel(1)->text(), labels);
        // The printed voucher's flag is -1 in the database.
        QCOMPARE(pv.printedFlag(2), -1);
        QVERIFY(pv.window->printedMark()->isVisible());
        // Away and back: the mark stays with the voucher.
        QTRY_VERIFY(pv.window->isActiveWindow());
        pv.keys(QStringLiteral("E"));
        QCOMPARE(pv.state().CurrentRecord, 3);
        QVERIFY(!pv.window->printedMark()->isVisible());
        pv.keys(QStringLiteral("U"));
        QCOMPARE(pv.state().CurrentRecord, 2);
        QVERIFY(pv.window->printedMark()->isVisible());
        // A list read again says what the database says, not what this window printed.
        CPreviewAccess::controller()->connection()->Execute(QStringLiteral("update [05凭证相关内容A] set 是否打印=0"));
        QVERIFY(CPreviewAccess::controller()->OpenList(false));
        pv.keys(QStringLiteral("D"));
        QCOMPARE(pv.state().CurrentRecord, 2);
        QVERIFY(!pv.window->printedMark()->isVisible());
    }

    // F9 and the toolbar's 打印 print on the paper stored for normal printing,
    // not on the queue's default.
    void printPageOnStoredPaper_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("F9") << "F9";
        QTest::newRow("toolbar 打印") << "toolbar";
    }
    void printPageOnStoredPaper()
    {
        QFETCH(QString, command);
        const QString cups = qEnvironmentVariable("KORVADA_CUPS_DIR");
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || cups.isEmpty())
            QSKIP("needs the private CUPS scheduler that scripts/test.sh starts");
        const QString out = cups + QStringLiteral("/out/voucher.pdf");
        QFile::remove(out);
        Preview pv;
        QVERIFY(pv.window);
        // Stored from the current printer on A5; the job's printer starts on the queue's default.
        PrinterPrintObject &current = CurrentPrinter::get();
        const int paper = current.PaperSize();
        current.setPaperSize(11);
        QVERIFY(CPreviewAccess::controller()->printerSetup(0, false, nullptr));
        current.setPaperSize(paper);
        // Jobs go to the korvada-pdf queue, whose output the test expects in
        // KORVADA_CUPS_DIR/out/voucher.pdf.
        CPreviewAccess::session()->setPrinter([] { return std::make_shared<PrinterPrintObject>(QStringLiteral("korvada-pdf")); });
        if (command == QLatin1String("F9"))
            QTest::keyClick(pv.window, Qt::Key_F9);
        else
            QTest::mouseClick(pv.window->toolbarButton(4), Qt::LeftButton);
        // The queue may take up to 20 s to write the file.
        QTRY_VERIFY_WITH_TIMEOUT(test::pdfPages(out) == 1, 20000);
        const QSizeF page = firstPageMm(out);
        // Independent of orientation: the shorter side must be within 1 mm of 148 and the longer
        // within 1 mm of 210.
        QVERIFY2(std::abs(std::min(page.width(), page.height()) - 148) < 1
                     && std::abs(std::max(page.width(), page.height()) - 210) < 1,
                 qPrintable(QStringLiteral("%1 × %2 mm").arg(page.width()).arg(page.height())));
    }

    // The page scrolls under the toolbar strip: scroll bars when it is larger
    // than the window, the strip drawn whole, wheel and arrows scroll, Ctrl+wheel zooms.
    void scrolling_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("bars");
        QTest::newRow("50%: the page fits") << 50 << false;
        QTest::newRow("150%: scroll bars") << 150 << true;
    }
    void scrolling()
    {
        QFETCH(int, percent);
        QFETCH(bool, bars);
        Preview pv;
        QVERIFY(pv.window);
        // A fixed window size makes the zoom alone decide whether the page fits.
        pv.window->resize(1000, 700);
        QTRY_COMPARE(pv.window->size(), QSize(1000, 700));
        pv.window->action(QStringLiteral("actZoom%1").arg(percent))->trigger();
        QScrollArea *scroller = pv.window->pageScroller();
        // QTRY because layout and scroll bar visibility settle through events.
        QTRY_COMPARE(scroller->horizontalScrollBar()->isVisible(), bars);
        QTRY_COMPARE(scroller->verticalScrollBar()->isVisible(), bars);
        // Nothing of the page is drawn over the strip.
        GradientPanel *strip = pv.window->toolbarStrip();
        const QImage window = pv.window->grab().toImage();
        const QImage alone = strip->grab().toImage();
        const QPoint at = strip->mapTo(pv.window, QPoint(0, 0));
        const QRect shown = QRect(at, alone.size()).intersected(window.rect());
        // The strip grabbed alone must equal the same rectangle of the whole window's grab,
        // clipped to the window, so no page pixels are painted over it.
        QCOMPARE(window.copy(shown), alone.copy(QRect(QPoint(0, 0), shown.size())));
        // The scroll area starts below the strip.
        QVERIFY(scroller->geometry().top() >= strip->geometry().bottom());
        if (!bars)
            return;
        QScrollBar *vertical = scroller->verticalScrollBar();
        vertical->setValue(0); // the offsets may have placed the page at either end
        // The Down arrow on the picture scrolls.
        QTest::keyClick(pv.window->picture(), Qt::Key_Down);
        QVERIFY(vertical->value() > 0);
        const int afterKey = vertical->value();
        // An angle delta of -120 is one wheel notch downwards.
        QWheelEvent wheel(QPointF(20, 20), pv.window->picture()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroller->viewport(), &wheel);
        QVERIFY(vertical->value() > afterKey);
        QWheelEvent zoomOut(QPointF(20, 20), pv.window->picture()->mapToGlobal(QPointF(20, 20)), QPoint(),
                            QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroller->viewport(), &zoomOut);
        // One notch with Ctrl zooms out one step: 150% → 140%.
        QCOMPARE(float(pv.state().Rate()), 1.4f);
        QVERIFY(pv.window->action(QStringLiteral("actZoom140"))->isChecked());
    }

    // 打印格式: stored keys, check marks and immediate or deferred redraws.
    void formatOptions()
    {
        Preview pv;
        QVERIFY(pv.window);
        pv.window->action(QStringLiteral("actFont80"))->trigger();
        // The font size is stored under LZ连接/PZDYFONT/SIZE.
        QCOMPARE(pv.setting(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE")),
                 QStringLiteral("80"));
        // Of the ten font sizes only 80 is checked.
        for (int p : {55, 60, 65, 70, 75, 80, 90, 100, 110, 120})
            QCOMPARE(pv.window->action(QStringLiteral("actFont%1").arg(p))->isChecked(), p == 80);

        QAction *foreign = pv.window->action(QStringLiteral("actDygs"));
        foreign->trigger();
        // The stored option is 1 while the state reports 3; switched off, both give 0.
        QCOMPARE(pv.option(QStringLiteral("Dygs")), QStringLiteral("1"));
        QCOMPARE(pv.state().Dygs(), 3);
        foreign->trigger();
        QCOMPARE(pv.option(QStringLiteral("Dygs")), QStringLiteral("0"));
        QCOMPARE(pv.state().Dygs(), 0);

        // The transfer's accent green goes at once.
        const QRgb green = qRgb(0, 255, 0);
        // More than 100 pure green pixels before the change.
        QVERIFY(countPixels(pv.window->picture()->image(), green) > 100);
        pv.window->action(QStringLiteral("actDyds"))->trigger();
        QCOMPARE(pv.option(QStringLiteral("Dyds")), QStringLiteral("1"));
        // Dyds redraws at once, leaving no pure green pixel.
        QCOMPARE(countPixels(pv.window->picture()->image(), green), 0);

        // 不打印明细代码 waits for the next draw.
        const qint64 before = pv.window->picture()->image().cacheKey();
        pv.window->action(QStringLiteral("actMxdm"))->trigger();
        QCOMPARE(pv.option(QStringLiteral("Mxdm")), QStringLiteral("1"));
        QVERIFY(pv.state().Mxdm);
        // The picture keeps its cache key, so no redraw happened.
        QCOMPARE(pv.window->picture()->image().cacheKey(), before);

        // 汇总凭证 shows the summary controls with the stored level.
        SettingsStore::instance().setValue(pv.state().summaryApp(), QStringLiteral("HZPZ"), QStringLiteral("HZJS"),
                                           QStringLiteral("0"));
        pv.window->action(QStringLiteral("actHzpz"))->trigger();
        QVERIFY(pv.window->summaryLevel()->isVisible());
        // A stored level of 0 shows as 1.
        QCOMPARE(pv.window->summaryLevel()->text(), QStringLiteral("1"));
        pv.window->action(QStringLiteral("actHzpz"))->trigger();
        // Toggling 汇总凭证 off hides the summary controls again.
        QVERIFY(!pv.window->summaryLevel()->isVisible());
    }

    // The options are read at load: a new window starts with the stored ones.
    void optionsReadAtLoad()
    {
        // A temporary PzState only supplies the option app's name.
        const QString app = PzState().optionApp();
        SettingsStore &s = SettingsStore::instance();
        // The values are stored before the window loads, which is when they are read.
        s.setValue(app, PzState::optionSection(), QStringLiteral("DyJZ"), QStringLiteral("1"));
        s.setValue(app, PzState::optionSection(), QStringLiteral("Dygs"), QStringLiteral("1"));
        s.setValue(app, PzState::optionSection(), QStringLiteral("PzLeft"), QStringLiteral("900"));
        s.setValue(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"), QStringLiteral("90"));
        Preview pv;
        QVERIFY(pv.window);
        QVERIFY(pv.state().sfDyjz);
        // The stored Dygs of 1 gives the state's value 3.
        QCOMPARE(pv.state().Dygs(), 3);
        QCOMPARE(pv.state().Leftnum, 900.0);
        QVERIFY(pv.window->action(QStringLiteral("actDyJZ"))->isChecked());
        QVERIFY(pv.window->action(QStringLiteral("actFont90"))->isChecked());
        QVERIFY(!pv.window->action(QStringLiteral("actFont100"))->isChecked());
        // The keys are removed and the font size set back to 100 for later tests.
        for (const char *key : {"DyJZ", "Dygs", "PzLeft"})
            s.remove(app, PzState::optionSection(), QString::fromLatin1(key));
        s.setValue(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"), QStringLiteral("100"));
    }

    // F9 prints the page on screen, F11 every page of every voucher, to the
    // private CUPS queue; a cancel after the first page marks nothing.
    void printing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("pages");
        // Serials whose 是否打印 must be -1 after the run.
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QString>("text"); // on the first printed page
        QTest::newRow("F9 on page 2 of the long voucher") << "F9" << 1 << QList<int>{2} << "摘要2-6";
        QTest::newRow("toolbar 打印 on page 2 of the long voucher") << "toolbar" << 1 << QList<int>{2} << "摘要2-6";
        QTest::newRow("F11, all vouchers") << "F11" << 5 << QList<int>{1, 2, 3} << "摘要1-1";
        QTest::newRow("F11 cancelled after the first page") << "cancel" << 0 << QList<int>{} << "";
    }
    void printing()
    {
        QFETCH(QString, command);
        QFETCH(int, pages);
        QFETCH(QList<int>, marked);
        QFETCH(QString, text);
        const QString server = qEnvironmentVariable("CUPS_SERVER");
        const QString cups = qEnvironmentVariable("KORVADA_CUPS_DIR");
        if (server.isEmpty() || cups.isEmpty())
            QSKIP("needs the private CUPS scheduler that scripts/test.sh starts");
        const QString out = cups + QStringLiteral("/out/voucher.pdf");
        QFile::remove(out);

        Preview pv;
        QVERIFY(pv.window);
        // Jobs go to the private CUPS queue korvada-pdf.
        CPreviewAccess::session()->setPrinter([] { return std::make_shared<PrinterPrintObject>(QStringLiteral("korvada-pdf")); });
        pv.keys(QStringLiteral("DD")); // voucher 2, page 2 of 3
        // Kept to check the run leaves the zoom as it was.
        const double rate = pv.state().Rate();
        if (command == QLatin1String("F9")) {
            QTest::keyClick(pv.window, Qt::Key_F9);
        } else if (command == QLatin1String("toolbar")) {
            QTest::mouseClick(pv.window->toolbarButton(4), Qt::LeftButton);
        } else {
            if (command == QLatin1String("cancel"))
                QTimer::singleShot(0, pv.window->progressWindow()->cancelButton(), &QPushButton::click);
            QTest::keyClick(pv.window, Qt::Key_F11);
        }
        // The window is left as it was: same page, rate, mode and target.
        QCOMPARE(pv.state().CurrentRecord, 2);
        QCOMPARE(pv.state().PageNo, 2);
        QCOMPARE(pv.state().Rate(), rate);
        QVERIFY(!pv.state().Pztd);
        // No print target stays set on the state after the run.
        QVERIFY(pv.state().PrtObject == nullptr);
        QVERIFY(!pv.window->progressWindow()->isVisible());
        // Only the expected serials are marked printed.
        for (int serial = 1; serial <= 3; ++serial)
            QCOMPARE(pv.printedFlag(serial) == -1, marked.contains(serial));
        if (pages == 0) {
            // With no pages expected, the test waits 1.5 s and accepts either no file or one with
            // no pages.
            QTest::qWait(1500);
            QVERIFY(!QFileInfo::exists(out) || test::pdfPages(out) <= 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(test::pdfPages(out) == pages, 20000);
        // 摘要2-6 on page 2 means five lines per page, 12 lines split 5 + 5 + 2; F11's five pages
        // begin with 摘要1-1.
        QVERIFY2(test::pdfPageTexts(out).value(0).contains(text), qPrintable(test::pdfPageTexts(out).value(0)));
    }

    // 打印记录 lists the runs newest first and a run's vouchers at their pages;
    // 从此页重打 on a voucher prints again the vouchers whose pages reach its
    // first page and logs them as reprints; the printed mark names that run.
    void reprintFromThePrintLog()
    {
        QTemporaryDir dir;
        int jobs = 0;
        Preview pv; // pages 1, 2-4 and 5
        QVERIFY(pv.window);
        // Each job writes runN.pdf with N counting jobs, so run3.pdf is the reprint.
        CPreviewAccess::session()->setPrinter(
            [&dir, &jobs] { return PrinterPrintObject::toPdf(dir.filePath(QStringLiteral("run%1.pdf").arg(++jobs))); });
        // The first job, F11, prints all three vouchers on five pages.
        QTest::keyClick(pv.window, Qt::Key_F11);
        QTRY_VERIFY(pv.window->isActiveWindow());
        pv.keys(QStringLiteral("E"));
        QTest::keyClick(pv.window, Qt::Key_F9); // a later run of one voucher
        QCOMPARE(jobs, 2);
        // Options changed since: the reprint draws as the run did, and leaves them be.
        const auto restore = qScopeGuard([&pv] {
            SettingsStore::instance().setValue(pv.state().optionApp(), PzState::optionSection(), QStringLiteral("Dygs"),
                                               QStringLiteral("0"));
            SettingsStore::instance().setValue(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"),
                                               QStringLiteral("100"));
        });
        pv.window->action(QStringLiteral("actDygs"))->trigger();
        pv.window->action(QStringLiteral("actFont120"))->trigger();
        // The font ratio after the change, to check the reprint leaves it.
        const double font = pv.state().shared().fontRatio;

        pv.window->action(QStringLiteral("actPrintLog"))->trigger();
        auto *dialog = pv.window->findChild<PrintLogDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // Runs are listed newest first; column 0 holds the run id.
        QAbstractItemModel *runs = dialog->runsView()->model();
        QCOMPARE(runs->rowCount(), 2);
        const qint64 first = runs->index(1, 0).data().toLongLong();
        QVERIFY(runs->index(0, 0).data().toLongLong() > first);
        // Column 7 counts a run's vouchers: 1 for the F9 run, 3 for the F11 run.
        QCOMPARE(runs->index(0, 7).data().toInt(), 1);
        QCOMPARE(runs->index(1, 7).data().toInt(), 3);

        // Selecting the older F11 run fills the voucher list.
        dialog->runsView()->setCurrentIndex(runs->index(1, 0));
        QAbstractItemModel *vouchers = dialog->vouchersView()->model();
        QList<QList<int>> listed; // first page, pages, serial
        for (int r = 0; r < vouchers->rowCount(); ++r)
            listed << QList<int>{vouchers->index(r, 0).data().toInt(), vouchers->index(r, 1).data().toInt(),
                                 vouchers->index(r, 3).data().toInt()};
        // Rows give first page, page count and serial: pages 1, 2–4 and 5.
        QCOMPARE(listed, (QList<QList<int>>{{1, 1, 1}, {2, 3, 2}, {5, 1, 3}}));

        auto *reprint = dialog->findChild<QPushButton *>(QStringLiteral("cmdReprintFromPage"));
        // Enabled only once a voucher is selected.
        QVERIFY(!reprint->isEnabled());
        dialog->vouchersView()->setCurrentIndex(vouchers->index(1, 2));
        QVERIFY(reprint->isEnabled());
        QTest::mouseClick(reprint, Qt::LeftButton);
        QCOMPARE(jobs, 3);
        // The reprint must raise no prompt.
        QVERIFY2(m_prompt->log.isEmpty(), qPrintable(m_prompt->log.value(0).text));

        const QString pdf = dir.filePath(QStringLiteral("run3.pdf"));
        const QStringList pages = test::pdfPageTexts(pdf);
        // Vouchers reaching voucher 2's first page onward are 2 and 3: 3 + 1 = 4 pages, voucher 1
        // left out.
        QCOMPARE(pages.size(), 4);
        QVERIFY(pages[0].contains(QStringLiteral("摘要2-1")));
        QVERIFY(pages[3].contains(QStringLiteral("摘要3-1")));
        QVERIFY(!pages.join(u' ').contains(QStringLiteral("摘要1-1")));
        const std::unique_ptr<Connection> check = pv.db.openAnother(QStringLiteral("CHECK"));
        PrintLog log(*check);
        const QList<LoggedRun> logged = log.runs();
        // The reprint is a third logged run and is listed first.
        QCOMPARE(logged.size(), 3);
        const LoggedRun &again = logged[0];
        QCOMPARE(again.output, pdf);
        QCOMPARE(again.pages, 4);
        QList<QList<int>> reprinted; // serial, first page, reprint
        for (const LoggedVoucher &v : log.vouchers(again.id))
            reprinted << QList<int>{int(v.serial), v.firstPage, int(v.reprint)};
        // Serial 2 starts on page 1 and serial 3 on page 4 of the reprint, both flagged as
        // reprints.
        QCOMPARE(reprinted, (QList<QList<int>>{{2, 1, 1}, {3, 4, 1}}));
        QCOMPARE(runs->rowCount(), 3);
        QCOMPARE(runs->index(0, 0).data().toLongLong(), again.id);
        // The reprint records dygs=0 as the F11 run had it, and its format equals that run's, the
        // oldest in the list.
        QVERIFY2(again.format.contains(QStringLiteral("dygs=0")), qPrintable(again.format));
        QCOMPARE(again.format, logged[2].format);
        // The options changed after the runs stay as chosen.
        QCOMPARE(pv.state().Dygs(), 3);
        QCOMPARE(pv.option(QStringLiteral("Dygs")), QStringLiteral("1"));
        QCOMPARE(pv.state().shared().fontRatio, font);
        QCOMPARE(pv.setting(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE")),
                 QStringLiteral("120"));

        // The mark of a reprinted voucher names the reprint.
        dialog->close();
        pv.window->activateWindow();
        QTRY_VERIFY(pv.window->isActiveWindow());
        pv.keys(QStringLiteral("U"));
        QCOMPARE(pv.state().CurrentRecord, 2);
        QVERIFY(pv.window->printedMark()->isVisible());
        // A ToolTip help event makes the mark fill in its tooltip before it is read.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), pv.window->printedMark()->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(pv.window->printedMark(), &help);
        const QString tip = pv.window->printedMark()->toolTip();
        QVERIFY(!again.workstation.isEmpty() && !again.operatorName.isEmpty());
        // The tip names the run's start to the minute, workstation, operator and output path.
        for (const QString &part : {again.started.toString(QStringLiteral("yyyy-MM-dd HH:mm")), again.workstation,
                                    again.operatorName, pdf})
            QVERIFY2(tip.contains(part), qPrintable(tip + QStringLiteral(" lacks ") + part));
    }

    // With the interface language English the whole window reads in English.
    void translation()
    {
        TestDatabase db;
        // The Language table pairs Chinese texts with English ones for this database.
        db->Execute(QStringLiteral("insert into Language (Chinese, English) values ('打印管理','Print'),"
                                   "('打印比率','Zoom'),('首页(^Home)','First (Ctrl+Home)'),('第','Page '),"
                                   "('页',''),('共','of '),('汇总级数','Summary levels')"));
        // LZ语言/财务/语言 selects English for the windows opened next.
        SettingsStore::instance().setValue(QStringLiteral("LZ语言"), QStringLiteral("财务"), QStringLiteral("语言"),
                                           QStringLiteral("English"));
        addTransfers(db.connection(), {2});
        {
            CPreview preview;
            open(preview, db);
            preview.ShowMe();
            auto *window = dynamic_cast<PreviewWindow *>(loadedWindow());
            QVERIFY(window);
            QCOMPARE(window->menu(QStringLiteral("mnuManage"))->title(), QStringLiteral("Print"));
            QCOMPARE(window->menu(QStringLiteral("mnuZoom"))->title(), QStringLiteral("Zoom"));
            QCOMPARE(window->toolbarButton(0)->toolTip(), QStringLiteral("First (Ctrl+Home)"));
            QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Label7"))->text(), QStringLiteral("Summary levels"));
            // The empty entry for 页 leaves it as it was, so 第1页 becomes "Page 1页".
            QCOMPARE(window->pageLabel(0)->text(), QStringLiteral("Page 1页"));
            // Untranslated texts stay.
            QCOMPARE(window->menu(QStringLiteral("mnuFormat"))->title(), QStringLiteral("打印格式"));
            preview.Closeme();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The language setting is removed so later windows open in Chinese.
        SettingsStore::instance().remove(QStringLiteral("LZ语言"), QStringLiteral("财务"), QStringLiteral("语言"));
    }

    // A host that sets up no opener runs headless until setShowWindow(true);
    // setShowWindow(false) before ShowMe keeps it so.
    void hostWindowSwitch_data()
    {
        QTest::addColumn<QList<bool>>("switches");
        QTest::addColumn<bool>("shown");
        QTest::newRow("never set") << QList<bool>{} << false;
        QTest::newRow("on") << QList<bool>{true} << true;
        QTest::newRow("on, then off") << QList<bool>{true, false} << false;
    }
    void hostWindowSwitch()
    {
        QFETCH(QList<bool>, switches);
        QFETCH(bool, shown);
        WindowOpener *opener = CPreviewAccess::windowOpener();
        // No opener, so the facade runs headless unless switched on.
        CPreviewAccess::setWindowOpener(nullptr);
        {
            TestDatabase db;
            addTransfers(db.connection(), {2});
            CPreview preview;
            // Switches are applied in order before open; only the last counts.
            for (bool on : switches)
                preview.setShowWindow(on);
            open(preview, db);
            preview.ShowMe();
            QCOMPARE(loadedWindow() != nullptr, shown);
            // The list is open at record 1 whether or not a window shows.
            QCOMPARE(CPreviewAccess::controller()->state().CurrentRecord, 1);
            preview.Closeme();
            QVERIFY(!loadedWindow());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The shared opener is restored for later tests.
        CPreviewAccess::setWindowOpener(opener);
    }

    // The gradient strip: colours of a fresh control, the refused direction,
    // and what the host form stores.
    void gradientPanel()
    {
        GradientPanel panel;
        panel.resize(200, 100);
        const QImage image = panel.grab().toImage();
        QCOMPARE(QColor(image.pixel(10, 0)), QColor(0x00, 0x80, 0xC0));             // Endcolor 0xC08000
        // Row b is the start colour exactly; the last visible row is one step before it.
        const QColor bottom(image.pixel(10, image.height() - 1));
        for (int part : {bottom.red(), bottom.green(), bottom.blue()})
            QVERIFY2(part >= 0xF3 - 3 && part <= 0xF3, qPrintable(bottom.name()));

        panel.setGradientDirection(5);
        // The refused value leaves the direction at 1 and raises one prompt.
        QCOMPARE(panel.GradientDirection(), 1);
        QCOMPARE(m_prompt->log.size(), 1);
        QCOMPARE(m_prompt->log.constFirst().text, QStringLiteral("The GradientDirection Property can be either 0 or 4"));
        panel.setGradientDirection(4);
        QCOMPARE(panel.GradientDirection(), 4);

        // Getred takes the low byte and GetBLUE the high byte: 0x123456 gives red 0x56, green
        // 0x34, blue 0x12.
        QCOMPARE(GradientPanel::Getred(0x123456), 0x56);
        QCOMPARE(GradientPanel::Getgreen(0x123456), 0x34);
        QCOMPARE(GradientPanel::GetBLUE(0x123456), 0x12);

        GradientPanel saved;
        saved.setRate(0.3f);
        QVariantMap bag;
        saved.writeProperties(bag);
        // Rate is not written to the bag.
        QVERIFY(!bag.contains(QStringLiteral("Rate")));
        QVERIFY(bag.contains(QStringLiteral("IncRate1"))); // 1 differs from the unsaved default 2
        GradientPanel read;
        read.readProperties({});
        // An empty bag leaves the read panel at Rate 0.3 and IncRate1 2.0.
        QCOMPARE(read.Rate(), 0.3f);
        QCOMPARE(read.IncRate1(), 2.0f);
    }

    // Under another software name the panel shows the configured picture
    // (half the panel wide) instead of the gradient, painted once.
    void gradientUnderAnotherSoftwareName()
    {
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString path = m_dir.filePath(QStringLiteral("brand.png"));
        QVERIFY(red.save(path));
        SettingsStore &s = SettingsStore::instance();
        // A software name other than the built-in one together with a picture path switches the
        // panel to the picture.
        s.setValue(QStringLiteral("Software"), QStringLiteral("Version"), QStringLiteral("Rjmc"), QStringLiteral("其他"));
        s.setValue(QStringLiteral("LZ连接"), QStringLiteral("System"), QStringLiteral("Picture"), path);
        QCOMPARE(GradientPanel::Getwsrjmc(), QStringLiteral("其他"));
        GradientPanel panel;
        panel.resize(200, 40);
        QImage image = panel.grab().toImage();
        // The settings are removed right after the first grab so later tests see the built-in
        // name.
        s.remove(QStringLiteral("Software"), QStringLiteral("Version"), QStringLiteral("Rjmc"));
        s.remove(QStringLiteral("LZ连接"), QStringLiteral("System"), QStringLiteral("Picture"));
        // At x 10 the 40 × 20 red picture shows; at x 150, past half of the 200-wide panel, white.
        QCOMPARE(QColor(image.pixel(10, 5)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(150, 5)), QColor(Qt::white)); // past half the width
        // Painted once: the built-in name back does not bring the gradient back.
        image = panel.grab().toImage();
        QCOMPARE(QColor(image.pixel(10, 5)), QColor(Qt::red));
    }

    // On a high-density screen the picture has that many pixels per screen pixel.
    void highDensityPicture()
    {
        // 1500 × 750 twips at 15 per pixel give 100 × 50 pixels.
        PicturePrintObject picture(1500, 750);
        QCOMPARE(picture.image().size(), QSize(100, 50));
        picture.setDevicePixelRatio(2);
        // A ratio of 2 doubles the pixels in each direction and records the ratio on the image.
        QCOMPARE(picture.image().size(), QSize(200, 100));
        QCOMPARE(picture.image().devicePixelRatio(), 2.0);
    }

    // 打开位图: the picture lies under the page at the top left (what Qt reads: jpg, bmp, png, ico).
    void backgroundPicture()
    {
        Preview pv;
        QVERIFY(pv.window);
        QImage blue(30, 30, QImage::Format_RGB32);
        blue.fill(QColor(0, 0, 200));
        const QString path = m_dir.filePath(QStringLiteral("background.bmp"));
        QVERIFY(blue.save(path));
        // A file that does not exist is refused.
        QVERIFY(!pv.window->openBackgroundPicture(m_dir.filePath(QStringLiteral("missing.bmp"))));
        QVERIFY(pv.window->openBackgroundPicture(path));
        // The picture's blue shows at (2, 2), the top left of the page.
        QCOMPARE(QColor(pv.window->picture()->image().pixel(2, 2)), QColor(0, 0, 200));
        // Opening a picture leaves the current voucher as it was.
        QCOMPARE(pv.state().CurrentRecord, 1);
    }

    // Different red and green parts still end exactly at the end colour.
    void gradientEndsAtEndColour()
    {
        GradientPanel panel;
        panel.setStartcolor(0x0000FF); // red
        panel.setEndcolor(0x00FF00);   // green
        panel.resize(50, 64);
        const QImage image = panel.grab().toImage();
        // The top row is exactly the end colour, as row 0 was in gradientPanel.
        QCOMPARE(QColor(image.pixel(5, 0)), QColor(0, 255, 0));
    }

private:
    // Holds the settings of the window test setup and the pictures tests write.
    QTemporaryDir m_dir;
    // Records each prompt's text and caption in its log instead of showing a message box.
    std::shared_ptr<ScriptedPrompt> m_prompt = std::make_shared<ScriptedPrompt>();
};

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
