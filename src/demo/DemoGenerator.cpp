/*
 * Fills a Connection with a month of made-up voucher data that comes out the same for the same
 * seed: one splitmix64 Rng, owned by Builder, is drawn in a fixed order for every choice. Builder
 * makes each voucher as balanced lines from fixed tables of accounts, departments, customers,
 * projects and people, choosing between receipt, payment, transfer and general vouchers.
 * DemoGenerator::fill runs in one transaction. It creates the schema, refuses to replace existing
 * vouchers unless told to, writes settings, rate and language rows, then writes one header row per
 * voucher and one row per line, rolling everything back on any exception. createFile builds a new
 * SQLite file under a temporary name and renames it into place.
 */
#include "demo/DemoGenerator.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "demo/DemoSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace korvada {

namespace {

// splitmix64: the same sequence on every platform and library, unlike <random>'s distributions.
class Rng
{
public:
    explicit Rng(quint64 seed)
        : m_state(seed)
    {
    }
    // Advances the state by a fixed step and mixes it. The output depends only on the seed and on
    // how many draws came before, so an added or reordered draw changes all later data.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Maps a draw to 0..n-1 by remainder; n of 0 or 1 gives 0 without drawing, which leaves the
    // sequence untouched.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // Inclusive on both ends: between(1, 5) is 1 + below(5), so 1 to 5.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // `percent` per hundred, tested in thousandths: chance(30) is true for 300 of the 1000 values
    // of below(1000).
    bool chance(int percent) { return below(1000) < percent * 10; }
    // `p` per thousand: permille(3) is true for 3 of the 1000 values.
    bool permille(int p) { return below(1000) < p; }
    template<typename T>
    const T &pick(const std::vector<T> &v) { return v[size_t(below(int(v.size())))]; }

private:
    quint64 m_state;
};

// Bit flags for the analysis columns that a line of an account fills; Account::dims ORs them
// together, as in Dept | Person.
enum Dim : unsigned {
    None = 0,
    Dept = 1,      // 核算
    Customer = 2,  // 客户 (also suppliers)
    Project = 4,   // 项目
    Person = 8,    // 人员
    Quantity = 16, // 数量 and 单价
};

struct Account
{
    const char *code;
    const char *name;
    unsigned dims;
    // Null for local-currency accounts. Any code here must be in kCurrencies, because
    // Builder::line uses the Currency that currency() returns for it.
    const char *currency; // foreign-currency account
};

struct Currency
{
    const char *code;
    const char *name;
    double rate;
    int places; // 保留位数; -1: not in [035外币汇率]
};

// The code divides local amounts by these rates to get foreign amounts. GBP has places -1, so it
// gets no rate row even though a bank account uses it.
const std::vector<Currency> kCurrencies = {
    {"USD", "美元", 7.1234, 4},
    {"EUR", "欧元", 7.7891, 4},
    {"JPY", "日元", 0.047823, 6},
    {"HKD", "港币", 0.91, 2},
    {"GBP", "英镑", 9.0512, -1},
};

// Linear lookup by code text; returns null when the code is absent.
const Currency *currency(const char *code)
{
    for (const Currency &c : kCurrencies) {
        if (qstrcmp(c.code, code) == 0)
            return &c;
    }
    return nullptr;
}

const std::vector<Account> kCash = {{"1001", "库存现金", None, nullptr}};
// The first three entries are the local-currency banks and the rest are foreign; cashOrBank picks
// by these positions.
const std::vector<Account> kBanks = {
    {"10020101", "银行存款\\工行\\城西支行", None, nullptr},
    {"10020102", "银行存款\\工行\\城东支行", None, nullptr},
    {"100202", "银行存款\\建行", None, nullptr},
    {"10020301", "银行存款\\中国银行\\美元户", None, "USD"},
    {"10020302", "银行存款\\中国银行\\欧元户", None, "EUR"},
    {"10020303", "银行存款\\中国银行\\日元户", None, "JPY"},
    {"10020304", "银行存款\\中国银行\\港币户", None, "HKD"},
    {"10020305", "银行存款\\中国银行\\英镑户", None, "GBP"},
};
// Credit side of receipts.
const std::vector<Account> kIncome = {
    {"112201", "应收账款\\国内客户", Customer, nullptr},
    {"112202", "应收账款\\海外客户", Customer, "USD"},
    {"600101", "主营业务收入\\产品销售", Customer | Project, nullptr},
    {"600102", "主营业务收入\\技术服务", Customer | Project, nullptr},
    {"22210102", "应交税费\\应交增值税\\销项税额", None, nullptr},
    {"1221", "其他应收款", Person, nullptr},
    {"2203", "预收账款", Customer, nullptr},
    {"6051", "其他业务收入", None, nullptr},
    {"660302", "财务费用\\利息收入", None, nullptr},
    {"4001", "实收资本", None, nullptr},
};
// Debit side of payments.
const std::vector<Account> kSpending = {
    {"220201", "应付账款\\国内供应商", Customer, nullptr},
    {"220202", "应付账款\\海外供应商", Customer, "EUR"},
    {"220203", "应付账款\\日本供应商", Customer, "JPY"},
    {"1123", "预付账款", Customer, nullptr},
    {"140301", "原材料\\钢材\\冷轧板", Quantity, nullptr},
    {"140302", "原材料\\木材", Quantity, nullptr},
    {"140501", "库存商品\\笔记本电脑", Quantity, nullptr},
    {"160101", "固定资产\\办公设备", Dept, nullptr},
    {"22210101", "应交税费\\应交增值税\\进项税额", None, nullptr},
    {"221101", "应付职工薪酬\\工资", Dept, nullptr},
    {"660201", "管理费用\\办公费", Dept, nullptr},
    {"660202", "管理费用\\差旅费", Dept | Person, nullptr},
    {"660203", "管理费用\\业务招待费", Dept | Person, nullptr},
    {"660204", "管理费用\\水电费", Dept, nullptr},
    {"660101", "销售费用\\广告费", Dept | Project, nullptr},
    {"660301", "财务费用\\手续费", None, nullptr},
    {"1221", "其他应收款", Person, nullptr},
};
// Both sides of transfers.
const std::vector<Account> kTransfer = {
    {"112201", "应收账款\\国内客户", Customer, nullptr},
    {"112202", "应收账款\\海外客户", Customer, "USD"},
    {"600101", "主营业务收入\\产品销售", Customer | Project, nullptr},
    {"22210102", "应交税费\\应交增值税\\销项税额", None, nullptr},
    {"22210101", "应交税费\\应交增值税\\进项税额", None, nullptr},
    {"6401", "主营业务成本", Project, nullptr},
    {"140501", "库存商品\\笔记本电脑", Quantity, nullptr},
    {"140502", "库存商品\\显示器", Quantity, nullptr},
    {"140301", "原材料\\钢材\\冷轧板", Quantity, nullptr},
    {"500101", "生产成本\\直接材料", Dept | Project, nullptr},
    {"500102", "生产成本\\直接人工", Dept | Project, nullptr},
    {"221101", "应付职工薪酬\\工资", Dept, nullptr},
    {"1602", "累计折旧", None, nullptr},
    {"660205", "管理费用\\折旧费", Dept, nullptr},
    {"220201", "应付账款\\国内供应商", Customer, nullptr},
    {"660303", "财务费用\\汇兑损益", None, nullptr},
    {"4103", "本年利润", None, nullptr},
};

struct Named
{
    const char *code;
    const char *name;
};
const std::vector<Named> kDepts = {
    {"01", "行政部"}, {"02", "财务部"}, {"0301", "生产部\\一车间"}, {"0302", "生产部\\二车间"},
    {"0401", "销售部\\华东区"}, {"0402", "销售部\\华南区"},
};
const std::vector<Named> kCustomers = {
    {"010101", "华东\\上海\\东方电子有限公司"}, {"010102", "华东\\上海\\浦江机械厂"},
    {"010201", "华东\\杭州\\西湖贸易公司"},     {"020101", "华南\\深圳\\鹏城科技股份有限公司"},
    {"030101", "海外\\美国\\Pacific Trading Inc."}, {"030201", "海外\\日本\\樱花商事株式会社"},
    {"9001", "零散客户"},
};
const std::vector<Named> kProjects = {
    {"P0101", "研发项目\\新品开发\\A型"}, {"P0102", "研发项目\\新品开发\\B型"},
    {"P02", "基建项目\\二号厂房"},        {"P03", "市场推广"},
};
const std::vector<Named> kPeople = {
    {"001", "财务部\\张伟"}, {"002", "销售部\\李娜"}, {"003", "行政部\\王芳"},
    {"004", "生产部\\刘洋"}, {"005", "采购部\\陈明"},
};
const std::vector<const char *> kSettlements = {"现金", "转账支票", "现金支票", "电汇", "网上银行", "银行承兑汇票"};
const std::vector<const char *> kWriteOffs = {"核销", "预收冲应收", "预付冲应付", "应收冲应付"};

const std::vector<const char *> kReceiptTexts = {"收到货款", "收回借款", "收到销售款", "收到预收款",
                                                 "收到利息", "收到投资款", "收到服务费"};
const std::vector<const char *> kPaymentTexts = {"支付货款", "报销差旅费", "购买办公用品", "支付水电费",
                                                 "缴纳增值税", "发放工资", "购入原材料", "支付广告费",
                                                 "支付银行手续费", "预付设备款"};
const std::vector<const char *> kTransferTexts = {"结转销售成本", "计提折旧", "计提工资", "材料领用",
                                                  "赊销商品", "结转汇兑损益", "结转本年利润", "分配制造费用"};
const std::vector<const char *> kGeneralTexts = {"提取备用金", "银行间转账", "调整分录", "冲销暂估",
                                                 "收到货款", "支付货款"};
const char *const kLongText =
    "支付上海东方电子有限公司十一月份生产设备维修及零配件更换费用（含税），附维修清单及验收单";

// One voucher line. Amounts are integer cents so that sums stay exact, and the QVariant fields
// keep a NULL, an empty text and a value apart.
struct Line
{
    bool debit = true;
    qint64 cents = 0;
    Account account{};
    QString summary;
    QVariant deptCode, deptName, customerCode, customerName, projectCode, projectName, personCode, personName;
    QVariant currency, rate, foreign, quantity, price;
    QVariant invoice, writeOff, document, settlement, bill;
};

// kind 0..3 is receipt, payment, transfer and general, and is also the index into kindPrefix.
// xyKind is 0 for cash, 1 for bank, 2 for a plain transfer and 3 for a general voucher without
// cash or bank lines. cashBank stays null for transfers.
struct Voucher
{
    int kind = 0; // 收付转记类型
    int xyKind = 0; // 现银转记类型
    QString summary;
    std::vector<Line> lines;
    const Account *cashBank = nullptr;
};

// Whole amounts become integers and others doubles: 12300 cents gives 123 and 12345 gives 123.45,
// so both value types occur in the data.
QVariant money(qint64 cents)
{
    if (cents % 100 == 0)
        return QVariant(qlonglong(cents / 100));
    return QVariant(double(cents) / 100.0);
}

class Builder
{
public:
    explicit Builder(quint64 seed)
        : m_rng(seed)
    {
    }

    Rng &rng() { return m_rng; }

    // Empty optional texts come both as NULL and as '', as in a database that has seen several versions.
    QVariant blank() { return m_rng.chance(50) ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("")); }

    qint64 amount()
    {
        // log-uniform 10.00 .. 2,000,000.00, some round figures
        const double lg = 3.0 + (m_rng.below(100000) / 100000.0) * 5.3;
        // The exponent runs over [3, 8.3) in steps of 0.000053, so cents range from 1,000 (10.00)
        // up to about 199,526,231 (1,995,262.31).
        qint64 cents = qint64(std::pow(10.0, lg));
        // 30% are cut to whole hundreds (cents % 10000). Of the rest, 20% are set to x.50: 123456
        // becomes 123456 - 6 = 123450, and 123420 also becomes 123450.
        if (m_rng.chance(30))
            cents -= cents % 10000;
        else if (m_rng.chance(20))
            cents -= cents % 100 - 50; // x.50
        // Cutting to whole hundreds can reach 0 (1000 cents minus 1000), so the amount is floored
        // at 1.00.
        return std::max<qint64>(cents, 100);
    }

    // Draws a line count of 1–5 in 60% of cases, 6–10 in 25%, 11–15 in 10% and 16–23 in 5%, then
    // caps it at maxLines. Receipts and payments pass 22 because their cash or bank line adds one
    // more; transfers pass 23.
    int printedLineCount(int maxLines)
    {
        const int r = m_rng.below(100);
        int n;
        if (r < 60)
            n = m_rng.between(1, 5);
        else if (r < 85)
            n = m_rng.between(6, 10);
        else if (r < 95)
            n = m_rng.between(11, 15);
        else
            n = m_rng.between(16, 23);
        return std::min(n, maxLines);
    }

    // Builds a line for `account`, filling only the analysis columns its dims ask for and leaving
    // the rest blank, NULL or 0. The order of draws here is fixed, and every later voucher depends
    // on it.
    Line line(const Account &account, bool debit, qint64 cents, const QString &summary)
    {
        Line l;
        l.account = account;
        l.debit = debit;
        l.cents = cents;
        l.summary = summary;
        // A chained assignment calls blank() once, so all columns of one chain share one form: all
        // NULL or all ''.
        l.deptCode = l.deptName = l.customerCode = l.customerName = blank();
        l.projectCode = l.projectName = l.personCode = l.personName = blank();
        l.invoice = l.writeOff = l.document = l.settlement = l.bill = blank();
        // Currency, rate, quantity and price of ordinary lines are NULL or an empty value at even
        // odds; foreign stays NULL unless it is set below.
        l.currency = m_rng.chance(50) ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral(""));
        l.rate = m_rng.chance(50) ? QVariant(QMetaType(QMetaType::Double)) : QVariant(0);
        l.foreign = QVariant(QMetaType(QMetaType::Double));
        l.quantity = m_rng.chance(50) ? QVariant(QMetaType(QMetaType::Double)) : QVariant(0);
        l.price = m_rng.chance(50) ? QVariant(QMetaType(QMetaType::Double)) : QVariant(0);
        if (account.dims & Dept) {
            const Named &n = m_rng.pick(kDepts);
            l.deptCode = QString::fromUtf8(n.code);
            l.deptName = QString::fromUtf8(n.name);
        }
        if (account.dims & Customer) {
            const Named &n = m_rng.pick(kCustomers);
            l.customerCode = QString::fromUtf8(n.code);
            l.customerName = QString::fromUtf8(n.name);
        }
        if (account.dims & Project) {
            const Named &n = m_rng.pick(kProjects);
            l.projectCode = QString::fromUtf8(n.code);
            l.projectName = QString::fromUtf8(n.name);
        }
        if (account.dims & Person) {
            const Named &n = m_rng.pick(kPeople);
            l.personCode = QString::fromUtf8(n.code);
            l.personName = QString::fromUtf8(n.name);
        }
        if (account.dims & Quantity) {
            // the amount stays as drawn; the unit price follows from it
            const double qty = m_rng.chance(70) ? double(m_rng.between(1, 500)) : m_rng.between(10, 5000) / 10.0;
            l.quantity = qty;
            // The unit price is cents per unit rounded to whole cents: 123450 cents over 7 units
            // gives round(17635.7) = 17636, which is 176.36.
            l.price = std::round(double(cents) / qty) / 100.0;
        }
        if (account.currency) {
            const Currency *c = currency(account.currency);
            l.currency = QString::fromUtf8(c->code);
            l.rate = c->rate;
            // The foreign amount is rounded to cents: 100000 cents at 7.1234 gives round(14038.3)
            // / 100 = 140.38.
            l.foreign = std::round(double(cents) / c->rate) / 100.0;
        }
        // 25% of lines get an 8-digit zero-padded invoice number, and 40% of those also get a
        // write-off type; of the remaining lines, 5% get a write-off type alone.
        if (m_rng.chance(25)) {
            l.invoice = QStringLiteral("%1").arg(m_rng.between(0, 99999999), 8, 10, QLatin1Char('0'));
            if (m_rng.chance(40))
                l.writeOff = QString::fromUtf8(m_rng.pick(kWriteOffs));
        } else if (m_rng.chance(5)) {
            // a write-off type without an invoice number is never printed
            l.writeOff = QString::fromUtf8(m_rng.pick(kWriteOffs));
        }
        if (m_rng.chance(20))
            l.document = QStringLiteral("DJ2611-%1").arg(m_rng.between(1, 9999), 4, 10, QLatin1Char('0'));
        // 3 in 1000 lines get a null summary, whichever text was passed in.
        if (m_rng.permille(3))
            l.summary = QString(); // NULL 摘要
        return l;
    }

    // Every cash or bank line gets a settlement method, and 70% of the non-cash ones also get a
    // bill number.
    void cashBankDetails(Line &l)
    {
        l.settlement = QString::fromUtf8(m_rng.pick(kSettlements));
        if (l.settlement.toString() != QStringLiteral("现金") && m_rng.chance(70))
            l.bill = QStringLiteral("%1").arg(m_rng.between(10000000, 99999999));
    }

    // Gives cash 30% of the time; otherwise 80% go to one of the first three (local) banks and the
    // rest to one of the foreign-currency accounts.
    const Account &cashOrBank()
    {
        if (m_rng.chance(30))
            return kCash.front();
        // mostly the local-currency banks, sometimes a foreign-currency account
        if (m_rng.chance(80))
            return kBanks[size_t(m_rng.below(3))];
        return kBanks[size_t(3 + m_rng.below(int(kBanks.size()) - 3))];
    }

    // Splits `total` into n positive parts.
    std::vector<qint64> split(qint64 total, int n)
    {
        std::vector<qint64> parts(static_cast<size_t>(n), 0);
        // With one part, or less than 1.00 per part, the first part takes all but one cent for
        // each other part: 250 cents over 3 gives 248, 1, 1. The parts stay positive as long as
        // total is at least n.
        if (n == 1 || total < n * 100) {
            parts[0] = total - (n - 1);
            for (int i = 1; i < n; ++i)
                parts[size_t(i)] = 1;
            return parts;
        }
        // Otherwise the first n-1 parts follow random weights of 1 to 100 and the last takes what
        // is left: 10000 over weights 50, 30, 20 gives 5000, 3000, 2000.
        std::vector<int> weights(static_cast<size_t>(n));
        qint64 sum = 0;
        for (int &w : weights) {
            w = m_rng.between(1, 100);
            sum += w;
        }
        qint64 used = 0;
        for (int i = 0; i < n - 1; ++i) {
            // Each part is at least one cent, and 30% of them are also cut to whole units.
            parts[size_t(i)] = std::max<qint64>(1, total * weights[size_t(i)] / sum);
            if (m_rng.chance(30))
                parts[size_t(i)] = std::max<qint64>(1, parts[size_t(i)] - parts[size_t(i)] % 100);
            used += parts[size_t(i)];
        }
        parts[size_t(n - 1)] = total - used;
        // When the floors and cuts leave the last part at zero or less, falls back to equal parts.
        if (parts[size_t(n - 1)] <= 0)
            return evenSplit(total, n);
        return parts;
    }

    static std::vector<qint64> evenSplit(qint64 total, int n)
    {
        std::vector<qint64> parts(size_t(n), total / n);
        // The remainder goes to the last part: 10001 over 3 gives 3333, 3333, 3335.
        parts[size_t(n - 1)] += total % n;
        return parts;
    }

    // Picks an account for the next line; now and then the previous line's
    // account again, so that summarising by account has groups to merge.
    const Account &account(const std::vector<Account> &from, const std::vector<Line> &lines, bool debit)
    {
        // 15% of the time this reuses the latest account on the same side, cash excluded. The
        // pointer compare matches because a Line keeps the table's code pointer. Otherwise, or
        // when no such account is found, it picks at random.
        if (!lines.empty() && m_rng.chance(15)) {
            for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
                if (it->debit == debit && it->account.code != kCash.front().code)
                    return it->account;
            }
        }
        return m_rng.pick(from);
    }

    Voucher voucher()
    {
        Voucher v;
        const int r = m_rng.below(100);
        // Shares by kind are 20% receipt, 25% payment, 35% transfer and 20% general; kinds 2 and 3
        // both go to transfer.
        v.kind = r < 20 ? 0 : r < 45 ? 1 : r < 80 ? 2 : 3;
        switch (v.kind) {
        case 0:
            receipt(v);
            break;
        case 1:
            payment(v);
            break;
        default:
            transfer(v);
            break;
        }
        return v;
    }

    QString text(const std::vector<const char *> &texts)
    {
        // 15 in 1000 texts are kLongText instead of a pick from the list.
        if (m_rng.permille(15))
            return QString::fromUtf8(kLongText);
        return QString::fromUtf8(m_rng.pick(texts));
    }

    QString lineText(const QString &voucherText, const std::vector<const char *> &texts)
    {
        // 80% of lines repeat the voucher's summary.
        return m_rng.chance(80) ? voucherText : text(texts);
    }

    void copyCurrency(Line &target, const Line &source)
    {
        // Applies only when the cash or bank line is in a foreign currency and the target's own
        // account is not. The target then gets the same currency and rate, and a foreign amount
        // worked out from its own cents.
        if (source.account.currency && !target.account.currency) {
            target.currency = source.currency;
            target.rate = source.rate;
            target.foreign = std::round(double(target.cents) / source.rate.toDouble()) / 100.0;
        }
    }

    void receipt(Voucher &v)
    {
        v.summary = text(kReceiptTexts);
        const Account &cb = cashOrBank();
        v.cashBank = &cb;
        v.xyKind = qstrcmp(cb.code, "1001") == 0 ? 0 : 1;
        const int k = printedLineCount(22);
        std::vector<Line> credits;
        qint64 total = 0;
        // The credits are drawn first so that the single cash or bank debit can carry their total
        // and keep the voucher balanced; that debit is then placed in front.
        for (int i = 0; i < k; ++i) {
            const qint64 c = amount();
            total += c;
            credits.push_back(line(account(kIncome, credits, false), false, c, lineText(v.summary, kReceiptTexts)));
        }
        Line first = line(cb, true, total, v.summary);
        cashBankDetails(first);
        for (Line &l : credits)
            copyCurrency(l, first);
        v.lines.push_back(first);
        v.lines.insert(v.lines.end(), credits.begin(), credits.end());
    }

    void payment(Voucher &v)
    {
        v.summary = text(kPaymentTexts);
        const Account &cb = cashOrBank();
        v.cashBank = &cb;
        v.xyKind = qstrcmp(cb.code, "1001") == 0 ? 0 : 1;
        const int k = printedLineCount(22);
        qint64 total = 0;
        for (int i = 0; i < k; ++i) {
            const qint64 c = amount();
            total += c;
            v.lines.push_back(line(account(kSpending, v.lines, true), true, c, lineText(v.summary, kPaymentTexts)));
        }
        // Mirror of receipt: the debits come first, and the cash or bank credit carrying their
        // total goes last.
        Line last = line(cb, false, total, v.summary);
        cashBankDetails(last);
        for (Line &l : v.lines)
            copyCurrency(l, last);
        v.lines.push_back(last);
    }

    void transfer(Voucher &v)
    {
        const bool general = v.kind == 3;
        v.summary = text(general ? kGeneralTexts : kTransferTexts);
        // Gives at least two lines; debits take 1 to n-1 of them, so at least one credit is left.
        const int n = std::max(2, printedLineCount(23));
        const int debits = m_rng.between(1, n - 1);
        qint64 total = 0;
        bool cash = false;
        bool bank = false;
        // General vouchers put a cash or bank account on 30% of their lines and note which kind
        // appeared, for xyKind.
        const auto accountsFor = [&](bool debit) -> const Account & {
            if (general && m_rng.chance(30)) {
                const Account &a = cashOrBank();
                (qstrcmp(a.code, "1001") == 0 ? cash : bank) = true;
                return a;
            }
            return account(kTransfer, v.lines, debit);
        };
        for (int i = 0; i < debits; ++i) {
            const qint64 c = amount();
            total += c;
            v.lines.push_back(line(accountsFor(true), true, c, lineText(v.summary, general ? kGeneralTexts : kTransferTexts)));
        }
        // The credits split the debit total, so both sides balance to the cent.
        const std::vector<qint64> parts = split(total, n - debits);
        for (qint64 c : parts)
            v.lines.push_back(line(accountsFor(false), false, c, lineText(v.summary, general ? kGeneralTexts : kTransferTexts)));
        // Cash takes precedence over bank: a general voucher with any cash line gets 0, one with
        // only bank lines gets 1, and one with neither gets 3; plain transfers get 2.
        v.xyKind = general ? (cash ? 0 : bank ? 1 : 3) : 2;
    }

private:
    Rng m_rng;
};

const QStringList kPreparers = {QStringLiteral("李华"), QStringLiteral("陈静"), QStringLiteral("周强")};
const QStringList kCheckers = {QStringLiteral("赵敏"), QStringLiteral("孙丽")};

QString kindPrefix(int kind)
{
    static const QStringList prefixes = {QStringLiteral("收"), QStringLiteral("付"), QStringLiteral("转"),
                                         QStringLiteral("记")};
    // QStringList::value gives an empty text for an index outside 0..3.
    return prefixes.value(kind);
}

// A database may hold a host's real vouchers: never replaced unasked.
void emptyTables(Connection &c, bool overwrite)
{
    // Counts before deleting, so nothing is removed without overwrite. Under fill the deletes run
    // inside its open transaction, so a later failure undoes them.
    const QVariant vouchers = c.scalar(QStringLiteral("select count(*) from [05凭证相关内容A]"));
    if (vouchers.toLongLong() > 0 && !overwrite)
        throw Error(QStringLiteral("Cannot fill %1 with the demo month: it holds %2 vouchers (use --overwrite to replace them)")
                        .arg(c.describe())
                        .arg(vouchers.toLongLong()));
    // Clears every table the demo writes, reference tables included, so the settings, rates and
    // language rows below do not pile up over runs.
    for (const char *table : {"[04会计凭证A]", "[05凭证相关内容A]", "[10系统设置A]", "[035外币汇率]", "Language", "Lz_fQxjc"})
        c.Execute(QStringLiteral("delete from ") + QString::fromUtf8(table));
}

void insertReferenceRows(Connection &c)
{
    const QString setting = QStringLiteral("insert into [10系统设置A] (系统设置名称,系统设置内容,口令代号) values (?,?,?)");
    const QList<QVariantList> settings = {
        {QStringLiteral("是否套打"), QStringLiteral("是"), QString()},
        {QStringLiteral("会计主管"), QStringLiteral("王建国"), QStringLiteral("01")},
        {QStringLiteral("折行数"), QStringLiteral("0"), QString()},
        {QStringLiteral("数量位数"), QStringLiteral("2"), QString()},
        {QStringLiteral("单价位数"), QStringLiteral("2"), QString()},
        {QStringLiteral("不打印单据编号"), QStringLiteral("否"), QString()},
        {QStringLiteral("编号类型"), QStringLiteral("0"), QString()},
        {QStringLiteral("单位名称"), QStringLiteral("华夏示范贸易有限公司"), QString()},
        {QStringLiteral("本位币"), QStringLiteral("人民币"), QString()},
    };
    for (const QVariantList &row : settings)
        c.Execute(setting, row);

    for (const Currency &cur : kCurrencies) {
        // Currencies with places -1 get no rate row.
        if (cur.places < 0)
            continue;
        c.Execute(QStringLiteral("insert into [035外币汇率] (外币代号,外币名称,汇率,保留位数) values (?,?,?,?)"),
                  {QString::fromUtf8(cur.code), QString::fromUtf8(cur.name), cur.rate, cur.places});
    }

    const QList<QStringList> language = {
        {QStringLiteral("提示"), QStringLiteral("Information")},
        {QStringLiteral("警告"), QStringLiteral("Warning")},
        {QStringLiteral("询问"), QStringLiteral("Question")},
        {QStringLiteral("第"), QStringLiteral("Page ")},
        {QStringLiteral("页"), QStringLiteral("")},
        {QStringLiteral("共"), QStringLiteral("of")},
        {QStringLiteral("没有找到匹配的记录,请检查!"), QStringLiteral("No matching records were found. Please check!")},
        {QStringLiteral("日期输入有误，请检查！"), QStringLiteral("The date is not valid. Please check!")},
        {QStringLiteral("是否要恢复默认值？"), QStringLiteral("Restore the default values?")},
        {QStringLiteral("凭证查询"), QStringLiteral("Voucher query")},
        {QStringLiteral("打印"), QStringLiteral("Print")},
        {QStringLiteral("预览"), QStringLiteral("Preview")},
        {QStringLiteral("退出"), QStringLiteral("Exit")},
    };
    for (const QStringList &row : language)
        c.Execute(QStringLiteral("insert into Language (Chinese,English) values (?,?)"), {row[0], row[1]});

    c.Execute(QStringLiteral("insert into Lz_fQxjc (模块,功能,结果) values (?,?,?)"),
              {QStringLiteral("凭证"), QStringLiteral("打印设置"), QStringLiteral("-1")});
}

} // namespace

DemoGenerator::DemoGenerator(const Options &options)
    : m_options(options)
{
}

// This overload never replaces existing vouchers.
void DemoGenerator::fill(Connection &c) const
{
    fill(c, false);
}

// Static entry for filling a server database, where the caller decides whether existing vouchers
// may be replaced.
void DemoGenerator::fillServer(Connection &c, const Options &options, bool overwrite)
{
    DemoGenerator(options).fill(c, overwrite);
}

void DemoGenerator::fill(Connection &c, bool overwrite) const
{
    // These checks come before begin(), so bad options leave the database untouched.
    if (m_options.voucherCount < 0 || m_options.voucherCount > kMaxVouchers)
        throw Error(QStringLiteral("The voucher count must be from 0 to %1").arg(kMaxVouchers));
    if (!m_options.month.isValid())
        throw Error(QStringLiteral("The month is not a valid date"));
    // Any day of the month selects that month, and entries are spread from its first day.
    const QDate first(m_options.month.year(), m_options.month.month(), 1);
    const int days = first.daysInMonth();
    const QString workMonth = first.toString(QStringLiteral("yyyy-MM"));

    // The Builder is made once per fill, so a given seed and count always give the same vouchers.
    Builder b(m_options.seed);
    c.begin();
    try {
        createDemoSchema(c);
        emptyTables(c, overwrite);
        insertReferenceRows(c);
        const QString header = QStringLiteral(
            "insert into [05凭证相关内容A] (工作年月,凭证连续编号,凭证编号,连续编号,主管,复核,制单,附件,操作员代码,"
            "凭证录入日期,收付代码,收付科目,收付转记类型,分录条数,修改次数,删除标记,凭证合计数,是否打印) "
            "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        const QString entry = QStringLiteral(
            "insert into [04会计凭证A] (凭证连续编号,分录顺序号,凭证录入日期,收付转记类型,现银转记类型,摘要,科目代码,科目名称,"
            "核算代码,核算名称,客户代码,客户名称,项目代码,项目名称,人员代码,人员名称,借方金额,贷方金额,外币借方金额,"
            "外币贷方金额,汇率,币种,借方数量,贷方数量,单价,发票编号,核销类型,单据编号,结算方式,票据编号) "
            "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // Next number for each kind, indexed by Voucher::kind, giving voucher numbers such as
        // 收-0001.
        int numbers[4] = {0, 0, 0, 0};
        const int count = m_options.voucherCount;
        for (int serial = 1; serial <= count; ++serial) {
            // The header's random values come from the same Rng after the voucher is built, so
            // they are part of the seeded sequence too.
            Rng &rng = b.rng();
            Voucher v = b.voucher();
            // serials follow the entry days through the month
            const int day = 1 + int(qint64(serial - 1) * days / std::max(count, 1));
            QString date = QDate(first.year(), first.month(), day).toString(QStringLiteral("yyyy-MM-dd"));
            // the host's datetime comes as a bare day or as its midnight; both must select alike
            if (rng.chance(5))
                date += QStringLiteral(" 00:00:00");
            const int entries = int(v.lines.size());
            // For receipts and payments the line count leaves out the cash or bank line: 5 credits
            // plus the debit make 6 entries and a count of 5.
            const int lineCount = v.kind <= 1 ? entries - 1 : entries;
            qint64 debit = 0;
            // The voucher total is the debit side, which Builder made equal to the credit side.
            for (const Line &l : v.lines)
                debit += l.debit ? l.cents : 0;
            // The preparer index also gives the operator code, 01 to 03.
            const int preparer = rng.below(int(kPreparers.size()));
            const QVariant checker = rng.chance(85) ? QVariant(kCheckers.at(rng.below(int(kCheckers.size())))) : b.blank();
            // The values follow the header's column list one for one. A voucher without a cash or
            // bank account gets a blank for both 收付 columns.
            c.Execute(header, {workMonth, serial,
                               kindPrefix(v.kind) + QStringLiteral("-%1").arg(++numbers[v.kind], 4, 10, QLatin1Char('0')),
                               QString::number(serial), QStringLiteral("王建国"), checker, kPreparers.at(preparer),
                               rng.between(0, 6), QStringLiteral("0%1").arg(preparer + 1), date,
                               v.cashBank ? QVariant(QString::fromUtf8(v.cashBank->code)) : b.blank(),
                               v.cashBank ? QVariant(QString::fromUtf8(v.cashBank->name)) : b.blank(), v.kind,
                               lineCount, rng.chance(10) ? rng.between(1, 3) : 0, 0, money(debit),
                               rng.chance(3) ? -1 : 0});
            int order = 0;
            for (const Line &l : v.lines) {
                // A line without a foreign amount holds a null double, which is valid but null, so
                // it gets 0 in both foreign columns.
                const bool foreign = l.foreign.isValid() && !l.foreign.isNull();
                c.Execute(entry, {serial, ++order, date, v.kind, v.xyKind,
                                  l.summary.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(l.summary),
                                  QString::fromUtf8(l.account.code), QString::fromUtf8(l.account.name), l.deptCode,
                                  l.deptName, l.customerCode, l.customerName, l.projectCode, l.projectName,
                                  l.personCode, l.personName, l.debit ? money(l.cents) : QVariant(0),
                                  l.debit ? QVariant(0) : money(l.cents),
                                  l.debit && foreign ? l.foreign : QVariant(0),
                                  !l.debit && foreign ? l.foreign : QVariant(0), l.rate, l.currency,
                                  l.debit ? l.quantity : QVariant(0), l.debit ? QVariant(0) : l.quantity, l.price,
                                  l.invoice, l.writeOff, l.document, l.settlement, l.bill});
            }
        }
        c.commit();
    } catch (...) {
        // Any exception rolls back. A failing rollback is swallowed so that the rethrow reports
        // the first error.
        try {
            c.rollback();
        } catch (const Error &) {
            // the original failure is the one to report
        }
        throw;
    }
}

QString DemoGenerator::temporaryPathFor(const QString &path)
{
    const QFileInfo target(path);
    // The temporary sits in the target's folder, so the rename stays within one file system, and
    // the process id keeps concurrent runs apart: "/data/demo.db" in process 4242 gives
    // "/data/.demo.db.4242.tmp".
    return target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(target.fileName()).arg(QCoreApplication::applicationPid()));
}

void DemoGenerator::createFile(const QString &path, const Options &options, bool overwrite)
{
    const QFileInfo target(path);
    // All checks come first, so no temporary file is made for a target that cannot be replaced.
    if (target.isDir())
        throw Error(QStringLiteral("Cannot create the demo database %1: it is a folder; name a file in it").arg(path));
    if (target.exists() && !target.isFile())
        throw Error(QStringLiteral("Cannot create the demo database %1: it is not a regular file").arg(path));
    if (target.exists() && !overwrite)
        throw Error(QStringLiteral("Cannot create the demo database %1: the file exists (use --overwrite to replace it)")
                        .arg(path));
    const QDir dir = target.absoluteDir();
    if (!dir.exists())
        throw Error(QStringLiteral("Cannot create the demo database %1: the folder %2 does not exist")
                        .arg(path, dir.path()));
    const QString temp = temporaryPathFor(path);
    // Removes any leftover file at the temporary name before creating it.
    QFile::remove(temp);
    try {
        {
            // close() and the end of this block release the file before it is renamed.
            auto c = Connection::openSqlite(temp, Connection::SqliteMode::Create, Connection::defaultWorkstation());
            // A freshly created file holds no vouchers, so fill without overwrite is enough.
            DemoGenerator(options).fill(*c);
            c->close();
        }
        // rename(2) replaces the target in one step, so readers never see half a database
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw Error(QStringLiteral("Cannot create the demo database %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (...) {
        QFile::remove(temp);
        // Also removes SQLite's rollback journal, named after the database with -journal, in case
        // the failure left one behind.
        QFile::remove(temp + QStringLiteral("-journal"));
        throw;
    }
}

} // namespace korvada
