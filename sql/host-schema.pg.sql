-- The bookkeeping host's tables as far as Korvada reads and writes them, for a
-- PostgreSQL database, with the T-SQL functions its statements call. Safe to
-- run again: it creates what is missing and replaces the functions.
--   psql -d DATABASE -v ON_ERROR_STOP=1 -f sql/host-schema.pg.sql
--
-- Texts are bpchar: like SQL Server's texts, trailing blanks do not count when
-- they compare or group ('应收账款 ' and '应收账款' are one account). Dates are
-- timestamps, so a day compares as its midnight, as on the server.

CREATE TABLE IF NOT EXISTS "05凭证相关内容A" (
  工作年月 bpchar NOT NULL,
  凭证连续编号 integer NOT NULL PRIMARY KEY,
  凭证编号 bpchar,
  连续编号 bpchar,
  主管 bpchar,
  复核 bpchar,
  制单 bpchar,
  附件 integer DEFAULT 0,
  操作员代码 bpchar,
  凭证录入日期 timestamp(3) NOT NULL,
  收付代码 bpchar,
  收付科目 bpchar,
  收付转记类型 smallint NOT NULL,
  分录条数 integer NOT NULL,
  修改次数 integer DEFAULT 0,
  删除标记 integer DEFAULT 0,
  凭证合计数 numeric(19,4),
  是否打印 smallint NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS "IX_05凭证相关内容A_日期" ON "05凭证相关内容A" (凭证录入日期);
CREATE INDEX IF NOT EXISTS "IX_05凭证相关内容A_年月" ON "05凭证相关内容A" (工作年月, 凭证连续编号);
CREATE OR REPLACE VIEW "05凭证相关内容" AS
  SELECT 工作年月, 凭证连续编号, 凭证编号, 连续编号, 主管, 复核, 制单, 附件, 操作员代码, 凭证录入日期,
         收付代码, 收付科目, 收付转记类型, 分录条数, 修改次数, 删除标记, 凭证合计数, 是否打印
  FROM "05凭证相关内容A";

CREATE TABLE IF NOT EXISTS "04会计凭证A" (
  凭证连续编号 integer NOT NULL,
  分录顺序号 integer NOT NULL,
  凭证录入日期 timestamp(3) NOT NULL,
  收付转记类型 smallint,
  现银转记类型 smallint,
  摘要 bpchar,
  科目代码 bpchar,
  科目名称 bpchar,
  核算代码 bpchar,
  核算名称 bpchar,
  客户代码 bpchar,
  客户名称 bpchar,
  项目代码 bpchar,
  项目名称 bpchar,
  人员代码 bpchar,
  人员名称 bpchar,
  借方金额 numeric(19,4),
  贷方金额 numeric(19,4),
  外币借方金额 numeric(19,4),
  外币贷方金额 numeric(19,4),
  汇率 numeric(18,6),
  币种 bpchar,
  借方数量 numeric(18,4),
  贷方数量 numeric(18,4),
  单价 numeric(18,4),
  发票编号 bpchar,
  核销类型 bpchar,
  单据编号 bpchar,
  结算方式 bpchar,
  票据编号 bpchar,
  PRIMARY KEY (凭证连续编号, 分录顺序号)
);
CREATE OR REPLACE VIEW "04会计凭证" AS
  SELECT 凭证连续编号, 分录顺序号, 凭证录入日期, 收付转记类型, 现银转记类型, 摘要, 科目代码, 科目名称,
         核算代码, 核算名称, 客户代码, 客户名称, 项目代码, 项目名称, 人员代码, 人员名称,
         借方金额, 贷方金额, 外币借方金额, 外币贷方金额, 汇率, 币种, 借方数量, 贷方数量, 单价,
         发票编号, 核销类型, 单据编号, 结算方式, 票据编号
  FROM "04会计凭证A";

CREATE TABLE IF NOT EXISTS "10系统设置A" (
  系统设置名称 bpchar NOT NULL PRIMARY KEY,
  系统设置内容 bpchar,
  口令代号 bpchar
);

CREATE TABLE IF NOT EXISTS "035外币汇率" (
  外币代号 bpchar NOT NULL PRIMARY KEY,
  外币名称 bpchar,
  汇率 numeric(18,6),
  保留位数 integer
);

CREATE TABLE IF NOT EXISTS Language (
  Chinese bpchar NOT NULL PRIMARY KEY,
  English bpchar
);

-- Stands in for the host's rights procedure Lz_fQxjc: 结果 '-1' grants.
CREATE TABLE IF NOT EXISTS Lz_fQxjc (
  模块 bpchar NOT NULL,
  功能 bpchar NOT NULL,
  结果 bpchar NOT NULL,
  PRIMARY KEY (模块, 功能)
);

-- ---- T-SQL functions, computed as SQL Server computes them ----

-- The workstation of the session: set by Korvada when it connects
-- (korvada.workstation keeps any name; application_name only printable ASCII).
CREATE OR REPLACE FUNCTION host_name() RETURNS text LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('korvada.workstation', true), ''), current_setting('application_name'))
$$;

CREATE OR REPLACE FUNCTION isnull(x anycompatible, fallback anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(x, fallback) $$;

-- 1-based, 0 when absent, without regard to case.
CREATE OR REPLACE FUNCTION charindex(find text, search text, start integer DEFAULT 1) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN find IS NULL OR search IS NULL OR start IS NULL THEN NULL
    WHEN find = '' OR greatest(start, 1) > length(search) THEN 0
    ELSE coalesce(nullif(strpos(lower(substr(search, greatest(start, 1))), lower(find)), 0) + greatest(start, 1) - 1, 0)
  END
$$;

-- Characters without the trailing blanks.
CREATE OR REPLACE FUNCTION len(x text) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$ SELECT length(rtrim(x, ' ')) $$;
-- A number counts as its text, as on SQL Server: len(1001) = 4, right(100201, 2) = '01'.
CREATE OR REPLACE FUNCTION len(x numeric) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$ SELECT len(x::text) $$;
CREATE OR REPLACE FUNCTION "right"(x numeric, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog."right"(x::text, n) $$;

-- STR(x, length, decimals): right-justified, decimals dropped to fit, '*' × length when nothing fits.
CREATE OR REPLACE FUNCTION str(x numeric, total integer DEFAULT 10, decimals integer DEFAULT 0) RETURNS text
  LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  d integer;
  s text;
BEGIN
  IF x IS NULL OR total IS NULL OR decimals IS NULL OR total <= 0 OR total > 8000 OR decimals < 0 THEN
    RETURN NULL;
  END IF;
  d := least(decimals, 16);
  LOOP
    s := round(x, d)::text;
    IF length(s) <= total THEN
      RETURN lpad(s, total);
    END IF;
    EXIT WHEN d = 0;
    d := d - 1;
  END LOOP;
  RETURN repeat('*', total);
END
$$;
CREATE OR REPLACE FUNCTION str(x double precision, total integer DEFAULT 10, decimals integer DEFAULT 0) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT str(x::numeric, total, decimals) $$;

-- CONVERT(NVARCHAR(40), CAST(x AS MONEY), 1): four decimals of MONEY, then two,
-- half away from zero; thousands separators.
CREATE OR REPLACE FUNCTION money1(x numeric) RETURNS text
  LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  m numeric := round(round(x, 4), 2);
BEGIN
  IF x IS NULL THEN
    RETURN NULL;
  END IF;
  IF abs(round(x, 4)) > 922337203685477.5807 THEN
    RAISE EXCEPTION 'Arithmetic overflow error converting expression to data type money.';
  END IF;
  RETURN to_char(m, 'FM999,999,999,999,990.00');
END
$$;
CREATE OR REPLACE FUNCTION money1(x double precision) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT money1(x::numeric) $$;

-- The money text of the voucher lines: '' for zero.
CREATE OR REPLACE FUNCTION moneytext(x numeric) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN money1(x) = '0.00' THEN '' ELSE money1(x) END $$;
CREATE OR REPLACE FUNCTION moneytext(x double precision) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT moneytext(x::numeric) $$;
