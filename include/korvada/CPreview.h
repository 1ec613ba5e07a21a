#pragma once

// The host's entry point to korvada: preview and print the accounting
// vouchers of a bookkeeping database.
//
// Build: find_package(Korvada) and link Korvada::Korvada, or take
// `pkg-config --cflags --libs korvada`; include <korvada/CPreview.h>.
// Use: create a QApplication (a QGuiApplication is enough without a window),
// open a korvada::Connection and hand it over with setGetDb, set the dates,
// then Opendata() and PrintLxdy() to print, or setShowWindow(true) and
// ShowMe() to show the preview window (it needs a QApplication with a
// screen; without one the preview stays headless). Failures throw
// korvada::Error.

#include <korvada/Export.h>

#include <QObject>
#include <QString>
#include <memory>

namespace korvada {

class Connection;

// The host's entry point. Every construction creates the process's one
// session and its controller, replacing the previous one for every CPreview;
// nearly every member forwards to it. After Closeme, or an Opendata that selected nothing,
// the process has no controller and forwarding members throw korvada::Error
// until a new CPreview is created.
//
// Booleans follow C++ here; the host's -1/0 convention belongs to the binding.
class KORVADA_EXPORT CPreview : public QObject
{
    Q_OBJECT
public:
    explicit CPreview(QObject *parent = nullptr);
    ~CPreview() override;

    // True: ShowMe (and the first draw into the preview) opens the preview
    // window, when a QApplication with a screen exists. False, the default:
    // nothing is shown. Kept until Closeme.
    void setShowWindow(bool value);

    void setSfxzdy(bool selectAndPrint);
    void WBGS(int l);
    void setAbort(bool value) { m_abort = value; }
    bool Abort() const { return m_abort; }
    void setStraight(bool value);
    bool Straight() const { return m_straight; }
    // Hands over the connection: every statement runs through it from now on,
    // until this object goes; the translation table is loaded through it.
    void setGetDb(std::shared_ptr<Connection> connection);
    // The name of the user who prints, as the print log records it (empty:
    // the login name). Kept until Closeme.
    void setOperatorName(const QString &name);
    void WbLx(int l = 3);
    void setDwdm(const QString &value);
    void setXhlx(int value);
    // Printer setup of overlay / normal printing; any failure ends the call silently.
    void PrintTdset(bool Sfshowprint = false, QObject *frm = nullptr);
    void PrintZcdyset(bool Sfshowprint = false, QObject *frm = nullptr);
    void PrintLxdy();
    void PrintTdlxdy();
    void PrintTddq();
    void PrintDq();
    // True raises Readly; anything else does nothing.
    void setTd(bool value);
    void setLeftnum(float value);
    void setTopnum(float value);
    void setPztd(bool value);
    bool Pztd() const { return m_pztd; }
    void setFgf(const QString &value) { m_fgf = value; }
    QString Fgf() const { return m_fgf; }
    void setZzws(int value);
    int Zzws() const { return m_zzws; }
    void setRecordString(const QString &value);
    QString RecordString() const { return m_recordString; }
    void setFindLxbh(bool value);
    void setDbname(const QString &value);
    void setDbConet(const QString &value);
    // A text that is no date throws korvada::Error and keeps the previous date.
    void setDateStart(const QString &value);
    void setDateEnd(const QString &value);
    void setRate(float value);
    void Opendata(const QString &RecordsetString = QString(), int Pzlxbh = 1);
    void ShowMe(bool l = false);
    void Dydqy(int Pzlxbh);
    void Lxdy() {}
    void Closeme();

signals:
    void Readly();

private:
    bool m_abort = false;
    bool m_straight = false;
    bool m_pztd = false;
    int m_zzws = 0;
    QString m_fgf;
    QString m_recordString;
    bool m_findLxbh = false;
    std::weak_ptr<Connection> m_handedDb; // what setGetDb left with the process
};

} // namespace korvada
