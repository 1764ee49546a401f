#!/usr/bin/env python3
"""Prints, for each application on the AT-SPI bus whose name is given, the role and name of each
of its top-level objects, one "APP<TAB>ROLE<TAB>NAME" line each, waiting up to 20 seconds for
them to appear. Run on the session bus the programs use."""

import sys
import time

import pyatspi

wanted = set(sys.argv[1:])
deadline = time.monotonic() + 20
found = {}
while time.monotonic() < deadline and set(found) != wanted:
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name not in wanted or app.name in found or app.childCount == 0:
            continue
        found[app.name] = [(child.getRoleName(), child.name)
                           for child in (app.getChildAtIndex(j) for j in range(app.childCount))
                           if child is not None]
    time.sleep(0.2)
for app, windows in sorted(found.items()):
    for role, name in windows:
        print("%s\t%s\t%s" % (app, role, name))
