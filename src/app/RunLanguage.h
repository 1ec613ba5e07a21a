#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace korvada {

// The language of one run of the tool: its messages, its window and the
// database's Language column the window's texts are looked up in.
namespace RunLanguage {

// "English" or "Chinese" for the usual spellings ("en", "zh_CN", "chinese"),
// else the name as given: a column of the Language table.
QString normalised(const QString &name);
// From LANGUAGE, LC_ALL, LC_MESSAGES and LANG, the first one set: "Chinese"
// for a Chinese locale, "English" for any other, empty when none is set.
QString fromLocale(const QProcessEnvironment &environment);
// Removes "--language NAME" (or "--language=NAME") from `args` and returns
// the name; empty when not given. Throws UsageError when the name is missing.
QString takeOption(QStringList &args);

// Makes `name` the run's language: the translator's column, the tool's own
// English texts or Qt's Chinese ones.
void install(const QString &name);
// True when the run speaks Chinese (its messages, its list's words).
bool chinese();
// One of the tool's own texts (a result line, a usage error, a prefix) in
// the run's language: written in English where it is used, its Chinese kept in
// translations/korvada_zh.ts, which only a Chinese run loads.
QString tool(const char *english);

// One of the system's Chinese texts in the run's language (the tool's own
// English outside a Chinese run).
QString own(const QString &chineseText);

} // namespace RunLanguage

} // namespace korvada
