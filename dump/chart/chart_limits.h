// Bounds of a chart's size in pixels, its default size and its most panels:
// shared by the chart (chart_passes.h, svg_writer.h) and the command line
// that asks for it (option_table.cpp), which needs them without the chart's
// code.
#ifndef VLM_DUMP_CHART_LIMITS_H
#define VLM_DUMP_CHART_LIMITS_H

enum {
    DUMP_CHART_MIN_WIDTH = 200,
    DUMP_CHART_MIN_HEIGHT = 150,
    DUMP_CHART_MAX_SIZE = 10000,
    DUMP_CHART_DEFAULT_WIDTH = 1000,
    DUMP_CHART_DEFAULT_HEIGHT = 600,
    DUMP_CHART_MOST_PANELS = 24,  // values beyond are left out, and said so
};

#endif
