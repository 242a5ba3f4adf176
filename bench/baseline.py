"""The figures that the current figures are compared with: those of the last
run of scripts/bench before vlm_add stopped loading Qt on a successful add,
copied from docs/performance.md as that run wrote it."""

# Where the figures come from.
SOURCE = {
    "doc_commit": "ba82e68",   # the commit of docs/performance.md that holds them
    "code_commit": "124ef93",  # the commit that run measured
    "date": "2026-12-13 05:43 UTC",
    "load_contention": "1.17 / 1.90 / 3.10",
}

# vlm_add into one store, W writers of 500 adds each: writers -> figures.
CONTENTION = {
    1: {"adds": 500, "wall_s": 2.04, "adds_per_s": 245, "cpu_s": 2.00, "cpu_ms_per_add": 3.99, "lost": 0,
        "waits": 0},
    4: {"adds": 2000, "wall_s": 3.07, "adds_per_s": 650, "cpu_s": 5.94, "cpu_ms_per_add": 2.97, "lost": 0,
        "waits": 178},
    16: {"adds": 8000, "wall_s": 13.71, "adds_per_s": 583, "cpu_s": 26.20, "cpu_ms_per_add": 3.27, "lost": 0,
         "waits": 2658},
}

# The same run's ratios of 16 writers to 1, as it printed them.
RATIOS_16 = {"throughput": 2.39, "cpu_per_add": 0.82}

# The floor program run the same way, sharing no file (the control).
CONTROL = {
    1: {"adds_per_s": 251, "cpu_ms_per_add": 3.89},
    4: {"adds_per_s": 665, "cpu_ms_per_add": 2.90},
    16: {"adds_per_s": 704, "cpu_ms_per_add": 2.72},
}

# The same run's whole-process figures (medians in ms, peak RSS in MiB).
WHOLE_PROCESS = {
    "vlm_add_10k_ms": 3.45,
    "vlm_add_1m_ms": 5.73,
    "floor_ms": 3.51,
    "rrdtool_ms": 6.63,
    "sqlite3_ms": 2.97,
    "vlm_add_rss_mib": 9.86,
}
