/*
 * Decides and applies the language of one run. A language name comes either from the --language
 * option, which takeOption strips from the arguments, or from the locale variables, and normalised
 * folds the usual spellings to English or Chinese. install records the choice in Languagecls and
 * in a process-wide flag and loads Qt translators. tool and own then read that flag to choose each
 * text.
 */
#include "RunLanguage.h"

#include "Command.h"

#include "controller/Languagecls.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace korvada {

namespace RunLanguage {

namespace {
// A function-local static, so the flag exists before install runs; until then the run counts as
// not Chinese.
bool &chineseRun()
{
    static bool on = false;
    return on;
}
} // namespace

QString normalised(const QString &name)
{
    const QString n = name.trimmed();
    const QString lower = n.toLower();
    // Matching uses the trimmed, lower-cased name: " EN_us " and "zh_TW" both fold, while
    // "Deutsch" comes back trimmed and unchanged.
    if (lower == QLatin1String("english") || lower == QLatin1String("en") || lower.startsWith(QLatin1String("en_")))
        return QStringLiteral("English");
    if (lower == QLatin1String("chinese") || lower == QLatin1String("zh") || lower.startsWith(QLatin1String("zh_"))
        || n == QStringLiteral("中文"))
        return QStringLiteral("Chinese");
    return n;
}

QString fromLocale(const QProcessEnvironment &environment)
{
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        // LANGUAGE lists languages by preference; the first one counts.
        const QString value = environment.value(QLatin1String(name)).section(u':', 0, 0).trimmed();
        // An unset or empty variable passes to the next one. The first non-empty one decides
        // alone, so LANGUAGE=de with LANG=zh_CN.UTF-8 gives English.
        if (value.isEmpty())
            continue;
        return value.startsWith(QLatin1String("zh")) ? QStringLiteral("Chinese") : QStringLiteral("English");
    }
    return QString();
}

QString takeOption(QStringList &args)
{
    QString name;
    for (qsizetype i = 0; i < args.size();) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--")) // what follows is an argument, never an option
            break;
        if (arg == QLatin1String("--language") || arg == QLatin1String("-language")) {
            // A following word that starts with a dash counts as another option, not a name. Every
            // occurrence is removed and the last one wins.
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(u'-'))
                throw UsageError(QStringLiteral("--language needs a language: English, Chinese or a column of the "
                                                "Language table"));
            name = args.at(i + 1);
            args.remove(i, 2);
        } else if (arg.startsWith(QLatin1String("--language="))) {
            // Eleven is the length of "--language=". An empty value after it is caught below as a
            // missing name.
            name = arg.mid(11);
            args.remove(i);
        } else {
            ++i;
        }
    }
    if (!name.isNull() && name.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--language needs a language: English, Chinese or a column of the Language table"));
    return normalised(name);
}

void install(const QString &name)
{
    Languagecls::setRunLanguage(name);
    chineseRun() = Languagecls::isChinese(name);
    const auto load = [](const QString &file, const QString &folder) {
        // Parented to the application, so a loaded translator lives as long as the application
        // does; one that fails to load is deleted at once.
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(file, folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    };
    // Chinese is the system's texts' own language; Qt's dialogs and buttons
    // and the tool's own lines need theirs.
    if (chineseRun()) {
        load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        load(QStringLiteral(":/korvada/i18n/korvada_zh.qm"), QString());
    } else {
        load(QStringLiteral(":/korvada/i18n/korvada_en.qm"), QString());
    }
}

bool chinese()
{
    return chineseRun();
}

QString tool(const char *english)
{
    return QCoreApplication::translate("tool", english);
}

QString own(const QString &chineseText)
{
    return chineseRun() ? chineseText : Languagecls::ownText(chineseText);
}

} // namespace RunLanguage

} // namespace korvada
