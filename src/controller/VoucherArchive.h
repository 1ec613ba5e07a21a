#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace korvada {

struct PrintedVoucher;

// An archive folder: the vouchers' PDF files and two manifests (CSV and
// JSON) listing every voucher with its file and that file's SHA-256, so a
// later reader can show that no file changed, went missing or was added.
class VoucherArchive
{
public:
    static QString csvManifest() { return QStringLiteral("manifest.csv"); }
    static QString jsonManifest() { return QStringLiteral("manifest.json"); }

    // The file of one voucher's own PDF from its date, kind and number, the
    // kind's prefix of the number dropped ("2026-11-01_收_0001.pdf"). Texts
    // from the database keep only letters, digits and '-': separators, dots,
    // blanks and control characters become '_'. A name already in `taken`
    // (compared without regard to case) gets the voucher's serial; the name
    // returned is added.
    static QString fileNameFor(const PrintedVoucher &voucher, QSet<QString> &taken);
    // The one file of a whole run: "2026-11-01_2026-11-30.pdf".
    static QString fileNameFor(const QDate &from, const QDate &to);

    // The lower-case hex SHA-256 of a file, empty when it cannot be read.
    static QString sha256(const QString &path);

    struct Run
    {
        QString tool;        // "korvada 0.1.0"
        QDateTime created;   // the run's start
        QStringList options; // as recordedOptions gives them
    };
    // Writes both manifests into `folder`, where the vouchers' files are
    // (PrintedVoucher::file may be a path; its file name is recorded), and
    // flushes them to disk. Throws korvada::Error.
    static void writeManifests(const QString &folder, const std::vector<PrintedVoucher> &vouchers, const Run &run);

    // Every difference between `folder` and its manifests, one line each,
    // empty when there is none; `files` is set to the number of files the
    // manifest lists.
    static QStringList verify(const QString &folder, int &files);

    // The command-line arguments as a manifest records them: the texts of
    // --odbc and --pg (which may hold a password) are left out.
    static QStringList recordedOptions(const QStringList &args);
};

} // namespace korvada
