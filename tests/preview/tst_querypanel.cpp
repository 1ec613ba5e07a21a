/*
 * Drives the preview window's query panel with real key and mouse events on a demo month opened
 * through the facade. The checks cover key filtering, focus movement, date validation, the
 * confirmed query's effect on the controller's shared state, accessible names and layout. Each
 * test builds a Shown fixture: it opens a database copy, sets the date range, opens the preview
 * and looks up the window and its panel. Its destructor closes the preview and runs deferred
 * deletes so the next test starts from nothing. Warnings go to a scripted prompt whose log init()
 * clears, so each test counts only its own prompts.
 */
#include "PanelFit.h"
#include "WindowTestSetup.h"
#include "TestDatabase.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "facade/CPreviewAccess.h"
#include "preview/PreviewPicture.h"
#include "preview/PreviewWindow.h"
#include "preview/QueryPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;

namespace {

// Real key presses, also of characters beyond Latin-1 (an input method's commit arrives the same way).
void typeKeys(QWidget *widget, const QString &keys)
{
    for (const QChar c : keys) {
        // Below 128 a character maps onto a key code that keyClick can synthesize. Other
        // characters, such as the full-width comma, 。 or CJK text, have no key code. They go as a
        // press and release with Key_unknown carrying the text, which a line edit inserts from the
        // event's text.
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// The host's progress display, recorded.
struct RecordingProgress : ProgressComponent
{
    // Holds "on"/"off" for setStartend and each title verbatim, in call order, so a test can check
    // the first two entries and the last.
    QStringList calls;
    void setStartend(bool running) override { calls << (running ? QStringLiteral("on") : QStringLiteral("off")); }
    void setTitle(const QString &title) override { calls << title; }
};

// The demo month through the facade, shown in the real window.
struct Shown
{
    // A fresh demo database for each fixture, so earlier confirmations or printed marks cannot
    // leak between tests.
    TestDatabase db{TestDatabase::Content::Demo};
    std::unique_ptr<CPreview> preview = std::make_unique<CPreview>();
    PreviewWindow *window = nullptr;
    QueryPanel *panel = nullptr;

    explicit Shown(bool selectAndPrint = false)
    {
        preview->setSfxzdy(selectAndPrint);
        // The preview gets its own connection here, separate from the one count() opens for
        // checking.
        preview->setGetDb(db.openAnother(QStringLiteral("TESTWS")));
        preview->setDateStart(QStringLiteral("2026-11-01"));
        preview->setDateEnd(QStringLiteral("2026-11-30"));
        // Opendata runs after the date setters, so the window it loads starts on this range.
        preview->Opendata();
        window = dynamic_cast<PreviewWindow *>(loadedWindow());
        // On a failed cast the panel stays null, and every test's QVERIFY(s.panel) then fails
        // cleanly instead of dereferencing null.
        if (!window)
            return;
        panel = qobject_cast<QueryPanel *>(window->queryPanel());
        // The window is shown only after the panel lookup; the focus checks in the tests rely on
        // the exposed window.
        preview->ShowMe();
        (void)QTest::qWaitForWindowExposed(window);
    }
    ~Shown()
    {
        preview->setSfxzdy(false);
        preview->Closeme();
        // Runs pending deleteLater calls now, so this test's window is destroyed before the next
        // test builds its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The state lives in the controller reached through CPreviewAccess, not in the fixture, so it
    // reflects whatever the panel last confirmed.
    PzState &state() { return CPreviewAccess::controller()->state(); }
    // Types into Text1(index) with real key events, then returns what it holds.
    QString type(int index, const QString &keys)
    {
        QLineEdit *field = panel->text(index);
        field->setFocus();
        // Clearing first makes the returned text exactly what the field's filters kept of these
        // keys.
        field->clear();
        typeKeys(field, keys);
        return field->text();
    }
    int count(const QString &where)
    {
        // A separate connection counts rows straight from the table, independent of the preview's
        // query.
        auto check = db.openAnother(QStringLiteral("CHECK"));
        return check->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where ") + where).toInt();
    }
};

} // namespace

class TestQueryPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        QVERIFY(m_dir.isValid());
        setUpWindowTests(m_dir, m_prompt);
    }

    // Each test compares log sizes, so the scripted prompt's log must start empty.
    void init() { m_prompt->log.clear(); }

    void keyFilters_data()
    {
        // The field is a Text1 index, keys are what is typed and kept is the text the filters let
        // through. For the amount row "1,0'000。5.7", the comma and quote are dropped, 。 becomes
        // the point and the second point is dropped, leaving "10000.57".
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        QTest::newRow("quotes and commas nowhere") << 6 << QStringLiteral("a'b,c，d e") << QStringLiteral("abcd e");
        QTest::newRow("no blank in the number") << 2 << QStringLiteral("付 '1") << QStringLiteral("付1");
        QTest::newRow("no blank in the account code") << 4 << QStringLiteral("10 02") << QStringLiteral("1002");
        QTest::newRow("amount: 。 is the point, once") << 10 << QStringLiteral("1,0'000。5.7") << QStringLiteral("10000.57");
        QTest::newRow("amount: a leading minus only") << 8 << QStringLiteral("-5-x") << QStringLiteral("-5");
        QTest::newRow("amount: minus after digits dropped") << 9 << QStringLiteral("5-") << QStringLiteral("5");
    }

    void keyFilters()
    {
        QFETCH(int, field);
        QFETCH(QString, keys);
        QFETCH(QString, kept);
        Shown s;
        QVERIFY(s.panel);
        // The window command with index 5 is expected to show the panel, as the next check
        // asserts.
        s.window->Comclick(5);
        QVERIFY(s.panel->isVisible());
        QCOMPARE(s.type(field, keys), kept);
    }

    void openAndNavigate()
    {
        Shown s;
        QVERIFY(s.panel);
        QVERIFY(!s.panel->isVisible());
        QTest::keyClick(s.window, Qt::Key_F2);
        QVERIFY(s.panel->isVisible());
        // The date fields start from the fixture's range.
        QCOMPARE(s.panel->text(0)->text(), QStringLiteral("2026-11-01"));
        QCOMPARE(s.panel->text(1)->text(), QStringLiteral("2026-11-30"));
        QCOMPARE(s.panel->kindList()->count(), 4);
        QCOMPARE(s.panel->kindList()->itemText(0), QStringLiteral("收"));
        QVERIFY(s.panel->text(0)->hasFocus());
        // Return moves focus forward and Up moves it back, wrapping from the first field to the
        // return button.
        QTest::keyClick(s.panel->text(0), Qt::Key_Return);
        QVERIFY(s.panel->text(1)->hasFocus());
        QTest::keyClick(s.panel->text(1), Qt::Key_Up);
        QTest::keyClick(s.panel->text(0), Qt::Key_Up); // from the first field to 返 回
        QVERIFY(s.panel->returnButton()->hasFocus());
        QTest::mouseClick(s.panel->returnButton(), Qt::LeftButton);
        QVERIFY(!s.panel->isVisible());
        QTest::keyClick(s.window, Qt::Key_F2);
        QVERIFY(s.panel->isVisible());
        QTest::keyClick(s.window, Qt::Key_Escape); // closes the panel, not the window
        QVERIFY(!s.panel->isVisible());
        QVERIFY(s.window->isVisible());
    }

    // Typed into the real panel: the unprinted payments of at least 10,000.
    void typeAndConfirm()
    {
        Shown s;
        QVERIFY(s.panel);
        QTest::keyClick(s.window, Qt::Key_F2);
        s.panel->kindList()->setFocus();
        // The kind combo is editable, so its text is typed into its inner line edit.
        typeKeys(s.panel->kindList()->lineEdit(), QStringLiteral("付"));
        QCOMPARE(s.type(10, QStringLiteral("10,000")), QStringLiteral("10000"));
        s.panel->unprintedOnly()->setChecked(true);
        auto progress = std::make_shared<RecordingProgress>();
        PrtPzcls::RunContext &context = CPreviewAccess::controller()->context();
        // The host's progress display is swapped for the recorder only around the click. The query
        // runs synchronously inside the click, and the host display is restored before any check
        // can fail.
        const auto hostProgress = context.progress;
        context.progress = progress;
        QTest::mouseClick(s.panel->confirmButton(), Qt::LeftButton);
        context.progress = hostProgress;
        QCOMPARE(progress->calls.mid(0, 2), (QStringList{QStringLiteral("on"), QStringLiteral("正在执行查询,请稍等...")}));
        QCOMPARE(progress->calls.last(), QStringLiteral("off"));
        QVERIFY(m_prompt->log.isEmpty());
        // The filter mirrors what was typed: kind 1, amount at least 10,000, unprinted only, and
        // dates from the month's first day up to, but not including, the next month's first day.
        const int expected = s.count(QStringLiteral("收付转记类型=1 and 凭证合计数>=10000 and 是否打印=0 and "
                                                     "凭证录入日期>='2026-11-01' and 凭证录入日期<'2026-12-01'"));
        // A positive count keeps the next comparison from passing as 0 == 0.
        QVERIFY(expected > 0);
        QCOMPARE(s.state().TotalRecord, expected);
        QCOMPARE(s.state().Cxlx, QStringLiteral("1"));
        // Only unprinted vouchers were selected, so the printed mark stays hidden.
        QVERIFY(!s.window->printedMark()->isVisible());
    }

    // Dates that are no days, and a reversed range, are refused with the warning; the bad field takes the focus.
    void refusedDates_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The index of the date field that must hold focus after the warning: the start field for
        // a reversed range or a bad start, the end field for a bad end.
        QTest::addColumn<int>("focused");
        QTest::newRow("reversed") << "2026-11-20" << "2026-11-10" << 0;
        QTest::newRow("30 February") << "2026-02-30" << "2026-11-30" << 0;
        QTest::newRow("month 13") << "2026-11-01" << "2026-13-01" << 1;
        QTest::newRow("not a date") << "not a day" << "2026-11-30" << 0;
        QTest::newRow("empty end") << "2026-11-01" << "" << 1;
    }
    void refusedDates()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, focused);
        Shown s;
        QVERIFY(s.panel);
        QTest::keyClick(s.window, Qt::Key_F2);
        const int before = s.state().TotalRecord;
        s.type(0, from);
        s.type(1, to);
        // confirm() returns false when the dates are refused.
        QVERIFY(!s.panel->confirm());
        QCOMPARE(m_prompt->log.size(), 1);
        QCOMPARE(m_prompt->log.first().caption, QStringLiteral("警告"));
        QCOMPARE(m_prompt->log.first().text, QStringLiteral("日期输入有误，请检查！"));
        QVERIFY(s.panel->text(focused)->hasFocus());
        // The unchanged record count shows that no query ran.
        QCOMPARE(s.state().TotalRecord, before);
    }

    void emptySelection()
    {
        Shown s;
        QVERIFY(s.panel);
        QTest::keyClick(s.window, Qt::Key_F2);
        // A range with no vouchers in the demo data gives the no-match message instead of the date
        // warning.
        s.type(0, QStringLiteral("2027-01-01"));
        s.type(1, QStringLiteral("2027-01-31"));
        QVERIFY(!s.panel->confirm());
        QCOMPARE(m_prompt->log.size(), 1);
        QCOMPARE(m_prompt->log.first().text, QStringLiteral("没有找到匹配的记录,请检查!"));
        QCOMPARE(s.state().DateStart(), QDate(2026, 11, 1)); // the dates keep their old values
        QCOMPARE(s.state().DateEnd(), QDate(2026, 11, 30));
    }

    // Enter on a focused button presses it.
    void enterOnButton_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("确 认 confirms") << true;
        QTest::newRow("返 回 closes") << false;
    }
    void enterOnButton()
    {
        QFETCH(bool, confirm);
        Shown s;
        QVERIFY(s.panel);
        QTest::keyClick(s.window, Qt::Key_F2);
        // An impossible end date makes confirming warn and keep the panel open. Confirm then
        // leaves one log entry and a visible panel, while return leaves none and hides it.
        s.type(1, QStringLiteral("2026-02-30")); // confirming warns, so it shows
        QPushButton *button = confirm ? s.panel->confirmButton() : s.panel->returnButton();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(m_prompt->log.size(), confirm ? 1 : 0);
        QCOMPARE(s.panel->isVisible(), confirm);
    }

    // Tab walks the fields in reading order; every field has its caption as buddy.
    void tabOrderAndBuddies()
    {
        Shown s;
        QVERIFY(s.panel);
        QTest::keyClick(s.window, Qt::Key_F2);
        // Object names in the expected tab order.
        const QStringList expected{"Text1_0",  "Text1_1",  "Combo1",   "Text1_2",  "Combo2",   "Text1_4",
                                   "Text1_5",  "Text1_6",  "Text1_7",  "Text1_8",  "Text1_9",  "Text1_10",
                                   "Text1_11", "Text1_12", "Text1_13", "Text1_14", "Text1_15", "Check4",
                                   "Command1_0", "Command1_1"};
        QStringList walked;
        for (int i = 0; i < expected.size(); ++i) {
            QWidget *w = QApplication::focusWidget();
            QVERIFY(w);
            // A combo's focus sits on its inner line edit, so the walk records the combo's own
            // name.
            if (qobject_cast<QComboBox *>(w->parentWidget()))
                w = w->parentWidget();
            walked << w->objectName();
            QTest::keyClick(w, Qt::Key_Tab);
        }
        QCOMPARE(walked, expected);
        QList<QWidget *> named;
        // Every caption must name a control through its buddy.
        for (QLabel *l : s.panel->findChildren<QLabel *>()) {
            QVERIFY2(l->buddy(), qPrintable(l->text())); // no caption without a control
            named << l->buddy();
        }
        for (QWidget *field : s.panel->findChildren<QWidget *>()) {
            // Standalone line edits and combos must each be some label's buddy. A combo's inner
            // line edit is excluded because the combo itself is the buddy.
            if ((qobject_cast<QLineEdit *>(field) && !qobject_cast<QComboBox *>(field->parentWidget()))
                || qobject_cast<QComboBox *>(field))
                QVERIFY2(named.contains(field), qPrintable(field->objectName()));
        }
        // A screen reader tells every field from the others by its name alone.
        QStringList names;
        for (const QString &n : expected) {
            auto *w = s.panel->findChild<QWidget *>(n);
            QVERIFY2(w, qPrintable(n));
            names << QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        }
        // Each accessible name must be non-empty and appear once among all the walked controls.
        for (const QString &n : names)
            QVERIFY2(!n.isEmpty() && names.count(n) == 1, qPrintable(names.join(u'|')));
    }

    // No text of the panel needs more room than it has.
    void nothingClipped_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("english");
        QTest::newRow("as installed") << 1.0 << false;
        QTest::newRow("font scale 1.5") << 1.5 << false;
        QTest::newRow("English") << 1.0 << true;
        QTest::newRow("English at 1.5") << 1.5 << true;
    }
    void nothingClipped()
    {
        QFETCH(double, scale);
        QFETCH(bool, english);
        Shown s;
        QVERIFY(s.panel);
        // Scaling and lengthening are applied before F2, so the panel lays itself out for them
        // when it shows.
        test::scaleFont(s.panel, scale);
        if (english)
            test::lengthenCaptions(s.panel);
        QTest::keyClick(s.window, Qt::Key_F2);
        QVERIFY(s.panel->isVisible());
        // Names of children whose text needs more room than they have; empty means nothing is cut.
        const QStringList clipped = test::clippedChildren(s.panel);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // The open panel leaves the page's title, date and number in sight.
    void pageHeadingStaysInSight()
    {
        Shown s;
        QVERIFY(s.panel);
        // A fixed window size makes the heading's geometry the same on every run.
        s.window->resize(1000, 760);
        QCoreApplication::processEvents();
        const QWidget *page = s.window->picture();
        // The top quarter of the page, mapped into window coordinates and clipped to the window.
        // Equal pixels before and after opening mean the panel neither covers the heading nor
        // moves the page.
        const QRect heading = QRect(page->mapTo(s.window, QPoint(0, 0)), QSize(page->width(), page->height() / 4))
            & s.window->rect();
        QVERIFY(!heading.isEmpty());
        const QImage before = s.window->grab(heading).toImage();
        QTest::keyClick(s.window, Qt::Key_F2);
        QVERIFY(s.panel->isVisible());
        QCOMPARE(s.window->grab(heading).toImage(), before);
    }

    void selectAndPrint()
    {
        Shown s(true);
        QVERIFY(s.panel);
        QVERIFY(s.panel->isVisible()); // opened by itself when the window is shown
        QList<bool> printed;
        // The print step is replaced by a recorder of its overlay flag, so no printing happens.
        s.panel->printAll = [&](bool overlay) { printed.append(overlay); };
        s.type(0, QStringLiteral("2026-11-02"));
        s.type(1, QStringLiteral("2026-11-06"));
        QTest::mouseClick(s.panel->confirmButton(), Qt::LeftButton);
        // A valid range prints once, without overlay, and moves the state's start date.
        QCOMPARE(printed, QList<bool>{false});
        QCOMPARE(s.state().DateStart(), QDate(2026, 11, 2));

        s.state().Pztd = true;
        s.type(1, QStringLiteral("2027-01-01"));
        s.type(0, QStringLiteral("2027-01-01"));
        // With Pztd set and an empty range, confirm fails and the recorder gets no second call.
        QVERIFY(!s.panel->confirm()); // nothing selected: nothing printed
        QCOMPARE(printed, QList<bool>{false});
    }

private:
    QTemporaryDir m_dir;
    // Handed to setUpWindowTests in initTestCase; the tests read the prompts it logged.
    std::shared_ptr<ScriptedPrompt> m_prompt = std::make_shared<ScriptedPrompt>();
};

QTEST_MAIN(TestQueryPanel)
#include "tst_querypanel.moc"
