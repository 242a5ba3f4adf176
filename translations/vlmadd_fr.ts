<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Error</name>
    <message>
        <source>
Error: Invalid parameter count!
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn

</source>
        <comment>Please do not translate option names no vlm_add</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Too many values on command line
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: value number %1 is invalid
</source>
        <comment>%1 is the position of the value in command line</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: -metric= option must be provided
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to allocate memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create VLM file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write in Index file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write fail in Index file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create DataBase file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write in DataBase file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable write in DataBase file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to close Index file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable close DataBase file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to open DataBase file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reposition in DataBase file fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DataBase file is full: a record cannot start beyond 4 GiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to update DataBase file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to read DataBase file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to close DataBase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to open index file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to read index file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to update Index File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File is currently in use.
  Please break
      or wait until previous task has finished
      or remove file: %1</source>
        <comment>%1 is a file name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User break.
  File is still in use.
  Please wait until previous task has finished
      or remove file: %1</source>
        <comment>%1 is a file name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File is now available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBRAN_VLM_ROOT is not set!</source>
        <comment>OBRAN_VLM_ROOT is an environment variable name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBRAN_VLM_ROOT directory does not exist: %1</source>
        <comment>%1 is a directory name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to get User name
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many measure sub values</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open file :%1
</source>
        <comment>%1 is a file name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reason is : %1
</source>
        <comment>%1 is a system message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error unlocking transaction</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Error Display</name>
    <message>
        <source>%1 - Velmora: %2
</source>
        <comment>%1 is the product name; %2 the error message</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
