[OutputFile]
BriskletVersion=2.0
OutputFileVersion=1.0
LongName=\Output Tables\Output Table
ShortName=TABLE
comments
One output table: its data table and storage interval.
EndComments
PROCEDURE allocate
  IF SupportsTarbasic THEN
    DataTable(RetrieveProperty('_TABLE_NAME_'), 1, -1)
    DataInterval(0, strToInt(RetrieveProperty('_INTERVAL_')), RetrieveProperty('_INTERVAL_UNITS_'), -1)
  ENDIF
ENDPROC
