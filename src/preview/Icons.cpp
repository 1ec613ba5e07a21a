#include "preview/Icons.h"

#include "controller/Environment.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>

namespace korvada {

namespace {

struct CommandIcon
{
    const char *caption;
    const char *theme;
    // The style's own picture when no theme has one; NoFallback for commands
    // whose only style picture would mislead (the floppy disk for printing).
    int fallback;
};

constexpr int NoFallback = -1;

const CommandIcon kIcons[] = {
    {"首页", "go-first", QStyle::SP_MediaSkipBackward},
    {"上页", "go-previous", QStyle::SP_ArrowLeft},
    {"下页", "go-next", QStyle::SP_ArrowRight},
    {"末页", "go-last", QStyle::SP_MediaSkipForward},
    {"打印", "document-print", NoFallback},
    {"打印当前页", "document-print", NoFallback},
    {"连续打印", "document-print", NoFallback},
    {"查询", "edit-find", QStyle::SP_FileDialogContentsView},
    {"退出", "application-exit", QStyle::SP_DialogCloseButton},
    {"返回", "window-close", QStyle::SP_DialogCloseButton},
    {"打开位图", "document-open", QStyle::SP_DirOpenIcon},
    {"正常打印", "document-page-setup", NoFallback},
    {"套打", "document-page-setup", NoFallback},
    {"打印设置", "document-page-setup", NoFallback},
    {"收付凭证", "document-properties", NoFallback},
    {"记帐凭证", "document-properties", NoFallback},
    {"放大", "zoom-in", NoFallback},
    {"缩小", "zoom-out", NoFallback},
    {"打印比率", "zoom-original", NoFallback},
};

// The theme of the declared icon package, looked in when the desktop's own
// theme (or none, without a desktop) lacks an icon.
constexpr auto FallbackTheme = "Adwaita";

QString bareCaption(QString caption)
{
    caption.remove(u'&');
    static const QRegularExpression keys(QStringLiteral("\\s*[(（][^)）]*[)）]\\s*$"));
    caption.remove(keys);
    while (caption.endsWith(u'.') || caption.endsWith(u'…'))
        caption.chop(1);
    return caption.trimmed();
}

const CommandIcon *find(const QString &caption)
{
    const QString bare = bareCaption(caption);
    for (const CommandIcon &c : kIcons)
        if (bare == QString::fromUtf8(c.caption))
            return &c;
    return nullptr;
}

} // namespace

QString commandIconName(const QString &caption)
{
    const CommandIcon *c = find(caption);
    return c ? QString::fromLatin1(c->theme) : QString();
}

QIcon commandIcon(const QString &caption)
{
    const CommandIcon *c = find(caption);
    if (!c)
        return {};
    // Without a desktop there may be no theme at all, or only hicolor, which
    // has no command icons.
    static const bool themed = [] {
        // Platforms without a desktop theme (offscreen) search only Qt's resources.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                            QStandardPaths::LocateDirectory))
            if (!paths.contains(dir))
                paths.append(dir);
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QString::fromLatin1(FallbackTheme));
        const QString fallback = QIcon::fallbackThemeName();
        if (fallback.isEmpty() || fallback == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QString::fromLatin1(FallbackTheme));
        return true;
    }();
    Q_UNUSED(themed);
    const QString name = QString::fromLatin1(c->theme);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    if (c->fallback != NoFallback && QApplication::style())
        return QApplication::style()->standardIcon(QStyle::StandardPixmap(c->fallback));
    return {};
}

QString programTitle(const QString &caption)
{
    // The host's own name stays; the built-in one is this program's.
    const QString builtIn = Environment::builtInSoftwareName();
    if (caption.startsWith(builtIn))
        return QStringLiteral("Korvada ") + caption.mid(builtIn.size());
    return caption;
}

QString statusTextStyle()
{
    return QStringLiteral("color: #102a56; background: rgba(255, 255, 255, 210); border-radius: 3px; padding: 1px 6px;");
}

} // namespace korvada
