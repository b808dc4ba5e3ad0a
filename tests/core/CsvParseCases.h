#pragma once

#include "CsvTestSupport.h"

#include <string>

// The parser's table of edge cases: input bytes, parsed with ';' and '"',
// and the rows they give. Whatever else reads rows (the row index, the
// parse on two threads) is checked against the same table.
namespace csvtest {

using namespace std::string_literals;

struct ParseCase {
    std::string input;
    Rows rows;
};

inline const ParseCase parseCases[] = {
    {""s, {}},
    {"\r\n"s, {}},
    {"a;b;c"s, {{"a", "b", "c"}}},
    {"a;b;c\r\n\r\n\r\n"s, {{"a", "b", "c"}}},
    {"a;b;"s, {{"a", "b", ""}}},
    {";"s, {{"", ""}}},
    {"\r\n\r\na;b"s, {{}, {}, {"a", "b"}}},
    {"a\r\n\r\nb"s, {{"a"}, {}, {"b"}}},
    {"a\n\rb"s, {{"a"}, {}, {"b"}}},
    {"a\rb\nc\r\nd"s, {{"a"}, {"b"}, {"c"}, {"d"}}},
    {"\"a;b\";c"s, {{"a;b", "c"}}},
    {"\"a\"\"b\""s, {{"a\"b"}}},
    {"\"a\r\nb\";c"s, {{"a\r\nb", "c"}}},
    {"\"abc\"def;g"s, {{"abcdef", "g"}}},
    {"\"a\" ;b"s, {{"a ", "b"}}},
    {"\"a\"b\"c\";d"s, {{"ab\"c\"", "d"}}},
    {"a\"b;c"s, {{"a\"b", "c"}}},
    {"a\"\"b"s, {{"a\"\"b"}}},
    {" \"a\" ;b"s, {{" \"a\" ", "b"}}},
    {"\"abc"s, {{"abc"}}},
    {"\"ab\r\ncd"s, {{"ab\r\ncd"}}},
    {"\""s, {{""}}},
    {"\"\""s, {{""}}},
    {"\"\"\""s, {{"\""}}},
    {"\"\"abc\""s, {{"abc\""}}},
    {"a;\"\";b"s, {{"a", "", "b"}}},
    {"\0;b"s, {{"\0"s, "b"}}},
    // A byte-order mark is text like any other.
    {"\xEF\xBB\xBF"
     "a;b"s,
     {{"\xEF\xBB\xBF"
       "a",
       "b"}}},
    // Input that ends right after a doubled quote, a CR, or a delimiter.
    {"\"a\"\""s, {{"a\""}}},
    {"a\r"s, {{"a"}}},
    {"a\r\nb;"s, {{"a"}, {"b", ""}}},
    {"\t a \t;\xFF\x80"s, {{"\t a \t", "\xFF\x80"}}},
};

} // namespace csvtest
