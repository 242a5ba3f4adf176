/*
 * Parses the numbers of coverage trace files, written either as least-significant-first
 * hexadecimal or as plain decimal, and computes a 32-bit key of a text. The four public readers
 * only pass a number_kind to read_reversed_hex or read_decimal, and that kind picks the fatal
 * message naming the file. Every report helper is declared noreturn and ends in msg_fatal, so a
 * reader returns only a value it parsed in full. text_file_key copies the text into a padded
 * block, XORs its 4-byte groups into a seed and releases the block.
 */
#include "common/util/trace_numbers.h"

#include <cstring>

#include <QCoreApplication>
#include <QString>

#include "common/messages/memory.h"
#include "common/messages/messages.h"

namespace {

// Chooses only the wording of error messages; both kinds are parsed alike.
enum number_kind { value_number, time_number };

[[noreturn]] void report_null(number_kind kind, const char *file_name)
{
    const QString file = QString::fromLocal8Bit(file_name);
    if (kind == value_number)
        msg_fatal(QCoreApplication::translate("Assertion", "Null pointer for value while reading file %1",
                                              "%1 is the file name")
                      .arg(file));
    msg_fatal(QCoreApplication::translate("Assertion", "Null pointer for time while reading file %1",
                                          "%1 is the file name")
                  .arg(file));
}

[[noreturn]] void report_hex_overflow(const char *file_name)
{
    msg_error(QCoreApplication::translate("User Error", "Number overflow while reading file %1", "%1 is the file name")
                  .arg(QString::fromLocal8Bit(file_name)));
    msg_fatal(QCoreApplication::translate(
        "Fatal Error", "Maybe this Coverage Trace file has been generated using an older version of the Corvane"));
}

[[noreturn]] void report_bad_hex(number_kind kind, const char *text, const char *file_name)
{
    const QString file = QString::fromLocal8Bit(file_name);
    // Only a value gets the long description quoting the bad text; a time gets the short message
    // without it.
    if (kind == value_number)
        msg_fatal(QCoreApplication::translate(
                      "Fatal Error",
                      "Bad hexadecimal number while reading file %1: %2\n"
                      "Description:\n"
                      " The instrumentation ID numbers are dumped as hexadecimal numbers in the RIR file.\n"
                      " This message indicates that the obrancov program was expecting to read a hexadecimal "
                      "number but found characters outside the 0-9a-f range of the hexadecimal number.\n"
                      " Usually a sign of a corrupted RIR file.",
                      "%1 is the file name and %2 the input causing the error")
                      .arg(file, QString::fromUtf8(text)));  // the text as QString(const char *) reads it
    msg_fatal(QCoreApplication::translate("Assertion", "Bad hexadecimal number while reading file %1",
                                          "%1 is the file name")
                  .arg(file));
}

[[noreturn]] void report_bad_decimal(const char *file_name)
{
    msg_fatal(QCoreApplication::translate("Assertion", "Bad decimal number while reading file %1",
                                          "%1 is the file name")
                  .arg(QString::fromLocal8Bit(file_name)));
}

// Both letter cases are accepted; -1 marks every other character, including signs and blanks.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint32_t read_reversed_hex(number_kind kind, const char *text, const char *file_name)
{
    if (!text)
        report_null(kind, file_name);
    uint32_t sum = 0;
    unsigned shift = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        // A bad character is reported before an overflow, also as ninth digit.
        const int digit = hex_digit(*p);
        if (digit < 0)
            report_bad_hex(kind, text, file_name);
        // Digits one to eight use shifts 0 to 28; a ninth would need shift 32, past the 32-bit
        // sum.
        if (shift > 28)
            report_hex_overflow(file_name);
        // Example: "3a1" gives 3 + (10 << 4) + (1 << 8) = 419, that is 0x1A3, the value
        // hex_reversed wrote it from.
        sum += static_cast<uint32_t>(digit) << shift;
        shift += 4;
    }
    return sum;
}

uint32_t read_decimal(number_kind kind, const char *text, const char *file_name)
{
    if (!text)
        report_null(kind, file_name);
    uint32_t value = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        // The kind is not passed on: a bad decimal digit gets one message for values and times
        // alike.
        if (*p < '0' || *p > '9')
            report_bad_decimal(file_name);
        // No overflow check: "4294967296" wraps to 0.
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    }
    return value;
}

}  // namespace

uint32_t trace_hex_value(const char *text, const char *file_name)
{
    return read_reversed_hex(value_number, text, file_name);
}

uint32_t trace_hex_time(const char *text, const char *file_name)
{
    return read_reversed_hex(time_number, text, file_name);
}

uint32_t trace_dec_time(const char *text, const char *file_name)
{
    return read_decimal(time_number, text, file_name);
}

uint32_t trace_dec_value(const char *text, const char *file_name)
{
    return read_decimal(value_number, text, file_name);
}

uint32_t text_file_key(const char *text)
{
    if (!text)
        msg_internal(QString::fromLatin1(QCoreApplication::translate("Assertion", "Cannot eval file key").toLatin1()),
                     nullptr, 0);

    // The text followed by one to four NULs: a whole NUL group when its
    // length is a multiple of 4. mem_alloc zero-fills the padding.
    const size_t length = strlen(text);
    // Rounds the length down to a multiple of 4 and adds one whole group: length 5 gives 8, length
    // 4 gives 8, length 0 gives 4.
    const size_t size = (length / 4) * 4 + 4;
    char *const block = static_cast<char *>(mem_alloc(size));
    memcpy(block, text, length);

    uint32_t key = 0x4A4A4A4Au;
    // A trailing all-NUL group XORs in 0, so when the length is a multiple of 4 the extra group
    // leaves the key unchanged.
    for (size_t at = 0; at < size; at += 4) {
        // Signed bytes: w = ((s0*256 + s1)*256 + s2)*256 + s3 modulo 2^32,
        // so a byte of 0x80 or more lowers the bytes before it.
        const auto s = [block, at](size_t i) {
            return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(block[at + i])));
        };
        // Example: bytes 00 00 01 FF give 256 - 1 = 0xFF rather than 0x1FF, because 0xFF reads as
        // -1.
        const uint32_t w = ((s(0) * 256u + s(1)) * 256u + s(2)) * 256u + s(3);
        key ^= w;
    }
    mem_free(block);
    return key;
}
