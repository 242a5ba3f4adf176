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
