// CSV: the quoting and number texts of the fields written, and the reading
// of a CSV text into records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "formats/csv.h"

namespace kravelo {
namespace {

// One case for CsvField: name labels the trace, text is the input, and field is the exact output
// expected.
struct FieldCase {
    const char* name;
    std::string text;
    std::string field;
};

// Each case is run through both CsvField and AppendCsvField. A semicolon, blanks inside, and
// non-ASCII or NUL bytes stay bare, while commas, quotes, CR and LF force quotes and a quote is
// doubled.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const FieldCase cases[] = {
        {"Empty", "", ""},
        {"Plain", "abc", "abc"},
        {"BlanksInsideStayUnquoted", "a b", "a b"},
        // A reader drops blanks and tabs at a field's ends outside quotes.
        {"BlanksAtTheEndsAreQuoted", " a b ", "\" a b \""},
        {"TabInFrontIsQuoted", "\ta", "\"\ta\""},
        {"Semicolon", "a;b", "a;b"},
        {"Comma", "a,b", "\"a,b\""},
        {"Quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"OnlyAQuote", "\"", "\"\"\"\""},
        {"Lf", "a\nb", "\"a\nb\""},
        {"Cr", "a\rb", "\"a\rb\""},
        {"CrLf", "a\r\nb", "\"a\r\nb\""},
        {"Cp1252BytesPassThrough", "\xE5\xE4\xF6", "\xE5\xE4\xF6"},
        {"Utf8PassesThrough", "k\xC3\xB6rning", "k\xC3\xB6rning"},
        {"NulByte", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"NulByteAndComma", std::string("a\0,", 3), std::string("\"a\0,\"", 5)},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvField(c.text), c.field);
        // Starting with "x," shows that AppendCsvField adds to what the string already holds
        // instead of replacing it, and it must give the same text as CsvField.
        std::string out = "x,";
        AppendCsvField(out, c.text);
        EXPECT_EQ(out, "x," + c.field);
    }
}

// The two texts expected for one value: exact comes from CsvExactNumber and real17 from
// AppendCsvReal17.
struct NumberCase {
    double value;
    const char* exact;   // CsvExactNumber
    const char* real17;  // AppendCsvReal17
};

// CsvExactNumber writes the fewest digits that read back as the value and gives "0" for the
// infinities. AppendCsvReal17 writes up to 17 significant digits and keeps -0 and the infinities,
// so 0.1 gives "0.1" against "0.10000000000000001".
TEST(CsvNumbers, ExactAndSeventeenDigitTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    const NumberCase cases[] = {
        {0.0, "0", "0"},
        {-0.0, "0", "-0"},
        {1.0, "1", "1"},
        {-2.5, "-2.5", "-2.5"},
        {0.1, "0.1", "0.10000000000000001"},
        {1.0 / 3.0, "0.3333333333333333", "0.33333333333333331"},
        {123456789.0, "123456789", "123456789"},
        {1e300, "1e+300", "1.0000000000000001e+300"},
        {1e-7, "1e-07", "9.9999999999999995e-08"},
        {5e-324, "5e-324", "4.9406564584124654e-324"},
        {inf, "0", "inf"},
        {-inf, "0", "-inf"},
    };
    for (const NumberCase& c : cases) {
        // The 17-digit text names the case, since it differs for every value in the table.
        SCOPED_TRACE(c.real17);
        EXPECT_EQ(CsvExactNumber(c.value), c.exact);
        std::string out;
        AppendCsvReal17(out, c.value);
        EXPECT_EQ(out, c.real17);
    }
    // NaN, like the infinities, is written as "0".
    EXPECT_EQ(CsvExactNumber(std::nan("")), "0");
    // The fewest digits read back as the same number.
    for (double v : {0.1, 1.0 / 3.0, 2.0 / 7.0, 1e300, 6.02214076e23, -1.5e-300})
        EXPECT_EQ(std::stod(CsvExactNumber(v)), v);
}

TEST(CsvNumbers, Integers) {
    // The int64 extremes cover the full range, including the minimum, whose magnitude has no
    // positive int64.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {-12, "-12"},
        {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    // Each integer is appended after "a," to check that it is added to the text, not written over
    // it.
    for (const auto& [v, text] : cases) {
        std::string out = "a,";
        AppendCsvInteger(out, v);
        EXPECT_EQ(out, std::string("a,") + text);
    }
}

// One read case: badLine 0 means the text must read into records; otherwise reading must throw a
// CsvError with that line and problem.
struct ReadCase {
    const char* name;
    std::string text;
    // The records, each its line and its fields, when the text reads.
    std::vector<std::pair<int64_t, std::vector<std::string>>> records;
    int64_t badLine = 0;  // when it does not
    const char* why = "";
};

TEST(ReadCsv, SplitsFieldsAndRecords) {
    using R = std::vector<std::pair<int64_t, std::vector<std::string>>>;
    const ReadCase cases[] = {
        {"Empty", "", R{}},
        {"OneField", "a", R{{1, {"a"}}}},
        {"CrLf", "a,b\r\nc,d\r\n", R{{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"Lf", "a,b\nc,d\n", R{{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"NoLastLineEnd", "a,b\nc,d", R{{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"EmptyFields", ",a,,\n", R{{1, {"", "a", "", ""}}}},
        {"BlanksAndTabsDropped", " a ,\tb\t, c d \n", R{{1, {"a", "b", "c d"}}}},
        {"BlankLinesSkipped", "a\n\r\n   \n\nb\n", R{{1, {"a"}}, {5, {"b"}}}},
        {"ByteOrderMark", "\xEF\xBB\xBFrun,x\n", R{{1, {"run", "x"}}}},
        {"LoneCrStaysInTheField", "a\rb,c\n", R{{1, {"a\rb", "c"}}}},
        {"Quoted", "\"a,b\",c\n", R{{1, {"a,b", "c"}}}},
        {"DoubledQuotes", "\"say \"\"hi\"\"\"\n", R{{1, {"say \"hi\""}}}},
        {"QuotedBlanksKept", " \" a \" ,b\n", R{{1, {" a ", "b"}}}},
        {"QuotedEmptyIsARecord", "\"\"\nx\n", R{{1, {""}}, {2, {"x"}}}},
        {"QuotedLineEnds", "\"a\nb\",c\r\nd\n", R{{1, {"a\nb", "c"}}, {3, {"d"}}}},
        {"QuotedCrLfThenCrLf", "\"a\r\nb\"\r\nc\r\n", R{{1, {"a\r\nb"}}, {3, {"c"}}}},
        {"QuoteInsideAnUnquotedField", "a\"b,c\n", R{{1, {"a\"b", "c"}}}},
        {"OpenQuote", "a\n\"b,c\nd\n", R{}, 2, "citattecknet stängs aldrig"},
        {"TextAfterQuote", "a\n\"b\"c,d\n", R{}, 2, "tecken efter ett citerat värde"},
        {"TextAfterQuoteOnALaterLine", "\"a\nb\" c\n", R{}, 2, "tecken efter ett citerat värde"},
        {"CrAloneAfterQuote", "\"a\"\rb\n", R{}, 1, "tecken efter ett citerat värde"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that reads compares each record's starting line and its fields, index by index.
        if (c.badLine == 0) {
            std::vector<CsvRecord> records;
            ASSERT_NO_THROW(records = ReadCsv(c.text));
            ASSERT_EQ(records.size(), c.records.size());
            for (std::size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(records[i].line, c.records[i].first) << i;
                EXPECT_EQ(records[i].fields, c.records[i].second) << i;
            }
        } else {
            // Only a CsvError is caught, so any other exception still fails the test.
            try {
                ReadCsv(c.text);
                ADD_FAILURE() << "read";
            } catch (const CsvError& e) {
                EXPECT_EQ(e.line(), c.badLine);
                EXPECT_EQ(e.problem(), c.why);
            }
        }
    }
}

// The trace's fields are quoted only where RFC 4180 needs it: a blank
// character stays a bare blank, as readers that keep blanks read it.
TEST(CsvField, AsIsQuotesOnlyWhatRfc4180Needs) {
    // Unlike AppendCsvField, this keeps blanks and tabs at the ends bare; commas, quotes and line
    // ends are still quoted.
    const std::pair<std::string, std::string> cases[] = {
        {" ", " "},         {" a b ", " a b "},   {"\t", "\t"}, {"a,b", "\"a,b\""},
        {"\"", "\"\"\"\""}, {"a\nb", "\"a\nb\""}, {"", ""}};
    for (const auto& [text, field] : cases) {
        std::string out = "x,";
        AppendCsvFieldAsIs(out, text);
        EXPECT_EQ(out, "x," + field) << text;
    }
}

// What is written with CsvField reads back the same.
TEST(ReadCsv, ReadsBackWhatIsWritten) {
    // The rows hold commas, quotes, line ends, a UTF-8 name, and blanks or tabs at the ends, each
    // of which CsvField must quote or double for it to survive the reader.
    const std::vector<std::vector<std::string>> rows = {
        {"run", "VehicleMass", "end_reason", "error"},
        {"a,b", "say \"hi\"", "two\r\nlines", ""},
        {"\"", ",", "x\ny", "k\xC3\xB6rning"},
        {" 5", "6\t", " ", "\t"},
    };
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (j) text += ',';
            AppendCsvField(text, row[j]);
        }
        text += "\r\n";
    }
    std::vector<CsvRecord> records;
    ASSERT_NO_THROW(records = ReadCsv(text));
    ASSERT_EQ(records.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(records[i].fields, rows[i]) << i;
    EXPECT_EQ(records[2].line, 4);  // the second row spans two lines
}

}  // namespace
}  // namespace kravelo
