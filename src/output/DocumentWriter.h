#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QPainter>
#include <QString>
#include <QTransform>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QPrinter;

namespace korvada {

class PrinterError;

// Draws a document into its PDF writer on a thread of its own, so a long run
// queries, lays out and shapes its next pages while the previous ones are
// drawn and compressed. The caller hands over whole pages of drawing calls;
// the thread makes exactly the painter calls a single thread would, in the
// same order, so the file is the same.
//
// The thread owns the painter, the writer and the fonts it shapes with (font
// engines are per thread in Qt) from start() until finish() or abandon().
// A failure on the thread is kept and thrown to the caller by its next
// submit() or finish(); later pages are then dropped. Without a thread
// (`threaded` false) every call draws at once on the caller's thread.
class DocumentWriter
{
public:
    struct Op
    {
        // Glyphs: a text the caller shaped in the current font alone.
        // Place: what follows is drawn moved to `from` and scaled by `size`.
        enum class Kind : quint8 { Font, Text, Glyphs, Line, NewPage, Place };
        explicit Op(Kind k) : kind(k) {}
        Kind kind;
        bool bold = false;
        int color = 0;
        int width = 0;
        double size = 0;   // Font: points; Place: the scale
        QPointF from;      // Text: top-left corner
        QPointF to;
        QString text;      // Text: the text; Font: the family
        QList<quint32> glyphs;    // Glyphs: indexes into the current font
        QList<QPointF> positions; // Glyphs: from the top-left corner
        bool overline = false;
        bool underline = false;
        bool strikeOut = false;
    };

    // `describe` names the output in messages (the device name).
    DocumentWriter(std::unique_ptr<QPrinter> writer, QString describe, bool threaded = true);
    ~DocumentWriter(); // abandons a document not finished
    DocumentWriter(const DocumentWriter &) = delete;
    DocumentWriter &operator=(const DocumentWriter &) = delete;

    // Begins the document on the thread; throws PrinterError when it cannot.
    void start();
    // Queues drawing calls; waits while enough pages are queued already.
    // `ops` comes back empty, holding an earlier batch's room: what the
    // caller's thread allocated is freed there, not on the drawing thread
    // (freeing across threads contends for the allocator).
    void submit(std::vector<Op> &ops);
    // Draws what is queued and ends the document. False when the writer
    // reports it could not finish; an earlier failure is thrown.
    bool finish();
    // Stops drawing and closes the writer; what is queued is dropped.
    void abandon();

private:
    void run();
    bool begin();
    void drawBatch(const std::vector<Op> &ops);
    bool end(bool finish);
    void draw(QPainter &p, const Op &op);
    void rethrowFailure();
    PrinterError notOpen() const;
    const QList<QGlyphRun> &shaped(const QString &text);

    std::unique_ptr<QPrinter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    QTransform m_base; // twips to the writer's device
    QString m_describe;
    const bool m_threaded;
    std::thread m_thread;
    bool m_open = false; // inline: begun and not yet ended

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<Op>> m_queue;
    std::vector<std::vector<Op>> m_spent; // drawn, to be freed by the caller
    enum class Ending { None, Finish, Abandon } m_ending = Ending::None;
    bool m_started = false;
    bool m_done = false;
    bool m_finished = false; // the writer ended the document without error
    std::exception_ptr m_failure;

    // Thread side: the current font and the texts already shaped in each font
    // of this document, each text shaped once while it stays in the bound.
    struct FontKey
    {
        QString family;
        double size;
        bool bold;
    };
    struct ShapeKey
    {
        int font;
        QString text;
        bool operator==(const ShapeKey &o) const { return font == o.font && text == o.text; }
    };
    friend size_t qHash(const ShapeKey &k, size_t seed) { return qHashMulti(seed, k.font, k.text); }
    std::vector<FontKey> m_fontKeys;
    std::vector<QFont> m_fonts;
    std::vector<QRawFont> m_rawFonts;
    int m_font = -1;
    QHash<ShapeKey, QList<QGlyphRun>> m_shaped;
};

} // namespace korvada
