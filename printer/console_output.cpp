/*
 * Converts between raw bytes and Qt texts without loss, and writes texts to the console as UTF-8.
 * vlm_local_text decodes bytes and keeps each undecodable byte as a lone surrogate;
 * vlm_local_bytes turns those back into the bytes, so a name survives the round trip.
 * vlm_escape_controls makes control characters visible before printing, and print_to_stream and
 * vlm_report_error write through vlm_local_bytes.
 */
#include "printer/console_output.h"

#include <QCoreApplication>
#include <cstring>

#include "report/message_text.h"
#include "report/utf8_text.h"
#include "common/messages/identity.h"

namespace {

// Encodes one code point in one to four bytes, chosen by its range: U+00E9 gives 0xC3 0xA9.
void append_utf8(QByteArray *out, char32_t c)
{
    if (c < 0x80) {
        out->append(static_cast<char>(c));
    } else if (c < 0x800) {
        out->append(static_cast<char>(0xC0 | (c >> 6)));
        out->append(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->append(static_cast<char>(0xE0 | (c >> 12)));
        out->append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->append(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->append(static_cast<char>(0xF0 | (c >> 18)));
        out->append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->append(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

QString vlm_local_text(const char *bytes, qsizetype size)
{
    if (bytes == nullptr)
        return QString();
    const qsizetype n = size < 0 ? static_cast<qsizetype>(strlen(bytes)) : size;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    QString text;
    // n units always suffice, since no sequence yields more UTF-16 units than it has bytes: a
    // four-byte sequence gives a surrogate pair.
    text.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t c = 0;
        const int length = vlm_utf8_sequence(s + i, static_cast<size_t>(n - i), &c);
        if (length == 0) {
            // A byte that starts no valid sequence is kept as U+DC00 plus the byte: 0xFF becomes
            // U+DCFF, which vlm_local_bytes writes back as 0xFF.
            text.append(QChar(static_cast<char16_t>(0xDC00 + s[i])));
            ++i;
            continue;
        }
        text.append(QString::fromUcs4(&c, 1));
        i += length;
    }
    return text;
}

QString vlm_escape_controls(const QString &text, bool keep_tab)
{
    // Only units below 0x80 are tested, so every other character passes untouched, including the
    // surrogates that hold kept bytes.
    const auto needs_escape = [keep_tab](char16_t u) {
        return u < 0x80 && vlm_is_control_byte(static_cast<unsigned char>(u)) && !(keep_tab && u == '\t');
    };
    qsizetype i = 0;
    while (i < text.size() && !needs_escape(text.at(i).unicode()))
        ++i;
    if (i == text.size())
        return text;  // the common case: nothing to escape, nothing copied
    // Only the prefix already scanned is copied. The loop below resumes at the first character
    // that needs an escape.
    QString shown = text.left(i);
    for (; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (needs_escape(u)) {
            // Four characters are appended from the buffer, such as "\x1b"; the fifth byte is
            // spare room.
            char escape[5];
            vlm_control_escape(static_cast<unsigned char>(u), escape);
            shown += QLatin1String(escape, 4);
        } else {
            shown += text.at(i);
        }
    }
    return shown;
}

QString vlm_shown_text(const char *bytes, qsizetype size)
{
    return vlm_escape_controls(vlm_local_text(bytes, size), true);
}

QByteArray vlm_local_bytes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // A valid pair is recombined into one code point: D83D DE00 gives U+1F600 and four bytes.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            append_utf8(&out, QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.append(static_cast<char>(u - 0xDC00));  // a byte kept by vlm_local_text
        } else if (QChar::isSurrogate(u)) {
            append_utf8(&out, 0xFFFD);
        } else {
            append_utf8(&out, u);
        }
    }
    return out;
}

void print_to_stream(const QString &text, FILE *stream)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = vlm_local_bytes(text);
    fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

void vlm_report_error(const QString &text)
{
    // Filled once; later changes of the identity are not followed.
    static QString product_name;
    // product_name is null only before the first call, so the identity is read once.
    if (product_name.isNull())
        product_name = msg_product_name();

    const QString frame = QCoreApplication::translate(
        "Error Display", "%1 - Velmora: %2\n", "%1 is the product name; %2 the error message");
    // One multi-argument fill: a '%2' inside the product name or the message
    // is never taken for a marker.
    print_to_stream(frame.arg(product_name, text), stderr);
}
