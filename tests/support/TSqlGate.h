#pragma once

#include <QString>
#include <QStringList>
#include <QTest>

namespace korvada::test {

// Checks T-SQL texts with the offline parser in tools/tsql-gate (node).
// Use KORVADA_TSQL_GATE(statements) in a test function: it fails the test with
// the parser's message, or skips it when node or the parser is not installed
// (unless KORVADA_REQUIRE_TSQL_GATE=1, as in scripts/test.sh, makes that a failure).
class TSqlGate
{
public:
    enum class Outcome { Passed, Failed, Unavailable };
    struct Result
    {
        Outcome outcome;
        QString message;
    };

    // Statements are checked one by one; a statement may hold a batch of several.
    static Result check(const QStringList &statements);
};

} // namespace korvada::test

#define KORVADA_TSQL_GATE(statements)                                                                                 \
    do {                                                                                                              \
        const auto gateResult_ = ::korvada::test::TSqlGate::check(statements);                                        \
        if (gateResult_.outcome == ::korvada::test::TSqlGate::Outcome::Unavailable)                                   \
            QSKIP(qPrintable(gateResult_.message));                                                                   \
        if (gateResult_.outcome == ::korvada::test::TSqlGate::Outcome::Failed)                                        \
            QFAIL(qPrintable(gateResult_.message));                                                                   \
    } while (false)
