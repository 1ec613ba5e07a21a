#pragma once

#include <korvada/Error.h>

namespace korvada {

// A fault of the printer or PDF target (the device could not be opened or a
// page not started). The grid engine leaves the print object's font alone
// after such an error, since the device is no longer usable.
class PrinterError : public Error
{
public:
    using Error::Error;
};

// The document was cancelled on request while the printer finished it (for
// example while waiting for the scheduler to complete the job).
class DocumentCancelled : public PrinterError
{
public:
    using PrinterError::PrinterError;
};

// The scheduler accepted the job, then its state could not be read (the
// scheduler stopped answering) nor the job cancelled: it may still print.
class JobStateUnknown : public PrinterError
{
public:
    using PrinterError::PrinterError;
};

} // namespace korvada
