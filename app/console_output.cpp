#include "app/console_output.h"

#include <QCoreApplication>

#include "common/messages/identity.h"

void print_to_stream(const QString &text, FILE *stream)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

void vlm_report_error(const QString &text)
{
    // Filled once; later changes of the identity are not followed.
    static QString product_name;
    if (product_name.isNull())
        product_name = msg_product_name();

    const QString frame = QCoreApplication::translate(
        "Error Display", "%1 - Velmora: %2\n", "%1 is the product name; %2 the error message");
    // One multi-argument fill: a '%2' inside the product name or the message
    // is never taken for a marker.
    print_to_stream(frame.arg(product_name, text), stderr);
}
