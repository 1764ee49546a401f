#!/usr/bin/env bash
# cmake/FormLayout.cmake on small forms, without any Windows build: fixture.ui must give exactly
# expected_Form1Layout.h (twips, kinds, a promoted box, colours, the tab order), and each broken
# form a failure that names what is wrong, never a table guessed at.
#   form_layout_fixture.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(realpath "$1")
work=$2
here=$src/tests/formlayout
mkdir -p "$work"
failures=0
generate() {  # UI OUTPUT: the script's own output and status
    cmake -DUI="$1" -DOUTPUT="$2" -DNAMESPACE=FixtureForm -P "$src/cmake/FormLayout.cmake" 2>&1
}

if generate "$here/fixture.ui" "$work/Form1Layout.h" >"$work/fixture.log" && cmp -s "$work/Form1Layout.h" "$here/expected_Form1Layout.h"; then
    echo "ok   fixture.ui gives the expected table"
else
    echo "FAIL fixture.ui:"; cat "$work/fixture.log"; diff "$here/expected_Form1Layout.h" "$work/Form1Layout.h" || true
    failures=$((failures + 1))
fi

# Each broken form: a sed edit of the fixture, and the words its failure must hold.
broken() {
    local name=$1 edit=$2 words=$3 out
    sed "$edit" "$here/fixture.ui" >"$work/$name.ui"
    # CMake folds its messages; the words are looked for in them unfolded.
    if out=$(generate "$work/$name.ui" "$work/$name.h" | tr -s ' \n' '  '); then
        echo "FAIL $name: no failure"; failures=$((failures + 1))
    elif ! grep -q "$words" <<<"$out"; then
        echo "FAIL $name: the failure does not say \"$words\":"; echo "$out"; failures=$((failures + 1))
    else
        echo "ok   $name fails: $words"
    fi
}
broken unknown_control 's/class="QPushButton"/class="QCheckBox"/' "no Windows control for a QCheckBox"
broken tab_stop_of_nothing 's/<tabstop>from<\/tabstop>/<tabstop>nobody<\/tabstop>/' "names nobody, which is no control"
broken no_tab_order '/<tabstop>/d' "no tab order"
broken no_geometry '/<widget class="QLineEdit"/,/<\/property>/{/<property name="geometry">/,/<\/property>/d}' "from has no geometry"
broken nested_control 's/<widget class="QLineEdit" name="from">/<widget class="QWidget" name="group"><widget class="QLineEdit" name="from">/; s/<widget class="PromotedTextBox"/<\/widget>&/' "is not a plain child of the window"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
