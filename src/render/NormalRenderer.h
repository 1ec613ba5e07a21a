#pragma once

#include "render/NormalLayout.h"
#include "render/PrintedMarks.h"
#include "render/VoucherReads.h"
#include "render/VoucherRenderer.h"

#include <QString>
#include <memory>

namespace korvada {

class LineAssembly;
class PicturePrintObject;
class PreviewSurface;
class PrintObject;
class PrtCls;
class PzState;
class SummaryControls;
class VoucherList;

// Shared drawing helpers of the ruled-form and the overlay renderers.
namespace RenderText {
// Sets font, size, colour and position on `target` and prints `text` there;
// x, y and the size are already scaled.
void DrawText(PrintObject &target, const QString &fontName, double fontSize, int color, double x, double y,
              const QString &text);
// The account column's size: 9 points × the font ratio / 100 (4.95 at 55%).
double AccountFontSize(double fontRatioPercent);
// "yyyy年MM月dd日".
QString voucherDate(const QDate &day);
// The attachment count as "0;;#;#" formats it: empty for zero.
QString attachmentText(const QVariant &count);
} // namespace RenderText

// Draws one page of one voucher as the complete ruled voucher form (正常打印)
// on the preview picture or, when the state's PrtObject is set, on the printer.
// A session's renderers share its picture, its preview window and the vouchers
// drawn on the printer in the current document.
class NormalRenderer : public VoucherRenderer
{
public:
    // `picture` and `surface` null: a headless preview of its own.
    explicit NormalRenderer(PicturePrintObject *picture = nullptr, PreviewSurface *surface = nullptr);
    ~NormalRenderer() override;
    NormalRenderer(const NormalRenderer &) = delete;
    NormalRenderer &operator=(const NormalRenderer &) = delete;

    void drawPage(const DrawRequest &request) override;

    PicturePrintObject &picture() { return *m_picture; }
    void setSurface(PreviewSurface *surface);
    // The preview window's summarising controls (none: the state's values stay).
    void setSummaryControls(const SummaryControls *controls) { m_controls = controls; }

    // Vouchers drawn on the printer since the last commit or discard: whoever
    // ends the printer document commits them (EndDoc) or discards them (KillDoc).
    PrintedMarks &printedMarks() { return m_marks; }

    // Statements the renderer ran and the time they took (the benchmark's figures).
    qint64 statementCount() const { return m_statements + m_reads.statements(); }
    qint64 databaseNanoseconds() const { return m_dbNanoseconds; }

private:
    struct Page;
    void drawForm(Page &page);
    void drawSkeleton(Page &page);

    std::unique_ptr<PicturePrintObject> m_ownPicture;
    PicturePrintObject *m_picture = nullptr;
    PreviewSurface *m_surface = nullptr;
    const SummaryControls *m_controls = nullptr;
    PrintedMarks m_marks;
    VoucherReads m_reads;
    qint64 m_statements = 0;
    qint64 m_dbNanoseconds = 0;
};

} // namespace korvada
