#include "common/messages/identity.h"

#include "common/messages/identity_defaults.h"

namespace {

struct identity {
    QString product = QString::fromLatin1(MSG_DEFAULT_PRODUCT_NAME);
    QString executable = QString::fromLatin1(MSG_DEFAULT_EXECUTABLE_NAME);
    void *context = nullptr;
};

// Built on first use, which the message reporting's composition of the crash
// report makes happen during static initialisation: its destructor is
// registered with the exit machinery then, before main, and therefore runs
// after every handler registered later.
identity &current()
{
    static identity names;
    return names;
}

// Told of every change (constant-initialised: safe to set from any static
// initialiser).
void (*identity_listener)() = nullptr;

}  // namespace

void msg_set_identity(const QString &product, const QString &executable, void *context)
{
    identity &names = current();
    names.product = product;
    names.executable = executable;
    names.context = context;
    if (identity_listener != nullptr)
        identity_listener();
}

void msg_set_identity_listener(void (*listener)())
{
    identity_listener = listener;
}

QString msg_product_name()
{
    return current().product;
}

QString msg_executable_name()
{
    return current().executable;
}

void *msg_identity_context()
{
    return current().context;
}
