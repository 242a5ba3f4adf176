<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Assertion</name>
    <message>
        <source>Environment variable not defined: %1</source>
        <comment>%1 is the variable name</comment>
        <translation>Environment variable not defined: %1</translation>
    </message>
    <message>
        <source>Source file name empty while changing extension</source>
        <translation>Source file name empty while changing extension</translation>
    </message>
    <message>
        <source>Extension empty while changing it to a file</source>
        <translation>Extension empty while changing it to a file</translation>
    </message>
    <message>
        <source>Extension not beginning with period while changing it to a file</source>
        <translation>Extension not beginning with period while changing it to a file</translation>
    </message>
    <message>
        <source>%1 cannot be removed:
	%2</source>
        <comment>%1 is the file name, %2 a system-dependent error message</comment>
        <translation>%1 cannot be removed:
	%2</translation>
    </message>
    <message>
        <source>Cannot rename %1 to %2:
	%3</source>
        <comment>%1 is the old file name, %2 the new file name and %3 a system-dependent error message</comment>
        <translation>Cannot rename %1 to %2:
	%3</translation>
    </message>
    <message>
        <source>Cannot stat current working directory:</source>
        <comment>Followed by a system-dependent message</comment>
        <translation>Cannot stat current working directory:</translation>
    </message>
    <message>
        <source>Null pointer for value while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Null pointer for value while reading file %1</translation>
    </message>
    <message>
        <source>Null pointer for time while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Null pointer for time while reading file %1</translation>
    </message>
    <message>
        <source>Bad hexadecimal number while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Bad hexadecimal number while reading file %1</translation>
    </message>
    <message>
        <source>Bad decimal number while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Bad decimal number while reading file %1</translation>
    </message>
    <message>
        <source>Cannot eval file key</source>
        <translation>Cannot eval file key</translation>
    </message>
</context>
<context>
    <name>Display Message</name>
    <message>
        <source>%1 %2 - INTERNAL ERROR: %3
</source>
        <comment>Used for internal error message
%1: product name
%2: executable name
%3: message to display</comment>
        <translation>%1 %2 - INTERNAL ERROR: %3
</translation>
    </message>
    <message>
        <source>%1 %2 - ERROR: %3
</source>
        <comment>Used for user errors messages
%1: product name
%2: executable name
%3: message to display</comment>
        <translation>%1 %2 - ERROR: %3
</translation>
    </message>
    <message>
        <source>%1 %2 - FATAL ERROR: %3
</source>
        <comment>Used for fatal error message
%1: product name
%2: executable name
%3: message to display</comment>
        <translation>%1 %2 - FATAL ERROR: %3
</translation>
    </message>
    <message>
        <source>%1 %2: Cannot recover from earlier errors ...
</source>
        <comment>Used to display Panic Error messages
%1: product name
%2: executable name</comment>
        <translation>%1 %2: Cannot recover from earlier errors ...
</translation>
    </message>
    <message>
        <source>%1 %2 - INFO: %3
</source>
        <comment>Used for information messages%1:product name
%2: executable name
%3: message to print</comment>
        <translation>%1 %2 - INFO: %3
</translation>
    </message>
    <message>
        <source>%1 %2 - WARNING: %3
</source>
        <comment>Used for warning messages
%1: product name
%2: executable name
%3: message</comment>
        <translation>%1 %2 - WARNING: %3
</translation>
    </message>
</context>
<context>
    <name>Dump</name>
    <message>
        <source>Error: %1 cannot be combined with %2
</source>
        <comment>%1 and %2 are options as written on the command line</comment>
        <translation>Error: %1 cannot be combined with %2
</translation>
    </message>
    <message>
        <source>Error: only one store file may be given: %1
</source>
        <comment>%1 is a file name</comment>
        <translation>Error: only one store file may be given: %1
</translation>
    </message>
    <message>
        <source>Error: %1 is not a store file: its name must end in .vlm or .idx
</source>
        <comment>%1 is a file name</comment>
        <translation>Error: %1 is not a store file: its name must end in .vlm or .idx
</translation>
    </message>
    <message>
        <source>Error: option %1 needs a value, as in %1=VALUE
</source>
        <comment>%1 is an option name</comment>
        <translation>Error: option %1 needs a value, as in %1=VALUE
</translation>
    </message>
    <message>
        <source>Error: option %1 takes no value
</source>
        <comment>%1 is an option name</comment>
        <translation>Error: option %1 takes no value
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of sub-values from 0 to 9999, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Error: %1 takes a number of sub-values from 0 to 9999, not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of records, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Error: %1 takes a number of records, not '%2'
</translation>
    </message>
    <message>
        <source>Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use --list
</source>
        <comment>do not translate option names</comment>
        <translation>Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use --list
</translation>
    </message>
    <message>
        <source>Run vlm_dump --help for the options.
</source>
        <comment>do not translate vlm_dump --help</comment>
        <translation>Run vlm_dump --help for the options.
</translation>
    </message>
    <message>
        <source>Unable to write the output: %1</source>
        <comment>%1 is a system message</comment>
        <translation>Unable to write the output: %1</translation>
    </message>
    <message>
        <source>The DataBase file %1 is missing; run vlm_dump --check</source>
        <comment>%1 is a file name; do not translate vlm_dump --check</comment>
        <translation>The DataBase file %1 is missing; run vlm_dump --check</translation>
    </message>
    <message>
        <source>The index file %1 is missing; run vlm_dump --repair</source>
        <comment>%1 is a file name; do not translate vlm_dump --repair</comment>
        <translation>The index file %1 is missing; run vlm_dump --repair</translation>
    </message>
    <message>
        <source>Unable to open %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Unable to open %1: %2</translation>
    </message>
    <message>
        <source>Unable to read %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Unable to read %1: %2</translation>
    </message>
    <message>
        <source>The index entry of key %1 points to no record of that key (offset %2); run vlm_dump --check</source>
        <comment>%1 is a file key, %2 a byte offset; do not translate vlm_dump --check</comment>
        <translation>The index entry of key %1 points to no record of that key (offset %2); run vlm_dump --check</translation>
    </message>
    <message>
        <source>Unable to read the directory %1: %2</source>
        <comment>%1 is a directory name; %2 a system message</comment>
        <translation>Unable to read the directory %1: %2</translation>
    </message>
    <message>
        <source>  -count=%1  (records: %2)
</source>
        <comment>do not translate -count=; %1 is a number of sub-values</comment>
        <translation>  -count=%1  (records: %2)
</translation>
    </message>
    <message>
        <source>The name of %1 does not tell its number of sub-values: give it with -count=N</source>
        <comment>%1 is a file name; do not translate -count=N</comment>
        <translation>The name of %1 does not tell its number of sub-values: give it with -count=N</translation>
    </message>
    <message>
        <source>%1 is not a store of %2 sub-values</source>
        <comment>%1 is a file name; %2 a number</comment>
        <translation>%1 is not a store of %2 sub-values</translation>
    </message>
    <message>
        <source>No such store: neither %1 nor %2 exists</source>
        <comment>%1 and %2 are file names</comment>
        <translation>No such store: neither %1 nor %2 exists</translation>
    </message>
    <message>
        <source>No store for metric %1 and user %2 in %3</source>
        <comment>%1 is a metric, %2 a user name, %3 a directory</comment>
        <translation>No store for metric %1 and user %2 in %3</translation>
    </message>
    <message>
        <source>No store for metric %1 and user %2 with %3 sub-values in %4</source>
        <comment>%1 is a metric, %2 a user name, %3 a number, %4 a directory</comment>
        <translation>No store for metric %1 and user %2 with %3 sub-values in %4</translation>
    </message>
    <message>
        <source>Several stores hold metric %1 for user %2; choose one with -count=N:</source>
        <comment>%1 is a metric, %2 a user name; do not translate -count=N</comment>
        <translation>Several stores hold metric %1 for user %2; choose one with -count=N:</translation>
    </message>
    <message>
        <source>Still wrong (records are never rewritten): %1
</source>
        <comment>%1 describes a fault of the store</comment>
        <translation>Still wrong (records are never rewritten): %1
</translation>
    </message>
    <message>
        <source>Created the missing DataBase file %1, empty
</source>
        <comment>%1 is a file name</comment>
        <translation>Created the missing DataBase file %1, empty
</translation>
    </message>
    <message>
        <source>Cut a partial record off the end of %1 (bytes: %2)
</source>
        <comment>%1 is a file name, %2 a number</comment>
        <translation>Cut a partial record off the end of %1 (bytes: %2)
</translation>
    </message>
    <message>
        <source>Rebuilt the index file %1 (entries: %2)
</source>
        <comment>%1 is a file name, %2 a number</comment>
        <translation>Rebuilt the index file %1 (entries: %2)
</translation>
    </message>
    <message>
        <source>Nothing to repair in store %1
</source>
        <comment>%1 is a store name</comment>
        <translation>Nothing to repair in store %1
</translation>
    </message>
    <message>
        <source>The DataBase file %1 is missing
</source>
        <comment>%1 is a file name</comment>
        <translation>The DataBase file %1 is missing
</translation>
    </message>
    <message>
        <source>Store %1: sound
</source>
        <comment>%1 is a store name</comment>
        <translation>Store %1: sound
</translation>
    </message>
    <message>
        <source>Store %1: violations found: %2
</source>
        <comment>%1 is a store name, %2 a number</comment>
        <translation>Store %1: violations found: %2
</translation>
    </message>
    <message>
        <source>time (UTC)</source>
        <comment>label of the time axis of a chart</comment>
        <translation>time (UTC)</translation>
    </message>
    <message>
        <source>value %1</source>
        <comment>legend of a chart line; %1 is a number</comment>
        <translation>value %1</translation>
    </message>
    <message>
        <source>total %1</source>
        <comment>legend of a chart line; %1 is a number</comment>
        <translation>total %1</translation>
    </message>
    <message>
        <source>records: %1, from %2 to %3</source>
        <comment>chart subtitle; %1 is a number, %2 and %3 time stamps</comment>
        <translation>records: %1, from %2 to %3</translation>
    </message>
    <message>
        <source>Values of %1 in %2</source>
        <comment>chart title; %1 is a file name, %2 a store name</comment>
        <translation>Values of %1 in %2</translation>
    </message>
    <message>
        <source>Running totals of %1</source>
        <comment>chart title; %1 is a store name</comment>
        <translation>Running totals of %1</translation>
    </message>
    <message>
        <source>Unable to write the chart %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Unable to write the chart %1: %2</translation>
    </message>
    <message>
        <source>Error: %1 goes with --repair
</source>
        <comment>%1 is an option as written on the command line</comment>
        <translation>Error: %1 goes with --repair
</translation>
    </message>
    <message>
        <source>held by process %1 on this host, which is running (%2 s old)</source>
        <comment>follows 'lock file NAME'; %1 is a process id, %2 a number of seconds</comment>
        <translation>held by process %1 on this host, which is running (%2 s old)</translation>
    </message>
    <message>
        <source>left by process %1 on this host, which has ended (%2 s old)</source>
        <comment>follows 'lock file NAME'; %1 is a process id, %2 a number of seconds</comment>
        <translation>left by process %1 on this host, which has ended (%2 s old)</translation>
    </message>
    <message>
        <source>held by process %1 on host %2, which cannot be checked from here (%3 s old)</source>
        <comment>follows 'lock file NAME'; %1 is a process id, %2 a host name, %3 a number of seconds</comment>
        <translation>held by process %1 on host %2, which cannot be checked from here (%3 s old)</translation>
    </message>
    <message>
        <source>without a holder record, so its holder cannot be checked (%1 s old)</source>
        <comment>follows 'lock file NAME'; %1 is a number of seconds</comment>
        <translation>without a holder record, so its holder cannot be checked (%1 s old)</translation>
    </message>
    <message>
        <source>Not repaired: lock file %1 is %2; --repair --wait waits for it</source>
        <comment>%1 is a file name; %2 describes the lock's holder</comment>
        <translation>Not repaired: lock file %1 is %2; --repair --wait waits for it</translation>
    </message>
    <message>
        <source>Lock file %1 is %2
</source>
        <comment>%1 is a file name; %2 describes the lock's holder</comment>
        <translation>Lock file %1 is %2
</translation>
    </message>
    <message>
        <source>Warning: lock file %1 is %2
</source>
        <comment>%1 is a file name; %2 describes the lock's holder</comment>
        <translation>Warning: lock file %1 is %2
</translation>
    </message>
    <message>
        <source>Recomputed the running totals of %1 (records changed: %2)
</source>
        <comment>%1 is a file name, %2 a number</comment>
        <translation>Recomputed the running totals of %1 (records changed: %2)
</translation>
    </message>
    <message>
        <source>Still wrong (--recompute-totals rewrites it): %1
</source>
        <comment>%1 describes a fault of the store; do not translate --recompute-totals</comment>
        <translation>Still wrong (--recompute-totals rewrites it): %1
</translation>
    </message>
    <message>
        <source>Warning: the last record (offset %1) is not indexed yet: the lock's holder is adding it
</source>
        <comment>%1 is a byte offset</comment>
        <translation>Warning: the last record (offset %1) is not indexed yet: the lock's holder is adding it
</translation>
    </message>
    <message>
        <source>Unable to read the names list %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Unable to read the names list %1: %2</translation>
    </message>
    <message>
        <source>Warning: the names catalogue %1 cannot be read (%2); keys are shown instead of names
</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Warning: the names catalogue %1 cannot be read (%2); keys are shown instead of names
</translation>
    </message>
    <message>
        <source>No records of file %1 (key %2) in store %3</source>
        <comment>%1 is a file name, %2 a file key, %3 a store name</comment>
        <translation>No records of file %1 (key %2) in store %3</translation>
    </message>
    <message>
        <source>  did you mean %1?
</source>
        <comment>%1 is a file name</comment>
        <translation>  did you mean %1?
</translation>
    </message>
    <message>
        <source>Unable to write %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Unable to write %1: %2</translation>
    </message>
    <message>
        <source>Names catalogue %1: lines added: %2
</source>
        <comment>%1 is a file name, %2 a number</comment>
        <translation>Names catalogue %1: lines added: %2
</translation>
    </message>
    <message>
        <source>Error: %1 takes a date (2026-12-12), a date-time (2026-12-12T13:34:19Z, 2026-12-12T14:34:19+01:00), seconds since 1970 (@1797082459) or a time relative to now (now, now-7d, -36h, 2w), not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave; keep the time forms as they are</comment>
        <translation>Error: %1 takes a date (2026-12-12), a date-time (2026-12-12T13:34:19Z, 2026-12-12T14:34:19+01:00), seconds since 1970 (@1797082459) or a time relative to now (now, now-7d, -36h, 2w), not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1
</source>
        <comment>%1 is a description of a wrong command line</comment>
        <translation>Error: %1
</translation>
    </message>
    <message>
        <source>Error: %1 does not take a bare number such as '%2': write seconds since 1970 as @%2, a date as %3, a time ago as 7d
</source>
        <comment>%1 is an option name; %2 what the user gave; %3 a date; keep @%2 and 7d as they are</comment>
        <translation>Error: %1 does not take a bare number such as '%2': write seconds since 1970 as @%2, a date as %3, a time ago as 7d
</translation>
    </message>
    <message>
        <source>local time</source>
        <comment>label of the time axis of a chart</comment>
        <translation>local time</translation>
    </message>
    <message>
        <source>Error: %1 takes labels separated by commas: %2
</source>
        <comment>%1 is an option name; %2 what is wrong</comment>
        <translation>Error: %1 takes labels separated by commas: %2
</translation>
    </message>
    <message>
        <source>Error: %1 takes a period (1h, 6h, 1d, 1w, 1mo), not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave; keep the periods as they are</comment>
        <translation>Error: %1 takes a period (1h, 6h, 1d, 1w, 1mo), not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 takes file, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave; keep file</comment>
        <translation>Error: %1 takes file, not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of files from 1, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Error: %1 takes a number of files from 1, not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --by=file
</source>
        <comment>%1 is an option as written on the command line; do not translate --by=file</comment>
        <translation>Error: %1 goes with --by=file
</translation>
    </message>
    <message>
        <source>periods: %1, from %2 to %3</source>
        <comment>chart subtitle; %1 is a number, %2 and %3 time stamps</comment>
        <translation>periods: %1, from %2 to %3</translation>
    </message>
    <message>
        <source>Means per %1 of %2 in %3</source>
        <comment>chart title; %1 is a period (1d, 1w...), %2 a file name, %3 a store name</comment>
        <translation>Means per %1 of %2 in %3</translation>
    </message>
    <message>
        <source>Means per %1 of %2</source>
        <comment>chart title; %1 is a period (1d, 1w...), %2 a store name</comment>
        <translation>Means per %1 of %2</translation>
    </message>
    <message>
        <source>a label is empty</source>
        <translation>a label is empty</translation>
    </message>
    <message>
        <source>a label is longer than %1 bytes</source>
        <comment>%1 is a number</comment>
        <translation>a label is longer than %1 bytes</translation>
    </message>
    <message>
        <source>a label holds a control character</source>
        <translation>a label holds a control character</translation>
    </message>
    <message>
        <source>a label is not UTF-8 text</source>
        <translation>a label is not UTF-8 text</translation>
    </message>
    <message>
        <source>%1 labels for %2 values</source>
        <comment>%1 and %2 are numbers; more labels than values</comment>
        <translation>%1 labels for %2 values</translation>
    </message>
    <message>
        <source>the name '%1' is given twice</source>
        <comment>%1 is a label</comment>
        <translation>the name '%1' is given twice</translation>
    </message>
    <message>
        <source>the file is too large</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>the last line is not whole</source>
        <translation>the last line is not whole</translation>
    </message>
    <message>
        <source>Warning: labels file %1 left out: %2
</source>
        <comment>%1 is a file name; %2 says why</comment>
        <translation>Warning: labels file %1 left out: %2
</translation>
    </message>
    <message>
        <source>Labels file %1 removed
</source>
        <comment>%1 is a file name</comment>
        <translation>Labels file %1 removed
</translation>
    </message>
    <message>
        <source>Labels file %1 written: %2
</source>
        <comment>%1 is a file name; %2 the labels, separated by commas</comment>
        <translation>Labels file %1 written: %2
</translation>
    </message>
    <message>
        <source>Error: %1 takes positions of values from 1 to 9999, each once, separated by commas (1,3), not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Error: %1 takes positions of values from 1 to 9999, each once, separated by commas (1,3), not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 takes a width and a height in pixels, from 200x150 to 10000x10000, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave; keep 200x150 as it is</comment>
        <translation>Error: %1 takes a width and a height in pixels, from 200x150 to 10000x10000, not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --svg
</source>
        <comment>%1 is an option as written on the command line</comment>
        <translation>Error: %1 goes with --svg
</translation>
    </message>
    <message>
        <source>last %1, min %2, max %3, mean %4</source>
        <comment>legend of a chart line; numbers</comment>
        <translation>last %1, min %2, max %3, mean %4</translation>
    </message>
    <message>
        <source>The chart cannot show value %1: store %2 has %3 values</source>
        <comment>%1 and %3 are numbers; %2 is a store name</comment>
        <translation>The chart cannot show value %1: store %2 has %3 values</translation>
    </message>
    <message>
        <source>%1 more values not shown: pick them with --values</source>
        <comment>under a chart; %1 is a number; do not translate --values</comment>
        <translation>%1 more values not shown: pick them with --values</translation>
    </message>
    <message>
        <source>No records to chart</source>
        <comment>shown in place of an empty chart</comment>
        <translation>No records to chart</translation>
    </message>
    <message>
        <source>No values to chart: the store's records hold none</source>
        <comment>shown in place of an empty chart</comment>
        <translation>No values to chart: the store's records hold none</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <comment>legend of a file's line; %1 is a file name, %2 a value's name</comment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Values of the heaviest files in %1</source>
        <comment>chart title; %1 is a store name</comment>
        <translation>Values of the heaviest files in %1</translation>
    </message>
    <message>
        <source>a quoted field is not closed</source>
        <translation>a quoted field is not closed</translation>
    </message>
    <message>
        <source>text follows a quoted field</source>
        <translation>text follows a quoted field</translation>
    </message>
    <message>
        <source>a field holds a quote or carriage return without quotes</source>
        <translation>a field holds a quote or carriage return without quotes</translation>
    </message>
    <message>
        <source>the line does not end with a line feed</source>
        <translation>the line does not end with a line feed</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <comment>%1 is a line number; %2 says what is wrong</comment>
        <translation>line %1: %2</translation>
    </message>
    <message>
        <source>not the header of vlm_dump --csv records (time,key,name,value1,total1,...)</source>
        <comment>keep the header as it is</comment>
        <translation>not the header of vlm_dump --csv records (time,key,name,value1,total1,...)</translation>
    </message>
    <message>
        <source>the values are not named by labels: %1</source>
        <comment>%1 says what is wrong</comment>
        <translation>the values are not named by labels: %1</translation>
    </message>
    <message>
        <source>%1 fields where the header has %2</source>
        <comment>%1 and %2 are numbers</comment>
        <translation>%1 fields where the header has %2</translation>
    </message>
    <message>
        <source>'%1' is not a time stamp such as 2026-12-12T13:34:19Z</source>
        <comment>%1 what the file holds; keep the time as it is</comment>
        <translation>'%1' is not a time stamp such as 2026-12-12T13:34:19Z</translation>
    </message>
    <message>
        <source>the time 1970-01-01T00:00:00Z cannot be stored</source>
        <comment>keep the time as it is</comment>
        <translation>the time 1970-01-01T00:00:00Z cannot be stored</translation>
    </message>
    <message>
        <source>'%1' is not a file key such as 0x56505294</source>
        <comment>%1 what the file holds</comment>
        <translation>'%1' is not a file key such as 0x56505294</translation>
    </message>
    <message>
        <source>'%1' is not a 32-bit integer</source>
        <comment>%1 what the file holds</comment>
        <translation>'%1' is not a 32-bit integer</translation>
    </message>
    <message>
        <source>%1 cannot carry %2; nothing written</source>
        <comment>%1 is an option (--influx or --openmetrics); %2 says what</comment>
        <translation>%1 cannot carry %2; nothing written</translation>
    </message>
    <message>
        <source>the user name %1, which is not UTF-8</source>
        <comment>%1 is a user name</comment>
        <translation>the user name %1, which is not UTF-8</translation>
    </message>
    <message>
        <source>the metric %1 as a measurement</source>
        <comment>%1 is a metric name</comment>
        <translation>the metric %1 as a measurement</translation>
    </message>
    <message>
        <source>the user name '%1' as a tag</source>
        <comment>%1 is a user name</comment>
        <translation>the user name '%1' as a tag</translation>
    </message>
    <message>
        <source>the label %1 as a field name; name the values with --labels</source>
        <comment>%1 is a label; do not translate --labels</comment>
        <translation>the label %1 as a field name; name the values with --labels</translation>
    </message>
    <message>
        <source>the standard input</source>
        <translation>the standard input</translation>
    </message>
    <message>
        <source>Unable to import %1, %2; nothing written</source>
        <comment>%1 is a file name; %2 says what is wrong</comment>
        <translation>Unable to import %1, %2; nothing written</translation>
    </message>
    <message>
        <source>it holds no records</source>
        <translation>it holds no records</translation>
    </message>
    <message>
        <source>its records hold %1 values, not the %2 of -count</source>
        <comment>%1 and %2 are numbers; do not translate -count</comment>
        <translation>its records hold %1 values, not the %2 of -count</translation>
    </message>
    <message>
        <source>the store %1 exists already (%2)</source>
        <comment>%1 is a store name, %2 a file name</comment>
        <translation>the store %1 exists already (%2)</translation>
    </message>
    <message>
        <source>Import of %1 stopped at line %2: the store %3 is removed</source>
        <comment>%1 is a file name, %2 a line number, %3 a store name</comment>
        <translation>Import of %1 stopped at line %2: the store %3 is removed</translation>
    </message>
    <message>
        <source>Warning: records of %1 whose totals differ from the running totals of its values: %2 (the first at line %3); the store holds the running totals
</source>
        <comment>%1 is a file name; %2 a number; %3 a line number</comment>
        <translation>Warning: records of %1 whose totals differ from the running totals of its values: %2 (the first at line %3); the store holds the running totals
</translation>
    </message>
    <message>
        <source>Records imported into %1: %2
</source>
        <comment>%1 is a store name, %2 a number</comment>
        <translation>Records imported into %1: %2
</translation>
    </message>
    <message>
        <source>the store of metric %1 and user %2 would lie outside OBRAN_VLM_ROOT</source>
        <comment>%1 is a metric, %2 a user name; do not translate OBRAN_VLM_ROOT</comment>
        <translation>the store of metric %1 and user %2 would lie outside OBRAN_VLM_ROOT</translation>
    </message>
    <message>
        <source>a store of no values: a point needs a field</source>
        <translation>a store of no values: a point needs a field</translation>
    </message>
    <message>
        <source>held by process %1 on host %2 of this machine's kernel (a container), which is running (%3 s old)</source>
        <comment>follows 'lock file NAME'; %1 is a process id, %2 a host name, %3 a number of seconds</comment>
        <translation>held by process %1 on host %2 of this machine's kernel (a container), which is running (%3 s old)</translation>
    </message>
    <message>
        <source>left by process %1 on host %2 of this machine's kernel (a container), which has ended (%3 s old)</source>
        <comment>follows 'lock file NAME'; %1 is a process id, %2 a host name, %3 a number of seconds</comment>
        <translation>left by process %1 on host %2 of this machine's kernel (a container), which has ended (%3 s old)</translation>
    </message>
    <message>
        <source>held by process %1 on host %2, without a boot id on one side, so whether it runs cannot be checked (%3 s old)</source>
        <comment>follows 'lock file NAME'; %1 is a process id, %2 a host name, %3 a number of seconds</comment>
        <translation>held by process %1 on host %2, without a boot id on one side, so whether it runs cannot be checked (%3 s old)</translation>
    </message>
    <message>
        <source>not readable by this user (%1), so its holder cannot be checked (%2 s old)</source>
        <comment>follows 'lock file NAME'; %1 is a system message, %2 a number of seconds</comment>
        <translation>not readable by this user (%1), so its holder cannot be checked (%2 s old)</translation>
    </message>
    <message>
        <source>The index file %1 is out of step with the DataBase file (keys: %2): the latest records shown were read from the DataBase file; run vlm_dump --check</source>
        <comment>%1 is a file name, %2 a number; do not translate vlm_dump --check</comment>
        <translation>The index file %1 is out of step with the DataBase file (keys: %2): the latest records shown were read from the DataBase file; run vlm_dump --check</translation>
    </message>
    <message>
        <source>Breaking lock file %1 (owner %2): it is %3
</source>
        <comment>%1 is a file name, %2 a user name; %3 describes the lock's holder</comment>
        <translation>Breaking lock file %1 (owner %2): it is %3
</translation>
    </message>
    <message>
        <source>Not broken: lock file %1 is %2; a lock is broken only when no process holds it and it is at least %3 s old</source>
        <comment>%1 is a file name; %2 describes the lock's holder; %3 is a number of seconds</comment>
        <translation>Not broken: lock file %1 is %2; a lock is broken only when no process holds it and it is at least %3 s old</translation>
    </message>
    <message>
        <source>Lock file %1 is %2: every add waits for it; vlm_dump --repair --break-lock removes it
</source>
        <comment>%1 is a file name; %2 describes the lock's holder; do not translate vlm_dump --repair --break-lock</comment>
        <translation>Lock file %1 is %2: every add waits for it; vlm_dump --repair --break-lock removes it
</translation>
    </message>
    <message>
        <source>Removed the temporary file %1, left by a run that has ended
</source>
        <comment>%1 is a file name</comment>
        <translation>Removed the temporary file %1, left by a run that has ended
</translation>
    </message>
    <message>
        <source>a field holds a NUL byte</source>
        <translation>a field holds a NUL byte</translation>
    </message>
    <message>
        <source>the store %1 is being written by another run (%2)</source>
        <comment>%1 is a store name, %2 the lock file's name</comment>
        <translation>the store %1 is being written by another run (%2)</translation>
    </message>
    <message>
        <source>(shared key)</source>
        <comment>after the names of a file key that several file names share, in the per-file summary and the chart's legend</comment>
        <translation>(shared key)</translation>
    </message>
    <message>
        <source>Note: file %1 shares its key %2 with %3: their records cannot be told apart
</source>
        <comment>%1 is a file name, %2 a file key, %3 file names joined by |</comment>
        <translation>Note: file %1 shares its key %2 with %3: their records cannot be told apart
</translation>
    </message>
    <message>
        <source>Warning: file key %1 is shared by %2
</source>
        <comment>%1 is a file key, %2 file names joined by |</comment>
        <translation>Warning: file key %1 is shared by %2
</translation>
    </message>
    <message>
        <source>shared with %1
</source>
        <comment>%1 is a file name</comment>
        <translation>shared with %1
</translation>
    </message>
    <message>
        <source>Warning: records left out of the %1 text: %2 (the first at %3), each beyond the %4th record of its file in one second, which has no millisecond left for it
</source>
        <comment>%1 is OpenMetrics or InfluxDB; %2 a number; %3 a time stamp; %4 is 1000</comment>
        <translation>Warning: records left out of the %1 text: %2 (the first at %3), each beyond the %4th record of its file in one second, which has no millisecond left for it
</translation>
    </message>
    <message>
        <source>Warning: records in the same second as an earlier record of their file: %1 (the first at %2); with second precision InfluxDB keeps only the last point of a file and second: give --precision=ms, and precision=ms to the write, to keep them all
</source>
        <comment>%1 is a number, %2 a time stamp; do not translate --precision=ms and precision=ms</comment>
        <translation>Warning: records in the same second as an earlier record of their file: %1 (the first at %2); with second precision InfluxDB keeps only the last point of a file and second: give --precision=ms, and precision=ms to the write, to keep them all
</translation>
    </message>
    <message>
        <source>Error: %1 takes s, ms, us or ns, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave; keep the units s, ms, us and ns</comment>
        <translation>Error: %1 takes s, ms, us or ns, not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --influx
</source>
        <comment>%1 is an option as written on the command line; do not translate --influx</comment>
        <translation>Error: %1 goes with --influx
</translation>
    </message>
    <message>
        <source>%1 refused %2 points (HTTP %3): %4; the first bad point: %5</source>
        <comment>%1 is a URL, %2 a number, %3 an HTTP status, %4 the engine's own message (not translated), %5 a point as the engine shows it</comment>
        <translation>%1 refused %2 points (HTTP %3): %4; the first bad point: %5</translation>
    </message>
    <message>
        <source>%1 refused %2 points (HTTP %3): %4</source>
        <comment>%1 is a URL, %2 a number, %3 an HTTP status, %4 the engine's own message (not translated)</comment>
        <translation>%1 refused %2 points (HTTP %3): %4</translation>
    </message>
    <message>
        <source>%1 refused %2 points (HTTP %3) without saying why</source>
        <comment>%1 is a URL, %2 a number, %3 an HTTP status</comment>
        <translation>%1 refused %2 points (HTTP %3) without saying why</translation>
    </message>
    <message>
        <source>%1 found %2 points too many for one request (HTTP 413)</source>
        <comment>%1 is a URL, %2 a number</comment>
        <translation>%1 found %2 points too many for one request (HTTP 413)</translation>
    </message>
    <message>
        <source>%1 failed to take %2 points at each of %3 tries (HTTP %4): %5</source>
        <comment>%1 is a URL, %2 and %3 numbers, %4 an HTTP status, %5 the engine's own message (not translated)</comment>
        <translation>%1 failed to take %2 points at each of %3 tries (HTTP %4): %5</translation>
    </message>
    <message>
        <source>%1 could not be reached at each of %2 tries: %3</source>
        <comment>%1 is a URL, %2 a number of tries, %3 why: one of the texts 'no connection', 'no answer within the time allowed', 'the answer was cut short' (translated), or libcurl's own text</comment>
        <translation>%1 could not be reached at each of %2 tries: %3</translation>
    </message>
    <message>
        <source>no connection</source>
        <comment>why an engine could not be reached</comment>
        <translation>no connection</translation>
    </message>
    <message>
        <source>no answer within the time allowed</source>
        <comment>why an engine could not be reached</comment>
        <translation>no answer within the time allowed</translation>
    </message>
    <message>
        <source>the answer was cut short</source>
        <comment>why an engine could not be reached</comment>
        <translation>the answer was cut short</translation>
    </message>
    <message>
        <source>%1 is left as it was</source>
        <comment>%1 is a file name</comment>
        <translation>%1 is left as it was</translation>
    </message>
    <message>
        <source>Error: %1 goes with --latest --openmetrics
</source>
        <comment>%1 is an option as written on the command line; do not translate --latest --openmetrics</comment>
        <translation>Error: %1 goes with --latest --openmetrics
</translation>
    </message>
    <message>
        <source>Unable to write %1: %2 (the file there, if any, is left as it was)</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Unable to write %1: %2 (the file there, if any, is left as it was)</translation>
    </message>
    <message>
        <source>Error: %1 takes prometheus or influxdb, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave; keep the words prometheus and influxdb</comment>
        <translation>Error: %1 takes prometheus or influxdb, not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of points from 1 to 100000, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Error: %1 takes a number of points from 1 to 100000, not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --ship
</source>
        <comment>%1 is an option as written on the command line; do not translate --ship</comment>
        <translation>Error: %1 goes with --ship
</translation>
    </message>
    <message>
        <source>Error: %1 needs --to=prometheus or --to=influxdb
</source>
        <comment>%1 is an option as written on the command line; do not translate --to=prometheus and --to=influxdb</comment>
        <translation>Error: %1 needs --to=prometheus or --to=influxdb
</translation>
    </message>
    <message>
        <source>it belongs to another destination</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>it belongs to another destination</translation>
    </message>
    <message>
        <source>it is damaged</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>it is damaged</translation>
    </message>
    <message>
        <source>the database is another file now</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>the database is another file now</translation>
    </message>
    <message>
        <source>the database is shorter than the cursor's position</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>the database is shorter than the cursor's position</translation>
    </message>
    <message>
        <source>the database's first record is another one</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>the database's first record is another one</translation>
    </message>
    <message>
        <source>Error: --ship takes an http:// or https:// URL without a user name or password (for InfluxDB: no precision but ms), not '%1'
</source>
        <comment>%1 is what the user gave; do not translate --ship, http://, https:// and ms</comment>
        <translation>Error: --ship takes an http:// or https:// URL without a user name or password (for InfluxDB: no precision but ms), not '%1'
</translation>
    </message>
    <message>
        <source>Error: %1 cannot carry the metric, the user or the value labels of %2; nothing shipped
</source>
        <comment>%1 is Prometheus or InfluxDB; %2 a store's name</comment>
        <translation>Error: %1 cannot carry the metric, the user or the value labels of %2; nothing shipped
</translation>
    </message>
    <message>
        <source>Error: cannot read %1: %2
</source>
        <comment>%1 is a file name; %2 the system's reason</comment>
        <translation>Error: cannot read %1: %2
</translation>
    </message>
    <message>
        <source>Error: cannot create the directory %1: %2
</source>
        <comment>%1 is a directory name; %2 the system's reason</comment>
        <translation>Error: cannot create the directory %1: %2
</translation>
    </message>
    <message>
        <source>Notice: the cursor %1 is not followed: %2; shipping to %3 starts over from the first record
</source>
        <comment>%1 is a file name; %2 says why; %3 a URL</comment>
        <translation>Notice: the cursor %1 is not followed: %2; shipping to %3 starts over from the first record
</translation>
    </message>
    <message>
        <source>Nothing new to ship from %1 to %2
</source>
        <comment>%1 is a store's name; %2 a URL</comment>
        <translation>Nothing new to ship from %1 to %2
</translation>
    </message>
    <message>
        <source>Error: cannot write the cursor %1: %2
</source>
        <comment>%1 is a file name; %2 the system's reason</comment>
        <translation>Error: cannot write the cursor %1: %2
</translation>
    </message>
    <message>
        <source>Error: the records of %1 cannot be encoded for %2
</source>
        <comment>%1 is a store's name; %2 is Prometheus or InfluxDB</comment>
        <translation>Error: the records of %1 cannot be encoded for %2
</translation>
    </message>
    <message>
        <source>Error: %1; %2 records shipped in this run, the rest is left for the next one
</source>
        <comment>%1 says what the engine answered; %2 a number</comment>
        <translation>Error: %1; %2 records shipped in this run, the rest is left for the next one
</translation>
    </message>
    <message>
        <source>Warning: records not shipped: %1 (the first at %2), each beyond the %3th record of its file in one second, which has no millisecond left for it
</source>
        <comment>%1 is a number; %2 a time stamp; %3 is 1000</comment>
        <translation>Warning: records not shipped: %1 (the first at %2), each beyond the %3th record of its file in one second, which has no millisecond left for it
</translation>
    </message>
    <message>
        <source>Warning: records not shipped to Prometheus: %1 (the first at %2), each older than an earlier record of its file, which Prometheus refuses as out of order
</source>
        <comment>%1 is a number; %2 a time stamp</comment>
        <translation>Warning: records not shipped to Prometheus: %1 (the first at %2), each older than an earlier record of its file, which Prometheus refuses as out of order
</translation>
    </message>
    <message>
        <source>Notice: %1 records were sent before and are held by Prometheus already (it refused them again as older than the last samples of their series)
</source>
        <comment>%1 is a number</comment>
        <translation>Notice: %1 records were sent before and are held by Prometheus already (it refused them again as older than the last samples of their series)
</translation>
    </message>
    <message>
        <source>Shipped %1 records (%2 points) of %3 to %4 in %5 requests
</source>
        <comment>%1, %2 and %5 are numbers; %3 a store's name; %4 a URL</comment>
        <translation>Shipped %1 records (%2 points) of %3 to %4 in %5 requests
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of seconds from 1 to 3600, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Error: %1 takes a number of seconds from 1 to 3600, not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 goes with -metric=METRIC_ID; --ship without a store ships every store of OBRAN_VLM_ROOT
</source>
        <comment>%1 is an option as written on the command line; do not translate -metric=METRIC_ID, --ship and OBRAN_VLM_ROOT</comment>
        <translation>Error: %1 goes with -metric=METRIC_ID; --ship without a store ships every store of OBRAN_VLM_ROOT
</translation>
    </message>
    <message>
        <source>Nothing to ship: no store in %1
</source>
        <comment>%1 is a directory name</comment>
        <translation>Nothing to ship: no store in %1
</translation>
    </message>
    <message>
        <source>Error: %1 could not be reached; the %2 stores after %3 are left for the next run
</source>
        <comment>%1 is a URL; %2 a number; %3 a store's name</comment>
        <translation>Error: %1 could not be reached; the %2 stores after %3 are left for the next run
</translation>
    </message>
    <message>
        <source>Error: cannot run %1, which ships for vlm_dump --ship: %2
</source>
        <comment>%1 is a program's file name; %2 the system's reason; do not translate vlm_dump --ship</comment>
        <translation>Error: cannot run %1, which ships for vlm_dump --ship: %2
</translation>
    </message>
    <message>
        <source>build:%1 names no build of %2, which holds %3 (runs of records separated by more than %4 seconds)</source>
        <comment>%1 is a build number as given; %2 a store name; %3 a number of builds; %4 a number of seconds; keep build:%1</comment>
        <translation>build:%1 names no build of %2, which holds %3 (runs of records separated by more than %4 seconds)</translation>
    </message>
    <message>
        <source>before: median, tick at p90</source>
        <comment>chart legend of the earlier range's bars</comment>
        <translation>before: median, tick at p90</translation>
    </message>
    <message>
        <source>after: median (red slower, green faster), tick at p90</source>
        <comment>chart legend of the later range's bars</comment>
        <translation>after: median (red slower, green faster), tick at p90</translation>
    </message>
    <message>
        <source>No file has records in both ranges</source>
        <comment>note drawn in place of a chart's rows</comment>
        <translation>No file has records in both ranges</translation>
    </message>
    <message>
        <source>Most changed files of %1: before and after</source>
        <comment>chart title; %1 is a store name</comment>
        <translation>Most changed files of %1: before and after</translation>
    </message>
    <message>
        <source>+%1 more</source>
        <comment>last line of a chart's legend; %1 is a number of lines not drawn</comment>
        <translation>+%1 more</translation>
    </message>
    <message>
        <source>Error: %1 %2 is later than %3 %4: no record lies between them
</source>
        <comment>%1 and %3 are options as written on the command line, %2 and %4 the times the user gave</comment>
        <translation>Error: %1 %2 is later than %3 %4: no record lies between them
</translation>
    </message>
    <message>
        <source>Usage: vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] [OPTION...]
       vlm_dump STORE.vlm|STORE.idx [OPTION...]
       vlm_dump --list [--csv|--json] [--local]
       vlm_dump --html=FILE [OPTION...]   (a report of every store)

Shows what a Velmora store under OBRAN_VLM_ROOT holds: by default every record,
oldest first, with its time stamp (UTC), file key, sub-values and running totals.
Options may be written with one dash or two, their values after '=' or as the
next argument (-metric=m or -metric m).

  -metric=METRIC_ID  the store's metric
  -user=USER_NAME    the store's user (default: OBRAN_VLM_USER, else the login name)
  -count=N           the store's number of sub-values, when the metric has several
  --list             every store under the root, with its records, keys, sizes and
                     lock holder (alive, gone or unknown)
  --latest           the latest record of each file key, from the index
  --file=NAME        only the records of the file NAME, keyed as vlm_add keys it
  --key-of=NAME      the file key of NAME; with a store: the other names of its
                     catalogue that share that key
  --names=FILE       name the keys of the file names listed in FILE, one a line
                     (- for the standard input), for keys that the store's
                     catalogue &lt;store&gt;.names leaves unnamed; with --repair: add
                     them to the catalogue
  --last=K           only the last K records
  --since=TIME       only records at or after TIME
  --until=TIME       only records at or before TIME (a date alone: up to its end)
  --csv              comma-separated values with a header line
  --json             one JSON array of objects
  --openmetrics      the records as OpenMetrics text with their time stamps, for
                     promtool tsdb create-blocks-from openmetrics (labels user,
                     file and value), ending with # EOF; with --latest: the
                     latest record of each file without time stamps, for
                     node_exporter's textfile collector
  --textfile=DIR     with --latest --openmetrics: write the text to
                     DIR/vlm_METRIC_USER.prom, replaced whole (written beside
                     it, then renamed), instead of the standard output
  --influx           the records as InfluxDB line protocol (tags user and file,
                     a field per value), time stamps in seconds
  --precision=UNIT   with --influx: the time stamps in s (default), ms, us or ns,
                     as the write's precision= must say; from ms on, records of
                     a file in one second are a millisecond apart
  --import=FILE      create the store, which must not exist, from FILE (- for
                     the standard input), a CSV file written by --csv: its
                     records through the store's writer, its names and labels
  --local            show times in the local time zone (TZ) with their offset,
                     as in 2026-03-29T03:00:00+02:00, instead of UTC
  --labels=A,B,...   name the values in every output (default: the labels
                     stored with --set-labels, else value1, value2...)
  --set-labels=A,B,...  store the labels beside the store, for later runs
                     (--set-labels= removes them)
  --every=PERIOD     per UTC period (with --local: local), for each value: count,
                     min, mean, max, last value and last total; PERIOD: Nh, Nd,
                     Nw (weeks from Monday) or Nmo (calendar months), N from 1
                     to 999
  --by=file          per file, for each value: count, min, mean, max, last
  --sort=KEY         with --by=file: heaviest first by the first value's max
                     (default), mean, last, or by count
  --top=N            with --by=file: only the first N files (with --svg: the
                     first 10 unless given, a line each)
  --svg=FILE         write a chart of the running totals to FILE (- for the
                     standard output; with --file=NAME: the values of NAME),
                     one panel per value with its own scale and a legend of its
                     last, lowest, highest and mean values
  --values=N,N...    with --svg: only the panels of these values (1 for the
                     first), in this order
  --title=TEXT       with --svg: the chart's title (with --html: the report's)
  --size=WxH         with --svg: the chart's width and height in pixels
                     (default 1000x600, from 200x150 to 10000x10000; taller
                     when its panels need it)
  --html=FILE        write a self-contained HTML report to FILE (- for the
                     standard output): the store's facts, its totals chart,
                     its heaviest files (--top, default 20; --sort) in a
                     sortable table with percentiles and sparklines, and
                     their chart; without a store: every store of the root
  --check            verify the store; exit status 1 when it is not sound, its
                     lock was left by a run that has ended, or its lock has no
                     holder record
  --repair           under the store's lock, cut a torn last record and rebuild
                     the index from the records; a lock left by a run that has
                     ended is taken over, any other lock refuses the repair
  --wait             with --repair: wait for a lock held by another run
  --break-lock       with --repair: remove a lock whose holder cannot be judged
                     (no holder record, another machine, no boot id) when no
                     process holds it and it is at least 10 s old
  --recompute-totals with --repair: also rewrite, in place, the running totals
                     that differ from a replay of the values (a total is a
                     recorded fact: without this option it is never changed)
  --help             this text
  --version          the version of vlm_dump

TIME is one of:
  2026-12-12                 a date, from 00:00 UTC
  2026-12-12T13:34:19Z       a date-time in UTC (seconds optional; without Z
                             or an offset it is UTC too)
  2026-12-12T14:34:19+01:00  a date-time with its offset from UTC (+01:00,
                             +0100 or +01)
  @1797082459                seconds since 1970-01-01 00:00 UTC
  now, now-7d, now+1h        now, or a duration before or after now
  -36h, 2w                   a duration before now: a duration alone means
                             that long ago
Durations are numbers with units, as in 1d12h: s, m or min, h, d, w. A number
alone (20261212, 1797082459) is refused: write a date with its dashes and
seconds with '@'.

Environment: KESTALDIR is the installation that holds the translations
(default: the directory above the one of vlm_dump); TZ is the time zone of
--local.

Exit status: 0 done, 1 store missing, unreadable or not sound, 2 wrong command line.
</source>
        <comment>Please do not translate option names, TIME forms and environment variable names</comment>
        <translation>Usage: vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] [OPTION...]
       vlm_dump STORE.vlm|STORE.idx [OPTION...]
       vlm_dump --list [--csv|--json] [--local]
       vlm_dump --html=FILE [OPTION...]   (a report of every store)

Shows what a Velmora store under OBRAN_VLM_ROOT holds: by default every record,
oldest first, with its time stamp (UTC), file key, sub-values and running totals.
Options may be written with one dash or two, their values after '=' or as the
next argument (-metric=m or -metric m).

  -metric=METRIC_ID  the store's metric
  -user=USER_NAME    the store's user (default: OBRAN_VLM_USER, else the login name)
  -count=N           the store's number of sub-values, when the metric has several
  --list             every store under the root, with its records, keys, sizes and
                     lock holder (alive, gone or unknown)
  --latest           the latest record of each file key, from the index
  --file=NAME        only the records of the file NAME, keyed as vlm_add keys it
  --key-of=NAME      the file key of NAME; with a store: the other names of its
                     catalogue that share that key
  --names=FILE       name the keys of the file names listed in FILE, one a line
                     (- for the standard input), for keys that the store's
                     catalogue &lt;store&gt;.names leaves unnamed; with --repair: add
                     them to the catalogue
  --last=K           only the last K records
  --since=TIME       only records at or after TIME
  --until=TIME       only records at or before TIME (a date alone: up to its end)
  --csv              comma-separated values with a header line
  --json             one JSON array of objects
  --openmetrics      the records as OpenMetrics text with their time stamps, for
                     promtool tsdb create-blocks-from openmetrics (labels user,
                     file and value), ending with # EOF; with --latest: the
                     latest record of each file without time stamps, for
                     node_exporter's textfile collector
  --textfile=DIR     with --latest --openmetrics: write the text to
                     DIR/vlm_METRIC_USER.prom, replaced whole (written beside
                     it, then renamed), instead of the standard output
  --influx           the records as InfluxDB line protocol (tags user and file,
                     a field per value), time stamps in seconds
  --precision=UNIT   with --influx: the time stamps in s (default), ms, us or ns,
                     as the write's precision= must say; from ms on, records of
                     a file in one second are a millisecond apart
  --import=FILE      create the store, which must not exist, from FILE (- for
                     the standard input), a CSV file written by --csv: its
                     records through the store's writer, its names and labels
  --local            show times in the local time zone (TZ) with their offset,
                     as in 2026-03-29T03:00:00+02:00, instead of UTC
  --labels=A,B,...   name the values in every output (default: the labels
                     stored with --set-labels, else value1, value2...)
  --set-labels=A,B,...  store the labels beside the store, for later runs
                     (--set-labels= removes them)
  --every=PERIOD     per UTC period (with --local: local), for each value: count,
                     min, mean, max, last value and last total; PERIOD: Nh, Nd,
                     Nw (weeks from Monday) or Nmo (calendar months), N from 1
                     to 999
  --by=file          per file, for each value: count, min, mean, max, last
  --sort=KEY         with --by=file: heaviest first by the first value's max
                     (default), mean, last, or by count
  --top=N            with --by=file: only the first N files (with --svg: the
                     first 10 unless given, a line each)
  --svg=FILE         write a chart of the running totals to FILE (- for the
                     standard output; with --file=NAME: the values of NAME),
                     one panel per value with its own scale and a legend of its
                     last, lowest, highest and mean values
  --values=N,N...    with --svg: only the panels of these values (1 for the
                     first), in this order
  --title=TEXT       with --svg: the chart's title (with --html: the report's)
  --size=WxH         with --svg: the chart's width and height in pixels
                     (default 1000x600, from 200x150 to 10000x10000; taller
                     when its panels need it)
  --html=FILE        write a self-contained HTML report to FILE (- for the
                     standard output): the store's facts, its totals chart,
                     its heaviest files (--top, default 20; --sort) in a
                     sortable table with percentiles and sparklines, and
                     their chart; without a store: every store of the root
  --check            verify the store; exit status 1 when it is not sound, its
                     lock was left by a run that has ended, or its lock has no
                     holder record
  --repair           under the store's lock, cut a torn last record and rebuild
                     the index from the records; a lock left by a run that has
                     ended is taken over, any other lock refuses the repair
  --wait             with --repair: wait for a lock held by another run
  --break-lock       with --repair: remove a lock whose holder cannot be judged
                     (no holder record, another machine, no boot id) when no
                     process holds it and it is at least 10 s old
  --recompute-totals with --repair: also rewrite, in place, the running totals
                     that differ from a replay of the values (a total is a
                     recorded fact: without this option it is never changed)
  --help             this text
  --version          the version of vlm_dump

TIME is one of:
  2026-12-12                 a date, from 00:00 UTC
  2026-12-12T13:34:19Z       a date-time in UTC (seconds optional; without Z
                             or an offset it is UTC too)
  2026-12-12T14:34:19+01:00  a date-time with its offset from UTC (+01:00,
                             +0100 or +01)
  @1797082459                seconds since 1970-01-01 00:00 UTC
  now, now-7d, now+1h        now, or a duration before or after now
  -36h, 2w                   a duration before now: a duration alone means
                             that long ago
Durations are numbers with units, as in 1d12h: s, m or min, h, d, w. A number
alone (20261212, 1797082459) is refused: write a date with its dashes and
seconds with '@'.

Environment: KESTALDIR is the installation that holds the translations
(default: the directory above the one of vlm_dump); TZ is the time zone of
--local.

Exit status: 0 done, 1 store missing, unreadable or not sound, 2 wrong command line.
</translation>
    </message>
    <message>
        <source>
Builds and what changed:
  --builds           the builds: runs of records separated by a quiet time
                     longer than --gap, each with its start, end, records and
                     files (distinct keys), numbered from the oldest
  --gap=DURATION     with --builds or a build as RANGE: the quiet time that
                     ends a build (default 10m)
  --before=RANGE     with --after=RANGE: per file and value, the count, median
  --after=RANGE      and p90 of each range and the change of the median,
                     slowest first, flagged slower or faster only beyond the
                     file's own noise; with --top=N: the first N; with --svg:
                     a chart of the most changed files (--top, default 10)
TIME may also be today or yesterday. With --local, dates and date-times
without a zone are local: 2026-12-12 is from local midnight. --since later
than --until is refused.
RANGE is TIME..TIME (either side may be left out: ..2026-12-07), or a build:
build:-1 the last, build:-2 the one before, build:1 the oldest.
</source>
        <comment>Please do not translate option names, TIME forms, RANGE forms and the words slower and faster</comment>
        <translation>
Builds and what changed:
  --builds           the builds: runs of records separated by a quiet time
                     longer than --gap, each with its start, end, records and
                     files (distinct keys), numbered from the oldest
  --gap=DURATION     with --builds or a build as RANGE: the quiet time that
                     ends a build (default 10m)
  --before=RANGE     with --after=RANGE: per file and value, the count, median
  --after=RANGE      and p90 of each range and the change of the median,
                     slowest first, flagged slower or faster only beyond the
                     file's own noise; with --top=N: the first N; with --svg:
                     a chart of the most changed files (--top, default 10)
TIME may also be today or yesterday. With --local, dates and date-times
without a zone are local: 2026-12-12 is from local midnight. --since later
than --until is refused.
RANGE is TIME..TIME (either side may be left out: ..2026-12-07), or a build:
build:-1 the last, build:-2 the one before, build:1 the oldest.
</translation>
    </message>
    <message>
        <source>
Summaries (--every=PERIOD, --by=file) give, beside count, min, mean, max and
last, each value's median, p90 and p99 (exact: interpolated between the
closest ranks, as a spreadsheet's MEDIAN and PERCENTILE.INC) and sum (of the
records summarised); a period's total is the running total at its end, not a
sum. A per-file table leaves out the directory that all its files share and
names it once, above the header.
  --sort=STAT[:VALUE]  with --by=file: heaviest first by STAT (count, min,
                     mean, median, p90, p99, max, sum, last; default max) of
                     VALUE, a value's number from 1 or its label (default: the
                     first value), as in --sort=p90 or --sort=max:object
  --spark            with --by=file or --every, in a table: a sparkline column
                     per value; per file its values in store order in at most
                     16 marks, from its lowest to its highest; per period one
                     mark, the period's mean among those of all periods
</source>
        <comment>Please do not translate option names, STAT, VALUE, PERIOD, the words count, min, mean, median, p90, p99, max, sum and last, MEDIAN and PERCENTILE.INC</comment>
        <translation>
Summaries (--every=PERIOD, --by=file) give, beside count, min, mean, max and
last, each value's median, p90 and p99 (exact: interpolated between the
closest ranks, as a spreadsheet's MEDIAN and PERCENTILE.INC) and sum (of the
records summarised); a period's total is the running total at its end, not a
sum. A per-file table leaves out the directory that all its files share and
names it once, above the header.
  --sort=STAT[:VALUE]  with --by=file: heaviest first by STAT (count, min,
                     mean, median, p90, p99, max, sum, last; default max) of
                     VALUE, a value's number from 1 or its label (default: the
                     first value), as in --sort=p90 or --sort=max:object
  --spark            with --by=file or --every, in a table: a sparkline column
                     per value; per file its values in store order in at most
                     16 marks, from its lowest to its highest; per period one
                     mark, the period's mean among those of all periods
</translation>
    </message>
    <message>
        <source>What changed</source>
        <translation>What changed</translation>
    </message>
    <message>
        <source>Before: %1 records from %2 to %3. After: %4 records from %5 to %6.</source>
        <comment>%1 and %4 are numbers; %2, %3, %5 and %6 times</comment>
        <translation>Before: %1 records from %2 to %3. After: %4 records from %5 to %6.</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>First record</source>
        <translation>First record</translation>
    </message>
    <message>
        <source>Last record</source>
        <translation>Last record</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Values</translation>
    </message>
    <message>
        <source>No record to show.</source>
        <translation>No record to show.</translation>
    </message>
    <message>
        <source>Running totals</source>
        <translation>Running totals</translation>
    </message>
    <message>
        <source>Heaviest files</source>
        <translation>Heaviest files</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Trend of %1</source>
        <comment>%1 is a value's name</comment>
        <translation>Trend of %1</translation>
    </message>
    <message>
        <source>Values of the heaviest files</source>
        <translation>Values of the heaviest files</translation>
    </message>
    <message>
        <source>Velmora report</source>
        <translation>Velmora report</translation>
    </message>
    <message>
        <source>%1 stores</source>
        <comment>%1 is a number</comment>
        <translation>%1 stores</translation>
    </message>
    <message>
        <source>Unable to write the report %1: %2</source>
        <comment>%1 is a file name; %2 the system's reason</comment>
        <translation>Unable to write the report %1: %2</translation>
    </message>
    <message>
        <source>Unable to read %1: %2</source>
        <comment>%1 is a file name; %2 the system's reason</comment>
        <translation>Unable to read %1: %2</translation>
    </message>
    <message>
        <source>No store in %1</source>
        <comment>%1 is a directory name</comment>
        <translation>No store in %1</translation>
    </message>
    <message>
        <source>Error: --sort names value %1, but the store holds no values
</source>
        <comment>%1 is what the user gave; do not translate --sort</comment>
        <translation>Error: --sort names value %1, but the store holds no values
</translation>
    </message>
    <message>
        <source>Error: --sort names value %1, which the store does not have: give a number from 1 to %2 or one of %3
</source>
        <comment>%1 is what the user gave, %2 the number of values, %3 the value names joined by commas; do not translate --sort</comment>
        <translation>Error: --sort names value %1, which the store does not have: give a number from 1 to %2 or one of %3
</translation>
    </message>
    <message>
        <source>Error: %1 takes STAT or STAT:VALUE, STAT one of count, min, mean, median, p90, p99, max, sum, last, VALUE a value's number from 1 or its label, not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave; keep STAT, VALUE and the words count, min, mean, median, p90, p99, max, sum and last</comment>
        <translation>Error: %1 takes STAT or STAT:VALUE, STAT one of count, min, mean, median, p90, p99, max, sum, last, VALUE a value's number from 1 or its label, not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 takes a duration from 1s to 366d (10m, 1h30m), not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave; keep 1s, 366d, 10m and 1h30m as they are</comment>
        <translation>Error: %1 takes a duration from 1s to 366d (10m, 1h30m), not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 takes a range TIME..TIME (either side may be left out, the first not after the second) or a build (build:-1 the last, build:1 the first), not '%2'
</source>
        <comment>%1 is an option name; %2 what the user gave; keep TIME..TIME, build:-1 and build:1 as they are</comment>
        <translation>Error: %1 takes a range TIME..TIME (either side may be left out, the first not after the second) or a build (build:-1 the last, build:1 the first), not '%2'
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --by=file or --every=PERIOD
</source>
        <comment>%1 is an option as written on the command line; do not translate --by=file and --every=PERIOD</comment>
        <translation>Error: %1 goes with --by=file or --every=PERIOD
</translation>
    </message>
    <message>
        <source>Error: %1 needs --after=RANGE, the records to compare
</source>
        <comment>%1 is an option as written on the command line; do not translate --after=RANGE</comment>
        <translation>Error: %1 needs --after=RANGE, the records to compare
</translation>
    </message>
    <message>
        <source>Error: %1 needs --before=RANGE, the records to compare with
</source>
        <comment>%1 is an option as written on the command line; do not translate --before=RANGE</comment>
        <translation>Error: %1 needs --before=RANGE, the records to compare with
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --builds or with --before and --after
</source>
        <comment>%1 is an option as written on the command line; do not translate --builds, --before and --after</comment>
        <translation>Error: %1 goes with --builds or with --before and --after
</translation>
    </message>
    <message>
        <source>Error: %1 cannot be combined with %2: a summary is per period or per file; for one file's periods use --file=NAME with --every
</source>
        <comment>%1 and %2 are options as written on the command line; do not translate --file=NAME and --every</comment>
        <translation>Error: %1 cannot be combined with %2: a summary is per period or per file; for one file's periods use --file=NAME with --every
</translation>
    </message>
    <message>
        <source>Files in %1:
</source>
        <comment>above the per-file summary; %1 is the directory that every file shown lies below, left out of their names</comment>
        <translation>Files in %1:
</translation>
    </message>
    <message>
        <source>Error: %1 goes with -metric=METRIC_ID; --html without a store reports every store of OBRAN_VLM_ROOT
</source>
        <comment>%1 is an option as written on the command line; do not translate -metric=METRIC_ID, --html and OBRAN_VLM_ROOT</comment>
        <translation>Error: %1 goes with -metric=METRIC_ID; --html without a store reports every store of OBRAN_VLM_ROOT
</translation>
    </message>
    <message>
        <source>; files in %1</source>
        <comment>added to a chart's subtitle; %1 is the directory that every file charted lies below, left out of their names</comment>
        <translation>; files in %1</translation>
    </message>
    <message>
        <source>it changed while it was read</source>
        <translation>it changed while it was read</translation>
    </message>
    <message>
        <source>Error: %1 needs at least one end of its range: '%2' leaves out both (give TIME.., ..TIME, TIME..TIME or a build such as build:-1)
</source>
        <comment>%1 is an option name; %2 what the user gave; keep TIME.., ..TIME, TIME..TIME and build:-1 as they are</comment>
        <translation>Error: %1 needs at least one end of its range: '%2' leaves out both (give TIME.., ..TIME, TIME..TIME or a build such as build:-1)
</translation>
    </message>
    <message>
        <source>The DataBase file %1 has grown past 4 GiB (%2 bytes): its records beyond 4 GiB cannot be addressed by the store's 32-bit offsets, so --latest cannot be answered; run vlm_dump --check</source>
        <comment>%1 is a file name, %2 a number; do not translate --latest and vlm_dump --check</comment>
        <translation>The DataBase file %1 has grown past 4 GiB (%2 bytes): its records beyond 4 GiB cannot be addressed by the store's 32-bit offsets, so --latest cannot be answered; run vlm_dump --check</translation>
    </message>
    <message>
        <source>a block device or a socket, which vlm_dump does not write</source>
        <comment>the reason a file is not written: what stands at its name</comment>
        <translation>a block device or a socket, which vlm_dump does not write</translation>
    </message>
    <message>
        <source>%1; it belongs to user %2 and its directory is sticky, so only user %2 (with vlm_dump --repair) or root can remove it</source>
        <comment>follows 'lock file NAME'; %1 describes the lock's holder, %2 is a user name; do not translate vlm_dump --repair</comment>
        <translation>%1; it belongs to user %2 and its directory is sticky, so only user %2 (with vlm_dump --repair) or root can remove it</translation>
    </message>
    <message>
        <source>Not repaired: lock file %1 is %2</source>
        <comment>%1 is a file name; %2 describes the lock's holder</comment>
        <translation>Not repaired: lock file %1 is %2</translation>
    </message>
    <message>
        <source>%1; it belongs to user %2 and its directory is sticky, so only user %2 (with vlm_dump --repair --break-lock) or root can remove it</source>
        <comment>follows 'lock file NAME'; %1 describes the lock's holder, %2 is a user name; do not translate vlm_dump --repair --break-lock</comment>
        <translation>%1; it belongs to user %2 and its directory is sticky, so only user %2 (with vlm_dump --repair --break-lock) or root can remove it</translation>
    </message>
    <message>
        <source>%1 answered with a redirect (HTTP %2) that names no target; it is not followed</source>
        <comment>%1 is a URL, %2 an HTTP status</comment>
        <translation>%1 answered with a redirect (HTTP %2) that names no target; it is not followed</translation>
    </message>
    <message>
        <source>%1 answered with a redirect (HTTP %2) to %3, which is not followed: give --ship that URL if the engine is there</source>
        <comment>%1 is a URL, %2 an HTTP status, %3 the URL the answer names; do not translate --ship</comment>
        <translation>%1 answered with a redirect (HTTP %2) to %3, which is not followed: give --ship that URL if the engine is there</translation>
    </message>
    <message>
        <source>older than its head takes</source>
        <comment>why Prometheus refused records</comment>
        <translation>older than its head takes</translation>
    </message>
    <message>
        <source>older than its out-of-order window</source>
        <comment>why Prometheus refused records</comment>
        <translation>older than its out-of-order window</translation>
    </message>
    <message>
        <source>older than the samples it holds of their series</source>
        <comment>why Prometheus refused records</comment>
        <translation>older than the samples it holds of their series</translation>
    </message>
    <message>
        <source>another value at a time it holds of their series</source>
        <comment>why Prometheus refused records</comment>
        <translation>another value at a time it holds of their series</translation>
    </message>
    <message>
        <source>older than its retention policy keeps</source>
        <comment>why InfluxDB refused records</comment>
        <translation>older than its retention policy keeps</translation>
    </message>
    <message>
        <source>their fields hold values of another type</source>
        <comment>why InfluxDB refused records</comment>
        <translation>their fields hold values of another type</translation>
    </message>
    <message>
        <source>refused</source>
        <comment>why an engine refused records</comment>
        <translation>refused</translation>
    </message>
    <message>
        <source>To keep them: let Prometheus take older samples (storage.tsdb.out_of_order_time_window in its configuration) before shipping again with another --state, or backfill the history: vlm_dump --openmetrics, then promtool tsdb create-blocks-from openmetrics</source>
        <comment>do not translate storage.tsdb.out_of_order_time_window, --state, vlm_dump --openmetrics and promtool tsdb create-blocks-from openmetrics</comment>
        <translation>To keep them: let Prometheus take older samples (storage.tsdb.out_of_order_time_window in its configuration) before shipping again with another --state, or backfill the history: vlm_dump --openmetrics, then promtool tsdb create-blocks-from openmetrics</translation>
    </message>
    <message>
        <source>Another writer sends the same series to Prometheus: give this store's points their own names or user</source>
        <comment>what the user can do about duplicate samples</comment>
        <translation>Another writer sends the same series to Prometheus: give this store's points their own names or user</translation>
    </message>
    <message>
        <source>To keep them: ship to a retention policy that keeps them (ALTER RETENTION POLICY)</source>
        <comment>do not translate ALTER RETENTION POLICY</comment>
        <translation>To keep them: ship to a retention policy that keeps them (ALTER RETENTION POLICY)</translation>
    </message>
    <message>
        <source>To keep them: ship to another database or measurement, where the fields hold integers</source>
        <comment>what the user can do about a field type conflict</comment>
        <translation>To keep them: ship to another database or measurement, where the fields hold integers</translation>
    </message>
    <message>
        <source>Notice: --since plays no part for %1: its cursor %2 goes on from the records it shipped
</source>
        <comment>%1 is a store's name; %2 a file name; do not translate --since</comment>
        <translation>Notice: --since plays no part for %1: its cursor %2 goes on from the records it shipped
</translation>
    </message>
    <message>
        <source>Warning: %1 records of %2 not shipped, the earliest at %3: %4 refused them for good as %5; the cursor moved past them
</source>
        <comment>%1 is a number; %2 a store's name; %3 a time stamp; %4 is Prometheus or InfluxDB; %5 says why</comment>
        <translation>Warning: %1 records of %2 not shipped, the earliest at %3: %4 refused them for good as %5; the cursor moved past them
</translation>
    </message>
    <message>
        <source>Notice: %1 answered '%2'. %3
</source>
        <comment>%1 is Prometheus or InfluxDB; %2 its own words (not translated); %3 what the user can do</comment>
        <translation>Notice: %1 answered '%2'. %3
</translation>
    </message>
    <message>
        <source>Notice: %1 records of %2 before --since not shipped; the cursor moved past them
</source>
        <comment>%1 is a number; %2 a store's name; do not translate --since</comment>
        <translation>Notice: %1 records of %2 before --since not shipped; the cursor moved past them
</translation>
    </message>
    <message>
        <source>
Shipping to a time-series engine:
  vlm_dump -metric=METRIC_ID ... | STORE.vlm --ship=URL --to=ENGINE [OPTION...]
  --ship=URL         send the records not yet shipped to the engine at URL
                     (Prometheus: its remote write receiver, as
                     http://host:9090/api/v1/write; InfluxDB 1.x: its /write
                     URL with db=), in batches, at millisecond time stamps,
                     moving the store's cursor after each batch accepted
  --to=ENGINE        with --ship: prometheus or influxdb
  --state=DIR        with --ship: the directory of the cursors (default:
                     .vlm-ship beside the store's files)
  --batch=N          with --ship: at most N points a request (default 2000 for
                     Prometheus, 5000 for InfluxDB)
  --timeout=N        with --ship: wait at most N seconds for each answer
                     (default 30); each batch is tried 3 times
  --quiet            with --ship: print nothing but warnings and errors
  --since=TIME       with --ship: where a cursor without a position starts
With --ship the exit status is 0 when records were shipped, 6 when the engine
refused some for good (counted; the cursor moved past them), 3 when nothing
was new, 4 when the engine refused a batch otherwise, 5 when it could not be
reached (the cursor stays before the batch), 1 when the store or the cursor
could not be read or written.
</source>
        <comment>Please do not translate option names, URLs and the words prometheus and influxdb</comment>
        <translation>
Shipping to a time-series engine:
  vlm_dump -metric=METRIC_ID ... | STORE.vlm --ship=URL --to=ENGINE [OPTION...]
  --ship=URL         send the records not yet shipped to the engine at URL
                     (Prometheus: its remote write receiver, as
                     http://host:9090/api/v1/write; InfluxDB 1.x: its /write
                     URL with db=), in batches, at millisecond time stamps,
                     moving the store's cursor after each batch accepted
  --to=ENGINE        with --ship: prometheus or influxdb
  --state=DIR        with --ship: the directory of the cursors (default:
                     .vlm-ship beside the store's files)
  --batch=N          with --ship: at most N points a request (default 2000 for
                     Prometheus, 5000 for InfluxDB)
  --timeout=N        with --ship: wait at most N seconds for each answer
                     (default 30); each batch is tried 3 times
  --quiet            with --ship: print nothing but warnings and errors
  --since=TIME       with --ship: where a cursor without a position starts
With --ship the exit status is 0 when records were shipped, 6 when the engine
refused some for good (counted; the cursor moved past them), 3 when nothing
was new, 4 when the engine refused a batch otherwise, 5 when it could not be
reached (the cursor stays before the batch), 1 when the store or the cursor
could not be read or written.
</translation>
    </message>
    <message>
        <source>
  vlm_dump --ship=URL --to=ENGINE [OPTION...]
With no store named, --ship ships every store directly in OBRAN_VLM_ROOT, as
--list finds them, one after the other, each with its own cursor. The exit
status is then 1 when a store could not be read (the others are shipped), else
4 when the engine refused a batch, else 5 when it could not be reached (the
stores after that one are left for the next run), else 6 when it refused
records for good, else 0 when records were shipped, else 3.
</source>
        <comment>Please do not translate option names, OBRAN_VLM_ROOT and the words URL, ENGINE and OPTION</comment>
        <translation>
  vlm_dump --ship=URL --to=ENGINE [OPTION...]
With no store named, --ship ships every store directly in OBRAN_VLM_ROOT, as
--list finds them, one after the other, each with its own cursor. The exit
status is then 1 when a store could not be read (the others are shipped), else
4 when the engine refused a batch, else 5 when it could not be reached (the
stores after that one are left for the next run), else 6 when it refused
records for good, else 0 when records were shipped, else 3.
</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>
Error: Invalid parameter count!
</source>
        <translation>
Error: Invalid parameter count!
</translation>
    </message>
    <message>
        <source>Usage: vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn

</source>
        <comment>Please do not translate option names no vlm_add</comment>
        <translation>Usage: vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn

</translation>
    </message>
    <message>
        <source>Error: Too many values on command line
</source>
        <translation>Error: Too many values on command line
</translation>
    </message>
    <message>
        <source>Error: value number %1 is invalid
</source>
        <comment>%1 is the position of the value in command line</comment>
        <translation>Error: value number %1 is invalid
</translation>
    </message>
    <message>
        <source>Error: -metric= option must be provided
</source>
        <translation>Error: -metric= option must be provided
</translation>
    </message>
    <message>
        <source>Unable to allocate memory</source>
        <translation>Unable to allocate memory</translation>
    </message>
    <message>
        <source>Unable to create VLM file</source>
        <translation>Unable to create VLM file</translation>
    </message>
    <message>
        <source>Unable to write in Index file</source>
        <translation>Unable to write in Index file</translation>
    </message>
    <message>
        <source>Unable to write fail in Index file</source>
        <translation>Unable to write fail in Index file</translation>
    </message>
    <message>
        <source>Unable to create DataBase file</source>
        <translation>Unable to create DataBase file</translation>
    </message>
    <message>
        <source>Unable to write in DataBase file</source>
        <translation>Unable to write in DataBase file</translation>
    </message>
    <message>
        <source>Unable write in DataBase file</source>
        <translation>Unable write in DataBase file</translation>
    </message>
    <message>
        <source>Unable to close Index file</source>
        <translation>Unable to close Index file</translation>
    </message>
    <message>
        <source>Unable close DataBase file</source>
        <translation>Unable close DataBase file</translation>
    </message>
    <message>
        <source>Unable to open DataBase file</source>
        <translation>Unable to open DataBase file</translation>
    </message>
    <message>
        <source>Reposition in DataBase file fail</source>
        <translation>Reposition in DataBase file fail</translation>
    </message>
    <message>
        <source>DataBase file is full: a record cannot start beyond 4 GiB</source>
        <translation>DataBase file is full: a record cannot start beyond 4 GiB</translation>
    </message>
    <message>
        <source>Unable to update DataBase file</source>
        <translation>Unable to update DataBase file</translation>
    </message>
    <message>
        <source>Unable to read DataBase file</source>
        <translation>Unable to read DataBase file</translation>
    </message>
    <message>
        <source>Unable to close DataBase</source>
        <translation>Unable to close DataBase</translation>
    </message>
    <message>
        <source>Unable to open index file</source>
        <translation>Unable to open index file</translation>
    </message>
    <message>
        <source>Unable to read index file</source>
        <translation>Unable to read index file</translation>
    </message>
    <message>
        <source>Unable to update Index File</source>
        <translation>Unable to update Index File</translation>
    </message>
    <message>
        <source>File is currently in use.
  Please break
      or wait until previous task has finished
      or remove file: %1</source>
        <comment>%1 is a file name</comment>
        <translation>File is currently in use.
  Please break
      or wait until previous task has finished
      or remove file: %1</translation>
    </message>
    <message>
        <source>User break.
  File is still in use.
  Please wait until previous task has finished
      or remove file: %1</source>
        <comment>%1 is a file name</comment>
        <translation>User break.
  File is still in use.
  Please wait until previous task has finished
      or remove file: %1</translation>
    </message>
    <message>
        <source>File is now available</source>
        <translation>File is now available</translation>
    </message>
    <message>
        <source>OBRAN_VLM_ROOT is not set!</source>
        <comment>OBRAN_VLM_ROOT is an environment variable name</comment>
        <translation>OBRAN_VLM_ROOT is not set!</translation>
    </message>
    <message>
        <source>OBRAN_VLM_ROOT directory does not exist: %1</source>
        <comment>%1 is a directory name</comment>
        <translation>OBRAN_VLM_ROOT directory does not exist: %1</translation>
    </message>
    <message>
        <source>Unable to get User name
</source>
        <translation>Unable to get User name
</translation>
    </message>
    <message>
        <source>Too many measure sub values</source>
        <translation>Too many measure sub values</translation>
    </message>
    <message>
        <source>Cannot open file :%1
</source>
        <comment>%1 is a file name</comment>
        <translation>Cannot open file :%1
</translation>
    </message>
    <message>
        <source>Reason is : %1
</source>
        <comment>%1 is a system message</comment>
        <translation>Reason is : %1
</translation>
    </message>
    <message>
        <source>Error unlocking transaction</source>
        <translation>Error unlocking transaction</translation>
    </message>
    <message>
        <source>Index file was missing; it was rebuilt from the DataBase file</source>
        <translation>Index file was missing; it was rebuilt from the DataBase file</translation>
    </message>
    <message>
        <source>DataBase file ended in a partial record; the partial record was cut off</source>
        <translation>DataBase file ended in a partial record; the partial record was cut off</translation>
    </message>
    <message>
        <source>Index file pointed to records it does not own; it was rebuilt from the DataBase file</source>
        <translation>Index file pointed to records it does not own; it was rebuilt from the DataBase file</translation>
    </message>
    <message>
        <source>The store held no complete record; it was created afresh</source>
        <translation>The store held no complete record; it was created afresh</translation>
    </message>
    <message>
        <source>Unable to rebuild Index file</source>
        <translation>Unable to rebuild Index file</translation>
    </message>
    <message>
        <source>Lock file %1 was left by process %2, which has ended; the lock, %3 s old, was taken over</source>
        <comment>%1 is a file name, %2 a process id, %3 a number of seconds</comment>
        <translation>Lock file %1 was left by process %2, which has ended; the lock, %3 s old, was taken over</translation>
    </message>
    <message>
        <source>The rebuilt index %1 could not keep the owner and group of the store</source>
        <comment>%1 is a file name</comment>
        <translation>The rebuilt index %1 could not keep the owner and group of the store</translation>
    </message>
    <message>
        <source>not a regular file (a FIFO, socket or device)</source>
        <translation>not a regular file (a FIFO, socket or device)</translation>
    </message>
    <message>
        <source>the lock file name is a symbolic link, which a lock is never made through</source>
        <translation>the lock file name is a symbolic link, which a lock is never made through</translation>
    </message>
    <message>
        <source>The store of metric %1 and user %2 would lie outside OBRAN_VLM_ROOT: a name may not hold a ".." path component or start with "/"</source>
        <comment>%1 is a metric, %2 a user name; OBRAN_VLM_ROOT is an environment variable name</comment>
        <translation>The store of metric %1 and user %2 would lie outside OBRAN_VLM_ROOT: a name may not hold a ".." path component or start with "/"</translation>
    </message>
    <message>
        <source>The store of metric %1 and user %2 would be reached through the symbolic link %3: the directories of a store below OBRAN_VLM_ROOT may not be links</source>
        <comment>%1 is a metric, %2 a user name, %3 a file name; OBRAN_VLM_ROOT is an environment variable name</comment>
        <translation>The store of metric %1 and user %2 would be reached through the symbolic link %3: the directories of a store below OBRAN_VLM_ROOT may not be links</translation>
    </message>
    <message>
        <source>Lock file %1 cannot be opened by this user (%2), so whether its holder has ended cannot be judged here; this run waits until it is removed</source>
        <comment>%1 is a file name, %2 a system message</comment>
        <translation>Lock file %1 cannot be opened by this user (%2), so whether its holder has ended cannot be judged here; this run waits until it is removed</translation>
    </message>
    <message>
        <source>OBRAN_VLM_WAIT is not a number of seconds: %1</source>
        <comment>OBRAN_VLM_WAIT is an environment variable name; %1 is its value</comment>
        <translation>OBRAN_VLM_WAIT is not a number of seconds: %1</translation>
    </message>
    <message>
        <source>Gave up waiting for lock file %1 after %2 s (OBRAN_VLM_WAIT): the measure was not stored</source>
        <comment>%1 is a file name, %2 a number of seconds; OBRAN_VLM_WAIT is an environment variable name</comment>
        <translation>Gave up waiting for lock file %1 after %2 s (OBRAN_VLM_WAIT): the measure was not stored</translation>
    </message>
    <message>
        <source>Lock file %1 was removed or replaced by another process while this run held it: the store may have had two writers at once (check it with vlm_dump --check); a lock file must never be removed by hand</source>
        <comment>%1 is a file name; vlm_dump --check is a command</comment>
        <translation>Lock file %1 was removed or replaced by another process while this run held it: the store may have had two writers at once (check it with vlm_dump --check); a lock file must never be removed by hand</translation>
    </message>
    <message>
        <source>File %1 was not added to the names catalogue %2 (%3); the measure is stored</source>
        <comment>%1 and %2 are file names, %3 the reason (a system message)</comment>
        <translation>File %1 was not added to the names catalogue %2 (%3); the measure is stored</translation>
    </message>
    <message>
        <source>the file has other hard links</source>
        <translation>the file has other hard links</translation>
    </message>
    <message>
        <source>Warning: file %1 has the same file key %2 as %3 in this store: their measures are merged, and the running totals count only the latest value of either</source>
        <comment>%1 is a file name, %2 a file key, %3 file names joined by |</comment>
        <translation>Warning: file %1 has the same file key %2 as %3 in this store: their measures are merged, and the running totals count only the latest value of either</translation>
    </message>
    <message>
        <source>another file</source>
        <translation>another file</translation>
    </message>
    <message>
        <source>Lock file %1 was left by process %2, which has ended, but this user cannot remove it: it belongs to user %3 and its directory is sticky; only user %3 (with vlm_dump --repair) or root can remove it</source>
        <comment>%1 is a file name, %2 a process id, %3 a user name; vlm_dump --repair is a command</comment>
        <translation>Lock file %1 was left by process %2, which has ended, but this user cannot remove it: it belongs to user %3 and its directory is sticky; only user %3 (with vlm_dump --repair) or root can remove it</translation>
    </message>
    <message>
        <source>Gave up on lock file %1, which this user cannot take over: the measure was not stored (OBRAN_VLM_WAIT=SECONDS waits that long for it to be removed)</source>
        <comment>%1 is a file name; OBRAN_VLM_WAIT is an environment variable name, SECONDS stands for a number</comment>
        <translation>Gave up on lock file %1, which this user cannot take over: the measure was not stored (OBRAN_VLM_WAIT=SECONDS waits that long for it to be removed)</translation>
    </message>
</context>
<context>
    <name>Error Display</name>
    <message>
        <source>%1 - Velmora: %2
</source>
        <comment>%1 is the product name; %2 the error message</comment>
        <translation>%1 - Velmora: %2
</translation>
    </message>
</context>
<context>
    <name>Fatal Error</name>
    <message>
        <source>No memory left</source>
        <comment>program failed on memory allocation</comment>
        <translation>No memory left</translation>
    </message>
    <message>
        <source>Maybe this Coverage Trace file has been generated using an older version of the Corvane</source>
        <translation>Maybe this Coverage Trace file has been generated using an older version of the Corvane</translation>
    </message>
    <message>
        <source>Bad hexadecimal number while reading file %1: %2
Description:
 The instrumentation ID numbers are dumped as hexadecimal numbers in the RIR file.
 This message indicates that the obrancov program was expecting to read a hexadecimal number but found characters outside the 0-9a-f range of the hexadecimal number.
 Usually a sign of a corrupted RIR file.</source>
        <comment>%1 is the file name and %2 the input causing the error</comment>
        <translation>Bad hexadecimal number while reading file %1: %2
Description:
 The instrumentation ID numbers are dumped as hexadecimal numbers in the RIR file.
 This message indicates that the obrancov program was expecting to read a hexadecimal number but found characters outside the 0-9a-f range of the hexadecimal number.
 Usually a sign of a corrupted RIR file.</translation>
    </message>
</context>
<context>
    <name>Internal Error</name>
    <message>
        <source>Please, contact your support</source>
        <translation>Please, contact your support</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Unknown option '%1'.</source>
        <translation>Unknown option '%1'.</translation>
    </message>
    <message>
        <source>Unknown options: %1.</source>
        <translation>Unknown options: %1.</translation>
    </message>
</context>
<context>
    <name>Store Check</name>
    <message>
        <source>DataBase file ends in a partial record at byte %1</source>
        <translation>DataBase file ends in a partial record at byte %1</translation>
    </message>
    <message>
        <source>Index file ends in a partial entry at byte %1</source>
        <translation>Index file ends in a partial entry at byte %1</translation>
    </message>
    <message>
        <source>Index entry at byte %1 for key %2 points past the end of the DataBase file (offset %3)</source>
        <translation>Index entry at byte %1 for key %2 points past the end of the DataBase file (offset %3)</translation>
    </message>
    <message>
        <source>Index entry at byte %1 for key %2 points between two records (offset %3)</source>
        <translation>Index entry at byte %1 for key %2 points between two records (offset %3)</translation>
    </message>
    <message>
        <source>Index entry at byte %1 for key %2 points to a record of key %3 (offset %4)</source>
        <translation>Index entry at byte %1 for key %2 points to a record of key %3 (offset %4)</translation>
    </message>
    <message>
        <source>Index entry at byte %1 for key %2 points to offset %3, not to the key's latest record at offset %4</source>
        <translation>Index entry at byte %1 for key %2 points to offset %3, not to the key's latest record at offset %4</translation>
    </message>
    <message>
        <source>Key %1 has no index entry (latest record at offset %2)</source>
        <translation>Key %1 has no index entry (latest record at offset %2)</translation>
    </message>
    <message>
        <source>Index entry at byte %1 repeats key %2</source>
        <translation>Index entry at byte %1 repeats key %2</translation>
    </message>
    <message>
        <source>Record at offset %1 (key %2): running total %3 is %4 where a replay gives %5</source>
        <translation>Record at offset %1 (key %2): running total %3 is %4 where a replay gives %5</translation>
    </message>
    <message>
        <source>Warning: the key table %1 does not agree with the index; the next vlm_add rebuilds it</source>
        <comment>%1 is a file name; do not translate vlm_add</comment>
        <translation>Warning: the key table %1 does not agree with the index; the next vlm_add rebuilds it</translation>
    </message>
    <message>
        <source>Removed the key table %1: it did not agree with the index; the next vlm_add rebuilds it</source>
        <comment>%1 is a file name; do not translate vlm_add</comment>
        <translation>Removed the key table %1: it did not agree with the index; the next vlm_add rebuilds it</translation>
    </message>
</context>
<context>
    <name>Store Reader</name>
    <message>
        <source>Unable to open %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Unable to open %1: %2</translation>
    </message>
    <message>
        <source>Unable to read %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Unable to read %1: %2</translation>
    </message>
</context>
<context>
    <name>Store Repair</name>
    <message>
        <source>Unable to rewrite the running totals of %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Unable to rewrite the running totals of %1: %2</translation>
    </message>
</context>
<context>
    <name>User Error</name>
    <message>
        <source>Number overflow while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Number overflow while reading file %1</translation>
    </message>
</context>
<context>
    <name>User Warning</name>
    <message>
        <source>Cannot append to Ardane Log File: %1 %2</source>
        <comment>%1: is the log file name
%2 a system error message</comment>
        <translation>Cannot append to Ardane Log File: %1 %2</translation>
    </message>
</context>
</TS>
