#include "output/FontAlias.h"

#include <QFont>
#include <mutex>

namespace korvada {

QStringList songFontFamilies()
{
    // Noto Serif CJK comes late: Qt writes look-alike radicals into its PDF
    // text map, so some characters cannot be searched for in the output.
    return {QStringLiteral("AR PL UMing CN"),   QStringLiteral("AR PL UMing TW"),   QStringLiteral("AR PL UMing HK"),
            QStringLiteral("AR PL SungtiL GB"), QStringLiteral("AR PL Mingti2L Big5"),
            QStringLiteral("Source Han Serif SC"), QStringLiteral("Source Han Serif CN"),
            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Serif CJK JP")};
}

void installFontAliases()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList families = songFontFamilies();
        for (const QString &alias : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"),
                                     QStringLiteral("NSimSun")})
            QFont::insertSubstitutions(alias, families);
    });
}

} // namespace korvada
