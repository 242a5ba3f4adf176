/*
 * Writes the fixed frame of a self-contained HTML report. dump_html_begin opens the page: doctype,
 * a Content-Security-Policy that admits only inline style, inline script and data: images, the
 * embedded style sheet, and a header with the escaped title and optional subtitle. Callers append
 * their body, then dump_html_end appends the tooltip element and the inline script and closes the
 * page. The script binds to the page's tables and sparklines once, when it runs, so any that are
 * appended after dump_html_end are not bound.
 */
#include "dump/html/html_page.h"

namespace {

// Colours are CSS variables, with a dark set chosen by prefers-color-scheme, but chart SVGs keep a
// white background in both. The sort arrows follow the aria-sort attribute that the script sets.
// The spark circle has no size until the script gives it a radius.
const char page_style[] = R"(
:root{color-scheme:light dark;--ink:#1d2430;--soft:#5b6472;--line:#d8dde5;--band:#f3f5f8;--accent:#2f6fb2;--bg:#fff}
@media (prefers-color-scheme:dark){:root{--ink:#e4e8ee;--soft:#9aa4b2;--line:#3a4350;--band:#222a35;--accent:#7fb0e6;--bg:#161b22}}
*{box-sizing:border-box}
body{margin:0 auto;max-width:1200px;padding:16px;font:15px/1.45 "DejaVu Sans",system-ui,sans-serif;color:var(--ink);background:var(--bg)}
h1{font-size:1.5em;margin:0 0 4px}h2{font-size:1.25em;margin:28px 0 8px;border-bottom:1px solid var(--line);padding-bottom:4px}
h3{font-size:1.05em;margin:20px 0 6px}
.sub,.note{color:var(--soft);margin:0 0 12px}
dl.facts{display:grid;grid-template-columns:repeat(auto-fill,minmax(190px,1fr));gap:8px;margin:0 0 12px}
dl.facts div{background:var(--band);border-radius:6px;padding:6px 10px}
dl.facts dt{font-size:.8em;color:var(--soft)}dl.facts dd{margin:0;font-weight:600;overflow-wrap:anywhere}
.chart svg{width:100%;height:auto;max-width:100%;background:#fff;border-radius:6px}
.scroll{overflow-x:auto;max-width:100%;border:1px solid var(--line);border-radius:6px}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}
th,td{padding:4px 8px;text-align:right;white-space:nowrap;border-bottom:1px solid var(--line)}
th:first-child,td:first-child{text-align:left;white-space:normal;overflow-wrap:anywhere;min-width:10em}
thead th{background:var(--band);position:sticky;top:0}
table.sortable th{cursor:pointer;user-select:none}
table.sortable th[aria-sort=ascending]::after{content:" \25B2"}table.sortable th[aria-sort=descending]::after{content:" \25BC"}
tbody tr:nth-child(even){background:var(--band)}
tr.slower td:last-child{color:#c0392b;font-weight:700}tr.faster td:last-child{color:#1e8449;font-weight:700}
svg.spark{width:120px;height:28px;display:block;touch-action:none}
svg.spark polyline{fill:none;stroke:var(--accent);stroke-width:1.5}
svg.spark circle{fill:var(--accent)}
#tip{position:fixed;z-index:10;pointer-events:none;background:var(--ink);color:var(--bg);padding:4px 8px;border-radius:4px;font-size:13px;white-space:nowrap}
@media (max-width:600px){body{padding:8px;font-size:14px}th,td{padding:3px 5px}}
)";

// In a sortable table, a click or Enter on a header sorts the body rows by that column. A cell's
// data-v is compared as a number; a cell without one is compared as text with localeCompare. The
// first sort is descending and the next ascending, read back from aria-sort. On a sparkline, the
// pointer's share of the width picks a point from data-points: with 5 points at 60%,
// round(0.6×4)=2, the third. That index also picks the polyline vertex, so both need the same
// order and count. The tooltip is kept 4px inside the viewport.
const char page_script[] = R"(
(function(){
"use strict";
function cellValue(row,i){var c=row.cells[i];if(!c)return "";var v=c.getAttribute("data-v");return v===null?c.textContent:parseFloat(v);}
function sortBy(table,th,i){
  var down=th.getAttribute("aria-sort")!=="descending";
  Array.prototype.forEach.call(table.tHead.rows[0].cells,function(h){h.removeAttribute("aria-sort");});
  th.setAttribute("aria-sort",down?"descending":"ascending");
  var body=table.tBodies[0],rows=Array.prototype.slice.call(body.rows);
  rows.sort(function(a,b){var x=cellValue(a,i),y=cellValue(b,i);
    var r=(typeof x==="number"&&typeof y==="number")?x-y:String(x).localeCompare(String(y));
    return down?-r:r;});
  rows.forEach(function(r){body.appendChild(r);});
}
Array.prototype.forEach.call(document.querySelectorAll("table.sortable"),function(table){
  Array.prototype.forEach.call(table.tHead.rows[0].cells,function(th,i){
    th.tabIndex=0;
    th.addEventListener("click",function(){sortBy(table,th,i);});
    th.addEventListener("keydown",function(e){if(e.key==="Enter"){sortBy(table,th,i);}});
  });
});
var tip=document.getElementById("tip");
function show(svg,e){
  var pts=JSON.parse(svg.getAttribute("data-points"));if(!pts.length)return;
  var box=svg.getBoundingClientRect(),x=(e.clientX-box.left)/box.width;
  var i=Math.max(0,Math.min(pts.length-1,Math.round(x*(pts.length-1))));
  var p=pts[i],dot=svg.querySelector("circle");
  var line=svg.querySelector("polyline").points.getItem(i);
  dot.setAttribute("cx",line.x);dot.setAttribute("cy",line.y);dot.setAttribute("r","2.5");
  tip.textContent=p[0]+" \u00b7 "+svg.getAttribute("data-value")+" "+p[1]+" \u00b7 "+svg.getAttribute("data-total")+" "+p[2];
  tip.hidden=false;
  var left=Math.min(e.clientX+12,document.documentElement.clientWidth-tip.offsetWidth-4);
  tip.style.left=Math.max(4,left)+"px";tip.style.top=(e.clientY+14)+"px";
}
function hide(svg){tip.hidden=true;var dot=svg.querySelector("circle");if(dot)dot.setAttribute("r","0");}
Array.prototype.forEach.call(document.querySelectorAll("svg.spark"),function(svg){
  svg.addEventListener("pointermove",function(e){show(svg,e);});
  svg.addEventListener("pointerdown",function(e){show(svg,e);});
  svg.addEventListener("pointerleave",function(){hide(svg);});
});
})();
)";

}  // namespace

// The title is escaped twice, once for the tab's title and once for the visible heading.
void dump_html_begin(std::string *out, const QString &title, const QString &subtitle)
{
    *out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    dump_html_text(out, title);
    *out += "</title>\n<style>";
    *out += page_style;
    *out += "</style>\n</head>\n<body>\n<header>\n<h1>";
    dump_html_text(out, title);
    *out += "</h1>\n";
    if (!subtitle.isEmpty()) {
        *out += "<p class=\"sub\">";
        dump_html_text(out, subtitle);
        *out += "</p>\n";
    }
    *out += "</header>\n";
}

// The script looks up the tip element by id when it runs, so the element is written before it.
void dump_html_end(std::string *out)
{
    *out += "<div id=\"tip\" role=\"tooltip\" hidden></div>\n<script>";
    *out += page_script;
    *out += "</script>\n</body>\n</html>\n";
}
