/*
 * Drives the overlay position panel inside the real preview window opened through CPreviewAccess.
 * It checks the print right, which panel F5 opens, tab order and buddies, that no text is clipped,
 * unit switching, key filtering, redraw after an edit, the form underlay, calibration printing,
 * fitting, named formats, account codes and dragging. Each test builds an Editor, which seeds a
 * database, opens and shows the window and waits for it to be exposed, and closes it again on
 * destruction. The suite installs settings, the scripted prompt and the window opener once, and
 * init clears the prompt's log and answers before each test. Table checks use a separate
 * connection, so they see what the session wrote.
 */
#include "TestDatabase.h"
#include "TransferFixture.h"
#include "PanelFit.h"
#include "WindowTestSetup.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "facade/CPreviewAccess.h"
#include "output/FontAlias.h"
#include "output/PrinterPrintObject.h"
#include "output/RecordingPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayUnits.h"
#include "preview/OverlayPanel.h"
#include "preview/PreviewPicture.h"
#include "preview/PreviewWindow.h"
#include "render/OverlayFit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;
using korvada::test::addTransfers;

namespace {

// Two transfers in the real window, opened through the facade, with or without the print right.
struct Editor
{
    // Declared first, so it is built before the preview that opens another connection to it, and
    // destroyed after it.
    TestDatabase db;
    std::unique_ptr<CPreview> preview;
    PreviewWindow *window = nullptr;
    bool exposed = false;

    // printRight inserts the 打印设置 right unless the demo content already grants it; non-demo
    // databases get two added vouchers.
    explicit Editor(bool printRight = true, int dygs = 0, TestDatabase::Content content = TestDatabase::Content::Schema)
        : db(content)
    {
        if (printRight && content != TestDatabase::Content::Demo) // the demo grants it
            db->Execute(QStringLiteral("insert into Lz_fQxjc (模块,功能,结果) values ('凭证','打印设置','-1')"));
        if (content != TestDatabase::Content::Demo)
            addTransfers(db.connection(), {2, 3});
        preview = std::make_unique<CPreview>();
        preview->setRate(1);
        // The preview reads through its own connection named TESTWS.
        preview->setGetDb(db.openAnother(QStringLiteral("TESTWS")));
        preview->setDateStart(QStringLiteral("2026-11-01"));
        preview->setDateEnd(QStringLiteral("2026-11-30"));
        preview->Opendata();
        // Null if the session's host is not a PreviewWindow; tests then stop at
        // QVERIFY(ed.window).
        window = dynamic_cast<PreviewWindow *>(loadedWindow());
        if (window) {
            // dygs is set on the controller's state before ShowMe, so the shown window already
            // uses it.
            state().setDygs(dygs);
            preview->ShowMe();
            exposed = QTest::qWaitForWindowExposed(window);
        }
    }
    ~Editor()
    {
        // Closes, then delivers deferred deletes, so the window is really gone before the next
        // test opens another.
        preview->Closeme();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PzState &state() { return CPreviewAccess::controller()->state(); }
    OverlayPanel *open(int kind) { return OverlayPanel::open(*window, kind); }
    int count(const QString &sql)
    {
        // A fresh CHECK connection, so the count reflects the table rather than the preview's own
        // connection.
        return db.openAnother(QStringLiteral("CHECK"))->scalar(sql).toInt();
    }
};

// The overlay page of the current voucher drawn into a recording target.
QList<RecordingPrintObject::TextOp> overlayTexts(PreviewWindow &window, PzState &state)
{
    // Points drawing at a local recording target with Pztd on, so a single redraw yields the texts
    // with their positions. PrtObject is cleared before rec goes out of scope; Pztd stays true.
    RecordingPrintObject rec;
    state.Pztd = true;
    state.PrtObject = &rec;
    window.redraw();
    state.PrtObject = nullptr;
    return rec.texts();
}

const RecordingPrintObject::TextOp *dateText(const QList<RecordingPrintObject::TextOp> &texts)
{
    // A four-digit year, three blanks, two digits, two blanks, two digits. The returned pointer
    // points into texts and is valid only while that list lives.
    static const QRegularExpression date(QStringLiteral("^\\d{4}   \\d\\d  \\d\\d"));
    for (const auto &t : texts)
        if (date.match(t.text).hasMatch())
            return &t;
    return nullptr;
}

} // namespace

class TestOverlayPanel : public QObject
{
    Q_OBJECT

private:
    // Holds the settings file and the runtime folder for the whole suite.
    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedPrompt> m_prompt = std::make_shared<ScriptedPrompt>();

private slots:
    void initTestCase()
    {
        // setUpWindowTests is called once for the suite; without a valid folder nothing can be set
        // up.
        QVERIFY(m_dir.isValid());
        setUpWindowTests(m_dir, m_prompt);
    }

    void init()
    {
        // Both log and answers are shared by all tests, so they are emptied here.
        m_prompt->log.clear();
        m_prompt->answers.clear();
    }

    // The menu items and F5 need the print right; without it the panel stays hidden.
    void printRight_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("item"); // empty: F5
        QTest::newRow("收付凭证... without right") << false << "actEditorReceipt";
        QTest::newRow("F5 without right") << false << "";
        QTest::newRow("收付凭证... with right") << true << "actEditorReceipt";
        QTest::newRow("记帐凭证... with right") << true << "actEditorGeneral";
        QTest::newRow("F5 with right") << true << "";
    }
    void printRight()
    {
        QFETCH(bool, right);
        QFETCH(QString, item);
        Editor ed(right);
        QVERIFY(ed.window);
        if (item.isEmpty())
            QTest::keyClick(ed.window, Qt::Key_F5);
        else
            ed.window->action(item)->trigger();
        // An empty item stands for F5, which is expected to open panel 1, the same as
        // actEditorGeneral, for the vouchers Editor adds.
        const int kind = item == QLatin1String("actEditorReceipt") ? 0 : 1;
        QCOMPARE(ed.window->overlayPanel(kind)->isVisible(), right);
        QCOMPARE(ed.window->overlayPanel(1 - kind)->isVisible(), false);
        if (right) {
            QVERIFY(m_prompt->log.isEmpty());
            // With the right, the panel opens without a message and with focus on box 0.
            QVERIFY(OverlayPanel::of(*ed.window, kind)->box(0)->hasFocus());
        } else {
            // Without the right, one 提示 message 无此权限！ is shown and no panel appears.
            QCOMPARE(m_prompt->log.size(), 1);
            QCOMPARE(m_prompt->log.constFirst().text, QStringLiteral("无此权限！"));
            QCOMPARE(m_prompt->log.constFirst().caption, QStringLiteral("提示"));
        }
    }

    // F5 opens the panel whose positions the voucher on screen prints with.
    void f5OpensTheKindShown_data()
    {
        QTest::addColumn<QList<int>>("kinds"); // 收付转记类型 of the voucher paged to
        QTest::addColumn<int>("dyLx");
        QTest::addColumn<int>("panel");
        QTest::newRow("receipt") << QList<int>{0} << 0 << 0;
        QTest::newRow("payment") << QList<int>{1} << 0 << 0;
        QTest::newRow("transfer") << QList<int>{2} << 0 << 1;
        // With DyLx 1, a receipt or payment voucher opens panel 1 instead of panel 0.
        QTest::newRow("receipt printed as general") << QList<int>{0, 1} << 1 << 1;
    }
    void f5OpensTheKindShown()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(int, dyLx);
        QFETCH(int, panel);
        Editor ed(true, 0, TestDatabase::Content::Demo);
        QVERIFY(ed.window);
        ed.state().DyLx = dyLx;
        VoucherList &list = CPreviewAccess::controller()->list();
        auto kindShown = [&] { return list.value(QStringLiteral("收付转记类型")).toInt(); };
        // Pages forward at most TotalRecord times until a voucher of a wanted kind is shown; the
        // check after it fails if the demo has none.
        for (int n = 0; n < ed.state().TotalRecord && !kinds.contains(kindShown()); ++n)
            QTest::keyClick(ed.window, Qt::Key_PageDown);
        QVERIFY(kinds.contains(kindShown()));
        QTest::keyClick(ed.window, Qt::Key_F5);
        QVERIFY(ed.window->overlayPanel(panel)->isVisible());
        QVERIFY(!ed.window->overlayPanel(1 - panel)->isVisible());
    }

    // Tab walks the shown boxes in reading order and leaves each one ("Tab 7 Tab 8" fills two
    // boxes); every box has its caption as buddy and a name of its own.
    void tabOrderAndBuddies_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("dygs");
        QTest::newRow("receipt/payment local") << 0 << 0;
        QTest::newRow("transfer/general foreign") << 1 << 3;
    }
    void tabOrderAndBuddies()
    {
        QFETCH(int, kind);
        QFETCH(int, dygs);
        Editor ed(true, dygs);
        OverlayPanel *p = ed.open(kind);
        QVERIFY(p);
        QList<QWidget *> expected;
        // Expected order: the visible boxes by index, with hidden ones skipped, then button 0.
        for (int n = 0; n < OverlayPanels::Size; ++n)
            if (p->box(n)->isVisible())
                expected << p->box(n);
        expected << p->button(0);
        QList<QWidget *> walked;
        // Records the focus before each Tab, so the first entry is the widget focused when the
        // panel opened.
        for (int i = 0; i < expected.size(); ++i) {
            walked << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(walked, expected);

        // Each Tab leaves a box, so 7 and 8 land in boxes 1 and 2 and not in the boxes being left.
        p->box(0)->setFocus();
        QTest::keyClick(p->box(0), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_8);
        QCOMPARE(p->box(1)->text(), QStringLiteral("7"));
        QCOMPARE(p->box(2)->text(), QStringLiteral("8"));

        QList<QWidget *> named;
        for (QLabel *l : p->findChildren<QLabel *>())
            named << l->buddy();
        QSet<QString> names;
        // Every box except the trailing button must be some label's buddy. The set is as large as
        // the box count only if no two boxes share an accessible name.
        for (QWidget *box : expected.mid(0, expected.size() - 1)) {
            QVERIFY2(named.contains(box), qPrintable(box->objectName()));
            names.insert(box->accessibleName());
        }
        QCOMPARE(names.size(), expected.size() - 1);
    }

    // No text of the panel needs more room than it has, in either unit, in the
    // foreign rows, in English and at a larger font.
    void nothingClipped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("dygs");
        QTest::addColumn<bool>("millimetres");
        QTest::addColumn<bool>("english");
        QTest::addColumn<double>("scale");
        QTest::newRow("receipt/payment twips") << 0 << 0 << false << false << 1.0;
        QTest::newRow("transfer/general millimetres") << 1 << 0 << true << false << 1.0;
        QTest::newRow("receipt/payment foreign millimetres") << 0 << 3 << true << false << 1.0;
        QTest::newRow("transfer/general foreign twips") << 1 << 3 << false << false << 1.0;
        QTest::newRow("transfer/general foreign English") << 1 << 3 << true << true << 1.0;
        QTest::newRow("receipt/payment English") << 0 << 0 << false << true << 1.0;
        QTest::newRow("transfer/general foreign millimetres at 1.5") << 1 << 3 << true << false << 1.5;
        QTest::newRow("receipt/payment English at 1.5") << 0 << 0 << false << true << 1.5;
    }
    void nothingClipped()
    {
        QFETCH(int, kind);
        QFETCH(int, dygs);
        QFETCH(bool, millimetres);
        QFETCH(bool, english);
        QFETCH(double, scale);
        Editor ed(true, dygs);
        QWidget *frame = ed.window->overlayPanel(kind);
        // Scaled on the frame before opening, so the panel lays out at the larger font.
        test::scaleFont(frame, scale);
        OverlayPanel *p = ed.open(kind);
        QVERIFY(p);
        p->setMillimetres(millimetres);
        // A long negative value in each unit, so the sign and digits count toward the width the
        // box needs.
        p->box(0)->setText(millimetres ? QStringLiteral("-254.00") : QStringLiteral("-14400"));
        if (english)
            test::lengthenCaptions(frame);
        QVERIFY(ed.open(kind)); // again: the panel takes its new size
        // The frame and all its visible texty children are checked against their size hints.
        const QStringList clipped = test::clippedChildren(frame);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // Which column rows each panel shows in the local and the foreign format.
    void visibleRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("dygs");
        QTest::addColumn<QList<int>>("shown");
        // Only boxes 24-47 vary. Locally receipt/payment shows 24-32 without 28; in the foreign
        // format it shows 34-46 without 40, and transfer/general shows all of 34-47.
        QTest::newRow("receipt/payment local") << 0 << 0 << QList<int>{24, 25, 26, 27, 29, 30, 31, 32};
        QTest::newRow("transfer/general local") << 1 << 0 << QList<int>{24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
        QTest::newRow("receipt/payment foreign: six each")
            << 0 << 3 << QList<int>{34, 35, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46};
        QTest::newRow("transfer/general foreign: seven each")
            << 1 << 3 << QList<int>{34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};
    }
    void visibleRows()
    {
        QFETCH(int, kind);
        QFETCH(int, dygs);
        QFETCH(QList<int>, shown);
        Editor ed(true, dygs);
        OverlayPanel *panel = ed.open(kind);
        QVERIFY(panel);
        QList<int> visible;
        for (int n = 24; n < 48; ++n)
            if (panel->box(n)->isVisible())
                visible << n;
        QCOMPARE(visible, shown);
        // The foreign frame shows only when dygs is 3.
        QCOMPARE(panel->foreignFrame()->isVisible(), dygs == 3);
        QVERIFY(!panel->box(18)->isVisible() && !panel->box(19)->isVisible()); // 累计 stays hidden
        QVERIFY(panel->box(17)->isVisible());
    }

    // The unit switch converts both panels (the renderer reads both in the one unit),
    // and the unit already current converts nothing.
    void unitSwitch()
    {
        Editor ed;
        OverlayPanel *rp = ed.open(0);
        OverlayPanel *tg = ed.open(1);
        QVERIFY(rp && tg);
        OverlayPanels &panels = CPreviewAccess::session()->overlayPanels();
        QCOMPARE(rp->box(22)->text(), QStringLiteral("600"));
        // Choosing twips while already in twips converts nothing.
        rp->twipsOption()->click();
        QCOMPARE(rp->box(22)->text(), QStringLiteral("600"));
        // Millimetres converts both panels and the model: 600 twips gives 10.58 and 2500 gives
        // 44.09. It checks the other panel's option too and stores 1 under JLDW/Mmtotwip.
        rp->millimetresOption()->click();
        QVERIFY(panels.millimetres());
        QCOMPARE(rp->box(22)->text(), QStringLiteral("10.58"));
        QCOMPARE(panels.text(OverlayPanels::ReceiptPayment, 22), QStringLiteral("10.58"));
        QCOMPARE(tg->box(22)->text(), QStringLiteral("10.58")); // the other panel too
        QCOMPARE(panels.text(OverlayPanels::TransferGeneral, 24), QStringLiteral("44.09")); // 2500 twips
        QVERIFY(tg->millimetresOption()->isChecked());
        QCOMPARE(SettingsStore::instance().value(ed.state().summaryApp(), QStringLiteral("JLDW"),
                                                 QStringLiteral("Mmtotwip")),
                 QStringLiteral("1"));
        tg->millimetresOption()->click(); // already millimetres: nothing converts again
        QCOMPARE(tg->box(22)->text(), QStringLiteral("10.58"));
        // Back to twips gives 600 and 2500 exactly, and 0 is stored.
        tg->twipsOption()->click();
        QCOMPARE(rp->box(22)->text(), QStringLiteral("600"));
        QCOMPARE(tg->box(24)->text(), QStringLiteral("2500"));
        QVERIFY(!panels.millimetres());
        QCOMPARE(SettingsStore::instance().value(ed.state().summaryApp(), QStringLiteral("JLDW"),
                                                 QStringLiteral("Mmtotwip")),
                 QStringLiteral("0"));
    }

    // The key filter, and a pasted text read as its leading number.
    void keys()
    {
        Editor ed;
        OverlayPanel *p = ed.open(1);
        QVERIFY(p);
        QLineEdit *box = p->box(6);
        box->setFocus();
        box->clear();
        // The filter keeps digits, '-' and '.', and drops letters and blanks: "1a2-b.5 x" becomes
        // "12-.5".
        QTest::keyClicks(box, QStringLiteral("1a2-b.5 x"));
        QCOMPARE(box->text(), QStringLiteral("12-.5"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("12-."));
        // Down moves focus to the next box; leaving rewrites "12-." as its leading number 12.
        QTest::keyClick(box, Qt::Key_Down);
        QVERIFY(p->box(7)->hasFocus());
        QCOMPARE(box->text(), QStringLiteral("12")); // what was read when it lost the focus
        QTest::keyClick(p->box(7), Qt::Key_Up);
        QVERIFY(box->hasFocus());
        // Return moves forward like Down.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(p->box(7)->hasFocus());

        p->box(8)->setFocus();
        p->box(8)->setText(QString());
        p->box(8)->insert(QStringLiteral("250mm")); // a paste is not filtered
        // The model takes the raw pasted text at once; leaving the box rewrites both the box and
        // the model to 250.
        QCOMPARE(CPreviewAccess::session()->overlayPanels().text(OverlayPanels::TransferGeneral, 8), QStringLiteral("250mm"));
        p->box(9)->setFocus();
        QCOMPARE(p->box(8)->text(), QStringLiteral("250"));
        QCOMPARE(CPreviewAccess::session()->overlayPanels().text(OverlayPanels::TransferGeneral, 8), QStringLiteral("250"));
    }

    // A typed value moves the item at the next redraw, before anything is saved.
    void editMovesTheItem()
    {
        Editor ed;
        OverlayPanel *p = ed.open(1);
        QVERIFY(p);
        const auto before = overlayTexts(*ed.window, ed.state());
        const auto *date0 = dateText(before);
        QVERIFY(date0);
        const double x0 = date0->x, y0 = date0->y;
        QLineEdit *x = p->box(6);
        x->setFocus();
        x->selectAll();
        // Types the model's current value plus 300 into box 6, so the date should move right by
        // about 300; the ratio may lie between 0.9 and 1.3.
        QTest::keyClicks(x, QString::number(CPreviewAccess::session()->overlayPanels().value(OverlayPanels::TransferGeneral, 6) + 300));
        QLineEdit *y = p->box(7);
        y->selectAll();
        y->setFocus();
        // Selected again after setFocus, so the typing replaces the whole text.
        y->selectAll();
        // A value of -200 in box 7 must move the date up, to a smaller y.
        QTest::keyClicks(y, QStringLiteral("-200"));
        const auto after = overlayTexts(*ed.window, ed.state());
        const auto *date1 = dateText(after);
        QVERIFY(date1);
        const double r = (date1->x - x0) / 300;
        QVERIFY2(r > 0.9 && r < 1.3, qPrintable(QString::number(r)));
        QVERIFY(date1->y < y0);
        // The table still holds the initial 6, since editing does not save.
        QCOMPARE(ed.count(QStringLiteral("select A_6 from [101凭证套打设置] where 套打类型='记帐在用'")), 6);
    }

    // 显示凭证格式线 puts the ruled form faintly under the overlay data, and
    // drawing it leaves the page the window shows as it was.
    void formUnderTheData()
    {
        Editor ed;
        OverlayPanel *p = ed.open(1);
        QVERIFY(p);
        // Pztd and a redraw first, so plain is the overlay page without the form.
        ed.state().Pztd = true;
        ed.window->redraw();
        const int record = ed.state().CurrentRecord;
        const int page = ed.state().PageNo;
        const QImage plain = ed.window->picture()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        p->formUnder()->setChecked(true);
        const QImage with = ed.window->picture()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(with.size(), plain.size());
        // faint counts pixels that were light and turned bluish; darkLost counts dark pixels that
        // got more than 20 grey levels lighter.
        int faint = 0, darkLost = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb a = plain.pixel(x, y), b = with.pixel(x, y);
                faint += qBlue(b) > qRed(b) + 20 && qGray(a) > 200;
                darkLost += qGray(a) < 100 && qGray(b) > qGray(a) + 20;
            }
        }
        QVERIFY2(faint > 100, qPrintable(QString::number(faint))); // the form's rules
        QCOMPARE(darkLost, 0); // the data stays as dark as it was
        // Drawing the form must not move the record or page shown.
        QCOMPARE(ed.state().CurrentRecord, record);
        QCOMPARE(ed.state().PageNo, page);
        p->formUnder()->setChecked(false);
        // Unchecking restores the identical image.
        QCOMPARE(ed.window->picture()->grab().toImage().convertToFormat(QImage::Format_RGB32), plain);
    }

    // 打印校准页 prints one page on the current printer and marks no voucher.
    void calibrationSheetButton()
    {
        // Skipped when no print queue is available.
        if (PrinterPrintObject::printerNames().isEmpty())
            QSKIP("no print queue (start scripts/cups-test-server.sh and set CUPS_SERVER)");
        Editor ed;
        OverlayPanel *p = ed.open(0);
        QVERIFY(p);
        const QString printed = QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印=1");
        const int marked = ed.count(printed);
        // The calibration page prints without a message and leaves the count of rows with 是否打印=1
        // unchanged.
        QVERIFY(p->printCalibration());
        QVERIFY2(m_prompt->log.isEmpty(), qPrintable(m_prompt->log.value(0).text));
        QCOMPARE(ed.count(printed), marked);
    }

    // 按正常格式定位 fills the boxes with the fitted positions; the table keeps
    // its values until the user saves.
    void fitToFormButton()
    {
        Editor ed;
        OverlayPanel *p = ed.open(1);
        QVERIFY(p);
        auto *fit = p->findChild<QPushButton *>(QStringLiteral("fitForm"));
        QVERIFY(fit);
        fit->click();
        const QList<double> fitted =
            OverlayFit::positions(OverlayFit::formFor(OverlayPanels::TransferGeneral, ed.state()));
        // Every box holds OverlayFit's position for the transfer/general form of the current
        // state, compared as numbers.
        for (int n = 0; n < OverlayPanels::Size; ++n)
            QCOMPARE(OverlayUnits::numericValue(p->box(n)->text()), fitted.at(n));
        // The in-use row keeps its initial 600 and 4, so fitting writes nothing to the table.
        QCOMPARE(ed.count(QStringLiteral("select A_22 from [101凭证套打设置] where 套打类型='记帐在用'")), 600);
        QCOMPARE(ed.count(QStringLiteral("select A_4 from [101凭证套打设置] where 套打类型='记帐在用'")), 4);
        QVERIFY(p->box(4)->toolTip().contains(QStringLiteral("1/1440")));
    }

    // The format buttons: list, choose, save as, restore, save.
    void formats()
    {
        Editor ed;
        OverlayPanel *p = ed.open(0);
        QVERIFY(p);
        // 确认 on an empty list keeps the frame open.
        p->button(2)->click();
        // The list frame stays open on an empty list; listButton(true) with nothing chosen keeps
        // it open, and false closes it.
        QVERIFY(p->listFrame()->isVisible());
        QCOMPARE(p->list()->count(), 0);
        p->listButton(true)->click();
        QVERIFY(p->listFrame()->isVisible());
        p->listButton(false)->click();
        QVERIFY(!p->listFrame()->isVisible());

        // 另 存 为 with a blank name stores nothing and keeps the frame open.
        const QString rows = QStringLiteral("select count(*) from [101凭证套打设置]");
        const int before = ed.count(rows);
        // Button 3 shows the name frame with focus in the name box.
        p->button(3)->click();
        QVERIFY(p->nameFrame()->isVisible());
        QVERIFY(p->nameBox()->hasFocus());
        p->nameBox()->setText(QStringLiteral("   "));
        // A blank name is refused: the frame stays open and the row count is unchanged.
        p->nameButton(true)->click();
        QVERIFY(p->nameFrame()->isVisible());
        QCOMPARE(ed.count(rows), before);

        // A name stores the panel under it and names the current format.
        p->box(20)->setText(QStringLiteral("345"));
        CPreviewAccess::session()->overlayPanels().setText(OverlayPanels::ReceiptPayment, 20, QStringLiteral("345"));
        // The name is trimmed, giving the row 收付默认新纸. The label shows the name after a newline,
        // while the setting stores it after \r.
        p->nameBox()->setText(QStringLiteral(" 新纸 "));
        p->nameButton(true)->click();
        QVERIFY(!p->nameFrame()->isVisible());
        QCOMPARE(ed.count(QStringLiteral("select A_20 from [101凭证套打设置] where 套打类型='收付默认新纸'")), 345);
        QCOMPARE(p->formatLabel()->text(), QStringLiteral("当前设置:\n新纸"));
        QCOMPARE(SettingsStore::instance().value(ed.state().optionApp(), PzState::optionSection(),
                                                 QStringLiteral("SfTdgs")),
                 QStringLiteral("当前设置:\r新纸"));

        // Restoring the defaults asks first; No keeps the panel.
        m_prompt->answers = {Prompt::Answer::No};
        // Button 1 asks before restoring; No keeps 345, and Yes loads the default 20.
        p->button(1)->click();
        QCOMPARE(m_prompt->log.constLast().text, QStringLiteral("是否要恢复默认值？"));
        QCOMPARE(p->box(20)->text(), QStringLiteral("345"));
        m_prompt->answers = {Prompt::Answer::Yes};
        p->button(1)->click();
        QCOMPARE(p->box(20)->text(), QStringLiteral("20"));

        // Choosing the named format loads it into the panel.
        p->button(2)->click();
        QCOMPARE(p->list()->count(), 1);
        QCOMPARE(p->list()->currentItem()->text(), QStringLiteral("新纸"));
        p->listButton(true)->click();
        QVERIFY(!p->listFrame()->isVisible());
        QCOMPARE(p->box(20)->text(), QStringLiteral("345"));

        // Saving writes the in-use row (and asks about the default row).
        m_prompt->answers = {Prompt::Answer::No};
        // Button 0 saves the in-use row. The answer No keeps 收付默认 at 20.
        p->button(0)->click();
        QCOMPARE(ed.count(QStringLiteral("select A_20 from [101凭证套打设置] where 套打类型='收付在用'")), 345);
        QCOMPARE(ed.count(QStringLiteral("select A_20 from [101凭证套打设置] where 套打类型='收付默认'")), 20);

        // Button 4 hides the panel.
        p->button(4)->click();
        QVERIFY(!ed.window->overlayPanel(0)->isVisible());
    }

    void accountCodes()
    {
        Editor ed;
        OverlayPanel *p = ed.open(1);
        QVERIFY(p);
        // The checkbox mirrors JZKmdm; a click flips it and writes 0 or 1 to the option setting.
        QCOMPARE(p->accountCodes()->isChecked(), ed.state().JZKmdm);
        const bool was = ed.state().JZKmdm;
        p->accountCodes()->click();
        QCOMPARE(ed.state().JZKmdm, !was);
        QCOMPARE(SettingsStore::instance().value(ed.state().optionApp(), PzState::optionSection(),
                                                 QStringLiteral("JZKmdm")),
                 was ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // Ctrl + left drag moves the panel; a plain drag does not.
    void drag_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("moves");
        QTest::newRow("ctrl") << int(Qt::ControlModifier) << true;
        QTest::newRow("no modifier") << int(Qt::NoModifier) << false;
        QTest::newRow("ctrl and shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    }
    void drag()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, moves);
        Editor ed;
        QVERIFY(ed.open(0));
        QWidget *frame = ed.window->overlayPanel(0);
        const QPoint start = frame->pos();
        // A point just inside the frame's lower left corner.
        const QPoint grip(5, frame->height() - 3);
        QMouseEvent press(QEvent::MouseButtonPress, grip, frame->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton,
                          Qt::KeyboardModifiers(modifiers));
        // Sent straight to the frame, so its own handlers decide. Only Ctrl alone moves it; Ctrl
        // with Shift does not.
        QApplication::sendEvent(frame, &press);
        const QPoint to = grip + QPoint(-30, 20);
        QMouseEvent move(QEvent::MouseMove, to, frame->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(frame, &move);
        // A moved frame shifts by exactly the mouse offset (-30, 20).
        QCOMPARE(frame->pos(), moves ? start + QPoint(-30, 20) : start);
    }
};

// A full application object is needed because real widgets are shown.
QTEST_MAIN(TestOverlayPanel)
#include "tst_overlaypanel.moc"
