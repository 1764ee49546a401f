#pragma once
// Helpers for the suites' tables of cases. Each row is a struct whose first member is its `name`:
// a table instantiated with RowName<Row> names its cases by it, and a failing case prints as that
// name rather than as the row's bytes. A suite whose rows sit in its own namespace brings
// PrintTo in with `using table_rows::PrintTo;` there, so that GoogleTest finds it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace table_rows {

template <class Row>
    requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

template <class Row>
std::string RowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

} // namespace table_rows
