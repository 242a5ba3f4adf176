/*
 * Measures texts by summing each code point's advance from the generated glyph tables and scaling
 * font units to pixels. Both elision functions call this measure on growing candidate strings
 * until they no longer fit the room. Measurement always uses the escaped form from
 * chart_shown_text, so widths match what the SVG shows.
 */
#include "dump/chart/chart_text_metrics.h"

#include <QList>
#include <algorithm>
#include <cstddef>

#include "dump/chart/chart_glyph_widths.h"
#include "report/message_text.h"

namespace {

const QChar ellipsis(0x2026);

// The advance of code point c in font units, or a whole em when the font
// lacks it.
int advance_of(uint32_t c, bool bold)
{
    const uint32_t *points = bold ? bold_code_points : regular_code_points;
    const size_t count = bold ? bold_glyphs : regular_glyphs;
    // Binary search, so each code point table must be sorted ascending; the advance sits at the
    // same index in the parallel advances table.
    const uint32_t *found = std::lower_bound(points, points + count, c);
    if (found == points + count || *found != c)
        return glyph_units_per_em;
    return (bold ? bold_advances : regular_advances)[found - points];
}

double units_width(const QString &shown, double font_size, bool bold)
{
    long units = 0;
    // Counting by code point makes a character outside the Basic Multilingual Plane one advance,
    // not two surrogates.
    for (const uint32_t c : shown.toUcs4())
        units += advance_of(c, bold);
    // Texts totalling one em in units come out exactly font_size pixels wide.
    return units * font_size / glyph_units_per_em;
}

}  // namespace

QString chart_shown_text(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Only ASCII control characters are replaced, each by a four-character escape.
        if (u < 0x80 && vlm_is_control_byte(static_cast<unsigned char>(u))) {
            char escape[5];
            vlm_control_escape(static_cast<unsigned char>(u), escape);
            shown += QString::fromLatin1(escape, 4);
        } else {
            shown += c;
        }
    }
    return shown;
}

double chart_text_width(const QString &text, double font_size, bool bold)
{
    return units_width(chart_shown_text(text), font_size, bold);
}

double chart_text_ascent(double font_size)
{
    return glyph_ascender * font_size / glyph_units_per_em;
}

double chart_text_descent(double font_size)
{
    return glyph_descender * font_size / glyph_units_per_em;
}

QString chart_elide_middle(const QString &text, double room, double font_size, bool bold)
{
    if (chart_text_width(text, font_size, bold) <= room)
        return text;
    // Code points, so that no surrogate pair is cut.
    const QList<uint> points = text.toUcs4();
    qsizetype head = 0, tail = 0;
    const auto joined = [&](qsizetype h, qsizetype t) {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), h) + ellipsis +
               QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()) + points.size() - t, t);
    };
    // Grows the end first, two characters of it for one of the start.
    for (bool grew = true; grew;) {
        grew = false;
        for (int k = 0; k < 2 && head + tail + 1 < points.size(); ++k)
            if (chart_text_width(joined(head, tail + 1), font_size, bold) <= room) {
                ++tail;
                grew = true;
            }
        if (head + tail + 1 < points.size() && chart_text_width(joined(head + 1, tail), font_size, bold) <= room) {
            ++head;
            grew = true;
        }
    }
    return joined(head, tail);
}

QString chart_elide_end(const QString &text, double room, double font_size, bool bold)
{
    if (chart_text_width(text, font_size, bold) <= room)
        return text;
    const QList<uint> points = text.toUcs4();
    qsizetype head = 0;
    const auto cut = [&](qsizetype h) {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), h) + ellipsis;
    };
    // Grows the kept start one code point at a time while it and the ellipsis still fit; with no
    // room, only the ellipsis remains.
    while (head + 1 < points.size() && chart_text_width(cut(head + 1), font_size, bold) <= room)
        ++head;
    return cut(head);
}
