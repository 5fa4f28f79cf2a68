#!/usr/bin/env python3
"""Tests of scripts/check-modules on small trees of modules."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parent / "check-modules"

# Module b offers b/b.h; module c offers c/c.h; module a declares b publicly,
# c privately and t for its tests only.
MANIFEST = [
    ("a", "hv_a", "-", "hv_b", "hv_c", "hv_t"),
    ("b", "hv_b", "-", "", "", ""),
    ("c", "hv_c", "-", "", "", ""),
    ("t", "hv_t", "-", "", "", ""),
    ("n", "hv_n", "-", "", "", ""),
]
BASE_FILES = {
    "b/b.h": "",
    "c/c.h": "",
    "c/c_internal.h": "",
    "t/t.h": "",
    "n/n.h": "",
}


def check(files):
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        for path, text in {**BASE_FILES, **files}.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        build = root / "build"
        build.mkdir()
        (build / "modules.tsv").write_text(
            "".join("\t".join([str(root / fields[0]), *fields[1:]]) + "\n" for fields in MANIFEST))
        done = subprocess.run([sys.executable, str(CHECK), str(build), str(root)], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckModules(unittest.TestCase):
    def test_includes_within_the_declared_lists_pass(self):
        code, output = check({
            "a/a.h": '#include "b/b.h"\n',
            "a/a.cpp": '#include "a/a.h"\n#include "c/c.h"\n',
            "a/a_internal.h": '#include "c/c.h"\n',
            "a/a_test.cpp": '#include "a/a_internal.h"\n#include "t/t.h"\n#include <vector>\n#include "missing.h"\n',
            "a/test_helpers.h": '#include "t/t.h"\n',
            "a/other_test.cpp": '#include "a/test_helpers.h"\n',
        })
        self.assertEqual(code, 0, output)

    def test_each_fault_names_file_line_and_the_list_to_add_to(self):
        cases = [
            ({"a/a.cpp": '\n#include "n/n.h"\n'}, "a/a.cpp:2: includes n/n.h of hv_n, which hv_a does not declare"
                                                   " (add it to PRIVATE_DEPS)"),
            ({"a/a.h": '#include "c/c.h"\n'}, "a/a.h:1: includes c/c.h of hv_c, which hv_a does not declare"
                                              " (add it to DEPS)"),
            ({"a/a.cpp": '#include "t/t.h"\n'}, "a/a.cpp:1: includes t/t.h of hv_t"),
            ({"a/a_test.cpp": '#include "n/n.h"\n'}, "(add it to TEST_DEPS)"),
            # A private header is for its own module alone.
            ({"a/a.cpp": '#include "c/c_internal.h"\n'}, "a/a.cpp:1: includes c/c_internal.h, a private header of hv_c"),
            # The module of a public header that reaches one of its own
            # private headers is held to DEPS there too.
            ({"b/b.h": '#include "b/b_helpers.h"\n', "b/b_helpers.h": '#include "c/c.h"\n',
              "a/a.cpp": '#include "b/b.h"\n'},
             "b/b_helpers.h:1: includes c/c.h of hv_c, which hv_b does not declare (add it to DEPS)"),
        ]
        for files, expected in cases:
            with self.subTest(expected=expected):
                code, output = check(files)
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)

    def test_a_missing_manifest_is_an_error_of_its_own(self):
        with tempfile.TemporaryDirectory() as folder:
            done = subprocess.run([sys.executable, str(CHECK), folder], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn("modules.tsv", done.stderr)


if __name__ == "__main__":
    unittest.main()
