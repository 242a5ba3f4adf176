// Widths and heights of the chart's texts in pixels, from the glyph metrics
// of the font its SVG names first (DejaVu Sans, regular and bold), read at
// build time from Debian's font files (make_glyph_widths.py). The layout
// (svg_writer.cpp) places every text with them, so that no two texts
// overlap and none leaves the picture.
#ifndef VLM_DUMP_CHART_TEXT_METRICS_H
#define VLM_DUMP_CHART_TEXT_METRICS_H

#include <QString>

// The text as the chart writes it: each control character shown as its
// escape ("\x1b"), as the other text outputs show it.
QString chart_shown_text(const QString &text);

// The advance width in pixels of text (as shown, chart_shown_text) at
// font_size pixels, bold or not. A character the font lacks counts as one
// em, the widest a fallback font draws.
double chart_text_width(const QString &text, double font_size, bool bold = false);

// The height above and below the baseline of the font's lines at
// font_size pixels (its ascender and descender): a text's box is from
// y - ascent to y + descent.
double chart_text_ascent(double font_size);
double chart_text_descent(double font_size);

// text, or, when it is wider than room pixels, its start and end with an
// ellipsis in between that fit in room (keeping the end, where file names
// differ); just the ellipsis when nothing more fits.
QString chart_elide_middle(const QString &text, double room, double font_size, bool bold = false);

// text, or, when it is wider than room pixels, its start and an ellipsis
// that fit in room.
QString chart_elide_end(const QString &text, double room, double font_size, bool bold = false);

#endif
