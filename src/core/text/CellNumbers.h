#pragma once

#include "text/DocumentEncoding.h"

#include <QLocale>

#include <optional>
#include <string_view>

// Reads the number a cell holds, for sorting numbers by value. A cell holds a
// number when its whole text, without blanks around it, is one in the
// locale's own form (its grouping and decimal mark) or in the plain form
// with "." or "," as the decimal mark: "1.5", "1,5", "-3", "+2", "1e3".
// The locale's form is tried first, so "1,234" is 1234 where "," groups
// thousands. Infinity, "nan" and numbers beyond the range of a double are
// text.
class CellNumbers {
public:
    // Cells are read in `encoding`.
    explicit CellNumbers(const QLocale& locale = QLocale(), DocumentEncoding encoding = {});

    std::optional<double> value(std::string_view bytes) const;

private:
    QLocale locale_;
    DocumentEncoding encoding_;
    char decimalMark_; // the locale's, when it is "." or ","; else 0
};
