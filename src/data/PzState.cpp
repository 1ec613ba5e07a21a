/*
 * Loads one PzState's preview and print settings from a SettingsStore and writes some of them
 * back, using the store given at construction or else the process-wide one. Option names are built
 * from the shared client name: optionApp also adds the operator, summaryApp holds the summary
 * level and flag, and runApp holds the run value. The two load methods fill the fields and copy
 * the font ratio, the offsets and the accent colours into the PzShared that the session's
 * renderers read, so those copies are only as current as the last load. The Dygs, rate, Hzjs and
 * Hzkm setters write straight through to the store.
 */
#include "data/PzState.h"

#include "common/SettingsStore.h"

#include <QDateTime>
#include <QtMath>

namespace korvada {

namespace {

const QString kFileName = QStringLiteral("Brannoc");

// The rate's section is "True凭证打印" or "False凭证打印", chosen by whether overlay printing is
// available.
QString rateSection(bool sftd)
{
    return (sftd ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("凭证打印");
}

// Stored numbers outside these ranges (a hand edit, a damaged file) read as
// the default: a font ratio or an offset of 1e308 would otherwise be drawn with.
constexpr double kMaxOffset = 14400; // ten inches of twips either way

// A stored value outside 10..400 percent reads as the default of 100.
double readFontRatio(const SettingsStore &s)
{
    return s.number(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"), 100,
                    PzState::kMinFontRatio, PzState::kMaxFontRatio);
}

// 0 and below keep their meaning (the getter then uses 1).
int readHzjs(const SettingsStore &s, const QString &app)
{
    // The value is rounded, so 2.6 reads as 3; anything above 99 reads as the default of 1.
    return qRound(s.number(app, QStringLiteral("HZPZ"), QStringLiteral("HZJS"), 1, -1e6, PzState::kMaxHzjs));
}

} // namespace

// A null shared handle gets a fresh PzShared, so shared() never dereferences null.
PzState::PzState(SettingsStore *store, std::shared_ptr<PzShared> shared)
    : m_store(store), m_shared(shared ? std::move(shared) : std::make_shared<PzShared>())
{
}

SettingsStore &PzState::settings() const
{
    // This is resolved on each call, so a store set later with setSettings takes effect on the
    // next read.
    return m_store ? *m_store : SettingsStore::instance();
}

QString PzState::optionApp() const
{
    return shared().clientName + Czy + kFileName;
}

QString PzState::summaryApp() const
{
    return shared().clientName + QStringLiteral("LZPZ");
}

QString PzState::runApp() const
{
    return shared().clientName + QStringLiteral("Account");
}

void PzState::loadConstructionOptions()
{
    const SettingsStore &s = settings();
    SFdyds = s.flag(optionApp(), optionSection(), QStringLiteral("Dyds"));
    Dyhsjc = s.flag(optionApp(), optionSection(), QStringLiteral("Dyhsjc"));
    shared().fontRatio = readFontRatio(s);
    // This must follow the SFdyds read above, because monochrome turns the accent colours black.
    applyAccentColours();
    Wbjzs = QStringLiteral("记   帐   凭   证");
    Rmbzjs = QStringLiteral("记  帐  凭  证");
}

void PzState::loadWindowOptions()
{
    const SettingsStore &s = settings();
    const QString app = optionApp();
    const QString sec = optionSection();
    auto flag = [&](const char *key) { return s.flag(app, sec, QString::fromLatin1(key)); };
    // The overlay account-code options are on only for exactly 1, unlike the other flags.
    auto one = [&](const char *key) {
        // A stored "2" or "-1" reads as off here.
        return SettingsStore::numericValue(s.value(app, sec, QString::fromLatin1(key), QStringLiteral("0"))) == 1;
    };

    // The stored flag maps to print format 3, and off maps to 0; setDygs writes the reverse
    // mapping.
    m_dygs = flag("Dygs") ? 3 : 0;
    Sfdyfkqs = flag("DyFKQS");
    Sfdyfkcn = flag("DyFKCN");
    SFdyds = flag("Dyds");
    sfDyjz = flag("DyJZ");
    SFKmdm = one("SFKmdm");
    JZKmdm = one("JZKmdm");
    DyLx = flag("DyLx") ? 1 : 0;
    // Offsets outside ±14400 twips read as their defaults: 0 for the top and 800 for the left.
    Topnum = s.number(app, sec, QStringLiteral("PzTop"), 0, -kMaxOffset, kMaxOffset);
    Leftnum = s.number(app, sec, QStringLiteral("PzLeft"), 800, -kMaxOffset, kMaxOffset);
    Mxdm = flag("Mxdm");
    Dyhxlx = flag("Dyhxlx");
    Dyhsjc = flag("Dyhsjc");
    Hzpz = flag("Hzpz");
    // This refreshes the cached level; a value of 0 or below is replaced by 1 on the next Hzjs()
    // call.
    m_hzjs = readHzjs(s, summaryApp());
    Tdwbhj = flag("Tdwbhj");

    PzShared &sh = shared();
    // This is read from the summary application and not from optionApp; it is rounded, and
    // anything outside 0..1 reads as 0.
    sh.overlayUnitFlag = qRound(s.number(summaryApp(), QStringLiteral("JLDW"), QStringLiteral("Mmtotwip"), 0, 0, 1));
    sh.fontRatio = readFontRatio(s);
    sh.windowLeft = Leftnum;
    sh.windowTop = Topnum;
    // This runs again because the Dyds flag read above may have changed SFdyds.
    applyAccentColours();
}

void PzState::applyAccentColours() const
{
    PzShared &sh = shared();
    sh.ColorReceipt = SFdyds ? 0 : 0xFF00FF;
    sh.ColorPayment = SFdyds ? 0 : 0xFF8000;
    sh.ColorTransfer = SFdyds ? 0 : 0x00FF00;
}

void PzState::writeRunValue() const
{
    settings().setValue(runApp(), QStringLiteral("Run"), QStringLiteral("Value"), QStringLiteral("3"));
}

bool PzState::setDateStart(const QDate &value)
{
    // An invalid date is refused and the previous value stays.
    if (!value.isValid())
        return false;
    m_dateStart = value;
    return true;
}

bool PzState::setDateEnd(const QDate &value)
{
    if (!value.isValid())
        return false;
    m_dateEnd = value;
    return true;
}

QDate PzState::parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // Qt reads "-2026-11-01" as a year before the common era; no voucher has one.
    if (t.startsWith(u'-') || t.startsWith(u'+'))
        return QDate();
    // Formats are tried in order and the first valid one wins: a single-digit month or day fails
    // yyyy-MM-dd and is taken by yyyy-M-d. Unparsable text ends as an invalid QDate, which the
    // setters refuse.
    for (const QString &format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d"),
                                  QStringLiteral("yyyy.M.d"), QStringLiteral("yyyyMMdd")}) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return d;
    }
    // A date with a time part, as databases hand them over.
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt.date();
    const QDateTime spaced = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return spaced.isValid() ? spaced.date() : QDate();
}

void PzState::setDygs(int value)
{
    m_dygs = value;
    // Only 3 is stored as on, so setDygs(1) reads back as 0 after loadWindowOptions.
    settings().setValue(optionApp(), optionSection(), QStringLiteral("Dygs"),
                        value == 3 ? QStringLiteral("1") : QStringLiteral("0"));
}

void PzState::setRate(double value)
{
    m_rate = value;
    // Kept for the host, keyed by whether overlay printing is available.
    settings().setValue(shared().clientName + kFileName, rateSection(Sftd), QStringLiteral("打印比率"),
                        QString::number(static_cast<float>(value), 'g', 7));
}

double PzState::storedRate(const SettingsStore &store) const
{
    // Sftd is read as it is now, so a rate set under the other overlay setting is not seen.
    return store.number(shared().clientName + kFileName, rateSection(Sftd), QStringLiteral("打印比率"), 0, 0, 100);
}

int PzState::Hzjs()
{
    // A cached positive level is returned without touching the store.
    if (m_hzjs > 0)
        return m_hzjs;
    m_hzjs = readHzjs(settings(), summaryApp());
    if (m_hzjs <= 0)
        m_hzjs = 1;
    return m_hzjs;
}

void PzState::setHzjs(int value)
{
    // The raw value is cached and stored, even when it is 0 or below; Hzjs() handles that case on
    // its next call.
    m_hzjs = value;
    settings().setValue(summaryApp(), QStringLiteral("HZPZ"), QStringLiteral("HZJS"), QString::number(value));
}

bool PzState::Hzkm() const
{
    // This is read from the store on every call, with no cached copy.
    return settings().flag(summaryApp(), QStringLiteral("HZPZ"), QStringLiteral("HZKM"));
}

void PzState::setHzkm(bool value)
{
    settings().setValue(summaryApp(), QStringLiteral("HZPZ"), QStringLiteral("HZKM"),
                        value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace korvada
