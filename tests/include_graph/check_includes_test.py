#!/usr/bin/env python3
"""The include check on small trees made in a temporary folder."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import check_includes  # noqa: E402

ROOMS = {
    "base": [],
    "link": ["base"],
    "window/widgets": ["link"],
    "window/main_form": ["window/widgets", "link"],
}


class IncludeCheck(unittest.TestCase):
    def tree(self, files):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for path, text in files.items():
            full = os.path.join(folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        return check_includes.check(folder.name, ROOMS)

    def test_cases(self):
        sound = {
            "base/clock.h": "#pragma once\n",
            "link/link.h": '#include "clock.h"\n',
            "window/widgets/led.h": '#include "link.h"\n#include <QWidget>\n',
            "window/main_form/form.cpp": '#include "led.h"\n#include "base/clock.h"\n'
                                         '#include "ui_form.h"\n',
            "tests/window/form_test.cpp": '#include "form.h"\n',
        }
        cases = [
            ("a sound tree", {}, []),
            ("a room including one above it at a distance",
             {"base/wrong.cpp": '#include "led.h"\n'},
             ['base/wrong.cpp:1: "led.h" (window/widgets) is not below base']),
            ("a room beside the window including its form",
             {"window/widgets/knob.cpp": '#include "form.h"\n', "window/main_form/form.h": ""},
             ['window/widgets/knob.cpp:1: "form.h" (window/main_form) is not below window/widgets']),
            ("a name matching two files",
             {"link/clock.h": ""},
             ["clock.h names 2 files: base/clock.h, link/clock.h"]),
            ("an include of no file",
             {"link/link.cpp": '#include "gone.h"\n'},
             ['link/link.cpp:1: "gone.h" is no file of the sources']),
            ("a folder in no room",
             {"store/store.cpp": "\n"},
             ["store/store.cpp: its folder is in no room of the table"]),
        ]
        for name, planted, faults in cases:
            with self.subTest(name):
                self.assertEqual(self.tree({**sound, **planted}), faults)

    def test_table_naming_no_room(self):
        rooms = {"base": [], "link": ["bsae"]}
        self.assertEqual(check_includes.check(tempfile.gettempdir(), rooms),
                         ["table: link names bsae, which is no room"])


if __name__ == "__main__":
    unittest.main()
