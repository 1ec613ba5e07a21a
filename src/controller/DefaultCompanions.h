#pragma once

#include "controller/Companions.h"

#include <QHash>
#include <functional>
#include <memory>

namespace korvada {

// The session component outside a host suite: the client name comes from
// CLIENTNAME, which remote-desktop sessions set.
class EnvironmentSession : public TerminalSession
{
public:
    QString Clientname() override;
};

// The language component outside a host suite: keeps the Language table in
// memory and translates window titles, texts, tool tips and menu titles of a
// QObject tree through their properties (so the engine needs no Widgets).
class TableLanguage : public LanguageComponent
{
public:
    int Sqlcx(std::shared_ptr<Connection> &connection, const QString &query, const QString &keyColumn) override;
    void Translang(QObject *&window) override;
    // The translation, or the text itself when there is none.
    QString findxm(const QString &text) override;

    // Translates the text properties of `root` and of every object below it.
    static void translateTree(QObject *root, const std::function<QString(const QString &)> &translate);

private:
    QHash<QString, QString> m_texts;
};

// A progress line on stderr for the command-line tool (only on a terminal).
class TerminalGauge : public ProgressComponent
{
public:
    void setStartend(bool running) override;
    void setTitle(const QString &title) override;

private:
    bool m_running = false;
    QString m_title;
    void draw();
};

} // namespace korvada
