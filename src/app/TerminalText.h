#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

namespace korvada::TerminalText {

// The columns a text takes in a terminal: East Asian Wide and Fullwidth
// characters two, combining marks and other zero-width characters none.
int width(const QString &text);
// The text with what a terminal would act on instead of showing made
// visible: "\n", "\t", "\r", "\x1b", "\u202e" (a direction override), and a
// backslash doubled, so the escaped form reads back unambiguously.
QString escaped(const QString &text);
// `text` filled with blanks to `columns`, on the left when `right`.
QString padded(const QString &text, int columns, bool right);
// A heading and its rows in columns padded to their widest cell (on the left
// where `right`), two blanks apart; every cell escaped, so texts from the
// database are shown and never obeyed.
void printTable(QTextStream &out, const QStringList &heading, const QList<QStringList> &rows, const QList<bool> &right);

} // namespace korvada::TerminalText
