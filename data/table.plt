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

;The head of the table in each language: a data table with its interval in Tarbasic; a table
;head for table-driven dataloggers, which carries the table's number when the table has a name;
;the interval test, the storage area of an array and the time its records carry (year, day and
;hour-minute) for array-based ones.
PROCEDURE GenerateDLDCode
  VAR units : STRING ENDVAR
  IF SupportsTarbasic THEN
    units := RetrieveProperty('_INTERVAL_UNITS_')
    IF units = 'Hours' THEN
      units := 'Hr'
    ELSE
      units := copy(units, 1, 3)
    ENDIF
    Emitln('DataTable(' + RetrieveProperty('_TABLE_NAME_') + ',' + RetrieveProperty('_TRIGGER_') + ',' + RetrieveProperty('_SIZE_') + ')')
    Emitln('	DataInterval(' + RetrieveProperty('_TIME_TO_INT_') + ',' + RetrieveProperty('_INTERVAL_') + ',' + units + ',' + RetrieveProperty('_LAPSES_') + ')')
  ELSE
    IF IsTableDriven THEN
      IF RetrieveProperty('_TABLE_NAME_') = '' THEN
        Emitln('P84,' + RetrieveProperty('_TIME_TO_INT_') + ',' + RetrieveProperty('_INTERVAL_') + ',' + RetrieveProperty('_SIZE_'))
      ELSE
        Emitln('P84,' + RetrieveProperty('_TIME_TO_INT_') + ',' + RetrieveProperty('_INTERVAL_') + ',' + RetrieveProperty('_SIZE_') + ',' + RetrieveProperty('_TABLE_NUMBER_ADJUSTED_'))
      ENDIF
    ELSE
      Emitln('P92,' + RetrieveProperty('_TIME_TO_INT_') + ',' + RetrieveProperty('_INTERVAL_') + ',10')
      Emitln('P80,1,' + RetrieveProperty('_ARRAY_ID_'))
      Emitln('P75,123')
    ENDIF
  ENDIF
ENDPROC
