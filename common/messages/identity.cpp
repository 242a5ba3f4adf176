#include "common/messages/identity.h"

#include "common/messages/identity_defaults.h"
#include "common/messages/messages.h"

namespace {
// Constructed before main: their destructors are registered with the exit
// machinery first and therefore run after every handler registered later.
QString product_name = QString::fromLatin1(MSG_DEFAULT_PRODUCT_NAME);
QString executable_name = QString::fromLatin1(MSG_DEFAULT_EXECUTABLE_NAME);
void *identity_context = nullptr;
// The crash report names the identity, so it is composed right after the
// names exist (same file: constructed in order) and whenever they change.
// A SIGSEGV handler installed without msg_init thus still has a report.
const bool crash_report_composed = (msg_prepare_crash_report(), true);
}  // namespace

void msg_set_identity(const QString &product, const QString &executable, void *context)
{
    product_name = product;
    executable_name = executable;
    identity_context = context;
    msg_prepare_crash_report();
}

QString msg_product_name()
{
    return product_name;
}

QString msg_executable_name()
{
    return executable_name;
}

void *msg_identity_context()
{
    return identity_context;
}
