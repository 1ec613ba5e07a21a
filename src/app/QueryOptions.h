#pragma once

#include "data/VoucherQuery.h"

#include <QDate>
#include <QStringList>
#include <optional>

namespace korvada {

class CommandLine;

// The query panel's filters on the command line (list, print, render,
// preview): --number-prefix, --kind, --account-code, --account-name,
// --summary, --preparer, the ranges LOW:HIGH, --numbering and --unprinted.
namespace QueryOptions {

QStringList valueOptions();
QStringList flagOptions();
// Throws UsageError when both days are given and `from` is after `to`.
void requireOrdered(const QDate &from, const QDate &to);
// The query the options ask for over [from, to], or nothing when no filter
// is given. Throws UsageError on a bad value, a reversed range or date range,
// or a filter next to --query.
std::optional<VoucherQuery> fromCommandLine(const CommandLine &cl, const QDate &from, const QDate &to);

} // namespace QueryOptions

} // namespace korvada
