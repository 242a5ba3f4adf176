// Product identity: the product name and executable name that prefix every
// message of the support library, plus an opaque context value.
//
// Process-wide, single-threaded. Until changed the identity is "Kestal" and
// "<unnamed binary>" with a null context; both names are built during static
// initialisation (the message reporting composes the crash report from them
// then) and released at process exit, after every exit handler registered
// later (the log close among them).
#ifndef KESTAL_MESSAGES_IDENTITY_H
#define KESTAL_MESSAGES_IDENTITY_H

#include <QString>

// Replaces the product name, the executable name and the context value, then
// calls the identity listener, through which the message reporting composes
// the crash report for the new names (msg_prepare_crash_report). Installs
// nothing (msg_init does that on top of this call).
// Kept for programs built on the library; the tools do not call it.
void msg_set_identity(const QString &product, const QString &executable, void *context);

// Sets the one function called after every identity change (null: none),
// replacing the earlier one. The message reporting (messages.h) sets
// msg_prepare_crash_report during static initialisation.
void msg_set_identity_listener(void (*listener)());

// A copy of the current product name; later identity changes do not affect it.
QString msg_product_name();

// The current executable name (copy).
QString msg_executable_name();

// The context value last stored; nothing in the library reads it.
// Kept for programs built on the library; the tools do not call it.
void *msg_identity_context();

#endif
