/*
 * Checks SettingsStore, which keeps values under application, section and key names in one file
 * per application inside a directory. The tests write through setValue or by writing the file
 * directly, then read back through value, flag and number. They cover defaults for missing files
 * and keys, names matched without regard to case while the first spelling on disk is kept, values
 * that need escaping, removal of one key, and large hand-edited files with repeated sections and
 * keys. init gives each test function and each data row a fresh temporary directory, so no test
 * sees another's files.
 */
#include "common/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row; replacing the pointer deletes the
    // previous directory with its files.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void missingReadsTheDefault()
    {
        // The directory does not exist yet: reading falls back to the given default, and setValue
        // still has to succeed there.
        SettingsStore store(m_dir->path() + QStringLiteral("/not/yet"));
        QCOMPARE(store.value(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"),
                             QStringLiteral("100")),
                 QStringLiteral("100"));
        QVERIFY(store.setValue(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"),
                               QStringLiteral("85")));
        QCOMPARE(store.value(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE")),
                 QStringLiteral("85"));
        // A missing key in a section that now exists still gives the default.
        QCOMPARE(store.value(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("OTHER"),
                             QStringLiteral("d")),
                 QStringLiteral("d"));
    }

    void namesCompareWithoutCaseAndKeepTheFirstSpelling()
    {
        SettingsStore store(m_dir->path());
        const QString app = QStringLiteral("WS1Brannoc");
        store.setValue(app, QStringLiteral("Pzpreview"), QStringLiteral("Tdwbhj"), QStringLiteral("1"));
        // Every name is spelled in a different case from the first write, so this must overwrite
        // the same key rather than add a new one.
        store.setValue(QStringLiteral("ws1BRANNOC"), QStringLiteral("PZPREVIEW"), QStringLiteral("tdwbhj"),
                       QStringLiteral("0"));
        QCOMPARE(store.value(app, QStringLiteral("pzpreview"), QStringLiteral("TDWBHJ")), QStringLiteral("0"));

        QFile file(store.filePath(app));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The section must appear once even when counted without case, and in its first spelling,
        // as must the key Tdwbhj.
        QCOMPARE(text.count(QStringLiteral("[Pzpreview]"), Qt::CaseInsensitive), 1);
        QVERIFY2(text.contains(QStringLiteral("[Pzpreview]")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Tdwbhj=0")), qPrintable(text));
    }

    // The values stress the file format: line breaks, blanks at the ends, quotes, a trailing
    // backslash, section, assignment and comment characters, and an empty string.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("chinese") << QStringLiteral("岚舟财务");
        QTest::newRow("backslash") << QStringLiteral("\\");
        QTest::newRow("newline") << QStringLiteral("a\nb\r\nc");
        QTest::newRow("blanks at both ends") << QStringLiteral("  x  ");
        QTest::newRow("quotes") << QStringLiteral("\"q\"");
        QTest::newRow("blank then trailing backslash") << QStringLiteral(" x\\");
        QTest::newRow("equals and brackets") << QStringLiteral("[a]=b;c#d");
        QTest::newRow("empty") << QString();
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, value);
        SettingsStore store(m_dir->path());
        store.setValue(QStringLiteral("app"), QStringLiteral("sec"), QStringLiteral("key"), value);
        // A second key written after the value checks that its encoding does not spill into or
        // swallow the next line, as a trailing backslash or newline could.
        store.setValue(QStringLiteral("app"), QStringLiteral("sec"), QStringLiteral("next"), QStringLiteral("n"));
        // The default "?" keeps an empty stored value apart from a missing key.
        QCOMPARE(store.value(QStringLiteral("app"), QStringLiteral("sec"), QStringLiteral("key"), QStringLiteral("?")),
                 value);
        QCOMPARE(store.value(QStringLiteral("app"), QStringLiteral("sec"), QStringLiteral("next")), QStringLiteral("n"));
    }

    void oddNamesRoundTrip()
    {
        SettingsStore store(m_dir->path());
        // A parent-directory step, a colon and a slash in the application name, a closing bracket
        // in the section, and an equals sign in the key.
        const QString app = QStringLiteral("../CLIENT:1/打印");
        const QString section = QStringLiteral("True凭证打印]");
        const QString key = QStringLiteral("a=b");
        store.setValue(app, section, key, QStringLiteral("1.12"));
        QCOMPARE(store.value(app, section, key), QStringLiteral("1.12"));
        // The application name never leaves the store's directory.
        QCOMPARE(QFileInfo(store.filePath(app)).absolutePath(), QFileInfo(m_dir->path()).absoluteFilePath());
    }

    void removeDeletesOneKey()
    {
        SettingsStore store(m_dir->path());
        store.setValue(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("k1"), QStringLiteral("1"));
        store.setValue(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("k2"), QStringLiteral("2"));
        // Removal matches names without case, like value; k2 in the same section must survive.
        QVERIFY(store.remove(QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("K1")));
        QCOMPARE(store.value(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("k1"), QStringLiteral("-")),
                 QStringLiteral("-"));
        QCOMPARE(store.value(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("k2")), QStringLiteral("2"));
    }

    void handEditedFileIsRead()
    {
        SettingsStore store(m_dir->path());
        QFile file(store.filePath(QStringLiteral("Software")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A comment line, a lowercase section, blanks around key and value and a CRLF ending; the
        // read uses yet another case and expects the value trimmed.
        file.write("; edited by hand\n[version]\n  RJMC = 云帆  \r\n");
        file.close();
        QCOMPARE(store.value(QStringLiteral("Software"), QStringLiteral("Version"), QStringLiteral("Rjmc")),
                 QStringLiteral("云帆"));
    }

    void flags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("on");
        // The leading number decides: any nonzero one such as -1 or the 2 of " 2x" is on, while 0,
        // 0.0, empty text and "True" are off.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a number") << "abc" << false;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("0.0") << "0.0" << false;
        QTest::newRow("leading number") << " 2x" << true;
        QTest::newRow("True text") << "True" << false;
    }

    void flags()
    {
        QFETCH(QString, text);
        QFETCH(bool, on);
        SettingsStore store(m_dir->path());
        store.setValue(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("k"), text);
        QCOMPARE(store.flag(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("k")), on);
    }

    // A stored number outside its range, or not finite, reads as the default.
    void boundedNumbers_data()
    {
        // The "<missing>" row skips the write, so the key is never stored.
        QTest::addColumn<QString>("text"); // "<missing>": no key
        QTest::addColumn<double>("value");
        QTest::newRow("in range") << "85" << 85.0;
        QTest::newRow("lowest") << "10" << 10.0;
        QTest::newRow("highest") << "400" << 400.0;
        // Only the leading 55 is read, as with flag.
        QTest::newRow("leading number") << "55%" << 55.0;
        QTest::newRow("missing") << "<missing>" << 100.0;
        // 1e308 is finite but above 400; 1e999 lies past the double range. Both give the default
        // 100.
        QTest::newRow("huge") << "1e308" << 100.0;
        QTest::newRow("overflow") << "1e999" << 100.0;
        // 9.5 is just under the lowest 10 and gives the default, not 10.
        QTest::newRow("below") << "9.5" << 100.0;
        QTest::newRow("negative") << "-85" << 100.0;
        QTest::newRow("nan") << "nan" << 100.0;
        QTest::newRow("empty") << "" << 100.0;
    }

    void boundedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        SettingsStore store(m_dir->path());
        if (text != QLatin1String("<missing>"))
            store.setValue(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"), text);
        // Default 100, lowest 10, highest 400; the "lowest" and "highest" rows show both bounds
        // are inclusive.
        QCOMPARE(store.number(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"), 100, 10, 400),
                 value);
    }

    // A large hand-edited file: every key found, in any case, the last of
    // repeated keys winning and sections merged.
    void largeFileReadsEveryKey()
    {
        SettingsStore store(m_dir->path());
        QByteArray text = "[Pzpreview]\n";
        // 8000 keys, Key0 to Key7999, in one section.
        for (int i = 0; i < 8000; ++i)
            text += "Key" + QByteArray::number(i) + '=' + QByteArray::number(i) + '\n';
        // A second section spelled [PZPREVIEW] after [other] repeats Key17 and adds New, which
        // exists only there.
        text += "[other]\nx=1\n[PZPREVIEW]\nkey17=seventeen\nNew=n\n";
        QFile file(store.filePath(QStringLiteral("big")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        const auto read = [&](const char *section, const char *key) {
            return store.value(QStringLiteral("big"), QString::fromLatin1(section), QString::fromLatin1(key),
                               QStringLiteral("<none>"));
        };
        QCOMPARE(read("pzpreview", "KEY0"), QStringLiteral("0"));
        QCOMPARE(read("Pzpreview", "key7999"), QStringLiteral("7999"));
        // The later repeat wins: seventeen, not 17.
        QCOMPARE(read("Pzpreview", "Key17"), QStringLiteral("seventeen"));
        QCOMPARE(read("Pzpreview", "new"), QStringLiteral("n"));
        QCOMPARE(read("Other", "X"), QStringLiteral("1"));
        // Key8000 was never written, so the default comes back.
        QCOMPARE(read("Pzpreview", "Key8000"), QStringLiteral("<none>"));
        // A write keeps the first spelling and adds no second section.
        QVERIFY(store.setValue(QStringLiteral("big"), QStringLiteral("PZPREVIEW"), QStringLiteral("KEY5"), QStringLiteral("five")));
        // The file was closed after writing, so reopening it reads what setValue left on disk.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        QCOMPARE(written.count(QStringLiteral("[Pzpreview]")), 1);
        QVERIFY(!written.contains(QStringLiteral("[PZPREVIEW]")));
        QVERIFY(written.contains(QStringLiteral("\nKey5=five\n")));
    }

private:
    // Held by pointer so init can swap in a fresh directory for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
