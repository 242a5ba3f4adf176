<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
</TS>
