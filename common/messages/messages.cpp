#include "common/messages/messages.h"

#include "common/messages/identity.h"

#include <QByteArray>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool quiet = false;
int32_t error_count = 0;
int32_t warning_count = 0;
bool crash_handler_installed = false;

// The crash report, composed ahead of time so that the handler only has to
// write bytes. The current block is never released (a later composition
// only replaces it): a fault during the destruction of static objects at exit
// must still find it intact.
struct crash_report {
    size_t size;
    char bytes[1];
};
crash_report *volatile prepared_crash_report = nullptr;

// Fills the three markers of a translated template in one pass, so that a
// marker inside the names or the text is printed as it stands, and a
// translation may put the markers in any order.
QString fill(const QString &message_template, const QString &text)
{
    return message_template.arg(msg_product_name(), msg_executable_name(), text);
}

QString internal_template()
{
    return QCoreApplication::translate("Display Message", "%1 %2 - INTERNAL ERROR: %3\n",
                                       "Used for internal error message\n%1: product name\n"
                                       "%2: executable name\n%3: message to display");
}

// The internal-error report without a location: the message line, then an
// empty line.
QString internal_report(const QString &text, const char *file, uint32_t line)
{
    QString report = fill(internal_template(), text);
    if (file != nullptr)
        report += QString::fromLatin1("[%1:%2]\n").arg(QString::fromLocal8Bit(file), QString::number(line));
    else
        report += QLatin1Char('\n');
    return report;
}

}  // namespace

void msg_prepare_crash_report()
{
    const QString text = QCoreApplication::translate("Internal Error", "Please, contact your support");
    const QByteArray bytes = internal_report(text, nullptr, 0).toLocal8Bit();
    const size_t size = static_cast<size_t>(bytes.size());
    // malloc, not mem_alloc: the allocator reports running out through these
    // messages. Without memory the earlier report (or none) stays.
    auto *report = static_cast<crash_report *>(malloc(sizeof(crash_report) + size));
    if (report == nullptr)
        return;
    report->size = size;
    memcpy(report->bytes, bytes.constData(), size);
    crash_report *earlier = prepared_crash_report;
    prepared_crash_report = report;  // one store: the handler sees old or new, never half
    free(earlier);
}

namespace {
// The crash report names the identity, so it is composed as soon as the
// names exist (this first use builds them) and again on every change: a
// SIGSEGV handler installed without msg_init thus still has a report.
const bool crash_report_composed =
    (msg_set_identity_listener(msg_prepare_crash_report), msg_prepare_crash_report(), true);
}  // namespace

void msg_print(const QString &text)
{
    fputs(text.toLocal8Bit().constData(), stderr);
}

int msg_print_prefix()
{
    return fprintf(stderr, "%s %s: ", msg_product_name().toLocal8Bit().constData(),
                   msg_executable_name().toLocal8Bit().constData());
}

void msg_error(const QString &text)
{
    msg_print(fill(QCoreApplication::translate("Display Message", "%1 %2 - ERROR: %3\n",
                                               "Used for user errors messages\n%1: product name\n"
                                               "%2: executable name\n%3: message to display"),
                   text));
    ++error_count;
}

void msg_fatal(const QString &text)
{
    msg_print(fill(QCoreApplication::translate("Display Message", "%1 %2 - FATAL ERROR: %3\n",
                                               "Used for fatal error message\n%1: product name\n"
                                               "%2: executable name\n%3: message to display"),
                   text));
    exit(MSG_EXIT_FATAL);
}

void msg_panic()
{
    const QString message_template =
        QCoreApplication::translate("Display Message", "%1 %2: Cannot recover from earlier errors ...\n",
                                    "Used to display Panic Error messages\n%1: product name\n"
                                    "%2: executable name");
    msg_print(message_template.arg(msg_product_name(), msg_executable_name()));
    exit(MSG_EXIT_FATAL);
}

void msg_info(const QString &text)
{
    if (quiet)
        return;
    msg_print(fill(QCoreApplication::translate("Display Message", "%1 %2 - INFO: %3\n",
                                               "Used for information messages%1:product name\n"
                                               "%2: executable name\n%3: message to print"),
                   text));
}

void msg_warning(const QString &text)
{
    if (!quiet)
        msg_print(fill(QCoreApplication::translate("Display Message", "%1 %2 - WARNING: %3\n",
                                                   "Used for warning messages\n%1: product name\n"
                                                   "%2: executable name\n%3: message"),
                       text));
    ++warning_count;
}

void msg_internal(const QString &text, const char *file, uint32_t line)
{
    msg_print(internal_report(text, file, line));
    exit(MSG_EXIT_INTERNAL);
}

void msg_init(const QString &product, const QString &executable, void *context)
{
    // Setting the identity also composes the crash report that names it.
    msg_set_identity(product, executable, context);
    if (!crash_handler_installed) {
        signal(SIGSEGV, msg_crash_handler);
        crash_handler_installed = true;
    }
}

void msg_set_quiet()
{
    quiet = true;
}

bool msg_is_quiet()
{
    return quiet;
}

void msg_get_counts(int32_t *errors, int32_t *warnings)
{
    *errors = error_count;
    *warnings = warning_count;
}

void msg_crash_handler(int)
{
    // Only async-signal-safe calls here. The fault may have hit in the middle
    // of a stdio or Qt update (a stream buffer, a string's shared data, the
    // heap), so neither translating, nor formatting, nor exit() with its
    // handlers (log close, release of the identity) can be trusted: the
    // report was composed beforehand, goes out with one write, and the
    // process ends with _exit.
    const crash_report *report = prepared_crash_report;
    if (report != nullptr) {
        ssize_t written = write(STDERR_FILENO, report->bytes, report->size);
        (void)written;
    }
    _exit(MSG_EXIT_INTERNAL);
}
