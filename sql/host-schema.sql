-- The bookkeeping host's tables as far as Korvada reads and writes them, for a
-- SQL Server test database (the same as the SQLite demo schema). Run with sqlcmd
-- or any client that understands GO batches.

CREATE TABLE [05凭证相关内容A] (
  工作年月 NVARCHAR(7) NOT NULL,
  凭证连续编号 INT NOT NULL PRIMARY KEY,
  凭证编号 NVARCHAR(20),
  连续编号 NVARCHAR(20),
  主管 NVARCHAR(20),
  复核 NVARCHAR(20),
  制单 NVARCHAR(20),
  附件 INT DEFAULT 0,
  操作员代码 NVARCHAR(10),
  凭证录入日期 DATETIME NOT NULL,
  收付代码 NVARCHAR(40),
  收付科目 NVARCHAR(200),
  收付转记类型 TINYINT NOT NULL,
  分录条数 INT NOT NULL,
  修改次数 INT DEFAULT 0,
  删除标记 INT DEFAULT 0,
  凭证合计数 MONEY,
  是否打印 SMALLINT NOT NULL DEFAULT 0
)
GO
CREATE INDEX [IX_05凭证相关内容A_日期] ON [05凭证相关内容A] (凭证录入日期)
GO
CREATE INDEX [IX_05凭证相关内容A_年月] ON [05凭证相关内容A] (工作年月, 凭证连续编号)
GO
CREATE VIEW [05凭证相关内容] AS
  SELECT 工作年月, 凭证连续编号, 凭证编号, 连续编号, 主管, 复核, 制单, 附件, 操作员代码, 凭证录入日期,
         收付代码, 收付科目, 收付转记类型, 分录条数, 修改次数, 删除标记, 凭证合计数, 是否打印
  FROM [05凭证相关内容A]
GO

CREATE TABLE [04会计凭证A] (
  凭证连续编号 INT NOT NULL,
  分录顺序号 INT NOT NULL,
  凭证录入日期 DATETIME NOT NULL,
  收付转记类型 TINYINT,
  现银转记类型 TINYINT,
  摘要 NVARCHAR(200),
  科目代码 NVARCHAR(40),
  科目名称 NVARCHAR(200),
  核算代码 NVARCHAR(40),
  核算名称 NVARCHAR(200),
  客户代码 NVARCHAR(40),
  客户名称 NVARCHAR(200),
  项目代码 NVARCHAR(40),
  项目名称 NVARCHAR(200),
  人员代码 NVARCHAR(40),
  人员名称 NVARCHAR(200),
  借方金额 MONEY,
  贷方金额 MONEY,
  外币借方金额 MONEY,
  外币贷方金额 MONEY,
  汇率 DECIMAL(18,6),
  币种 NVARCHAR(10),
  借方数量 DECIMAL(18,4),
  贷方数量 DECIMAL(18,4),
  单价 DECIMAL(18,4),
  发票编号 NVARCHAR(40),
  核销类型 NVARCHAR(20),
  单据编号 NVARCHAR(40),
  结算方式 NVARCHAR(20),
  票据编号 NVARCHAR(40),
  PRIMARY KEY (凭证连续编号, 分录顺序号)
)
GO
CREATE VIEW [04会计凭证] AS
  SELECT 凭证连续编号, 分录顺序号, 凭证录入日期, 收付转记类型, 现银转记类型, 摘要, 科目代码, 科目名称,
         核算代码, 核算名称, 客户代码, 客户名称, 项目代码, 项目名称, 人员代码, 人员名称,
         借方金额, 贷方金额, 外币借方金额, 外币贷方金额, 汇率, 币种, 借方数量, 贷方数量, 单价,
         发票编号, 核销类型, 单据编号, 结算方式, 票据编号
  FROM [04会计凭证A]
GO

CREATE TABLE [10系统设置A] (
  系统设置名称 NVARCHAR(50) NOT NULL PRIMARY KEY,
  系统设置内容 NVARCHAR(255),
  口令代号 NVARCHAR(20)
)
GO

CREATE TABLE [035外币汇率] (
  外币代号 NVARCHAR(10) NOT NULL PRIMARY KEY,
  外币名称 NVARCHAR(20),
  汇率 DECIMAL(18,6),
  保留位数 INT
)
GO

CREATE TABLE Language (
  Chinese NVARCHAR(255) NOT NULL PRIMARY KEY,
  English NVARCHAR(255)
)
GO

-- The host's rights check; a test database grants the print-settings right.
CREATE PROCEDURE Lz_fQxjc (@Module NVARCHAR(50), @Function NVARCHAR(50)) AS
BEGIN
  SELECT '-1' AS 结果;
END
GO

INSERT INTO [10系统设置A] (系统设置名称, 系统设置内容, 口令代号) VALUES (N'是否套打', N'是', N'')
GO
INSERT INTO [10系统设置A] (系统设置名称, 系统设置内容, 口令代号) VALUES (N'会计主管', N'王建国', N'01')
GO
INSERT INTO [10系统设置A] (系统设置名称, 系统设置内容, 口令代号) VALUES (N'折行数', N'0', N'')
GO
INSERT INTO [10系统设置A] (系统设置名称, 系统设置内容, 口令代号) VALUES (N'数量位数', N'2', N'')
GO
INSERT INTO [10系统设置A] (系统设置名称, 系统设置内容, 口令代号) VALUES (N'单价位数', N'2', N'')
GO
INSERT INTO [10系统设置A] (系统设置名称, 系统设置内容, 口令代号) VALUES (N'不打印单据编号', N'否', N'')
GO
INSERT INTO [10系统设置A] (系统设置名称, 系统设置内容, 口令代号) VALUES (N'编号类型', N'0', N'')
GO
INSERT INTO [035外币汇率] (外币代号, 外币名称, 汇率, 保留位数) VALUES (N'USD', N'美元', 7.1234, 4)
GO
INSERT INTO [035外币汇率] (外币代号, 外币名称, 汇率, 保留位数) VALUES (N'EUR', N'欧元', 7.7891, 4)
GO
INSERT INTO [035外币汇率] (外币代号, 外币名称, 汇率, 保留位数) VALUES (N'JPY', N'日元', 0.047823, 6)
GO
INSERT INTO [035外币汇率] (外币代号, 外币名称, 汇率, 保留位数) VALUES (N'HKD', N'港币', 0.91, 2)
GO
