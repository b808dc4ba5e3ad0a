#pragma once

#include "base/WorkProgress.h"
#include "table/CellTable.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// What a filter asks of one cell. Texts are compared with the cell's shown
// text (decoded in the document's encoding); numbers are read by the rule of
// the sort's "Compare Numbers by Value" (CellNumbers), and a cell that holds
// no number meets no number condition.
enum class FilterKind {
    Equals,            // the whole text (an empty text: the cell is empty)
    Contains,          // an empty text: every cell
    BeginsWith,        // an empty text: every cell
    RegularExpression, // a match anywhere in the text, with CellRegex's budget
    IsEmpty,
    NumberEquals,
    NumberLess,
    NumberLessOrEqual,
    NumberGreater,
    NumberGreaterOrEqual,
    NumberBetween, // number <= value <= upTo
    OneOf,         // the cell's stored bytes are one of `values` (the ticked list)
};

struct FilterCondition {
    int column = 0;
    FilterKind kind = FilterKind::Equals;
    QString text;
    bool matchCase = false;
    double number = 0;
    double upTo = 0;
    std::vector<std::string> values;
};

// The conditions of a filter: a row is shown when its cells meet all of them.
class RowFilter {
public:
    const std::vector<FilterCondition>& conditions() const { return conditions_; }
    bool isEmpty() const { return conditions_.empty(); }
    // Narrows the filter by one more condition.
    void add(FilterCondition condition) { conditions_.push_back(std::move(condition)); }
    // The column's conditions become `conditions` (none: the column is free).
    void setColumn(int column, std::vector<FilterCondition> conditions);
    void clear() { conditions_.clear(); }
    bool filtersColumn(int column) const;
    // The columns the conditions are on, in their order, once each.
    std::vector<int> columns() const;
    // Columns came in before `column`, or went from it on: the conditions
    // follow theirs, and those on a column that went are dropped.
    void columnsInserted(int column, int count);
    void columnsRemoved(int column, int count);
    std::vector<FilterCondition> conditionsOf(int column) const;

private:
    std::vector<FilterCondition> conditions_;
};

// The rows the filter shows, ascending: the fixed row always, and each row
// below it whose cells meet every condition. Reads the table only, so it may
// run beside the window; a large table is read on both cores. A regular
// expression that spends its budget on a cell raises ExpressionTooComplex
// with that cell, one that does not compile matches nothing.
std::vector<int> filteredRows(const CellTable& table, const RowFilter& filter,
                              WorkProgress& progress = WorkProgress::unwatched());

// A column's different stored texts below the fixed row and how many rows
// hold each, in the order of their bytes: the list the user ticks values in.
// With `rows` (ascending table rows), only those rows are counted: a
// spreadsheet lists the values of the rows that the other columns' conditions
// show.
struct ValueCount {
    std::string text;
    std::int64_t count = 0;
};
std::vector<ValueCount> distinctValues(const CellTable& table, int column,
                                       WorkProgress& progress = WorkProgress::unwatched(),
                                       const std::vector<int>* rows = nullptr);

// The cells of `rect` in the listed rows that lie within it, as a table of
// their own in the same encoding, one row after another from row 0: what
// Copy of a block takes while a filter hides rows.
CellTable shownBlock(const CellTable& table, const GridRect& rect, const std::vector<int>& rows);
