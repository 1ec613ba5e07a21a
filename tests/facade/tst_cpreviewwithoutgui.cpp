// A host that created only a QCoreApplication gets an error it can catch,
// not an abort inside Qt's font database on the first drawn text.
#include <korvada/CPreview.h>
#include <korvada/Error.h>

#include <QGuiApplication>
#include <QTest>

class TestCPreviewWithoutGui : public QObject
{
    Q_OBJECT

private slots:
    void constructionRaisesAnError()
    {
        QVERIFY(!qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
        try {
            korvada::CPreview preview;
            QFAIL("CPreview was created without a QGuiApplication");
        } catch (const korvada::Error &e) {
            QVERIFY2(e.description().contains(QStringLiteral("QGuiApplication")), qPrintable(e.description()));
        }
    }
};

QTEST_GUILESS_MAIN(TestCPreviewWithoutGui)
#include "tst_cpreviewwithoutgui.moc"
