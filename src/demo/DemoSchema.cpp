/*
 * Builds the demo bookkeeping schema on an SQLite or PostgreSQL connection. The SQLite text is
 * kept inline as one script, and the PostgreSQL text comes from kPostgresSchema. create picks the
 * script from the connection's dialect and refuses SQL Server. It then runs the whole script
 * through executeScript and adds context to any Error that escapes.
 */
#include "demo/DemoSchema.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "demo/PostgresSchemaText.h"

namespace korvada {

// Each table whose name ends in A is read through a view of the same name without the A, and the
// view lists its columns one by one. A column added to a table must also be added to its view's
// select list, or reads through the view will not see it.
QString DemoSchema::sqliteScript()
{
    // Dates are ISO texts ('yyyy-MM-dd' or 'yyyy-MM-dd HH:mm:ss'); amounts are
    // NUMERIC so that whole values stay integers. Texts compare as on the
    // server: trailing blanks do not count (RTRIM).
    return QStringLiteral(R"SQL(
CREATE TABLE [05凭证相关内容A] (
  工作年月 TEXT COLLATE RTRIM NOT NULL,
  凭证连续编号 INTEGER NOT NULL PRIMARY KEY,
  凭证编号 TEXT COLLATE RTRIM,
  连续编号 TEXT COLLATE RTRIM,
  主管 TEXT COLLATE RTRIM,
  复核 TEXT COLLATE RTRIM,
  制单 TEXT COLLATE RTRIM,
  附件 INTEGER DEFAULT 0,
  操作员代码 TEXT COLLATE RTRIM,
  凭证录入日期 TEXT COLLATE RTRIM NOT NULL,
  收付代码 TEXT COLLATE RTRIM,
  收付科目 TEXT COLLATE RTRIM,
  收付转记类型 INTEGER NOT NULL,
  分录条数 INTEGER NOT NULL,
  修改次数 INTEGER DEFAULT 0,
  删除标记 INTEGER DEFAULT 0,
  凭证合计数 DECIMAL(18,2),
  是否打印 INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX [IX_05凭证相关内容A_日期] ON [05凭证相关内容A] (凭证录入日期);
CREATE INDEX [IX_05凭证相关内容A_年月] ON [05凭证相关内容A] (工作年月, 凭证连续编号);
CREATE VIEW [05凭证相关内容] AS
  SELECT 工作年月, 凭证连续编号, 凭证编号, 连续编号, 主管, 复核, 制单, 附件, 操作员代码, 凭证录入日期,
         收付代码, 收付科目, 收付转记类型, 分录条数, 修改次数, 删除标记, 凭证合计数, 是否打印
  FROM [05凭证相关内容A];

CREATE TABLE [04会计凭证A] (
  凭证连续编号 INTEGER NOT NULL,
  分录顺序号 INTEGER NOT NULL,
  凭证录入日期 TEXT COLLATE RTRIM NOT NULL,
  收付转记类型 INTEGER,
  现银转记类型 INTEGER,
  摘要 TEXT COLLATE RTRIM,
  科目代码 TEXT COLLATE RTRIM,
  科目名称 TEXT COLLATE RTRIM,
  核算代码 TEXT COLLATE RTRIM,
  核算名称 TEXT COLLATE RTRIM,
  客户代码 TEXT COLLATE RTRIM,
  客户名称 TEXT COLLATE RTRIM,
  项目代码 TEXT COLLATE RTRIM,
  项目名称 TEXT COLLATE RTRIM,
  人员代码 TEXT COLLATE RTRIM,
  人员名称 TEXT COLLATE RTRIM,
  借方金额 DECIMAL(18,2),
  贷方金额 DECIMAL(18,2),
  外币借方金额 DECIMAL(18,2),
  外币贷方金额 DECIMAL(18,2),
  汇率 DECIMAL(18,6),
  币种 TEXT COLLATE RTRIM,
  借方数量 DECIMAL(18,4),
  贷方数量 DECIMAL(18,4),
  单价 DECIMAL(18,4),
  发票编号 TEXT COLLATE RTRIM,
  核销类型 TEXT COLLATE RTRIM,
  单据编号 TEXT COLLATE RTRIM,
  结算方式 TEXT COLLATE RTRIM,
  票据编号 TEXT COLLATE RTRIM,
  PRIMARY KEY (凭证连续编号, 分录顺序号)
);
CREATE INDEX [IX_04会计凭证A_编号] ON [04会计凭证A] (凭证连续编号);
CREATE VIEW [04会计凭证] AS
  SELECT 凭证连续编号, 分录顺序号, 凭证录入日期, 收付转记类型, 现银转记类型, 摘要, 科目代码, 科目名称,
         核算代码, 核算名称, 客户代码, 客户名称, 项目代码, 项目名称, 人员代码, 人员名称,
         借方金额, 贷方金额, 外币借方金额, 外币贷方金额, 汇率, 币种, 借方数量, 贷方数量, 单价,
         发票编号, 核销类型, 单据编号, 结算方式, 票据编号
  FROM [04会计凭证A];

CREATE TABLE [10系统设置A] (
  系统设置名称 TEXT COLLATE RTRIM NOT NULL PRIMARY KEY,
  系统设置内容 TEXT COLLATE RTRIM,
  口令代号 TEXT COLLATE RTRIM
);

CREATE TABLE [035外币汇率] (
  外币代号 TEXT COLLATE RTRIM NOT NULL PRIMARY KEY,
  外币名称 TEXT COLLATE RTRIM,
  汇率 DECIMAL(18,6),
  保留位数 INTEGER
);

CREATE TABLE Language (
  Chinese TEXT COLLATE RTRIM NOT NULL PRIMARY KEY,
  English TEXT COLLATE RTRIM
);

CREATE TABLE Lz_fQxjc (
  模块 TEXT COLLATE RTRIM NOT NULL,
  功能 TEXT COLLATE RTRIM NOT NULL,
  结果 TEXT COLLATE RTRIM NOT NULL,
  PRIMARY KEY (模块, 功能)
);
)SQL");
}

QString DemoSchema::postgresScript()
{
    // The text is decoded as UTF-8 because the table and column names are Chinese.
    return QString::fromUtf8(kPostgresSchema);
}

void DemoSchema::create(Connection &connection)
{
    // The dialect is checked before any statement runs, so a SQL Server connection is refused with
    // nothing created.
    const SqlDialect::Kind kind = dialectOf(connection).kind();
    if (kind == SqlDialect::Kind::TSql)
        throw Error(QStringLiteral("The demo schema is not created on SQL Server; use sql/host-schema.sql there"),
                    connection.describe());
    try {
        // Any kind other than Postgres, once TSql is excluded, gets the SQLite script.
        connection.executeScript(kind == SqlDialect::Kind::Postgres ? postgresScript() : sqliteScript());
    } catch (const Error &e) {
        // Rethrown with "creating the demo schema" as context, so the caller can tell this step
        // from other failures on the same connection.
        throw e.withContext(QStringLiteral("creating the demo schema"));
    }
}

} // namespace korvada
