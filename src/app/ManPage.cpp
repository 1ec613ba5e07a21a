/*
 * Builds the korvada(1) manual page in roff from the command registry. It writes a fixed header,
 * then each command's usage, summary and options, then fixed FILES, ENVIRONMENT, EXIT STATUS,
 * EXAMPLES and SEE ALSO sections. Options are collected by running each command in describe-only
 * mode: the command's CommandLine throws HelpRequested with its option list before any argument is
 * parsed. Each piece of text taken from a command or option passes through roff before it goes
 * into the page.
 */
#include "Command.h"

namespace korvada {

namespace {

// Text for roff: no control character may start a line, a backslash is
// printed as one, ASCII hyphens in option names stay minus signs, and a
// connection string may break after each ';' (it has no blank to break at).
QString roff(QString text)
{
    // Backslashes are escaped first; done after the later replacements, it would turn their "\-"
    // into "\e-".
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    text.replace(u';', QStringLiteral(";\\:"));
    // Checked after escaping. The zero-width "\&" keeps the printed text unchanged while the line
    // no longer begins with a control character.
    if (text.startsWith(u'.') || text.startsWith(u'\''))
        text.prepend(QStringLiteral("\\&"));
    return text;
}

// A .TP tagged paragraph: an option "from" with value name "DATE" gives the tag "\fB\-\-from\fR
// \fIDATE\fR" and the roff-escaped description as its indented body.
QString optionItem(const OptionHelp &o)
{
    QString item = QStringLiteral(".TP\n\\fB\\-\\-%1\\fR").arg(roff(o.name));
    if (!o.valueName.isEmpty())
        item += QStringLiteral(" \\fI%1\\fR").arg(roff(o.valueName));
    return item + u'\n' + roff(o.description) + u'\n';
}

} // namespace

QString manPage()
{
    QString page;
    // KORVADA_VERSION must be a string literal, since it is pasted between two literals into the
    // .TH footer; the date field is left empty.
    page += QStringLiteral(".TH KORVADA 1 \"\" \"korvada " KORVADA_VERSION "\" \"User Commands\"\n"
                           ".ad l\n"
                           ".nh\n"
                           ".SH NAME\n"
                           "korvada \\- preview and print the accounting vouchers of a bookkeeping database\n"
                           ".SH SYNOPSIS\n"
                           ".B korvada\n"
                           ".I COMMAND\n"
                           "[\\fIOPTIONS\\fR] [\\fIARGS\\fR]\n"
                           ".br\n"
                           ".B korvada\n"
                           ".I COMMAND\n"
                           "\\fB\\-\\-help\\fR\n"
                           ".br\n"
                           ".B korvada \\-\\-version\n"
                           ".SH DESCRIPTION\n"
                           "\\fBkorvada\\fR selects the vouchers (凭证) of a Chinese double\\-entry bookkeeping database "
                           "by date range or list query and prints them in the full ruled form or as data only onto "
                           "pre\\-printed stationery (套打), to a CUPS queue or a PDF file, in the local or the "
                           "foreign\\-currency format, optionally summarised by account. A voucher is marked printed "
                           "only after its document has been completed.\n"
                           ".PP\n"
                           "The database is an SQLite file (\\fB\\-\\-db\\fR), Microsoft SQL Server through FreeTDS "
                           "(\\fB\\-\\-odbc\\fR) or PostgreSQL (\\fB\\-\\-pg\\fR, a libpq connection text or a "
                           "postgresql:// URL); no message shows a password. Options may be written "
                           "\\fB\\-\\-name value\\fR or \\fB\\-\\-name=value\\fR; \\fB\\-\\-\\fR ends "
                           "the options.\n"
                           ".SH COMMANDS\n");
    // all() sorts by name, so the commands appear alphabetically.
    for (const Command &c : CommandRegistry::all()) {
        page += QStringLiteral(".SS %1\n.B korvada %2\n.PP\n%3.\n").arg(roff(c.name), roff(c.usage), roff(c.summary));
        CommandLine::setCommand(&c);
        // Set before run, so the command's CommandLine throws HelpRequested instead of parsing the
        // empty argument list.
        CommandLine::setDescribeOnly(true);
        try {
            // A command contributes an option block only through HelpRequested; any other
            // exception leaves its entry with usage and summary alone.
            c.run({});
        } catch (const HelpRequested &help) {
            page += QStringLiteral(".RS\n");
            for (const OptionHelp &o : help.options())
                page += optionItem(o);
            page += QStringLiteral(".RE\n");
        } catch (...) {
        }
        // Both are cleared after each command, so the next entry's help gets its own header and
        // later CommandLine objects parse normally.
        CommandLine::setDescribeOnly(false);
        CommandLine::setCommand(nullptr);
    }
    // The remaining sections are fixed text and do not depend on the registered commands.
    page += QStringLiteral(
        ".SH FILES\n"
        ".TP\n"
        "\\fI~/.config/korvada/*.ini\\fR\n"
        "The user's options (print format, zoom, dates, overlay unit), one UTF\\-8 INI file per application name; "
        "sections and keys compare without regard to case. A run's command\\-line options apply to that run only.\n"
        ".TP\n"
        "\\fB[100打印机设置]\\fR, \\fB[101凭证套打设置]\\fR\n"
        "Tables in the voucher database holding the printer settings per print type and workstation and the "
        "overlay formats, shared by every workstation.\n"
        ".SH ENVIRONMENT\n"
        ".TP\n"
        ".B KORVADA_SETTINGS_DIR\n"
        "Keeps the INI files in this folder instead of \\fI~/.config/korvada\\fR.\n"
        ".TP\n"
        ".B CUPS_SERVER\n"
        "The CUPS scheduler to print through (a host name or a unix socket path).\n"
        ".TP\n"
        ".B CLIENTNAME\n"
        "The terminal\\-server client name; when set it is the workstation name.\n"
        ".TP\n"
        ".BR LANGUAGE \", \" LC_ALL \", \" LC_MESSAGES \", \" LANG\n"
        "The run's language when neither \\fB\\-\\-language\\fR nor a stored interface language is set, the first "
        "one set counting: a Chinese locale (zh_*) gives Chinese, any other English.\n"
        ".TP\n"
        ".BR DISPLAY \", \" WAYLAND_DISPLAY\n"
        "Without either, the tool draws offscreen (\\fBQT_QPA_PLATFORM\\fR=offscreen).\n"
        ".SH EXIT STATUS\n"
        ".TP\n"
        ".B 0\n"
        "Done.\n"
        ".TP\n"
        ".B 1\n"
        "The work failed (a missing or unreadable database, an unwritable output, a rejected print job, no "
        "voucher selected); one line on standard error says what, and no voucher is marked printed without "
        "its output.\n"
        ".TP\n"
        ".B 2\n"
        "A usage error: an unknown command or option, a missing or bad value, a reversed range. One line "
        "says what is wrong, a second one suggests the command or option meant when it was mistyped, and "
        "the last names the help to read; nothing is written.\n"
        ".TP\n"
        ".B 130\n"
        "Cancelled (Ctrl\\-C): the document is abandoned and nothing is marked.\n"
        ".SH EXAMPLES\n"
        ".nf\n"
        "korvada demo\\-db demo.sqlite\n"
        "korvada list \\-\\-db demo.sqlite \\-\\-from 2026\\-11\\-01 \\-\\-to 2026\\-11\\-30\n"
        "korvada print \\-\\-db demo.sqlite \\-\\-from 2026\\-11\\-01 \\-\\-to 2026\\-11\\-30 \\-\\-pdf vouchers.pdf\n"
        ".fi\n"
        ".SH SEE ALSO\n"
        ".BR lp (1),\n"
        ".BR lpstat (1),\n"
        ".BR lpadmin (8)\n");
    return page;
}

} // namespace korvada
