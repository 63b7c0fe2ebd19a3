/*
 * Pins down, character by character, how numbers and texts become fixed-width records and how such
 * records are read back. FMT_F, FMT_E, FMT_I and FMT_A give single fields, FMT strings them
 * together by a layout, and FREE builds a record without one. READ_LIST and ListReader take values
 * from a column range, while READ_REAL_FIELD takes a whole field as one number. Most cases are
 * rows of a table, with a trace that names the row that fails. The state that outlives a call is
 * the console, the OverflowStop and the Destination, which one test sets up and takes down again.
 * The last tests join writers to readers and then feed the readers every short line.
 */
#include "io/records.h"

#include <gtest/gtest.h>

#include <sstream>

#include "io/console.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace RECORDS;

namespace {

// NaN equals nothing, not even itself, but it can stand in the tables because the comparison is
// between texts.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw.
std::string blanks(int n) {
    return std::string(std::size_t(n), ' ');
}

// ---- Single descriptors ----------------------------------------------------------

struct RealCase {
    // A float in a table is widened without change, so 12.345f keeps the float's own value and is
    // a different case from 12.345.
    double value;
    // Total columns, then digits after the point.
    int w, d;
    const char* want;
};

// Rounding works on the exact binary value, and only then is the width checked. For 0.5 with two
// decimals the text is 0.50: four columns hold it, three hold it without the leading zero, and two
// give asterisks. A sign takes its column before the zero does, so -0.5 needs four columns at
// least. With no decimals the point is still written, as in 12.
TEST(FixedPointField, RoundsPadsAndOverflows) {
    const std::vector<RealCase> cases = {
        {12.345f, 10, 2, "     12.35"},  // the float is 12.3450002...
        {12.345, 10, 2, "     12.35"},   // the double is 12.34500000000000064...
        {1.005, 5, 2, " 1.00"},          // the double is 1.00499999...: rounded down
        {0.125, 5, 2, " 0.12"},          // an exact tie goes to the even neighbour
        {99.96, 5, 1, "100.0"},          // rounding carries into a new digit, still fits
        {99.96, 4, 1, "****"},
        {-12.5, 6, 1, " -12.5"},
        {-12.5, 5, 1, "-12.5"},
        {-12.5, 4, 1, "****"},  // the sign needs a column too
        {0.5, 10, 2, "      0.50"},
        {0.5, 4, 2, "0.50"},
        {0.5, 3, 2, ".50"},  // no room for the leading zero: it is dropped
        {0.5, 2, 2, "**"},
        {-0.5, 5, 2, "-0.50"},
        {-0.5, 4, 2, "-.50"},
        {-0.5, 3, 2, "***"},
        {0.0, 6, 2, "  0.00"},
        {-0.0, 6, 2, "  0.00"},    // negative zero has no sign
        {-0.001, 6, 2, "  0.00"},  // nor has a value that rounds to zero
        {12.4, 5, 0, "  12."},
        {0.3, 3, 0, " 0."},
        {0.3, 1, 0, "*"},
        {1e10, 10, 2, "**********"},
        {1e300, 6, 1, "******"},
        {123456.75, 9, 1, " 123456.8"},
        {kNaN, 6, 2, "******"},
        {kInf, 6, 2, "******"},
        {-kInf, 6, 2, "******"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " F" << c.w << '.' << c.d);
        EXPECT_EQ(FMT_F(c.value, c.w, c.d), c.want);
    }
}

// The digits start right after the point, so the exponent is one more than in the usual notation:
// 12.5 is 0.125 times 10 to the 2. The exponent part keeps four columns; one of three digits
// pushes out the letter, as in +100. With seven decimals a positive value therefore needs 12
// columns without its leading zero and 13 with it, and a negative value one more.
TEST(ExponentField, RoundsPadsAndOverflows) {
    const std::vector<RealCase> cases = {
        {12.5, 15, 7, "  0.1250000E+02"},        {-12.5, 15, 7, " -0.1250000E+02"},
        {0.0, 15, 7, "  0.0000000E+00"},         {-0.0, 15, 7, "  0.0000000E+00"},
        {9.99999999, 15, 7, "  0.1000000E+02"},   // rounding carries into a new digit
        {9.99999999f, 15, 7, "  0.1000000E+02"},  // (this float is 10 exactly)
        {0.003331027, 15, 7, "  0.3331027E-02"}, {1.0, 15, 7, "  0.1000000E+01"},
        {0.1, 15, 7, "  0.1000000E+00"},         {1e-5, 11, 4, " 0.1000E-04"},
        {0.999951, 11, 4, " 0.1000E+01"},        {1.5, 9, 3, "0.150E+01"},
        {0.0005, 10, 3, " 0.500E-03"},           {3.4e38f, 15, 7, "  0.3400000E+39"},
        {1e-45f, 15, 7, "  0.1401298E-44"},  // the smallest float
        {1.234567e99, 15, 7, "  0.1234567+100"}, {-1.234567e-101, 15, 7, " -0.1234567-100"},
        {1.5, 17, 7, "    0.1500000E+01"},       {12.5, 13, 7, "0.1250000E+02"},
        {-12.5, 13, 7, "-.1250000E+02"},  // no room for the leading zero
        {-12.5, 12, 7, "************"},          {12.5, 11, 7, "***********"},
        {kNaN, 15, 7, "***************"},        {kInf, 11, 4, "***********"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " E" << c.w << '.' << c.d);
        EXPECT_EQ(FMT_E(c.value, c.w, c.d), c.want);
    }
}

// FMT_I keeps the width and gives up the number, while FMT_I_WIDENED keeps the number and gives up
// the width. The smallest 64-bit value is included because its magnitude has no positive
// counterpart in that type, so code that simply negates it would overflow. It needs 20 columns, 19
// digits and the sign.
TEST(IntegerField, RightJustifiesAndOverflowsOrWidens) {
    // want_widened: the same field widened for a value that does not fit.
    struct Case {
        std::int64_t value;
        int w;
        const char* want;
        const char* want_widened;
    };
    const std::vector<Case> cases = {
        {42, 5, "   42", "   42"},
        {0, 1, "0", "0"},
        {123, 3, "123", "123"},
        {123, 2, "**", "123"},
        {1000, 3, "***", "1000"},
        {-42, 3, "-42", "-42"},
        {-42, 2, "**", "-42"},  // the minus sign does not fit
        {-1, 1, "*", "-1"},
        {std::numeric_limits<std::int64_t>::min(), 20, "-9223372036854775808",
         "-9223372036854775808"},
        {std::numeric_limits<std::int64_t>::min(), 19, "*******************",
         "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " I" << c.w);
        EXPECT_EQ(FMT_I(c.value, c.w), c.want);
        EXPECT_EQ(FMT_I_WIDENED(c.value, c.w), c.want_widened);
    }
}

TEST(TextField, CutsLongAndPadsShortOnTheLeft) {
    EXPECT_EQ(FMT_A("abc", 5), "  abc");
    EXPECT_EQ(FMT_A("abcdef", 3), "abc");
    EXPECT_EQ(FMT_A("abc", 3), "abc");
    EXPECT_EQ(FMT_A("", 2), "  ");
    // A Name10 brings its trailing blanks with it: A2 keeps the first two of ten characters, and
    // A12 puts two blanks before all ten.
    EXPECT_EQ(FMT("(A2)", {Name10("ab")}), "ab");
    EXPECT_EQ(FMT("(A12)", {Name10("ab")}), "  ab        ");
}

// ---- Layouts ---------------------------------------------------------------------

TEST(Layout, WritesEveryDescriptorKind) {
    EXPECT_EQ(FMT("(F10.2)", {12.345f}), "     12.35");
    EXPECT_EQ(FMT("(E15.7)", {12.5}), "  0.1250000E+02");
    // A count before a descriptor repeats it, and each repetition takes a value of its own.
    EXPECT_EQ(FMT("(2I8)", {0, 1}), "       0       1");
    EXPECT_EQ(FMT("(' The image tree contains ',I4,' levels and ',I8,' sources.')", {3, 1234}),
              " The image tree contains    3 levels and     1234 sources.");
    // TR16 moves 16 columns to the right, which shows as blanks and takes no value.
    EXPECT_EQ(FMT("(TR16,' in wall number: ',I3)", {7}), blanks(16) + " in wall number:   7");
    EXPECT_EQ(FMT("(TR16,' located at:',3E15.7)", {1.0f, 2.0f, -3.0f}),
              blanks(16) + " located at:  0.1000000E+01  0.2000000E+01 -0.3000000E+01");
    EXPECT_EQ(FMT("('A0',E17.7,E15.7)", {1.5, 2.5}), "A0    0.1500000E+01  0.2500000E+01");
    EXPECT_EQ(FMT("(' Reflection poin:',3F10.2)", {1.0, -2.25, 300.0}),
              " Reflection poin:      1.00     -2.25    300.00");
    EXPECT_EQ(FMT("(I2,3X,I2)", {1, 2}), " 1    2");
    // An X without a count is one blank, where 3X above is three.
    EXPECT_EQ(FMT("(I2,X,I2)", {1, 2}), " 1  2");
    // Without a width, A takes as many columns as the text has, blanks within it included.
    EXPECT_EQ(FMT("(A,I3)", {"as is", 5}), "as is  5");
    EXPECT_EQ(FMT("(A20)", {std::string("wall type")}), "           wall type");
}

// Quotes doubled inside a literal stand for one, and commas, slashes and parentheses there are
// plain characters. Letter case and blanks between descriptors make no difference.
TEST(Layout, ParsesLiteralsGroupsAndSpellings) {
    EXPECT_EQ(FMT("('it''s',I2)", {5}), "it's 5");
    EXPECT_EQ(FMT("(\"say \"\"hi\"\"\",I2)", {5}), "say \"hi\" 5");
    EXPECT_EQ(FMT("('a/b,(c)',I2)", {5}), "a/b,(c) 5");
    EXPECT_EQ(FMT("(2(I3,A2))", {1, "a", 2, "b"}), "  1 a  2 b");
    // The outer group runs twice and the inner one twice in each run: 1 is written first, then a
    // blank with 2.3. and a blank with 4.5.
    EXPECT_EQ(FMT("(I1,2(1X,2(I1,'.')))", {1, 2, 3, 4, 5}), "1 2.3. 4.5.");
    EXPECT_EQ(FMT("I3,A2", {7, "xy"}), "  7xy");  // outer parentheses are optional
    EXPECT_EQ(FMT(" ( i3 , f6.2 , e10.3 , a2 ) ", {7, 1.5, 1.5, "xy"}), "  7  1.50 0.150E+01xy");
    // The first and last parentheses do not belong together here, so taking them off as an outer
    // pair would leave a broken layout.
    EXPECT_EQ(FMT("(2I2)(I2)", {1, 2, 3}), " 1 2 3");  // two groups, no outer pair
    EXPECT_EQ(FMT("('CM  ')"), "CM  ");
    // Values left over normally start another record, but a layout that can never take one must
    // end after a single pass.
    EXPECT_EQ(FMT("('END  ')", {1, 2}), "END  ");  // no descriptor takes the values
}

// A slash puts a newline between records, and none follows the last. It separates descriptors by
// itself, so commas around it are optional, and two slashes or 2/ leave an empty record between.
TEST(Layout, SlashStartsANewRecord) {
    const char* layout = "(' LENGTH is zero! '/' TARGET = ',3E15.7/' image  = ',3E15.7)";
    EXPECT_EQ(FMT(layout, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}),
              " LENGTH is zero! \n"
              " TARGET =   0.1000000E+01  0.2000000E+01  0.3000000E+01\n"
              " image  =   0.4000000E+01  0.5000000E+01  0.6000000E+01");
    EXPECT_EQ(FMT("(I1/I1)", {1, 2}), "1\n2");
    EXPECT_EQ(FMT("(I1,2/,I1)", {1, 2}), "1\n\n2");
    EXPECT_EQ(FMT("(I1,//I1)", {1, 2}), "1\n\n2");
}

// Writing stops at the descriptor that finds no value, not at the last value written. Literals met
// before that point are therefore kept: one name gives the text with parent and then the end,
// while no name at all stops at the first A16 and gives an empty record.
TEST(Layout, RecordEndsAtFirstDescriptorWithoutAValue) {
    const char* layout = "(A16,' with parent ',A16)";
    EXPECT_EQ(FMT(layout, {Name16("       1       2"), Name16("       0       1")}),
              "       1       2 with parent        0       1");
    EXPECT_EQ(FMT(layout, {Name16("       1       2")}), "       1       2 with parent ");
    EXPECT_EQ(FMT(layout), "");
    EXPECT_EQ(FMT("(5E15.7)", {2.0}), "  0.2000000E+01");
    EXPECT_EQ(FMT("(2E11.4)", {2.0}), " 0.2000E+01");
    EXPECT_EQ(FMT("(2(I3,A2))", {1, "a", 2}), "  1 a  2");
    // The stop comes at the first E15.7, after the slash, so the first record is whole and the
    // second holds its literal alone.
    EXPECT_EQ(FMT("(' LENGTH is zero! '/' TARGET = ',3E15.7/' image  = ',3E15.7)"),
              " LENGTH is zero! \n TARGET = ");
    EXPECT_EQ(FMT("(I3,' m')", {5}), "  5 m");  // literals after the last value stay
}

// When the layout is used up and values remain, a new record starts at the last group in
// parentheses, its repeat count included, or at the beginning if there is no group. In the third
// case 1, 2 and 3 fill the first record; the group then takes 4 and 5, without the n= literal in
// front.
TEST(Layout, ValuesLeftOverStartRecordsFromTheLastGroup) {
    EXPECT_EQ(FMT("(2I3)", {1, 2, 3}), "  1  2\n  3");
    EXPECT_EQ(FMT("(2I3)", {1, 2, 3, 4}), "  1  2\n  3  4");
    EXPECT_EQ(FMT("(' n=',I2,2(' v',I2))", {1, 2, 3, 4, 5}), " n= 1 v 2 v 3\n v 4 v 5");
    // The group taken again holds no descriptor: the values left are dropped.
    EXPECT_EQ(FMT("(I2,(' end'))", {1, 2}), " 1 end");
}

// A wrong value fills its own field and the record goes on, so the columns after it stay in place.
// A without a width has no columns to fill and shows one asterisk. The conversion goes one way: 3
// is written as 3.00 in a real field, but 2.5 is not cut to fit an integer field.
TEST(Layout, ValueOfTheWrongKindShowsAsAsterisks) {
    EXPECT_EQ(FMT("(I3)", {2.5}), "***");
    EXPECT_EQ(FMT("(I3)", {"ab"}), "***");
    EXPECT_EQ(FMT("(A3)", {5}), "***");
    EXPECT_EQ(FMT("(A,I2)", {5, 1}), "* 1");
    EXPECT_EQ(FMT("(F6.2)", {"ab"}), "******");
    // Integers are accepted where a real is expected.
    EXPECT_EQ(FMT("(F6.2,E11.4)", {3, -2}), "  3.00-0.2000E+01");
    EXPECT_EQ(FMT("(I4,I4)", {std::size_t(12), 7LL}), "  12   7");
}

// A bad value shows in the output, but a bad layout throws, since the layout is part of the
// program and not of its data. Among the refused forms are a missing width or number of decimals,
// a zero width or count, a count before a literal, parentheses that do not match, and descriptors
// not supported, such as T5.
TEST(Layout, MalformedLayoutIsAProgrammingError) {
    for (const char* bad : {"(I)", "(F10)", "(E15)", "(I0)", "(Q5)", "(I3", "I3)", "('abc)", "(T5)",
                            "(0I3)", "(3'a')", "(I3)q", "(I3.2)", "(E15.7E3)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FMT(bad, {1}), std::invalid_argument);
    }
}

// ---- Free format -----------------------------------------------------------------

TEST(FreeFormat, RealTakesFixedFormOnlyBetweenOneTenthAndTenMillion) {
    struct Case {
        double value;
        const char* want;
    };
    // Every result has 15 columns and seven significant digits. The fixed form ends in column 11
    // and leaves four blanks where the exponent would be, so 900.0 becomes 900.0000 after three
    // blanks. Which form is used depends on the rounded value: 9999999.4 becomes 9999999. and
    // stays fixed, while 9999999.6 reaches ten million and moves to the exponent form. Zero also
    // takes the exponent form.
    const std::vector<Case> cases = {
        {900.0, "   900.0000    "},         {0.3331027, "  0.3331027    "},
        {1234567.0, "   1234567.    "},     {-1234567.0, "  -1234567.    "},
        {-0.5, " -0.5000000    "},          {12.345f, "   12.34500    "},
        {0.1f, "  0.1000000    "},          {0.1, "  0.1000000    "},
        {0.09999999999, "  0.1000000    "},  // rounds up to 0.1000000
        {0.0999999, "  0.9999990E-01"},     {9999999.4, "   9999999.    "},
        {9999999.6, "  0.1000000E+08"},  // rounds up to 1.000000E+07
        {1e7, "  0.1000000E+08"},           {-1e7, " -0.1000000E+08"},
        {0.003331027, "  0.3331027E-02"},   {1.5e-20, "  0.1500000E-19"},
        {1e100, "  0.1000000+101"},         {0.0, "  0.0000000E+00"},
        {-0.0, "  0.0000000E+00"},          {kNaN, "***************"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        EXPECT_EQ(FREE_REAL(c.value), c.want);
    }
}

TEST(FreeFormat, IntegersTakeTwelveColumnsAndWidenWhenNeeded) {
    EXPECT_EQ(FREE_INT(0), "           0");
    EXPECT_EQ(FREE_INT(-42), "         -42");
    // The smallest int is written as a subtraction because 2147483648 itself is beyond an int, and
    // the minus sign would apply only afterwards.
    EXPECT_EQ(FREE_INT(-2147483647 - 1), " -2147483648");
    EXPECT_EQ(FREE_INT(1234567890123), "1234567890123");
}

// Texts are written as long as they are and each number brings its own padding, so nothing is put
// between items. The one leading blank belongs to the record: without items there is none, and the
// result is empty.
TEST(FreeFormat, RecordIsOneBlankThenTheItems) {
    EXPECT_EQ(FREE(), "");
    EXPECT_EQ(FREE("Make the image tree..."), " Make the image tree...");
    EXPECT_EQ(FREE("Receiver # ", 3, " of ", 10), " Receiver #            3 of           10");
    EXPECT_EQ(FREE("Make images at level: ", 3), " Make images at level:            3");
    EXPECT_EQ(FREE(std::string("Receiver location: "), 1.0f, -2.5, 1e-3),
              std::string(" Receiver location: ") + "   1.000000    " + "  -2.500000    " +
                  "  0.1000000E-02");
    EXPECT_EQ(FREE("no parent ", Name16("x"), " found for ", Name16("       1       2")),
              " no parent x" + blanks(15) + " found for        1       2");
    // A single char is written as a character, not as its number in twelve columns.
    EXPECT_EQ(FREE('"', "solution file", '"'), " \"solution file\"");
    EXPECT_EQ(FREE(std::size_t(5), std::int64_t(6)), "            5           6");
}

// ---- List-directed reading -------------------------------------------------------

// ---- Numbers that do not fit, while a run writes -------------------------------------

// While an OverflowStop exists, a field that would be asterisks stops the run with one
// console line naming the value, the field and the destination; fields that fit are
// written exactly as without it.
TEST(OverflowStop, FieldThatDoesNotFitStopsTheRunNamingWhereItWasGoing) {
    // The streams stand in for the terminal, so the message can be compared as text.
    std::istringstream in;
    std::ostringstream out;
    CONSOLE::Console console(in, out);
    CONSOLE::set_console(&console);
    struct Case {
        // The write is kept as a function because it has to run later, once the stop and the
        // destination exist, and inside the check for the exception.
        std::function<std::string()> write;
        const char* file;  // nullptr: no destination named
        std::string line;
    };
    const std::vector<Case> cases = {
        {[] { return FMT("('CM Power: ',F10.2)", {1e38}); }, "EX.TBL",
         " Fatal error: the value 1e+38 does not fit its field F10.2 in the file EX.TBL."},
        {[] { return FMT_E(kInf, 15, 7); }, "RCVR.DAT",
         " Fatal error: an infinite value does not fit its field E15.7 in the file RCVR.DAT."},
        {[] { return FMT("('LI',4I6)", {1, 2, 3, 1234567}); }, "PLAN.LAB",
         " Fatal error: the value 1234567 does not fit its field I6 in the file PLAN.LAB."},
        {[] { return FREE("Hence the cutoff field strength: ", kNaN); }, nullptr,
         " Fatal error: a value that is not a number does not fit its field of 15 columns (free "
         "format) in a "
         "console line."},
    };
    // It lasts to the end of the test; the tables above expect asterisks because none exists
    // there.
    const OverflowStop stop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        out.str("");
        // The destination is made only for cases that name a file and ends with its round of the
        // loop, so the last case, which names none, is reported as a console line.
        std::optional<Destination> to;
        if (c.file) to.emplace(c.file);
        EXPECT_THROW(c.write(), CONSOLE::FatalStop);
        // Comparing the whole output shows that one line was written and nothing before or after
        // it.
        EXPECT_EQ(out.str(), c.line + "\n");
    }
    // What fits is untouched; an inner destination gives way to the outer one again.
    {
        const Destination outer("RCVR.DAT");
        { const Destination inner("EX.TBL"); }
        // These values fill their fields to the edge: 9999999.99 takes all ten columns and -99999
        // all six. Below, -1000000.00 needs eleven columns and stops the run.
        EXPECT_EQ(FMT("(F10.2,E15.7,I6)", {9999999.99, 1e38, -99999}),
                  "9999999.99  0.1000000E+39-99999");
        out.str("");
        EXPECT_THROW(FMT_F(-1e6, 10, 2), CONSOLE::FatalStop);
        EXPECT_EQ(out.str(), " Fatal error: the value -1e+06 does not fit its field F10.2 in "
                             "the file RCVR.DAT.\n");
    }
    // The console is a local object, so the shared pointer to it must be cleared before it goes.
    CONSOLE::set_console(nullptr);
}

TEST(ListRead, ReadsNamesAndNumbersFromTheColumnRange) {
    Name10 name;
    float x = 0, y = 0, z = 0;
    // Columns count from 1 and both ends belong to the range: 6 is the blank after POINT, and 80
    // is cut to the end of the line. The type of each variable decides how its word is read.
    ASSERT_TRUE(READ_LIST("POINT A1 1.0 2.0 -3.5", 6, 80, name, x, y, z));
    EXPECT_EQ(name, Name10("A1"));
    EXPECT_EQ(name.view(), "A1        ");
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(z, -3.5f);
}

TEST(ListRead, BlanksOrOneCommaSeparateValues) {
    // A comma with blanks on either side is still one separator, and a tab counts as a blank. The
    // comma after the 2 in the last line is never in the way, as both values have been read by
    // then.
    for (const char* line :
         {"1 2", "1,2", "1 , 2", "1 ,2", "1, 2", "   1    2   ", "1\t2", "1,2 ,"}) {
        SCOPED_TRACE(line);
        int a = 0, b = 0;
        ASSERT_TRUE(READ_LIST(line, 1, 80, a, b));
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
    }
}

TEST(ListRead, NullValueLeavesItsVariableUnchanged) {
    struct Case {
        const char* line;
        int a, b, c;
    };
    for (const Case& k : std::vector<Case>{{"1,,3", 1, 9, 3},
                                           {"1, ,3", 1, 9, 3},
                                           {"1 ,  , 3", 1, 9, 3},
                                           {",2,3", 9, 2, 3},
                                           {" , 2 3", 9, 2, 3},
                                           {"1,,,", 1, 9, 9}}) {
        SCOPED_TRACE(k.line);
        int a = 9, b = 9, c = 9;
        ASSERT_TRUE(READ_LIST(k.line, 1, 80, a, b, c));
        EXPECT_EQ(a, k.a);
        EXPECT_EQ(b, k.b);
        EXPECT_EQ(c, k.c);
    }
    // A null value is no value for a name either.
    Name10 n("keep");
    float x = 0;
    ASSERT_TRUE(READ_LIST(",1.5", 1, 80, n, x));
    EXPECT_EQ(n, Name10("keep"));
    EXPECT_EQ(x, 1.5f);
}

TEST(ListRead, SlashEndsTheListAndEveryLaterReadSucceeds) {
    // The slash counts as success for all variables still to come, whatever their type, and they
    // keep their values. What follows it is not examined, so the unclosed quote in the last line
    // does no harm.
    for (const char* line : {"1 / 2 3", "1/2 3", "1,/", "1 /", "1 ,/ junk 'unclosed"}) {
        SCOPED_TRACE(line);
        int a = 9, b = 9;
        Name10 n("keep");
        float x = 7;
        std::string s = "keep";
        ASSERT_TRUE(READ_LIST(line, 1, 80, a, b, n, x, s));
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 9);
        EXPECT_EQ(n, Name10("keep"));
        EXPECT_EQ(x, 7.0f);
        EXPECT_EQ(s, "keep");
    }
    int a = 9;
    EXPECT_TRUE(READ_LIST("/", 1, 80, a));
    EXPECT_EQ(a, 9);
    std::string word = "keep", other = "keep";
    // A slash also ends a word it touches, unless the text is in quotes.
    ASSERT_TRUE(READ_LIST("abc/def", 1, 80, word, other));
    EXPECT_EQ(word, "abc");
    EXPECT_EQ(other, "keep");
}

TEST(ListRead, QuotedTextsKeepBlanksCommasAndSlashes) {
    std::string a, b, c, d;
    // Within one kind of quote the other kind, blanks, commas and slashes are plain characters;
    // only the same quote doubled stands for itself.
    ASSERT_TRUE(READ_LIST("'O''Brien' \"a b\",'x,y/z' \"say \"\"hi\"\"\"", 1, 80, a, b, c, d));
    EXPECT_EQ(a, "O'Brien");
    EXPECT_EQ(b, "a b");
    EXPECT_EQ(c, "x,y/z");
    EXPECT_EQ(d, "say \"hi\"");

    // Two quotes with nothing between are an empty text, not a null value, so the old name is
    // replaced by blanks.
    Name10 empty("full");
    ASSERT_TRUE(READ_LIST("''", 1, 80, empty));
    EXPECT_TRUE(empty.is_blank());

    std::string word;
    EXPECT_TRUE(READ_LIST("it's", 1, 80, word));  // a quote inside a word is a character
    EXPECT_EQ(word, "it's");

    std::string unclosed = "keep";
    EXPECT_FALSE(READ_LIST("'abc", 1, 80, unclosed));
    // The first text closes properly; the second does not, and that fails the whole call.
    EXPECT_FALSE(READ_LIST("'abc' 'de", 1, 80, word, unclosed));
}

TEST(ListRead, TextsAreCutOrPaddedToTheirLength) {
    Name10 a, b;
    Name20 c;
    std::string unlimited;
    ASSERT_TRUE(
        READ_LIST("VeryLongName1 ab 'wall type one' VeryLongName1", 1, 80, a, b, c, unlimited));
    EXPECT_EQ(a.view(), "VeryLongNa");
    EXPECT_EQ(b.view(), "ab        ");
    EXPECT_EQ(c.view(), "wall type one       ");
    // A std::string has no fixed length, so it takes the word uncut and without padding.
    EXPECT_EQ(unlimited, "VeryLongName1");
    // A word of digits is a text where a text is expected.
    Name10 digits;
    ASSERT_TRUE(READ_LIST("123", 1, 80, digits));
    EXPECT_EQ(digits.view(), "123       ");
}

TEST(ListRead, IntegersAreASignAndDigitsOnly) {
    struct Case {
        const char* word;
        bool ok;
        int value;
    };
    // The whole word must be a number: a point, an exponent or a second sign refuses it rather
    // than ending it early, so 2.5 is not read as 2. The value 2147483648 is one more than an int
    // holds. Quotes make a text of 7, which is no number here.
    for (const Case& k : std::vector<Case>{{"7", true, 7},
                                           {"+5", true, 5},
                                           {"-12", true, -12},
                                           {"-0", true, 0},
                                           {"2147483647", true, 2147483647},
                                           {"2.5", false, 0},
                                           {"1e3", false, 0},
                                           {"abc", false, 0},
                                           {"+", false, 0},
                                           {"-", false, 0},
                                           {"+-5", false, 0},
                                           {"--5", false, 0},
                                           {"5-", false, 0},
                                           {"2147483648", false, 0},
                                           {"'7'", false, 0}}) {
        SCOPED_TRACE(k.word);
        int v = 99;
        EXPECT_EQ(READ_LIST(k.word, 1, 80, v), k.ok);
        EXPECT_EQ(v, k.ok ? k.value : 99);  // a failed read leaves the variable alone
    }
}

TEST(ListRead, RealsTakeEveryFortranForm) {
    struct Case {
        const char* word;
        bool ok;
        float value;
    };
    for (const Case& k :
         std::vector<Case>{{"900", true, 900.0f},     {"900.", true, 900.0f},
                           {".5", true, 0.5f},        {"-1.5E3", true, -1500.0f},
                           {"1.5e-3", true, 1.5e-3f}, {"1.5D3", true, 1500.0f},
                           {"1.5d-2", true, 1.5e-2f}, {"+2", true, 2.0f},
                           {"1.5+02", true, 150.0f},  {"1.5-02", true, 0.015f},
                           {"0.1", true, 0.1f},       {"3.3310270E-03", true, 3.331027e-3f},
                           {"1e-50", true, 0.0f},  // below the float range
                           {"0e99999", true, 0.0f},   {"3.5e38", false, 0},  // beyond it
                           {"abc", false, 0},         {"1.5.2", false, 0},
                           {"1e", false, 0},          {"1.5e+", false, 0},
                           {"e5", false, 0},          {".", false, 0},
                           {"-", false, 0},           {"--1", false, 0},
                           {"1.0x", false, 0},        {"inf", false, 0},
                           {"nan", false, 0},         {"'1.0'", false, 0}}) {
        SCOPED_TRACE(k.word);
        float v = 99;
        EXPECT_EQ(READ_LIST(k.word, 1, 80, v), k.ok);
        EXPECT_EQ(v, k.ok ? k.value : 99.0f);
    }
}

TEST(ListRead, ColumnsEndingEarlyAreAFailure) {
    float f = 0, g = 5;
    // A failed call is not undone: 900 has been stored by the time the second value is found
    // missing. A caller that must keep its old values has to read into copies.
    EXPECT_FALSE(READ_LIST("FREQUENCY 900", 10, 80, f, g));
    EXPECT_EQ(f, 900.0f);  // the values before the end are read
    EXPECT_EQ(g, 5.0f);
    int a, b, c;
    EXPECT_FALSE(READ_LIST("1 2", 1, 80, a, b, c));
    // The comma only closes the 1, and nothing marks a second value as null, so this fails where
    // 1,,, succeeds for three variables.
    EXPECT_FALSE(READ_LIST("1,", 1, 80, a, b));
    EXPECT_FALSE(READ_LIST("     ", 1, 80, a));
    EXPECT_FALSE(READ_LIST("", 1, 80, a));
    EXPECT_TRUE(READ_LIST("", 1, 80));  // nothing to read
}

TEST(ListRead, ColumnRangeIsClippedAndNeverLeft) {
    int a = 0, b = 0;
    EXPECT_TRUE(READ_LIST("1 2 3", 3, 3, a));
    EXPECT_EQ(a, 2);
    // Columns 2 and 3 hold 23, and the digits on either side are not looked at.
    EXPECT_TRUE(READ_LIST("12345", 2, 3, a));  // a value cut by the range
    EXPECT_EQ(a, 23);
    EXPECT_TRUE(READ_LIST("1 2", 0, 1, a));
    EXPECT_EQ(a, 1);
    EXPECT_TRUE(READ_LIST("1 2", -5, 100, a, b));
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(READ_LIST("1 2 3", 5, 4, a));   // first > last: no columns
    EXPECT_FALSE(READ_LIST("1 2 3", 9, 20, a));  // beyond the line
    // The characters after the line's end are not part of it.
    const std::string buffer = "1 2XXXX 'unclosed";
    // The view ends after three characters with no zero byte behind it, so the reader has to go by
    // the length and not search for an end.
    const std::string_view line(buffer.data(), 3);
    ASSERT_TRUE(READ_LIST(line, 1, 80, a, b));
    EXPECT_EQ(b, 2);
    std::string word;
    ASSERT_TRUE(READ_LIST(line, 1, 80, a, word));
    EXPECT_EQ(word, "2");
    // The nine characters end with the quote, and the range starts at it, so the reader meets an
    // opening quote with nothing after it.
    EXPECT_FALSE(READ_LIST(std::string_view(buffer.data(), 9), 9, 80, word));  // "'" alone
}

TEST(ListRead, ReaderGoesOnAfterEachValue) {
    // The reader keeps its place between calls, so values of different types can be taken one by
    // one, for example when a number read early tells how many follow. Column 5 is the blank after
    // WALL.
    ListReader r("WALL a b 3 m1 12.5 m2 7", 5, 120);
    Name10 p1, p2, m1, m2;
    int n = 0;
    float t1 = 0, t2 = 0;
    // The order matters: && works from left to right and stops at the first failure, so each call
    // finds the word after the previous one.
    ASSERT_TRUE(r.next(p1) && r.next(p2) && r.next(n));
    ASSERT_TRUE(r.next(m1) && r.next(t1) && r.next(m2) && r.next(t2));
    EXPECT_EQ(p2, Name10("b"));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m2, Name10("m2"));
    EXPECT_EQ(t1, 12.5f);
    EXPECT_EQ(t2, 7.0f);
    float more = 1;
    // At the end of the columns each further read fails and leaves its variable as it was.
    EXPECT_FALSE(r.next(more));
    EXPECT_EQ(more, 1.0f);
}

// ---- Formatted real fields -------------------------------------------------------

TEST(RealField, ReadsImpliedDecimalsBlanksAndExponents) {
    struct Case {
        const char* field;
        // Digits taken as decimals when the field has no point of its own.
        int d;
        float value;
    };
    // Without a point the last d digits are decimals, and the exponent is applied afterwards:
    // 15-02 with one decimal is 1.5 times 10 to the -2, or 0.015. Blanks are skipped wherever they
    // stand, so 1 2 3 is 123. A blank or empty field is zero, whereas the list reader fails on a
    // blank line.
    for (const Case& k : std::vector<Case>{{"  123", 1, 12.3f},    {"1234E+02", 3, 1.234e2f},
                                           {"  1.5", 3, 1.5f},  // a written point wins
                                           {" 1 2 3", 0, 123.0f},  {"1 2.  5", 3, 12.5f},
                                           {"     ", 1, 0.0f},     {"", 1, 0.0f},
                                           {"-12", 1, -1.2f},      {"+12", 2, 0.12f},
                                           {"  .5", 2, 0.5f},      {"0.123E+01", 3, 1.23f},
                                           {"1.5E-3", 3, 1.5e-3f}, {"15D+02", 1, 150.0f},
                                           {"15d2", 1, 150.0f},    {"1.5+02", 1, 150.0f},
                                           {"15-02", 1, 0.015f},   {"1.5E 02", 1, 150.0f},
                                           {" 45.0", 1, 45.0f},    {"  450", 1, 45.0f},
                                           {"   -5", 1, -0.5f},    {"    0", 1, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << '"' << k.field << "\" d=" << k.d);
        float v = 99;
        ASSERT_TRUE(READ_REAL_FIELD(k.field, k.d, v));
        EXPECT_EQ(v, k.value);
    }
}

TEST(RealField, AnythingElseIsAFailure) {
    // Skipped blanks and implied decimals do not make the reader lenient: a sign, point or
    // exponent without its digits is refused, as are a stray character and a number beyond the
    // float range. The variable keeps its 99.
    for (const char* field : {"abc", "1.2.3", "1-", "-", "+", ".", "E+02", "1.5E", "12x", "1,5",
                              "1.5E+", "1e999", "'1'"}) {
        SCOPED_TRACE(field);
        float v = 99;
        EXPECT_FALSE(READ_REAL_FIELD(field, 1, v));
        EXPECT_EQ(v, 99.0f);
    }
}

// ---- Round trips and robustness -------------------------------------------------

TEST(RoundTrip, WrittenRealsReadBackWithinTheirSevenDigits) {
    // Values spread over the float range, both signs, and both free-format forms.
    std::vector<float> values = {1.0f, -1.0f, 0.1f, 9999999.0f, 1e7f, 3.4e38f, 1.2e-38f, 0.5f};
    // A fixed start and unsigned arithmetic, which wraps round at 32 bits, give the same values in
    // every run.
    std::uint32_t seed = 12345;
    for (int k = 0; k < 2000; ++k) {
        seed = seed * 1664525u + 1013904223u;
        // The low part of the number gives a factor from 0.05 to just under 1.05.
        const float mantissa = float(seed % 1000000u) / 1000000.0f + 0.05f;
        // The top eight bits give an exponent from -35 to 34. With the factor above, the
        // magnitudes stay between about 5e-37 and 1.05e34, inside the normal float range.
        const int exponent = int(seed >> 24) % 70 - 35;
        values.push_back((k % 2 ? -1.0f : 1.0f) * mantissa * std::pow(10.0f, float(exponent)));
    }
    for (const float v : values) {
        SCOPED_TRACE(testing::Message() << v);
        // half a unit in the seventh digit, plus the float's own rounding when read
        const double tolerance = (5e-7 + 6e-8) * std::fabs(double(v));
        float e = 0, free_read = 0;
        // The written text has its own point, so the 7 given to the reader does not move it.
        ASSERT_TRUE(READ_REAL_FIELD(FMT_E(v, 15, 7), 7, e));
        EXPECT_NEAR(double(e), double(v), tolerance);
        // The range is the full 15 columns of a free-format real, trailing blanks included.
        ASSERT_TRUE(READ_LIST(FREE_REAL(v), 1, 15, free_read));
        EXPECT_NEAR(double(free_read), double(v), tolerance);
    }
}

TEST(Robustness, EveryShortLineIsReadWithoutFault) {
    // Every line of up to four characters over the characters the readers treat
    // specially: a reader may fail, but must not read outside the line or yield a
    // number that is not finite.
    const std::string alphabet = " ,/'\"1.eD+-a";
    // Twelve characters give 12 + 144 + 1728 + 20736 lines, and the empty one makes 22621.
    std::vector<std::string> lines = {""};
    for (std::size_t begin = 0, length = 1; length <= 4; ++length) {
        // The end is taken before the loop because the vector grows inside it. From begin to end
        // are the lines one character shorter, and each is extended by every character of the
        // alphabet.
        const std::size_t end = lines.size();
        for (std::size_t i = begin; i < end; ++i)
            for (const char c : alphabet) lines.push_back(lines[i] + c);
        begin = end;
    }
    for (const std::string& s : lines) {
        // a copy of exactly the line's size, so that a read past it is caught by tools
        const std::vector<char> exact(s.begin(), s.end());
        const std::string_view line(exact.data(), exact.size());
        int i = 0;
        // Starting from zero matters: a null value or a slash leaves a variable untouched in a
        // read that succeeds, and the check below then looks at this value.
        float x = 0, y = 0;
        Name10 n;
        std::string w;
        // Reals stand first and last with a name, an integer and a text between, so that the kinds
        // of reading follow one another within a line.
        if (READ_LIST(line, 1, 80, x, n, i, w, y)) {
            EXPECT_TRUE(std::isfinite(x)) << s;
            EXPECT_TRUE(std::isfinite(y)) << s;
        }
        float f = 0;
        if (READ_REAL_FIELD(line, 2, f)) {
            EXPECT_TRUE(std::isfinite(f)) << s;
        }
    }
}

}  // namespace
