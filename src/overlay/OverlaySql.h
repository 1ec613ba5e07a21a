#pragma once

#include <QString>

namespace korvada {

class SqlDialect;

// The statements on [101凭证套打设置]. Row names written into a text are the
// fixed names only; a user's name is always the bound parameter '?'.
class OverlaySql
{
public:
    // "A_0,A_1,…,A_47"
    static QString columnNames();
    // "Create Table DBO.[101凭证套打设置] (套打类型 nvarchar(20),A_0 INT,…,A_47 INT)"
    static QString createTable(const SqlDialect &dialect);
    // One fixed row with its value list ("v0,v1,…").
    static QString insertFixedRow(const SqlDialect &dialect, const QString &rowName, const QString &values);
    // One named row; the name is the parameter.
    static QString insertNamedRow(const QString &values);
    static QString addColumn(int n);
    // The first row whose 套打类型 matches `condition` ("套打类型='…'" or "套打类型=?").
    static QString selectRow(const SqlDialect &dialect, const QString &condition);
    // The existence lookup before saving a named row (parameter: the name).
    static QString selectNamedRow(const SqlDialect &dialect);
    // "UPDATE [101凭证套打设置] SET A_0=…,… WHERE " + condition
    static QString update(const QString &assignments, const QString &condition);
    // The names of one group's named rows without the prefix (`prefix` is its default row name).
    static QString listNames(const SqlDialect &dialect, const QString &prefix);
    // "套打类型='name'" for a fixed row name.
    static QString fixedRowCondition(const SqlDialect &dialect, const QString &rowName);
};

} // namespace korvada
