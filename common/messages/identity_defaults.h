// The product identity before a program sets its own (identity.h), for code
// that prints without the support library's Qt side.
#ifndef KESTAL_MESSAGES_IDENTITY_DEFAULTS_H
#define KESTAL_MESSAGES_IDENTITY_DEFAULTS_H

#define MSG_DEFAULT_PRODUCT_NAME "Kestal"
#define MSG_DEFAULT_EXECUTABLE_NAME "<unnamed binary>"

#endif
