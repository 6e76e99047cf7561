/*
 * Checks how decoded texts become statement parameters. canonical_number trims and normalises a
 * decimal number or gives nullopt; whole_number works on that canonical form, not on raw text, and
 * drops a fraction made of zeros. The parameter functions give the text to send, or throw a
 * DatabaseError that names the value and the column. All of it is done on text, so a number's
 * length and scale survive.
 */
#include "backoffice/number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backoffice/database_error.h"

namespace tarvelo {
namespace {

// Blanks and control characters around the number go, leading zeros shrink to at least one digit,
// and the fraction stays as written: "-00.50" gives "-0.50". A zero loses its minus sign, so
// "-0.00" gives "0.00". A point needs a digit on both sides, and only ASCII digits count. The 26
// nines would overflow a 64-bit integer.
TEST(CanonicalNumber, AcceptsOnlyTheDecimalForm) {
  const struct {
    std::string text;
    std::optional<std::string> canonical;
  } cases[] = {
      {"123", "123"},
      {"000123", "123"},
      {"0", "0"},
      {"0000", "0"},
      {"-0", "0"},
      {"-000", "0"},
      {"-0.00", "0.00"},
      {"-00.50", "-0.50"},
      {"-12", "-12"},
      {"0000000012.34", "12.34"},
      {"1.500", "1.500"},
      {"12345678901234", "12345678901234"},
      {"99999999999999999999999999", "99999999999999999999999999"},
      {"  7  ", "7"},
      {"\t\r\n 42\x01", "42"},
      {" -3.0 ", "-3.0"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {".5", std::nullopt},
      {"5.", std::nullopt},
      {"+12", std::nullopt},
      {"1e3", std::nullopt},
      {"1E3", std::nullopt},
      {"NaN", std::nullopt},
      {"Infinity", std::nullopt},
      {"-Infinity", std::nullopt},
      {"1,5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"- 1", std::nullopt},
      {"--1", std::nullopt},
      {"0x1A", std::nullopt},
      {"1_000", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical_number(c.text), c.canonical) << '"' << c.text << '"';
  }
}

TEST(NumberParameter, NamesTheValueAndTheColumn) {
  EXPECT_EQ(number_parameter(" 0042 ", "pcf_item"), "42");
  try {
    // The column name serves the message only; FAIL is reached just when nothing was thrown.
    number_parameter("12a", "dcf_numero_cupom");
    FAIL() << "12a passed";
  } catch (const DatabaseError& error) {
    EXPECT_STREQ(error.what(), "\"12a\" is not a valid number for dcf_numero_cupom");
  }
}

// Zeros before the point are kept ("120.0" gives "120"), and a fraction with any other digit is
// refused, not rounded.
TEST(WholeNumber, DropsOnlyAFractionOfZeros) {
  const struct {
    std::string text;
    std::optional<std::string> whole;
  } cases[] = {
      {"7", "7"},
      {"7.00", "7"},
      {"007.0", "7"},
      {"-0.0", "0"},
      {"-7.000", "-7"},
      {" 0042.0 ", "42"},
      {"120.0", "120"},
      {"7.5", std::nullopt},
      {"0.001", std::nullopt},
      {"-7.10", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto canonical = canonical_number(c.text);
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(canonical) << '"' << c.text << '"';
    const auto whole = whole_number(*canonical);
    // Made an optional string first, so that both sides of the comparison have the same type.
    EXPECT_EQ(whole ? std::optional<std::string>(*whole) : std::nullopt, c.whole)
        << '"' << c.text << '"';
  }
}

TEST(WholeNumberParameter, NamesTheValueAndTheColumn) {
  EXPECT_EQ(whole_number_parameter("42.000", "dcf_empresa"), "42");
  try {
    whole_number_parameter("7.50", "dcf_empresa");
    FAIL() << "7.50 passed";
  } catch (const DatabaseError& error) {
    EXPECT_STREQ(error.what(), "\"7.50\" is not a whole number for dcf_empresa");
  }
}

// Unlike a number, a text passes unchanged, with its outer blanks and quotes.
TEST(TextParameter, RefusesANulByteNamingTheValueAndTheColumn) {
  EXPECT_EQ(text_parameter(" AB 'x' ", "dcf_serie_ecf"), " AB 'x' ");
  try {
    // The length 6 is needed: built from the literal alone, the string would end at the NUL and
    // hold just "AB". The message shows that byte as \x00.
    text_parameter(std::string("AB\0XYZ", 6), "dcf_serie_ecf");
    FAIL() << "a NUL passed";
  } catch (const DatabaseError& error) {
    EXPECT_STREQ(error.what(),
                 "\"AB\\x00XYZ\" is not a valid text for dcf_serie_ecf: it holds a NUL byte");
  }
}

}  // namespace
}  // namespace tarvelo
