// Sparklines for a terminal: a row of numbers as block characters of eight
// heights (U+2581 to U+2588, "▁▂▃▄▅▆▇█") or, when the terminal's character
// set is not UTF-8, as the ASCII characters "_.-:=+*#", lowest to highest.
#ifndef VLM_DUMP_SPARKLINE_H
#define VLM_DUMP_SPARKLINE_H

#include <string>
#include <vector>

// Whether the character set of the locale's LC_CTYPE (as set by the
// program's start) is UTF-8: block characters, else the ASCII ones.
bool dump_spark_unicode();

// The height from 0 to 7 of value between low and high: 0 at low, 7 at
// high, the range cut into eight equal bands; 3 (a mid height, "flat") when
// high is not above low.
int dump_spark_level(double value, double low, double high);

// The character of level (0 to 7), as UTF-8 bytes.
const char *dump_spark_char(int level, bool unicode);

// values as one character each, scaled from their lowest to their highest.
std::string dump_spark_text(const std::vector<double> &values, bool unicode);

#endif
