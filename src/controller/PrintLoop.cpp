#include "controller/PrintLoop.h"

#include "common/Error.h"
#include "controller/PrtPzcls.h"
#include "controller/ThreadPriorityGuard.h"
#include "db/Connection.h"
#include "data/LineAssembly.h"
#include "gridprint/PrinterError.h"
#include "gridprint/PrinterPrintObject.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"

namespace korvada {

namespace {

constexpr double PrintScale = 1.12;

// Puts back Rate, PrtObject and Pztd of a controller whatever happens.
class PrintingScope
{
public:
    PrintingScope(PzState &state, PrintObject *printer, bool overlay) : m_state(state)
    {
        m_rate = state.Rate();
        m_target = state.PrtObject;
        m_pztd = state.Pztd;
        state.Pztd = overlay;
        state.setRate(m_rate * PrintScale);
        state.PrtObject = printer;
    }
    ~PrintingScope()
    {
        m_state.PrtObject = m_target;
        m_state.setRate(m_rate);
        m_state.Pztd = m_pztd;
    }
    PrintingScope(const PrintingScope &) = delete;
    PrintingScope &operator=(const PrintingScope &) = delete;

private:
    PzState &m_state;
    double m_rate = 0;
    PrintObject *m_target = nullptr;
    bool m_pztd = false;
};

void resetPages(PzState &s)
{
    s.MorePages = false;
    s.PageNo = 1;
    s.PageCount = 1;
}

} // namespace

PrintLoop::Process &PrintLoop::process()
{
    static Process values;
    return values;
}

PrintLoop::PrintLoop(NormalRenderer &renderer, PrinterPrintObject &printer) : m_renderer(renderer), m_printer(printer)
{
}

void PrintLoop::installRenderer(NormalRenderer &renderer, OverlayRenderer *overlay)
{
    PrtPzcls::process().drawHandler = [&renderer, overlay](PrtPzcls &c, int code, int recordNumber) {
        LineAssembly *lines = c.lines();
        if (c.state().Pztd && overlay && lines) {
            overlay->RenderOverlay(c.state(), c.list(), *lines, c.grid(), code, recordNumber);
            return;
        }
        if (c.state().Pztd || !lines) {
            c.list().position(code, recordNumber, c.state());
            return;
        }
        renderer.RenderNormal(c.state(), c.list(), *lines, c.grid(), code, recordNumber);
    };
}

void PrintLoop::newPage()
{
    m_printer.NewPage();
    ++m_pages;
}

bool PrintLoop::tick(int voucher, int total)
{
    return !m_progress || m_progress(voucher, total, m_pages);
}

void PrintLoop::endDocument(PrtPzcls &printing)
{
    PrintedMarks &marks = m_renderer.printedMarks();
    try {
        m_printer.EndDoc();
    } catch (const JobStateUnknown &e) {
        const qsizetype vouchers = marks.pending().size();
        marks.discard();
        throw JobStateUnknown(QStringLiteral("%1; its %2 vouchers were not marked printed").arg(e.description()).arg(vouchers),
                              e.context());
    }
    Connection *db = printing.connection();
    if (!db) {
        marks.discard();
        return;
    }
    const qsizetype vouchers = marks.pending().size();
    try {
        marks.commit(*db);
        m_marked = int(vouchers);
    } catch (const Error &e) {
        // The output exists: say so, or the user prints it all again.
        marks.discard();
        throw MarksNotWritten(
            QStringLiteral("%1: the document is complete, but its %2 vouchers could not be marked printed, "
                           "none was marked (%3)")
                .arg(m_printer.outputDescription())
                .arg(vouchers)
                .arg(e.description()),
            e.context());
    }
}

void PrintLoop::abandon()
{
    try {
        m_printer.KillDoc();
    } catch (const std::exception &) {
        // the document is gone either way
    }
    m_renderer.printedMarks().discard();
}

PrintLoop::Outcome PrintLoop::PrintDq(PrtPzcls &c)
{
    ThreadPriorityGuard priority;
    PzState &s = c.state();
    m_pages = 1;
    m_marked = 0;
    m_renderer.printedMarks().discard();
    try {
        PrintingScope scope(s, &m_printer, m_overlay);
        const int current = s.CurrentRecord;
        c.Draw(0, current);
        if (s.MorePages) {
            if (!tick(current, s.TotalRecord))
                throw DocumentCancelled(QStringLiteral("cancelled"));
            newPage();
        }
        while (s.MorePages) {
            if (s.CurrentRecord != current || s.TotalRecord < current)
                break;
            s.PageNo += 1;
            c.Draw(2, current);
            if (s.TotalRecord < current || s.PageNo >= s.PageCount)
                break;
            if (!tick(current, s.TotalRecord))
                throw DocumentCancelled(QStringLiteral("cancelled"));
            newPage();
        }
        resetPages(s);
        endDocument(c);
    } catch (const DocumentCancelled &) {
        resetPages(s);
        abandon();
        s.writeRunValue();
        return Outcome::Cancelled;
    } catch (...) {
        resetPages(s);
        abandon();
        s.writeRunValue();
        throw;
    }
    s.writeRunValue();
    return Outcome::Printed;
}

PrintLoop::Outcome PrintLoop::Dydqy(PrtPzcls &c, int Pzlxbh)
{
    ThreadPriorityGuard priority;
    PzState &s = c.state();
    m_pages = 1;
    m_marked = 0;
    m_renderer.printedMarks().discard();
    const double rate = s.Rate();
    PrintObject *target = s.PrtObject;
    try {
        s.setRate(rate * PrintScale);
        s.PrtObject = &m_printer;
        c.Draw(0, Pzlxbh);
        endDocument(c);
    } catch (...) {
        abandon();
        s.PrtObject = target;
        s.setRate(rate);
        throw;
    }
    s.PrtObject = target;
    s.setRate(rate);
    return Outcome::Printed;
}

PrintLoop::Outcome PrintLoop::PrintLxdy(PrtPzcls &c)
{
    ThreadPriorityGuard priority;
    const PzState &from = c.state();
    PrtPzcls second(&from.settings());
    PzState &to = second.state();
    // An overlay run keeps the second controller's own signature and colour options.
    if (!m_overlay) {
        to.Sfdyfkcn = from.Sfdyfkcn;
        to.Sfdyfkqs = from.Sfdyfkqs;
        to.sfDyjz = from.sfDyjz;
        to.SFdyds = from.SFdyds;
    }
    to.Pztd = m_overlay;
    to.setDygs(from.Dygs());
    to.Mxdm = from.Mxdm;
    to.setZzws(from.Zzws());
    to.SFKmdm = from.SFKmdm;
    to.JZKmdm = from.JZKmdm;
    to.DyLx = from.DyLx;
    to.Dwdm = from.Dwdm;
    to.Dbname = from.Dbname;
    to.DbConet = from.DbConet;
    to.setDateStart(from.DateStart());
    to.setDateEnd(from.DateEnd());
    to.Topnum = from.Topnum;
    to.Leftnum = from.Leftnum;
    second.setListQuery(c.listQuery(), c.list().listParams());
    to.setRate(from.Rate() * PrintScale);
    to.PrtObject = &m_printer;
    const Outcome outcome = printAll(second);
    c.state().writeRunValue();
    return outcome;
}

PrintLoop::Outcome PrintLoop::printAll(PrtPzcls &p)
{
    PzState &s = p.state();
    m_pages = 0;
    m_marked = 0;
    m_renderer.printedMarks().discard();
    try {
        if (!p.OpenList(false))
            return Outcome::Empty;
        m_pages = 1;
        bool ended = false;
        const int total = s.TotalRecord;
        for (int i = 1; i <= total && !ended; ++i) {
            if (!s.OutOfRange) {
                if (i == s.TotalRecord && !s.MorePages) {
                    endDocument(p);
                    ended = true;
                    break;
                }
                if (!tick(i, total))
                    throw DocumentCancelled(QStringLiteral("cancelled"));
                newPage();
            }
            while (s.MorePages) {
                if (s.PageNo >= s.PageCount) {
                    resetPages(s);
                    continue;
                }
                s.PageNo += 1;
                p.Draw(2, i);
                if (s.OutOfRange)
                    continue;
                if (i == s.TotalRecord && s.PageNo >= s.PageCount) {
                    endDocument(p);
                    ended = true;
                    break;
                }
                if (!tick(i, total))
                    throw DocumentCancelled(QStringLiteral("cancelled"));
                newPage();
            }
            if (!ended && i < s.TotalRecord)
                p.Draw(2, 0);
        }
        // A list that ran out before its count still closes its document.
        if (!ended)
            endDocument(p);
        resetPages(s);
        tick(total, total);
    } catch (const DocumentCancelled &) {
        resetPages(s);
        abandon();
        return Outcome::Cancelled;
    } catch (...) {
        resetPages(s);
        abandon();
        throw;
    }
    return Outcome::Printed;
}

} // namespace korvada
