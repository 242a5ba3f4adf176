"""The figures of bench/dump/run's output that the report's targets table
and its explanations read."""

import re


def dump_figures(output):
    """The figures of bench/dump/run's output that the targets table shows:
    {name: tuple of numbers}; a figure its output lacks is missing."""
    patterns = {
        "import_records": r"^import: (\d+) records",
        "import_file": r"^--import=FILE\s+([\d.]+) s \(([\d.]+) us a record\), peak RSS\s+(\d+) KiB",
        "import_vlm": r"^vlm_dump --import=FILE:\s+([\d.]+) s\s+CPU\s+([\d.]+) s",
        "import_sqlite": r"^sqlite3 \.import, indexed:\s+([\d.]+) s\s+CPU\s+([\d.]+) s",
        "import_rrd": r"^rrdtool restore:\s+([\d.]+) s\s+CPU\s+([\d.]+) s",
        "json_names": r"^--json with names / --csv with names = ([\d.]+) best, ([\d.]+) median \(CPU ([\d.]+|nan)\)",
        "csv_names": r"^--csv with names / --csv, no names = ([\d.]+) best, ([\d.]+) median \(CPU ([\d.]+|nan)\)",
    }
    found = {}
    for name, pattern in patterns.items():
        m = re.search(pattern, output, re.M)
        if m:
            found[name] = tuple(float(g) for g in m.groups())
    return found
