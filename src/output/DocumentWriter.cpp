/*
 * Draws a document's ops into a QPrinter, either at once on the caller's thread or on a worker
 * thread fed through a bounded queue of op batches. start() launches run(), which opens the
 * painter and reports back through m_started and m_failure under m_mutex. submit() pushes batches
 * and takes drawn ones back from m_spent; finish() or abandon() set m_ending and join the thread.
 * One condition variable, m_changed, wakes both sides on every change of queue, ending, failure or
 * done. The font table and shaping cache used by draw() are built and torn down only on the
 * drawing thread.
 */
#include "output/DocumentWriter.h"

#include "output/PrintObject.h"
#include "output/PrinterError.h"
#include "output/PrinterPrintObject.h"

#include <QPainter>
#include <QPen>
#include <QPrinter>

namespace korvada {

namespace {
// Batches of pages queued ahead of the drawing: enough to ride out a slow
// voucher, few enough that memory stays flat however long the run.
constexpr size_t kMaxQueuedBatches = 4;
// Only texts that need a fallback font are shaped here (the caller shapes the
// rest); a bound keeps a run full of them from growing without end.
constexpr qsizetype kMaxShaped = 2048;
} // namespace

DocumentWriter::DocumentWriter(std::unique_ptr<QPrinter> writer, QString describe, bool threaded)
    : m_writer(std::move(writer)), m_describe(std::move(describe)), m_threaded(threaded)
{
}

DocumentWriter::~DocumentWriter()
{
    // A thread still running is told to drop its queue and is joined, so it never outlives the
    // mutex or the writer. After finish() the thread is no longer joinable and nothing happens
    // here.
    abandon();
}

void DocumentWriter::start()
{
    // Inline mode: the painter opens on the caller's thread and m_open tracks it; no thread, queue
    // or mutex is involved.
    if (!m_threaded) {
        if (!begin())
            throw PrinterError(QStringLiteral("The document cannot be started on %1.").arg(m_describe));
        m_open = true;
        return;
    }
    m_thread = std::thread([this] { run(); });
    std::unique_lock lock(m_mutex);
    // run() sets m_started only after begin() has returned, so start() returns only once the
    // document is open or has failed.
    m_changed.wait(lock, [this] { return m_started; });
    // After a failed begin() run() returns at once; joining before the rethrow leaves the thread
    // unjoinable, so a later finish() throws notOpen() and abandon() does nothing.
    if (m_failure) {
        lock.unlock();
        m_thread.join();
        rethrowFailure();
    }
}

PrinterError DocumentWriter::notOpen() const
{
    return PrinterError(QStringLiteral("The document on %1 is no longer open.").arg(m_describe));
}

void DocumentWriter::rethrowFailure()
{
    std::exception_ptr failure;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the lock because the drawing thread writes m_failure.
        failure = m_failure;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void DocumentWriter::submit(std::vector<Op> &ops)
{
    // An empty batch returns without waiting and without reporting a pending failure.
    if (ops.empty())
        return;
    if (!m_threaded) {
        if (!m_open)
            throw notOpen();
        drawBatch(ops);
        ops.clear();
        return;
    }
    std::vector<std::vector<Op>> spent;
    {
        std::unique_lock lock(m_mutex);
        // Back-pressure: with four batches queued the caller blocks until run() pops one. A
        // failure or m_done also wakes it, so a thread that has stopped cannot block it forever.
        m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueuedBatches || m_done || m_failure; });
        // Checked before m_done, so a thread that failed and then ended reports its own error
        // rather than notOpen().
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_done)
            throw notOpen();
        m_queue.push_back(std::move(ops));
        // Batches already drawn come back to this thread, so their ops are freed here.
        spent.swap(m_spent);
        m_changed.notify_all();
    }
    ops.clear();
    // Each spent batch is emptied here. The one with the largest capacity ends up in `ops` for the
    // caller to refill, and the rest are destroyed with `spent`. With capacities 300 then 500,
    // `ops` first takes the 300 one, then swaps it back for the 500 one.
    for (std::vector<Op> &batch : spent) {
        batch.clear();
        if (batch.capacity() > ops.capacity())
            ops.swap(batch);
    }
}

bool DocumentWriter::finish()
{
    if (!m_threaded) {
        // Inline finish ends the document only once; a second call throws.
        if (!m_open)
            throw notOpen();
        m_open = false;
        return end(true);
    }
    // Not joinable when never started, already finished or abandoned, or when start() failed.
    if (!m_thread.joinable())
        throw notOpen();
    {
        std::lock_guard lock(m_mutex);
        // Finish lets run() drain the queue first; it stops only once the queue is empty.
        m_ending = Ending::Finish;
        m_changed.notify_all();
    }
    m_thread.join();
    rethrowFailure();
    // run() writes m_finished before it returns, and the join orders that write before this
    // unlocked read.
    return m_finished;
}

void DocumentWriter::abandon()
{
    if (!m_threaded) {
        if (m_open) {
            m_open = false;
            end(false);
        }
        return;
    }
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_ending = Ending::Abandon;
        // Cleared under the lock, so these batches are freed on the caller's thread and run()
        // draws none of them.
        m_queue.clear();
        m_changed.notify_all();
    }
    m_thread.join();
}

bool DocumentWriter::begin()
{
    m_painter = std::make_unique<QPainter>();
    // On failure the painter and the writer are released at once, and end() is never reached for
    // them.
    if (!m_painter->begin(m_writer.get())) {
        m_painter.reset();
        m_writer.reset();
        return false;
    }
    // Op coordinates are twips (1/1440 inch). On a 1200 dpi device the factor is 1200/1440 ≈
    // 0.833, so 1440 twips become 1200 device units.
    m_painter->scale(m_writer->logicalDpiX() / 1440.0, m_writer->logicalDpiY() / 1440.0);
    // Kept so each Place op can rebuild the transform from this base.
    m_base = m_painter->worldTransform();
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    // Rules are never antialiased; said once, as each change of a hint makes
    // the engine take up the painter's whole state again.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    return true;
}

void DocumentWriter::drawBatch(const std::vector<Op> &ops)
{
    // Ops are drawn in order; a throw stops the rest of the batch.
    for (const Op &op : ops)
        draw(*m_painter, op);
}

bool DocumentWriter::end(bool finish)
{
    bool ended = false;
    // Success needs both the painter to end and the printer not to be in its error state. When
    // abandoning, the painter is ended only if it is still active.
    if (finish)
        ended = m_painter->end() && m_writer->printerState() != QPrinter::Error;
    else if (m_painter->isActive())
        m_painter->end();
    // Fonts and writer go with the thread whose font engines they use.
    m_painter.reset();
    // Cached glyph runs and raw fonts use this thread's font engines, so they are dropped here, on
    // that thread.
    m_shaped.clear();
    m_rawFonts.clear();
    m_fonts.clear();
    m_fontKeys.clear();
    m_writer.reset();
    return ended;
}

void DocumentWriter::run()
{
    // Opened on the worker so that the painter and every font belong to it.
    const bool began = begin();
    {
        std::lock_guard lock(m_mutex);
        m_started = true;
        if (!began) {
            m_failure = std::make_exception_ptr(
                PrinterError(QStringLiteral("The document cannot be started on %1.").arg(m_describe)));
            m_done = true;
        }
        m_changed.notify_all();
    }
    if (!began)
        return;
    bool failed = false;
    Ending ending = Ending::None;
    for (;;) {
        std::vector<Op> ops;
        {
            std::unique_lock lock(m_mutex);
            // Wakes for work or for an ending; Finish with batches still queued keeps draining.
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending != Ending::None; });
            // Abandon breaks even when batches are queued; Finish breaks only once the queue is
            // empty.
            if (m_ending == Ending::Abandon || m_queue.empty()) {
                ending = m_ending;
                break;
            }
            ops = std::move(m_queue.front());
            m_queue.pop_front();
            // Wakes a submit() waiting for room.
            m_changed.notify_all();
        }
        // After a failure the document is lost; what follows is dropped
        // until the caller hears of it and abandons.
        if (!failed) {
            try {
                drawBatch(ops);
            } catch (...) {
                failed = true;
                std::lock_guard lock(m_mutex);
                m_failure = std::current_exception();
                m_changed.notify_all();
            }
        }
        std::lock_guard lock(m_mutex);
        // Every popped batch, whether drawn or dropped, goes back to the caller to be freed.
        m_spent.push_back(std::move(ops));
    }
    // The document is ended with end(true) only when finishing without a failure, so m_finished
    // stays false otherwise.
    m_finished = end(ending == Ending::Finish && !failed);
    std::lock_guard lock(m_mutex);
    // Set after end(), so a submit() still waiting then throws notOpen().
    m_done = true;
    m_changed.notify_all();
}

const QList<QGlyphRun> &DocumentWriter::shaped(const QString &text)
{
    // The key pairs the font index with the text, so the same text in two fonts is shaped twice. A
    // Text op therefore needs a Font op earlier in the document.
    ShapeKey key{m_font, text};
    const auto hit = m_shaped.constFind(key);
    if (hit != m_shaped.cend())
        return hit.value();
    // At 2048 entries the whole cache is dropped rather than evicting single entries.
    if (m_shaped.size() >= kMaxShaped)
        m_shaped.clear();
    return m_shaped.insert(std::move(key), PrintObject::shapeText(text, m_fonts[size_t(m_font)])).value();
}

void DocumentWriter::draw(QPainter &p, const Op &op)
{
    switch (op.kind) {
    case Op::Kind::Font: {
        int index = -1;
        // Linear search over the fonts used so far. A match reuses the same index, so cache keys
        // for that font stay valid.
        for (size_t i = 0; i < m_fontKeys.size(); ++i) {
            const FontKey &k = m_fontKeys[i];
            if (k.size == op.size && k.bold == op.bold && k.family == op.text) {
                index = int(i);
                break;
            }
        }
        if (index < 0) {
            m_fontKeys.push_back(FontKey{op.text, op.size, op.bold});
            // The QFont and QRawFont share the key's index and are created on the drawing thread.
            m_fonts.push_back(PrintObject::fontFor(op.text, op.size, op.bold));
            m_rawFonts.push_back(QRawFont::fromFont(m_fonts.back()));
            index = int(m_fonts.size()) - 1;
        }
        m_font = index;
        break;
    }
    case Op::Kind::Text:
        p.setPen(PrintObject::colorFromBgr(op.color));
        for (const QGlyphRun &run : shaped(op.text))
            p.drawGlyphRun(op.from, run);
        break;
    case Op::Kind::Glyphs: {
        // The glyph indexes of this thread's own engine for the same font
        // file: the run draws as if shaped here.
        QGlyphRun run;
        run.setRawFont(m_rawFonts[size_t(m_font)]);
        run.setGlyphIndexes(op.glyphs);
        run.setPositions(op.positions);
        run.setOverline(op.overline);
        run.setUnderline(op.underline);
        run.setStrikeOut(op.strikeOut);
        p.setPen(PrintObject::colorFromBgr(op.color));
        p.drawGlyphRun(op.from, run);
        break;
    }
    case Op::Kind::Line: {
        QPen pen(PrintObject::colorFromBgr(op.color));
        // Width is given in printer dots and converted to twips, at least one dot: width 2 becomes
        // 2 × 1440 / LineDotsPerInch twips, and 0 or less is drawn as 1 dot.
        pen.setWidthF(std::max(1, op.width) * 1440.0 / PrinterPrintObject::LineDotsPerInch);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        p.drawLine(op.from, op.to);
        break;
    }
    case Op::Kind::Place:
        // Replaces the transform rather than stacking on it. Points are scaled, then moved, then
        // mapped by m_base: with from (720, 0) and size 0.5, the point (100, 100) lands at (770,
        // 50) twips.
        p.setWorldTransform(QTransform::fromTranslate(op.from.x(), op.from.y()).scale(op.size, op.size) * m_base);
        break;
    case Op::Kind::NewPage:
        // In threaded mode this throw becomes m_failure.
        if (!m_writer->newPage())
            throw PrinterError(QStringLiteral("A new page cannot be started on %1 (is the disk full?)").arg(m_describe));
        break;
    }
}

} // namespace korvada
