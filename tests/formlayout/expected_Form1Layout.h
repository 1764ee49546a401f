// Generated from tests/formlayout/fixture.ui by cmake/FormLayout.cmake at build time; edit the form instead.
#pragma once
#include "FormLayout.h"

namespace FixtureForm {

// Identifiers count up from 100 in the row order of controls; tabOrder refers to controls by these
// values.
enum : int {
    Picture1 = 100,
    Label1 = 101,
    from = 102,
    Text1 = 103,
    Command1 = 104,
};

// Command1 starts at 1380 and is 375 high, so it ends at 1755, within the form's 1800.
inline constexpr ControlLayout controls[] = {
    {"Picture1", Picture1, ControlKind::Picture, "", 240, 0, 1500, 300, 0xffffff},
    {"Label1", Label1, ControlKind::Label, "From:", 120, 360, 495, 255, 0xffffff},
    {"from", from, ControlKind::LineEdit, "", 720, 360, 1935, 255, 0xffffff},
    {"Text1", Text1, ControlKind::TextBox, "", 120, 720, 2760, 600, 0xffffff},
    {"Command1", Command1, ControlKind::Button, "Exit and Save", 120, 1380, 1815, 375, 0xffffff},
};

// Holds identifiers, not row indexes: Text1 comes before from despite its later row, and Picture1
// and Label1 are left out.
inline constexpr int tabOrder[] = {Text1, from, Command1, };

// Must follow both arrays, since its initializer names them.
inline constexpr FormLayout form = {
    "Fixture - Form", 3000, 1800, 0xffffff, 0x302010, controls, tabOrder,
};

} // namespace FixtureForm
