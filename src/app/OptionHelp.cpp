/*
 * Supplies the value name and one-line description that the help shows for a command-line option.
 * One static table, built on first use, maps either a bare option name or a "command:option" key
 * to a pair of UTF-8 texts. describeOption tries the command's own key first and then the bare
 * one, so one command can give an option its own text without changing it for the others. Options
 * missing from the table still get a result: a generic value name when they take a value, and an
 * empty description.
 */
#include "Command.h"

#include <QHash>

namespace korvada {

namespace {

// A row of the help table: two pointers to string literals that live for the whole program, so the
// table holds them without copying. Both are read as UTF-8, because several descriptions hold
// Chinese terms, the multiplication sign or the ellipsis.
struct Entry
{
    // The placeholder shown after the option, such as PATH or LOW:HIGH, and an empty literal for
    // flags. describeOption shows it only when the caller says the option takes a value, so what
    // is stored here never decides on its own whether a placeholder appears.
    const char *valueName;
    // The sentence printed beside the option. It may describe how the option depends on others,
    // such as --kind or --reprint, and it is shown as it stands.
    const char *description;
};

// Keyed "command:option" where a command gives an option its own meaning,
// else by the option alone: most options mean the same in every command.
const QHash<QString, Entry> &entries()
{
    // A function-local static: C++ initialises it once, on the first call, and every later call
    // returns the same table, so each lookup after the first costs only hash probes. A key with a
    // colon is command:option. For example "overlay:png" describes --png only under the overlay
    // command, while every other command falls back to the bare "png" row. A bare row can be
    // shadowed this way for one command, as "pg" is by "demo-db:pg", where the same option fills a
    // database instead of opening one.
    static const QHash<QString, Entry> table = {
        {QStringLiteral("db"), {"PATH", "an existing SQLite voucher database (never created by opening it)"}},
        {QStringLiteral("odbc"),
         {"STRING", "Microsoft SQL Server through FreeTDS: \"DRIVER={FreeTDS};SERVER=…;PORT=1433;DATABASE=…;UID=…;PWD=…;"
                    "TDS_Version=7.4;ClientCharset=UTF-8\" (the password is never printed)"}},
        {QStringLiteral("pg"),
         {"STRING", "PostgreSQL: \"host=… port=… dbname=… user=…\" or a postgresql:// URL, with the tables of "
                    "sql/host-schema.pg.sql (the password is never printed)"}},
        {QStringLiteral("demo-db:pg"),
         {"STRING", "fill this PostgreSQL database instead of an SQLite file (creates the missing host tables and "
                    "functions; refuses a database that holds vouchers unless --overwrite)"}},
        {QStringLiteral("workstation"),
         {"NAME", "the workstation name (default: the terminal client's, else the machine's); it names the "
                  "workstation's line table and printer settings"}},
        {QStringLiteral("from"), {"DATE", "first entry date, YYYY-MM-DD (default: the stored preview range)"}},
        {QStringLiteral("to"), {"DATE", "last entry date, YYYY-MM-DD"}},
        {QStringLiteral("archive:from"), {"DATE", "first entry date of the archive, YYYY-MM-DD (required)"}},
        {QStringLiteral("archive:to"), {"DATE", "last entry date of the archive, YYYY-MM-DD (required)"}},
        {QStringLiteral("out"),
         {"DIR", "the archive folder to create: refused when it exists and is not empty; written beside it first, "
                 "then renamed"}},
        {QStringLiteral("per-voucher"),
         {"", "one PDF file per voucher, named by date, kind and number (2026-11-01_收_0001.pdf), instead of one "
              "file for the range"}},
        {QStringLiteral("query"),
         {"TEXT", "a host-style list query: a \"FROM … WHERE …\" text or one read-only SELECT, instead of the date range"}},
        {QStringLiteral("json"), {"", "one JSON object per voucher instead of the table"}},
        {QStringLiteral("log:json"), {"", "the runs (or the run with its vouchers) as JSON instead of the table"}},
        {QStringLiteral("log:from"), {"DATE", "only runs started on or after DATE, YYYY-MM-DD"}},
        {QStringLiteral("log:to"), {"DATE", "only runs started on or before DATE, YYYY-MM-DD"}},
        {QStringLiteral("log:voucher"), {"NUMBER", "only the runs that printed the voucher numbered NUMBER (凭证编号)"}},
        {QStringLiteral("log:run"), {"ID", "one run with its vouchers, their first pages and page counts"}},
        {QStringLiteral("reprint"),
         {"RUN", "print again the vouchers of the logged run RUN, with that run's format options, instead of a selection"}},
        {QStringLiteral("batch"),
         {"N", "documents of N vouchers, each checked, submitted (or renamed FILE-0001.pdf, …), marked and logged "
               "before the next starts; a failure keeps the complete batches"}},
        {QStringLiteral("reprint-stamp"),
         {"", "the pages of a voucher printed before carry \"补打 YYYY-MM-DD\" in the top margin (this run; the setting "
              "PrintLog/ReprintStamp turns it on for every run)"}},
        {QStringLiteral("from-page"),
         {"N", "with --reprint: only the vouchers whose pages reach page N of that run or later"}},
        {QStringLiteral("number-prefix"), {"TEXT", "only vouchers whose number (凭证编号) begins with TEXT (% and _ are wildcards)"}},
        {QStringLiteral("kind"), {"KIND", "only vouchers with a line of this kind: 收, 付, 转, 记, or 现, 银 under cash/bank numbering"}},
        {QStringLiteral("account-code"), {"TEXT", "only vouchers with a line whose account code begins with TEXT"}},
        {QStringLiteral("account-name"), {"TEXT", "only vouchers with a line whose account name begins with TEXT"}},
        {QStringLiteral("summary"), {"TEXT", "only vouchers with a line whose summary (摘要) begins with TEXT"}},
        {QStringLiteral("preparer"), {"TEXT", "only vouchers whose preparer (制单) begins with TEXT"}},
        {QStringLiteral("line-amount"),
         {"LOW:HIGH", "only vouchers with a line whose debit + credit lies in the range (either side may be empty)"}},
        {QStringLiteral("total"), {"LOW:HIGH", "only vouchers whose total lies in the range (\"10000:\": at least 10000)"}},
        {QStringLiteral("serial"), {"LOW:HIGH", "only vouchers whose serial number (凭证连续编号) lies in the range"}},
        {QStringLiteral("position"),
         {"FROM:TO", "with --kind: from the FROM-th to the TO-th voucher of that kind and --number-prefix in the month "
                     "of --from"}},
        {QStringLiteral("numbering"),
         {"TYPE", "the numbering the list shows and is ordered by: default, continuous, cash-bank, cash-bank-receipt, "
                  "cash-bank-detail or cash-bank-detail-receipt"}},
        {QStringLiteral("unprinted"), {"", "only vouchers not printed yet"}},
        {QStringLiteral("query-panel"), {"", "open the query panel (查询, F2) over the window, as for a screenshot"}},
        {QStringLiteral("print-log"), {"", "open the print log (打印管理 → 打印记录) over the window, as for a screenshot"}},
        {QStringLiteral("pdf"), {"FILE", "write the pages to this PDF (written beside it first, then renamed over it)"}},
        {QStringLiteral("printer"), {"QUEUE", "print on this CUPS queue"}},
        {QStringLiteral("wait"), {"", "with --printer: wait until CUPS has completed the job before marking and exiting"}},
        {QStringLiteral("stats"),
         {"", "afterwards, on standard error: statements and round trips to the database per voucher and the time "
              "spent waiting on it"}},
        {QStringLiteral("png"), {"DIR", "write the preview image of every page into this folder (0001-p1.png, …)"}},
        {QStringLiteral("overlay:png"), {"FILE", "the preview image to write"}},
        {QStringLiteral("overlay:pdf"), {"FILE", "calibrate: write the calibration sheet to this PDF (300 × 139.7 mm)"}},
        {QStringLiteral("overlay:printer"),
         {"QUEUE", "calibrate: print the calibration sheet on this CUPS queue, with the stored overlay paper"}},
        {QStringLiteral("overlay:foreign"), {"", "the foreign-currency positions (外币格式), for this run only"}},
        {QStringLiteral("foreign"), {"", "the foreign-currency format (外币格式), for this run only"}},
        {QStringLiteral("general-layout"), {"", "the general-voucher layout (记帐凭证) for every kind"}},
        {QStringLiteral("summarise"),
         {"LEVEL", "summarise entries by account (汇总凭证), to LEVEL account levels (default 1): "
                   "\"--summarise\" alone, \"--summarise 2\" or \"--summarise=2\""}},
        {QStringLiteral("to-account"), {"", "with --summarise: summarise to the account (汇总至科目)"}},
        {QStringLiteral("mono"), {"", "print in black only (单色打印)"}},
        {QStringLiteral("caption-entered"), {"", "print the caption \"记帐:\" in the signature line"}},
        {QStringLiteral("caption-receipt"), {"", "print the \"签收:\" marks of the signature area"}},
        {QStringLiteral("caption-cashier"), {"", "print \"出纳:\" on payment vouchers"}},
        {QStringLiteral("no-detail-codes"), {"", "account texts with the first-level code only (不打印明细代码)"}},
        {QStringLiteral("no-writeoff"), {"", "summaries without the write-off type (不打印核销类型)"}},
        {QStringLiteral("short-dimensions"), {"", "dimension names after their last separator (显示核算简称)"}},
        {QStringLiteral("account-font"), {"PERCENT", "account text size in percent of the standard size, 10 to 400"}},
        {QStringLiteral("zoom"), {"RATE", "drawing scale, 0.1 to 4 (printing multiplies it by 1.12)"}},
        {QStringLiteral("overlay"), {"", "data only, for pre-printed stationery (套打), at the stored overlay positions"}},
        {QStringLiteral("preview:printer"), {"QUEUE", "the CUPS queue the window's print commands use"}},
        {QStringLiteral("overlay-editor"),
         {"receipt|general", "show the overlay data with the overlay editor panel of receipt/payment or transfer/general vouchers open"}},
        {QStringLiteral("screenshot"), {"PNG", "show the window, save a picture of it to this file and close it"}},
        {QStringLiteral("describe"),
         {"FILE", "show the window, write what a screen reader reads of it (names and descriptions, menus included) "
                  "to this file and close it"}},
        {QStringLiteral("normal"), {"", "the settings of normal printing (正常打印, print type 0)"}},
        {QStringLiteral("printer:overlay"), {"", "the settings of overlay printing (套打, print type 1)"}},
        {QStringLiteral("printer:printer"), {"QUEUE", "the CUPS queue to store"}},
        {QStringLiteral("this-workstation"), {"", "store for this workstation only, not as the shared setting"}},
        {QStringLiteral("paper"), {"CODE", "a Windows paper code (9 A4, 11 A5, 1 Letter, …)"}},
        {QStringLiteral("size"), {"WxHmm", "a custom paper size in millimetres, e.g. 210x99mm"}},
        {QStringLiteral("voucher-paper"), {"", "the voucher stationery, 300 × 139.7 mm (custom size or the named size tmp_dyzzcs)"}},
        {QStringLiteral("portrait"), {"", "portrait orientation"}},
        {QStringLiteral("landscape"), {"", "landscape orientation"}},
        {QStringLiteral("per-sheet"),
         {"N", "voucher pages a sheet, 1 to 3: the sheet upright, cut into halves or thirds, with cut marks "
               "(print: this run only, over the stored setting)"}},
        {QStringLiteral("printer:per-sheet"),
         {"N", "store the voucher pages a sheet: 1 (the default), 2 (A4 in halves with cut marks) or 3"}},
        {QStringLiteral("demo-db:count"), {"N", "how many vouchers, 1 to 1000000 (default 2000)"}},
        {QStringLiteral("month"), {"YYYY-MM", "the month of the vouchers (default 2026-11)"}},
        {QStringLiteral("seed"), {"S", "the random seed: the same seed gives the same database (default 1)"}},
        {QStringLiteral("overwrite"), {"", "replace an existing file"}},
        {QStringLiteral("format"), {"NAME", "a stored overlay format (use: the one to put in use)"}},
        {QStringLiteral("unit"), {"mm|twips", "the unit of the overlay positions shown and set (default: the stored one)"}},
        {QStringLiteral("record"), {"N", "the voucher's position in the selection (default 1)"}},
        {QStringLiteral("page"), {"Q", "the page of a long voucher (default 1)"}},
        {QStringLiteral("transfer"), {"", "the transfer/general positions instead of receipt/payment"}},
        {QStringLiteral("overlay:transfer"),
         {"", "the transfer/general positions instead of receipt/payment (fit-form: fitted to the transfer form, 转)"}},
        {QStringLiteral("default"), {"", "set, fit-form and use: write the group's default row too (是否要保存到默认中? answered Yes)"}},
        {QStringLiteral("all"), {"", "show: every position, also those the current format hides"}},
    };
    // A reference to the static, valid until the program ends, so callers never copy the hash.
    return table;
}

} // namespace

// Builds the help for one option of one command from the option name, the value name and the
// description, in that order. Traces: ("archive", "from", true) finds "archive:from" and gives
// DATE with the archive's required date; ("list", "from", true) misses "list:from", falls back to
// "from" and gives DATE with the preview-range default; ("list", "colour", true) finds neither and
// gives VALUE with an empty description; the same call with takesValue false gives an empty value
// name.
OptionHelp describeOption(const QString &command, const QString &option, bool takesValue)
{
    // Bound to the shared static table; no copy is taken.
    const auto &table = entries();
    // The command's own key is tried first so its text wins over the shared one. If the two
    // lookups were swapped, every command:option row would become unreachable wherever a bare row
    // for the same option exists. The key joins the two names with one colon, so an empty command
    // gives ":option", which matches no row.
    auto it = table.constFind(command + u':' + option);
    if (it == table.constEnd())
        it = table.constFind(option);
    // An unknown option is not an error here. The help still lists it, with the generic
    // placeholder VALUE when it takes an argument.
    if (it == table.constEnd())
        return {option, takesValue ? QStringLiteral("VALUE") : QString(), QString()};
    // takesValue alone decides whether the placeholder is shown, whatever the row holds: a flag
    // never shows a value name. The UTF-8 decoding happens on every call, because the table holds
    // only raw literals.
    return {option, takesValue ? QString::fromUtf8(it->valueName) : QString(), QString::fromUtf8(it->description)};
}

} // namespace korvada
