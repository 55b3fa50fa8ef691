[SensorFile]
BriskletVersion=2.0
SensorFileVersion=1.0
LongName=\Output Tables\Default Output Table
ShortName=Default
CanEdit=false
comments
The entry that holds the default output tables of a program.
EndComments
PROCEDURE allocate
ENDPROC
