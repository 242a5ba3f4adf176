// The frame of vlm_dump's HTML report (--html=FILE): one self-contained
// page, its style and its script inline, that asks for nothing outside the
// file. Its Content-Security-Policy forbids every fetch (scripts, styles,
// pictures and connections from anywhere but the page itself), so that a
// report opened from a mail or a build's artefacts never reaches a network.
//
// The page's script does three things and needs no library:
//   - a table with class "sortable" sorts on a click (or Enter) on a column
//     heading, by the cells' data-v (numbers) or their text, and says which
//     way in the heading's aria-sort;
//   - an <svg class="spark"> with data-points (a JSON array of
//     [time text, value, running total]) shows the record nearest the
//     pointer in the page's one tooltip (#tip) and a dot on the line;
//   - nothing else: the charts are inline SVG, drawn by vlm_dump.
// The layout reads on a phone's width (tables scroll sideways in their own
// box, pictures shrink to the width) and on a desktop.
#ifndef VLM_DUMP_HTML_PAGE_H
#define VLM_DUMP_HTML_PAGE_H

#include <QString>
#include <string>

#include "dump/text/escape.h"

// The page's texts are escaped by dump_html_text (escape.h), so that each
// is text in an element or a quoted attribute whatever it holds.

// Appends the page's start to *out: the document type, the head (title, the
// policy, the viewport, the style) and the body's opening tag and heading
// (title, then subtitle when not empty).
void dump_html_begin(std::string *out, const QString &title, const QString &subtitle);

// Appends the page's end: the tooltip, the script, the closing tags.
void dump_html_end(std::string *out);

#endif
