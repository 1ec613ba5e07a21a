/*
 * Names the PDF files of archived vouchers, writes two manifests (CSV and JSON) that record each
 * voucher's file and that file's SHA-256, and later checks a folder against them. writeManifests
 * hashes each distinct file once, builds a CSV row and a JSON object for every voucher from the
 * same fields, and writes both manifests with create-only opens, so an existing manifest is never
 * replaced. verify treats the JSON file list as the reference: it rehashes each listed file,
 * compares the CSV against that list and reports every folder entry the list lacks.
 * recordedOptions hides the --odbc and --pg values before a caller stores them in Run::options.
 */
#include "controller/VoucherArchive.h"

#include <korvada/Error.h>
#include "controller/PrintLoop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace korvada {

namespace {

// Header order of the CSV manifest. writeManifests builds each row's fields in this same order.
// verify finds the file and sha256 columns by name, so reordering here does not break it.
const QStringList CsvColumns = {QStringLiteral("serial"),  QStringLiteral("number"),     QStringLiteral("kind"),
                                QStringLiteral("date"),    QStringLiteral("total"),      QStringLiteral("preparer"),
                                QStringLiteral("file"),    QStringLiteral("first_page"), QStringLiteral("pages"),
                                QStringLiteral("sha256"),  QStringLiteral("tool"),       QStringLiteral("options")};

// Letters, digits and '-' of a database text; every other run of characters one '_'.
QString safePart(const QString &text)
{
    // Trace: "收-01/A" keeps 收, '-', 0, 1, turns '/' into one '_' and keeps A, giving "收-01_A". An
    // input with no letters or digits gives an empty result.
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == u'-')
            out += c;
        else if (!out.endsWith(u'_'))
            out += u'_';
    }
    // Leading '_' and '-' are both dropped, so " -7" (first "_-7") becomes "7".
    while (out.startsWith(u'_') || out.startsWith(u'-'))
        out.remove(0, 1);
    while (out.endsWith(u'_'))
        out.chop(1);
    // Far below any file system's limit, even at three bytes a character.
    return out.left(48);
}

// A field is quoted only when it holds a comma, a quote or a line break. Inner quotes are doubled:
// a"b,c becomes "a""b,c".
QString csvField(const QString &value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// RFC 4180 records: quoted fields may hold commas, quotes and line breaks.
QList<QStringList> parseCsv(QString text)
{
    // Drops the byte-order mark that writeManifests puts before the header.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Marks a record that has begun even if its last field is empty. So "a," gives the fields "a"
    // and "", while a blank line gives no record.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote character.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                // A closing quote ends quoted mode only. Characters after it, up to the next comma
                // or line break, still join the same field.
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row += field;
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            // CR LF counts as one record break, not two.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            if (any || !field.isEmpty()) {
                row += field;
                rows += row;
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last record may end without a line break. Text after an unclosed quote also ends up here
    // as one field.
    if (any || !field.isEmpty()) {
        row += field;
        rows += row;
    }
    return rows;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // NewOnly makes the open fail when the file already exists, so the manifests are never
    // overwritten and a second call throws. fsync on the handle pushes the bytes to storage before
    // success is reported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(data) != data.size() || !f.flush()
        || ::fsync(f.handle()) != 0)
        throw Error(QStringLiteral("The manifest could not be written: %1").arg(f.errorString()), path);
}

QString isoTime(const QDateTime &when)
{
    // Re-expresses the time at its own UTC offset, so the ISO text carries that offset explicitly.
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

// Trace: number "收0001", kind "收", date 2026-11-01. The prefix is dropped, the parts are
// 2026-11-01, 收 and 0001, and the name is "2026-11-01_收_0001.pdf". All clash checks use lower
// case, so names that differ only in letter case count as taken.
QString VoucherArchive::fileNameFor(const PrintedVoucher &v, QSet<QString> &taken)
{
    QString number = v.number.trimmed();
    const QString kind = v.kindTitle.trimmed();
    if (!kind.isEmpty() && number.startsWith(kind))
        number = number.mid(kind.size());
    QStringList parts{v.date.isValid() ? v.date.toString(Qt::ISODate) : QStringLiteral("undated")};
    for (const QString &part : {safePart(kind), safePart(number)}) {
        if (!part.isEmpty())
            parts += part;
    }
    // Fewer than three parts means the kind or the number came out empty. The serial is appended
    // so the name still tells vouchers of the same day apart.
    if (parts.size() < 3)
        parts += QString::number(v.serial);
    QString name = parts.join(u'_');
    // On a clash the serial is appended first. If that name is taken too, _2, _3 and so on are
    // tried after it until a free name is found.
    if (taken.contains(name.toLower()))
        name += u'_' + QString::number(v.serial);
    const QString stem = name;
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = stem + u'_' + QString::number(n);
    taken.insert(name.toLower());
    return name + QStringLiteral(".pdf");
}

QString VoucherArchive::fileNameFor(const QDate &from, const QDate &to)
{
    return from.toString(Qt::ISODate) + u'_' + to.toString(Qt::ISODate) + QStringLiteral(".pdf");
}

// Returns empty when the file can't be opened or read to its end (addData reads the whole device).
QString VoucherArchive::sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// Trace: ["--pg", "host=x password=y", "--out", "d"] becomes ["--pg=(not recorded)", "--out",
// "d"]. In the separate form the ++i skips the value argument. A trailing bare option just ends
// the loop.
QStringList VoucherArchive::recordedOptions(const QStringList &args)
{
    QStringList out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool secret = false;
        for (const QString &option : {QStringLiteral("--odbc"), QStringLiteral("--pg")}) {
            if (a == option) {
                out += option + QStringLiteral("=(not recorded)");
                ++i;
                secret = true;
            } else if (a.startsWith(option + u'=')) {
                out += option + QStringLiteral("=(not recorded)");
                secret = true;
            }
        }
        if (!secret)
            out += a;
    }
    return out;
}

void VoucherArchive::writeManifests(const QString &folder, const std::vector<PrintedVoucher> &vouchers, const Run &run)
{
    const QDir dir(folder);
    // A QMap keeps the file list in name order. Several vouchers can share one file (the whole-run
    // PDF), so each file is hashed only once.
    QMap<QString, QString> hashes; // file → SHA-256, in name order
    QHash<QString, int> filePages;
    for (const PrintedVoucher &v : vouchers) {
        const QString file = QFileInfo(v.file).fileName();
        if (!hashes.contains(file)) {
            const QString hash = sha256(dir.filePath(file));
            // A file that cannot be hashed stops the whole write before either manifest exists.
            if (hash.isEmpty())
                throw Error(QStringLiteral("The archived file cannot be read back"), dir.filePath(file));
            hashes.insert(file, hash);
        }
        // A file's page count is the highest last page of any voucher in it. For example,
        // firstPage 3 with 2 pages gives 4.
        filePages[file] = std::max(filePages.value(file), v.firstPage + v.pages - 1);
    }

    const QString options = run.options.join(u' ');
    // The CSV starts with a byte-order mark and uses CR LF line ends. Unlike the JSON, which
    // records tool and options once at the top, every CSV row repeats them.
    QString csv = QChar(0xfeff) + CsvColumns.join(u',') + QStringLiteral("\r\n");
    QJsonArray jsonVouchers;
    for (const PrintedVoucher &v : vouchers) {
        const QString file = QFileInfo(v.file).fileName();
        // Thousands separators are stripped from the total, so "1,234.50" is recorded as
        // "1234.50".
        const QString total = QString(v.total).remove(u',');
        const QStringList fields{QString::number(v.serial), v.number, v.kindTitle, v.date.toString(Qt::ISODate), total,
                                 v.preparer, file, QString::number(v.firstPage), QString::number(v.pages),
                                 hashes.value(file), run.tool, options};
        QStringList quoted;
        for (const QString &f : fields)
            quoted += csvField(f);
        csv += quoted.join(u',') + QStringLiteral("\r\n");
        jsonVouchers.append(QJsonObject{{QStringLiteral("serial"), v.serial},
                                        {QStringLiteral("number"), v.number},
                                        {QStringLiteral("kind"), v.kindTitle},
                                        {QStringLiteral("date"), v.date.toString(Qt::ISODate)},
                                        {QStringLiteral("total"), total},
                                        {QStringLiteral("preparer"), v.preparer},
                                        {QStringLiteral("file"), file},
                                        {QStringLiteral("first_page"), v.firstPage},
                                        {QStringLiteral("pages"), v.pages},
                                        {QStringLiteral("sha256"), hashes.value(file)}});
    }
    QJsonArray jsonFiles;
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it)
        jsonFiles.append(QJsonObject{{QStringLiteral("file"), it.key()},
                                     {QStringLiteral("pages"), filePages.value(it.key())},
                                     {QStringLiteral("sha256"), it.value()}});
    const QJsonObject json{{QStringLiteral("tool"), run.tool},
                           {QStringLiteral("created"), isoTime(run.created)},
                           {QStringLiteral("options"), QJsonArray::fromStringList(run.options)},
                           {QStringLiteral("files"), jsonFiles},
                           {QStringLiteral("vouchers"), jsonVouchers}};
    // The CSV is written first. If the JSON write then throws, the CSV stays, and a later call
    // into the same folder throws at the CSV because of NewOnly.
    writeFile(dir.filePath(csvManifest()), csv.toUtf8());
    writeFile(dir.filePath(jsonManifest()), QJsonDocument(json).toJson(QJsonDocument::Indented));
}

QStringList VoucherArchive::verify(const QString &folder, int &files)
{
    // Zeroed first, so every early return reports no listed files.
    files = 0;
    const QDir dir(folder);
    QStringList differences;
    QFile jsonFile(dir.filePath(jsonManifest()));
    if (!jsonFile.open(QIODevice::ReadOnly))
        return {QStringLiteral("%1: cannot be read (%2)").arg(jsonManifest(), jsonFile.errorString())};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(jsonFile.readAll(), &parseError);
    if (!doc.isObject())
        return {QStringLiteral("%1: not a manifest (%2)").arg(jsonManifest(), parseError.errorString())};

    // A name that is not a plain file name of this folder is never opened.
    auto plainName = [](const QString &name) {
        // Only a bare name inside this folder qualifies. Empty names, '.', '..' and anything
        // containing '/' are rejected.
        return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
    };
    QMap<QString, QString> listed; // file → SHA-256 the manifest gives
    const QJsonArray jsonFiles = doc.object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue &entry : jsonFiles) {
        const QString name = entry.toObject().value(QStringLiteral("file")).toString();
        if (!plainName(name)) {
            differences += QStringLiteral("%1: lists a file outside the folder: '%2'").arg(jsonManifest(), name);
            continue;
        }
        // Hashes are lower-cased to match sha256's output. A file listed twice keeps its last
        // hash.
        listed.insert(name, entry.toObject().value(QStringLiteral("sha256")).toString().toLower());
    }
    // Counts the distinct, acceptable names only.
    files = int(listed.size());
    for (const QJsonValue &entry : doc.object().value(QStringLiteral("vouchers")).toArray()) {
        const QString name = entry.toObject().value(QStringLiteral("file")).toString();
        if (!listed.contains(name))
            differences += QStringLiteral("%1: voucher %2 is in '%3', which the file list lacks")
                               .arg(jsonManifest(), entry.toObject().value(QStringLiteral("number")).toString(), name);
    }

    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        const QString path = dir.filePath(it.key());
        // isFile is false both for a missing name and for a directory, and both are reported as
        // missing.
        if (!QFileInfo(path).isFile()) {
            differences += QStringLiteral("missing: %1").arg(it.key());
            continue;
        }
        const QString actual = sha256(path);
        if (actual.isEmpty())
            differences += QStringLiteral("unreadable: %1").arg(it.key());
        else if (actual != it.value())
            differences += QStringLiteral("changed: %1 (SHA-256 %2, the manifest says %3)").arg(it.key(), actual, it.value());
    }

    QFile csvFile(dir.filePath(csvManifest()));
    if (!csvFile.open(QIODevice::ReadOnly)) {
        differences += QStringLiteral("%1: cannot be read (%2)").arg(csvManifest(), csvFile.errorString());
    } else {
        // The first record is the header. An empty or header-less CSV yields an empty header, so
        // the column check below reports it.
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(csvFile.readAll()));
        const QStringList header = rows.value(0);
        const qsizetype fileColumn = header.indexOf(QStringLiteral("file"));
        const qsizetype hashColumn = header.indexOf(QStringLiteral("sha256"));
        if (fileColumn < 0 || hashColumn < 0) {
            differences += QStringLiteral("%1: no file and sha256 columns").arg(csvManifest());
        } else {
            QSet<QString> reported;
            // Each CSV row must name a listed file with the same hash, compared without regard to
            // case. Each disagreeing name is reported once, with the number of its first
            // disagreeing record (the header counts as 1).
            for (qsizetype r = 1; r < rows.size(); ++r) {
                const QString name = rows[r].value(fileColumn);
                const bool agrees = listed.contains(name) && listed.value(name) == rows[r].value(hashColumn).toLower();
                if (!agrees && !reported.contains(name)) {
                    reported.insert(name);
                    differences += QStringLiteral("%1: disagrees with %2 on '%3' (line %4)")
                                       .arg(csvManifest(), jsonManifest(), name)
                                       .arg(r + 1);
                }
            }
        }
    }

    // Hidden and system entries are included, so dot-files and special entries are reported too.
    // Directories are marked with a trailing '/'.
    const QStringList present = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    for (const QString &name : present) {
        if (name == csvManifest() || name == jsonManifest() || listed.contains(name))
            continue;
        differences += QStringLiteral("not listed: %1%2").arg(name, QFileInfo(dir.filePath(name)).isDir() ? QStringLiteral("/") : QString());
    }
    return differences;
}

} // namespace korvada
