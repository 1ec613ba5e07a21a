/*
 * Turns a PzState's print format into space-separated words and back. describe writes dygs,
 * layout, the summarise count, to-account, each flag that is on, and the font ratio. apply clears
 * the flags and summarising, then reads the words back. Both use kFlags, so flag names match in
 * both directions.
 */
#include "controller/RunFormat.h"

#include "data/PzState.h"

#include <QStringList>

namespace korvada {

namespace {

struct Flag
{
    const char *name;
    bool PzState::*member;
};

// Each entry pairs a word with a bool member. An entry added here is both written by describe and
// read by apply.
constexpr Flag kFlags[] = {
    {"mono", &PzState::SFdyds},          {"caption-entered", &PzState::sfDyjz},
    {"caption-receipt", &PzState::Sfdyfkqs}, {"caption-cashier", &PzState::Sfdyfkcn},
    {"no-detail-codes", &PzState::Mxdm},  {"no-writeoff", &PzState::Dyhxlx},
    {"short-dimensions", &PzState::Dyhsjc},
};

} // namespace

QString RunFormat::describe(PzState &s)
{
    QStringList words{QStringLiteral("dygs=%1").arg(s.Dygs()), QStringLiteral("layout=%1").arg(s.DyLx),
                      QStringLiteral("summarise=%1").arg(s.Hzpz ? s.Hzjs() : 0)};
    if (s.Hzpz && s.Hzkm())
        words << QStringLiteral("to-account");
    for (const Flag &f : kFlags)
        if (s.*f.member)
            words << QString::fromLatin1(f.name);
    words << QStringLiteral("font=%1").arg(s.shared().fontRatio);
    return words.join(u' ');
}

void RunFormat::apply(const QString &text, PzState &s)
{
    // Flags and summarising start off, so a word left out means off.
    for (const Flag &f : kFlags)
        s.*f.member = false;
    s.Hzpz = false;
    bool toAccount = false;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = word.section(u'=', 0, 0);
        const QString value = word.section(u'=', 1);
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        if (name == u"dygs" && isNumber)
            s.setDygs(int(number));
        else if (name == u"layout" && isNumber)
            s.DyLx = int(number);
        else if (name == u"summarise" && isNumber && number > 0) {
            s.Hzpz = true;
            s.setHzjs(std::min(int(number), int(PzState::kMaxHzjs)));
        } else if (name == u"font" && isNumber && number >= PzState::kMinFontRatio && number <= PzState::kMaxFontRatio)
            s.shared().fontRatio = number;
        else if (name == u"to-account")
            toAccount = true;
        for (const Flag &f : kFlags)
            if (name == QLatin1String(f.name))
                s.*f.member = true;
    }
    // to-account is applied only when summarising is on; otherwise Hzkm is left as it was.
    if (s.Hzpz)
        s.setHzkm(toAccount);
    // Accent colours are applied after every flag is read.
    s.applyAccentColours();
}

} // namespace korvada
