#pragma once

#include <stdexcept>
#include <string>

// The one error type that handlers let escape. Its message carries the
// platform's wording; the application shows it in the default error box.
class TabrixError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // "Cannot open file \"%s\". %s" with the path and strerror(errnum).
    static TabrixError cannotOpen(const std::string& path, int errnum);
    // "Cannot create file \"%s\". %s" with the path and strerror(errnum).
    static TabrixError cannotCreate(const std::string& path, int errnum);
    static TabrixError streamRead();
    // "Stream write error", and with an errnum its strerror() as the reason
    // after a full stop, as "Cannot create file" gives it.
    static TabrixError streamWrite(int errnum = 0);
    // "Unable to write to %s".
    static TabrixError unableToWrite(const std::string& path);
    // "'%s' is not a valid integer value".
    static TabrixError notValidInteger(const std::string& text);
};

// A file holds more than a table can: more rows or fields in a row than an
// index counts, or a row of more text than its cell ends can mark. Whoever
// knows the file's name turns it into TabrixError::cannotOpen(path, EFBIG).
class TableTooLarge : public std::length_error {
public:
    TableTooLarge() : std::length_error("table too large") {}
};

// The default error box's rule: a full stop is appended when the last
// character sorts after the full stop, as letters and digits do.
std::string withFullStop(const std::string& message);
