#pragma once

#include "common/Prompt.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace korvada {

class PrintObject;
class SettingsStore;

// Values a session shares between its controllers, its preview window and its
// renderers (one preview window and one workstation per session).
struct PzShared
{
    QString clientName;      // remote-desktop client, empty outside a terminal session
    QString workstationName; // client name, else the computer name
    int platformCode = 2;    // 2 = NT family (the printer code distinguishes it)

    double fontRatio = 100; // percent; account texts are drawn at 9 * fontRatio / 100 points

    // Accent colours (Windows 0x00BBGGRR), black in monochrome printing.
    int ColorReceipt = 0xFF00FF;  // (255, 0, 255)
    int ColorPayment = 0xFF8000;  // (0, 128, 255)
    int ColorTransfer = 0x00FF00; // (0, 255, 0), transfer and general vouchers

    // The renderer sizes and centres the preview surface again before the next draw.
    bool layoutPending = false;

    // Page words of the preview's page labels, translated once the connection is handed over.
    QString pageWordDi = QStringLiteral("第");
    QString pageWordYe = QStringLiteral("页");
    QString pageWordGong = QStringLiteral("共");

    int overlayUnitFlag = 0; // 1: overlay values are millimetres
    double windowLeft = 0;   // offsets the preview window remembers for the overlay renderer
    double windowTop = 0;
    bool windowLoaded = false;
    bool selectAndPrint = false; // the host's Sfxzdy

    // Translation of captions and messages; identity until the language component is loaded.
    std::function<QString(const QString &)> translator;
    QString tr(const QString &text) const { return translator ? translator(text) : text; }

    // The session's prompt; unset (a state outside a session): the process's.
    std::shared_ptr<Prompt> promptHandle;
    Prompt &prompt() const { return promptHandle ? *promptHandle : Prompt::instance(); }

    // Colour of voucher kind 0..3 (receipt, payment, transfer, general).
    int accentColor(int kind) const
    {
        return kind == 0 ? ColorReceipt : kind == 1 ? ColorPayment : ColorTransfer;
    }
};

// The state of one preview or print run: every field the controller, the
// preview window and the renderers read and write, with the accessor rules.
// Booleans are C++ bools; the host's -1/0 convention is the facade's business.
// Copyable: the continuous-print commands run a second state copied from
// the first, which shares the first one's PzShared.
class PzState
{
public:
    // `store` null means SettingsStore::instance(), looked up at each use;
    // `shared` null: values of this state's own.
    explicit PzState(SettingsStore *store = nullptr, std::shared_ptr<PzShared> shared = nullptr);

    // The values of the session this state belongs to.
    PzShared &shared() const { return *m_shared; }
    const std::shared_ptr<PzShared> &sharedHandle() const { return m_shared; }

    SettingsStore &settings() const;
    void setSettings(SettingsStore *store) { m_store = store; }

    // The ranges a font ratio (percent) and a summary level may take, from
    // the command line or the settings store.
    static constexpr double kMinFontRatio = 10;
    static constexpr double kMaxFontRatio = 400;
    static constexpr int kMaxHzjs = 99;

    // Application names of the settings store.
    QString optionApp() const;  // client name + operator + "Brannoc"
    QString summaryApp() const; // client name + "LZPZ"
    QString runApp() const;     // client name + "Account"
    static QString optionSection() { return QStringLiteral("Pzpreview"); }

    // Construction defaults: monochrome and short-name flags, font ratio,
    // accent colours and the two titles.
    void loadConstructionOptions();
    // The options the preview window loads before the first voucher is drawn
    // (print format, signature flags, layout, offsets, summary, overlay unit, font ratio).
    void loadWindowOptions();
    // Sets the shared accent colours from SFdyds.
    void applyAccentColours() const;
    // Run value "3" at the end of the print members and when the window unloads.
    void writeRunValue() const;

    // ---- public fields
    QString Slws = QStringLiteral("0"); // quantity decimals
    QString Djws = QStringLiteral("0"); // unit-price decimals
    bool sfDyjz = false;                // "记帐:" in the signature line
    bool Sfdyfkqs = false;              // "签收:"
    bool Sfdyfkcn = false;              // "出纳:" on payments
    bool SFdyds = false;                // monochrome
    int Bhlx = 0;                       // numbering type; 8 = cash/bank/transfer/general
    int Xyzjlx = 0;                     // 现银转记类型 of the voucher being drawn under Bhlx 8
    QString Wbjzs = QStringLiteral("记   帐   凭   证");
    QString Rmbzjs = QStringLiteral("记  帐  凭  证");
    bool Sfbddjbh = false; // do not print the document number

    // ---- plain accessor fields
    QString Dbname;
    QString DbConet;
    int Pzlxbh = 0;         // voucher shown first after opening
    bool FindLxbh = false;  // next positioning by number searches 凭证连续编号
    int CurrentRecord = 0;  // 1-based
    int TotalRecord = 0;
    bool OutOfRange = false;
    int PageNo = 0;
    int PageCount = 0;
    bool MorePages = false;
    int LineCount = 0;
    PrintObject *PrtObject = nullptr; // null = the preview picture, else the printer
    // A voucher that cannot be read fails the preview picture too, as it
    // fails the printer (images written by the tool, not shown in a window).
    bool strictReads = false;
    bool Pztd = false;                // overlay mode
    double Topnum = 0;                // twips
    double Leftnum = 0;
    bool Sftd = false; // overlay printing available (是否套打)
    int DyLx = 0;
    bool Mxdm = false;
    bool Dyhxlx = false;
    bool Dyhsjc = false;
    bool Hzpz = false;
    bool Tdwbhj = false;
    bool SFKmdm = false;
    bool JZKmdm = false;
    int Wbpz = 0; // effective kind of the voucher last drawn in overlay mode
    int Xhlx = 0;
    QString Dwdm;
    bool Straight = false;
    int Qsbh = 0;
    int Jsbh = 0;
    QString Cxlx;
    QString Cxbh;
    QString Czy; // operator; part of the option names, set by no operation

    // ---- internal fields
    bool DataOpen = false;
    int Zhs = 3;   // 折行数, 3 when 0
    QString Kjzg;  // 会计主管
    QString Kjzgdh; // its 口令代号
    int ZhsDistance() const { return 60 - 20 * Zhs; }

    // ---- accessors with rules
    int Zzws() const { return m_zzws == 0 ? 3 : m_zzws; }
    void setZzws(int value) { m_zzws = value; }
    QString Fgf() const { return m_fgf.isEmpty() ? QStringLiteral("\\") : m_fgf; }
    void setFgf(const QString &value) { m_fgf = value; }

    QDate DateStart() const { return m_dateStart.isValid() ? m_dateStart : QDate::currentDate(); }
    QDate DateEnd() const { return m_dateEnd.isValid() ? m_dateEnd : QDate::currentDate(); }
    // An invalid date is ignored; returns whether the value was taken.
    bool setDateStart(const QDate &value);
    bool setDateEnd(const QDate &value);
    // Text forms: yyyy-MM-dd (a time part is accepted) or yyyy/M/d.
    static QDate parseDate(const QString &text);

    int Dygs() const { return m_dygs; }
    void setDygs(int value); // writes Dygs "1" for 3, else "0"

    double Rate() const { return m_rate; }
    // The rate last set with overlay printing as it is now, as `store` holds
    // it; 0 when it holds none.
    double storedRate(const SettingsStore &store) const;
    void setRate(double value); // writes 打印比率 under "<True|False>凭证打印"

    int Hzjs();             // above 0, else the stored HZJS (1 when not above 0)
    void setHzjs(int value); // writes HZJS
    bool Hzkm() const;
    void setHzkm(bool value);

    // The event raised after drawing a voucher of more than five entry lines.
    std::function<void()> onOverFiveRecord;
    void OverFiveRecord() const
    {
        if (onOverFiveRecord)
            onOverFiveRecord();
    }

private:
    SettingsStore *m_store = nullptr;
    std::shared_ptr<PzShared> m_shared;
    int m_zzws = 0;
    QString m_fgf;
    QDate m_dateStart;
    QDate m_dateEnd;
    int m_dygs = 0;
    double m_rate = 0;
    int m_hzjs = 0;
};

} // namespace korvada
