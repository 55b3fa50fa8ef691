/*
 * Keeps the numbered texts in one constant table and hands them out by number. LoadMessage turns
 * the table into a hash at its first call and answers from that hash afterwards; FormatMessage
 * puts a value into a text it is given. A caller therefore loads first and formats next, passing
 * the result of one FormatMessage call into the following one while placeholders remain. The hash
 * is the only state kept, and it does not change once it is built.
 */
#include "model/Kzmsg.h"

#include <QHash>

namespace kzmsg {

namespace {

// One table row. The number is stored beside the text because a row's position cannot stand for
// it: the gaps shift the rows, so number 112 sits at index 111 and number 123 at index 120. Rows
// can therefore be left out or added without renumbering the others.
struct TMessage
{
    // Must be unique in the table: the hash keeps one text for a number, so a second row with the
    // same number would silently replace the first.
    int number;
    // Points to a string literal, so nothing has to be freed. Some texts are fragments that begin
    // or end with a blank, such as 2 and 14; trimming them would run the words together when they
    // are joined to a name. The count and order of the "%s" matter as well, since FormatMessage
    // fills them by position alone.
    const char *text;
};

// The texts are the product's own, spacing included.
constexpr TMessage messages[] = {
    {0, "%s has been changed. Save?"},
    {1, "File %s already exists.  Overwrite?"},
    {2, " not found.  Create it?"},
    {3, "No errors detected"},
    {4, "Data Entry Error.  Valid Inputs:  "},
    {5, "This menu choice is not available"},
    {6, "Invalid numeric format"},
    {7, "Invalid multiple of 1/64 second"},
    {8, "Invalid multiple of 1/8 second"},
    {9, "Execution interval must be <= 8191"},
    {10, "Execution interval must be <= 6553"},
    {11, "All security codes must differ (unless all three are set to zero)."},
    {12, "KZWIN download file (%s) successfully created."},
    {13, "Program successfully compiled."},
    {14, "File not found: "},
    {15, "Path not found"},
    {16, "Too many open files"},
    {17, "File access denied"},
    {18, "Error reading file"},
    {19, "Error writing file"},
    {20, "File not assigned"},
    {21, "File not open"},
    {22, "File not open for input"},
    {23, "File not open for output"},
    {24, "Invalid numeric format read from file"},
    {25, "Unable to rename file: "},
    {26, "Unknown file I/O error"},
    {27, "Unknown error"},
    {28, "Missing left parenthesis"},
    {29, "Missing right parenthesis"},
    {30, "Variable name expected"},
    {31, "Number expected"},
    {32, "Floating point numbers limited to 5 digits"},
    {33, "Exponents limited to 2 digits"},
    {34, "Cannot create node in linked list for instructions"},
    {35, "Function expected"},
    {36, "Multipy or divide operator expected"},
    {37, "Add or subtract operator expected"},
    {38, "New line expected"},
    {39, "Equal sign expected"},
    {40, "Minus sign expected"},
    {41, "Plus sign expected"},
    {42, "MOD operator expected"},
    {43, "Divide operator expected"},
    {44, "Multiply operator expected"},
    {45, "Exponent expected"},
    {46, "Right parenthesis expected"},
    {47, "Left parenthesis expected"},
    {48, "Right side of MOD operator allows constants only"},
    {49, "Variable name longer than nine characters"},
    {50, "Unknown Compiler Error"},
    {51, "Floating point numbers limited to 6 digits"},
    {52, "Expression has more than 255 characters"},
    {53, "Previously unused variable name on the right side of equation"},
    {54, "No sensors have been selected."},
    {55, "Warning:  no outputs have been specified. No data will be stored."},
    {56, "Out of system resources"},
    {57, "Press the help button for a complete explanation."},
    {58, "This sensor cannot be added because it must be the only sensor on the device."},
    {59, "Results"},
    {60, "File:  "},
    {61, "Use PX250W or PX260W to transmit %s to the datalogger."},
    {62, " program for the datalogger"},
    {63, "summary of the %s program"},
    {64, "final storage label file"},
    {65, "Estimated final storage locations used per day:  "},
    {66, "No datalogger %s files found.  Cannot run Brisklet."},
    {67, "(Wiring details can be found in the help file.)"},
    {68, "Invalid integer type specified in call to CommitInteger"},
    {69, "Unknown connection type:  "},
    {70, "Unable to connect this sensor."},
    {71, "Illegal characters in the handle:  "},
    {72, "Illegal input location name:  "},
    {73, " is not available."},
    {74, "The star 4 table is full."},
    {75, "Input location not found:  "},
    {76, "Output file not found for the processing instruction:  "},
    {77, "The %s cannot be added because there are no free "},
    {78, " connections on the %s."},
    {79, "The %s cannot be added because there are not enough free, and adjacent, "},
    {80, "Parent connections can only be made when connecting a sensor to a multiplexer."},
    {81, "A call to procedure Stop terminated the script"},
    {82, "Invalid table number:  "},
    {83, "The storage rate must be less than 60 seconds"},
    {84, "The storage rate must be less than or equal to 1440 minutes"},
    {85, "Value is not in the required range (1 to 511)"},
    {86, "Input is required in this field"},
    {87, "Out of system resources"},
    {88, " Wiring Diagram for "},
    {89, "No more sensors can be added."},
    {90, "Error saving:  "},
    {91, "Error reading:  "},
    {92, "Open Brisklet Program"},
    {93, "-Sensor Documentation-"},
    {94, "-Wiring for %s-"},
    {95, "-Measurement Labels-"},
    {96, "-Measurement Labels, Created by Math Expressions-"},
    {97, "-Star 4 Table Entries-"},
    {98, "-Flags-"},
    {99, "KZWIN Tarbasic program successfully created."},
    {100, "Use PX900 to transmit %s to the datalogger."},
    {101, "Unable to compile this program."},
    {102, "Tarbasic precompiler (%s), not found.  Unable to check syntax of the Tarbasic Program."},
    {103, "Unknown Tarbasic precompiler.  Unable to check syntax of the Tarbasic Program."},
    {104, "Tarbasic precompiler (%s), not found.  Unable to check syntax of the expressions."},
    {105, "Unknown Tarbasic precompiler.  Unable to check syntax of the expressions."},
    {106, "%s measurement is not normally supported by the %s output.  Proceed anyway?"},
    {107, "%s not found; unable to report Tarbasic precompiler results"},
    {108, "precompiler command line > 512 characters; unable to run Tarbasic precompiler"},
    {109, "at least one advanced output option must be selected"},
    {110, "WVT"},
    {112, "AVG"},
    {113, "TOT"},
    {114, "MAX"},
    {115, "MIN"},
    {116, "BIN"},
    {117, "WVT"},
    {118, "RTM"},
    {119, "RES"},
    {120, "SNM"},
    {123, "STD"},
    {124, "The storage rate must be <= 99999 seconds"},
    {125, "Final Storage Label File for:  "},
    {126, "The first character in a table name must be a letter"},
    {127, "The number of records must be >= 0"},
    {128, "The number of records must be -1, or >= 1"},
    {129, "The minimum scan rate is 0.015625"},
    {130, "The scan rate must be divisible by 0.015625"},
    {131, "The scan rate must be divisible by 0.125"},
    {132, "The scan rate must be divisible by 1.0"},
    {133, "The maximum scan rate is 8191"},
    {134, "Invalid scan rate"},
    {135, "The minimum scan rate is 0.125"},
    {136, "The maximum scan rate is 6553"},
    {137, "The minimum scan rate is 0.01"},
    {138, "The scan rate must be divisible by 0.01"},
    {139, "The scan rate must be divisible by 0.1"},
    {140, "The maximum scan rate is 6553.5"},
    {141, "The minimum scan rate is 0.0125"},
    {142, "The scan rate must be divisible by 0.0125"},
    {143, "The maximum scan rate is 6553.0"},
    {144, "With units of %s, the scan interval must range from %s to %s."},
    {145, "The scan interval must be > 0"},
    {146, "With units of %s, this field must range from %s to %s"},
    {147,
        "This operation adds %s output(s); the %s has room for 16 outputs in this table; there are "
        "currently %s outputs in the table.  The output(s) will not be added."},
    {148,
        "This operation places more than 16 outputs in the table; 16 is the limit for the %s. This "
        "operation will not be done."},
    {149, "-Flags Used for Advanced Outputs-"},
    {150, "Compiled OK"},
    {151, "Compile Failed"},
    {152, "Unknown expression error"},
    {153, "Unknown precompiler result"},
    {154, "Running Tarbasic precompiler"},
    {155, "Generating summary file"},
    {156, "Double-click a folder icon to see the sensors in that category."},
    {157,
        "Add a sensor by highlighting it and press <return>, the arrow button, or double click on "
        "the sensor."},
    {158, "The alias name '%s' has been used more than once"},
    {159, "The measurement name '%s' has been used more than once"},
    {160, "The measurement name '%s' has illegal characters or it has more than 9 characters"},
    {161, "Table name '%s' is used more than once'"},
    {162, " adjacent connections are available; "},
    {163, " adjacent connections were requested)"},
    {164, "The alias name '%s' has illegal characters or it has more than 16 characters"},
    {165, "The table name has one or more illegal characters"},
    {166, "Replace %s with %s?"},
    {167, "There are %s unnamed outputs; you must visit the output screen to fix this problem."},
    {168, "Your Brisklet program settings have been saved in:"},
    {169, "Brisklet can only save programs with the extension KZW"},
    {170, "Building Sensors Outline ..."},
    {171, "Tarbasic array with the handle %s does not exist"},
    {172, "Delete output table "},
    {173, "A value is required in this field"},
    {174, "A selection is required"},
    {175, "You must select a reference for:  "},
    {176, "The offset must be less than the interval. This field must range from %s to %s."},
    {177,
        "The calculation writes its result into '%s'%s, which it does not read: give the result "
        "its own name in '%s'"},
};

} // namespace

// Number 0 has a text of its own, the question whether to save. A step that answers 0 for success
// must therefore be tested before its answer is passed here, because 0 does not come back as an
// empty text. A negative number is simply not found and gives an empty one.
QString LoadMessage(int number)
{
    // Built once, when the first call reaches this line, and only read after that. The language
    // guards the initialisation of a local static, so two threads that arrive together still build
    // a single hash.
    static const QHash<int, QString> table = [] {
        QHash<int, QString> byNumber;
        // Latin-1 turns each byte into one character. The texts are plain ASCII, where this makes
        // no difference; an accented letter saved as UTF-8 in this source would come out as two
        // wrong characters.
        for (const TMessage &message : messages)
            byNumber.insert(message.number, QString::fromLatin1(message.text));
        return byNumber;
    }();
    // For a number without a row, value gives a default QString, so no separate test is needed. No
    // text in the table reaches the limit now; the cut holds the promised length for longer ones
    // added later.
    return table.value(number).left(maxTextLength);
}

// Fills one placeholder and leaves the rest for further calls. Message 166, "Replace %s with %s?",
// becomes "Replace A with %s?" after a call with "A" and "Replace A with B?" after a second call
// with "B". Each call searches from the start of the text again, so a value that itself contains
// "%s" would receive the next value.
QString FormatMessage(const QString &text, const QString &value)
{
    QString result = text;
    const qsizetype at = result.indexOf(QLatin1String("%s"));
    // Replaces the two characters of "%s" at this position only; the overload of replace that
    // takes a search text would fill every placeholder with the same value. The inserted value is
    // not scanned, so a percent sign or digits in it stay as they are.
    if (at >= 0)
        result.replace(at, 2, value);
    // The cut comes after each call, not just the last one. A long first value can push a later
    // "%s" past character 255, and the next call then finds nothing to fill. A text without a
    // placeholder is cut too when it is longer than the limit.
    return result.left(maxTextLength);
}

} // namespace kzmsg
