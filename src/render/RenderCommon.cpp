/*
 * Holds the steps that both voucher renderers take before drawing a page: reading the voucher's
 * kind, splitting its lines into pages, preparing its lines, saving the summary options, placing
 * the preview picture and choosing the target. Lines are prepared from rows that VoucherReads read
 * ahead where it can, else statement by statement. Failures go through failVoucher as
 * VoucherReadError. The header's read and step templates decide whether a failure ends the page or
 * is passed over. The key that chooseTarget fills is the voucher that failVoucher names in its
 * message.
 */
#include "render/RenderCommon.h"

#include <korvada/Error.h>
#include "data/LineAssembly.h"
#include "data/PzState.h"
#include "data/VoucherList.h"
#include "output/PicturePrintObject.h"
#include "render/LongVoucher.h"
#include "render/PreviewSurface.h"
#include "render/PrintedMarks.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvada::RenderCommon {

namespace {

// 收付转记类型 as a kind 0 to 3; -1 for anything else.
int kindOf(const QVariant &value)
{
    // The value goes through its trimmed text, so " 2 " and "2.0" both give 2, while "2.5", "4" or
    // an empty value give -1.
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok && number >= 0 && number <= 3 && number == std::floor(number) ? int(number) : -1;
}

} // namespace

void failVoucher(const PzState &state, const VoucherKey &voucher, const QString &reason, const QString &context)
{
    // A serial of 0 gives no key worth naming, so the message names the list position
    // (CurrentRecord) instead.
    const QString which = voucher.serial != 0
        ? QStringLiteral("voucher %1 of %2").arg(voucher.serial).arg(voucher.day.toString(Qt::ISODate))
        : QStringLiteral("the voucher at position %1").arg(state.CurrentRecord);
    // A set PrtObject means the printer; otherwise the page goes to the preview picture, and the
    // wording follows that.
    const QString fails = state.PrtObject ? QStringLiteral("cannot be printed") : QStringLiteral("cannot be drawn");
    // simplified() folds the reason's line breaks and runs of spaces, so the message stays on one
    // line.
    throw VoucherReadError(QStringLiteral("%1 %2: %3").arg(which, fails, reason.simplified()), context);
}

void failNoLines(const PzState &state, const VoucherKey &voucher, int page, int pages)
{
    // Page 0 is a one-page voucher and gets no page phrase; page 2 of 3 adds " on page 2 of 3".
    const QString where = page == 0 ? QString() : QStringLiteral(" on page %1 of %2").arg(page).arg(pages);
    failVoucher(state, voucher, QStringLiteral("no entry lines%1 (分录条数 is %2)").arg(where).arg(voucher.entryCount));
}

int voucherKind(const PzState &state, VoucherList &list, const VoucherKey &voucher)
{
    // Stays -1 when a non-strict read fails and its error is passed over, so the caller sees an
    // unknown kind and draws nothing.
    int kind = -1;
    read(state, voucher, [&] {
        const QVariant value = list.value(QStringLiteral("收付转记类型"));
        // Strict reads fail the voucher and quote the raw text. Otherwise the kind becomes toInt
        // of the value, and the caller draws no page for a result outside 0..3.
        if (const int known = kindOf(value); known >= 0)
            kind = known;
        else if (readsStrictly(state))
            failVoucher(state, voucher, QStringLiteral("unknown voucher kind '%1' (收付转记类型 must be 0 to 3)")
                                            .arg(value.toString()));
        else
            kind = value.toInt(); // a kind outside 0..3 draws no heading
    });
    return kind;
}

VoucherReads::Pages pagesFor(int lineTotal, VoucherList::MoveKind move, int pageNo)
{
    VoucherReads::Pages pages;
    // Up to LinesPerPage lines make a single page numbered 0, and `current` keeps its default.
    if (lineTotal <= LongVoucher::LinesPerPage) {
        pages.pages = {0};
        return pages;
    }
    // Longer vouchers number their pages from 1. pageAfterMove picks the current page from pageNo
    // and the move.
    const int count = LongVoucher::pageCount(lineTotal);
    for (int page = 1; page <= count; ++page)
        pages.pages.append(page);
    pages.current = LongVoucher::pageAfterMove(move, pageNo, count);
    return pages;
}

PreparedLines prepareVoucher(PzState &state, const VoucherList &list, LineAssembly &lines, VoucherReads &reads,
                             const VoucherKey &voucher, int kind, bool split, const VoucherReads::PlanPages &plan,
                             const VoucherReads::PageStatements &statements)
{
    // The key's entryCount is the count if a non-strict fallback read fails before PrepareVoucher
    // sets one.
    PreparedLines prepared{voucher.entryCount, false};
    std::optional<VoucherReads::Facts> facts;
    // Only a known kind is read together with its pages. subjectsAhead is passed as a callback, so
    // it runs only if `reads` asks for the following vouchers.
    if (kind >= 0 && kind <= 3)
        facts = reads.read(lines, VoucherReads::Subject(voucher, kind, split, lines.options()), plan, statements,
                           [&] { return subjectsAhead(state, list, split, lines.options()); });
    else
        reads.clear();
    // The read-ahead facts fill the same three state fields as the fallback does, and mark the
    // rows as held.
    if (facts) {
        state.Xyzjlx = facts->xyzjlx;
        state.Rmbzjs = facts->prepared.Rmbzjs;
        state.Wbjzs = facts->prepared.Wbjzs;
        return {facts->prepared.lineCount, true};
    }
    const bool strict = readsStrictly(state);
    // The fallback works in two reads, so that the looked-up 现银转记类型 reaches the options before the
    // lines are prepared.
    read(state, voucher, [&] { state.Xyzjlx = lines.LookupXyzjlx(voucher, strict); });
    read(state, voucher, [&] {
        LineOptions o = lines.options();
        // setOptions is called only when the value changed.
        if (o.Xyzjlx != state.Xyzjlx) {
            o.Xyzjlx = state.Xyzjlx;
            lines.setOptions(o);
        }
        const PreparedVoucher p = lines.PrepareVoucher(split, kind, voucher, strict);
        state.Rmbzjs = p.Rmbzjs;
        state.Wbjzs = p.Wbjzs;
        prepared.lineCount = p.lineCount;
    });
    return prepared;
}

QList<VoucherReads::Subject> subjectsAhead(const PzState &state, const VoucherList &list, bool split,
                                           const LineOptions &options)
{
    QList<VoucherReads::Subject> subjects;
    // Nothing ahead on the picture, for summarised vouchers, or without a current row.
    if (!state.PrtObject || options.Hzpz || !list.hasCurrent())
        return subjects;
    Recordset next = list.records();
    const int kindField = next.FieldIndex(QStringLiteral("收付转记类型"));
    if (kindField < 0)
        return subjects;
    try {
        // Walks the rows after the current one and collects at most 15 subjects
        // (VouchersReadTogether - 1). Rows of unknown kind are skipped and do not count.
        for (next.MoveNext(); !next.Eof() && subjects.size() < VouchersReadTogether - 1; next.MoveNext()) {
            const int kind = kindOf(next.Value(kindField));
            if (kind >= 0)
                subjects.append(VoucherReads::Subject(VoucherKey::fromRecord(next), kind, split, options));
        }
    } catch (const Error &) {
        // A row that cannot be read is read when it is drawn, and fails there.
    }
    return subjects;
}

void saveSummarySettings(PzState &state, LineAssembly &lines, const SummaryControls *controls)
{
    LineOptions o = lines.options();
    o.Hzpz = state.Hzpz;
    o.DyLx = state.DyLx;
    o.Bhlx = state.Bhlx;
    o.Xyzjlx = state.Xyzjlx;
    o.SFKmdm = state.SFKmdm;
    o.JZKmdm = state.JZKmdm;
    // The summary options live in the settings store; read them only when they count.
    if (state.Hzpz) {
        // A stored count below 1 is raised to 1; for example, 0 becomes 1.
        o.Hzjs = std::max(1, state.Hzjs());
        o.Hzkm = state.Hzkm();
    }
    // The options are replaced only when something differs.
    if (!(o == lines.options()))
        lines.setOptions(o);
    // With no summarising and no window there is nothing to store.
    if (!state.Hzpz && !controls)
        return;
    const SummaryControls none;
    // When saving reports a change, the state takes back the values the assembly now holds.
    if (lines.SaveSummarySettings(controls ? *controls : none)) {
        state.setHzjs(lines.options().Hzjs);
        state.setHzkm(lines.options().Hzkm);
    }
}

void placePicture(PzState &state, PicturePrintObject &pic, const PreviewSurface &surface)
{
    PzShared &shared = state.shared();
    const std::optional<PreviewSurface::Room> room = surface.room();
    // k scales for the screen's pixel size: 20 twips a pixel gives k ≈ 1.33. Without a room k is
    // 1.
    const double k = room ? room->twipsPerPixel / 15 : 1;
    const double rate = state.Rate() > 0 ? state.Rate() : 1;
    pic.Cls();
    // At rate 1.2 and k 1 the picture is 8820 high and 17454 wide. A rate that is not positive
    // counts as 1.
    pic.setHeight(7350 * rate * k);
    pic.setWidth(14545 * rate * k);
    // The pending flag is cleared only when a room exists, so a headless preview keeps it for a
    // later window.
    if (shared.layoutPending && room) {
        shared.layoutPending = false;
        // A picture too tall moves up past the toolbar by (Topnum + 500k) × rate. One that fits is
        // centred below the toolbar: room height 9000, toolbar bottom 600 and picture height 7350
        // give top 600 + 1050 / 2 = 1125.
        if (pic.Height() > room->scaleHeight)
            pic.setTop(room->toolbarBottom - (state.Topnum + 500 * k) * rate);
        else
            pic.setTop(room->toolbarBottom + (room->scaleHeight - room->toolbarBottom - pic.Height()) / 2);
        // Horizontally the same choice: a 14545-wide picture in a 16000-wide room gets left 727.5.
        if (pic.Width() > room->scaleWidth)
            pic.setLeft(30 * k - (state.Leftnum + 280 * k) * rate);
        else
            pic.setLeft((room->scaleWidth - pic.Width()) / 2);
    }
}

PrintObject *chooseTarget(PzState &state, VoucherList &list, PicturePrintObject &picture, PreviewSurface &surface,
                          PrintedMarks &marks, VoucherKey &voucher)
{
    PrintObject *target = state.PrtObject;
    const bool onPicture = target == nullptr;
    if (onPicture)
        target = &picture;
    const bool current = list.hasCurrent();
    // Without a current row, `voucher` keeps the value it came in with.
    if (current)
        read(state, voucher, [&] { voucher = VoucherKey::fromRecord(list.records()); });
    if (onPicture) {
        // The printed mark comes from 是否打印 when that column exists. Failing that, it comes from
        // this session's committed marks, because the list was read before printing. A failed read
        // leaves the mark off.
        bool printed = false;
        if (current)
            step([&] {
                if (list.records().FieldIndex(QStringLiteral("是否打印")) >= 0)
                    printed = list.value(QStringLiteral("是否打印")).toInt() != 0;
            });
        if (current && !printed)
            printed = marks.wasMarked(voucher.day, voucher.serial);
        surface.setPrintedMark(printed);
    } else {
        // A printer page begins with a carriage return. The voucher joins the marks, where add
        // drops a repeat of the voucher just added, such as the next page of a long voucher.
        target->Print(QStringLiteral("\r"));
        if (current)
            marks.add(voucher.day, voucher.serial);
    }

    // The shadow is hidden on both paths, and the picture's current geometry is reported even when
    // the page goes to the printer.
    surface.hideShadow();
    if (onPicture)
        placePicture(state, picture, surface);
    surface.picturePlaced(picture.Left(), picture.Top(), picture.Width(), picture.Height());
    return target;
}

} // namespace korvada::RenderCommon
