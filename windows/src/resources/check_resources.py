#!/usr/bin/env python3
"""Checks the resources of a built Windows executable: check_resources.py EXE VERSION_TEXT"""

import sys
import unittest

import pefile

EXE, VERSION_TEXT = sys.argv[1], sys.argv[2]


def resources(pe, type_id):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == type_id:
            for name in entry.directory.entries:
                for language in name.directory.entries:
                    yield name.id, pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)

    def test_windowed_program(self):
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])

    def test_string_one_is_the_display_name(self):
        # String 1 is the second of the sixteen counted strings of block 1.
        [(block, data)] = [r for r in resources(self.pe, pefile.RESOURCE_TYPE["RT_STRING"]) if r[0] == 1]
        strings, offset = [], 0
        for _ in range(16):
            length = int.from_bytes(data[offset:offset + 2], "little")
            strings.append(data[offset + 2:offset + 2 + 2 * length].decode("utf-16-le"))
            offset += 2 + 2 * length
        self.assertEqual(strings[1], "Horavanta - Velmora")

    def test_version_block_names_the_product(self):
        self.pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
        table = self.pe.FileInfo[0][0].StringTable[0]
        self.assertEqual(table.LangID, b"040904B0")
        values = {k.decode(): v.decode() for k, v in table.entries.items()}
        self.assertEqual(values["FileVersion"], VERSION_TEXT)
        self.assertEqual(values["ProductVersion"], VERSION_TEXT)
        self.assertEqual(values["FileDescription"], "Velmora")
        self.assertEqual(values["ProductName"], "Velmora")
        self.assertTrue(values["OriginalFilename"].endswith(".scr"))
        self.assertTrue(values["LegalCopyright"])
        numbers = self.pe.VS_FIXEDFILEINFO[0]
        dotted, build = VERSION_TEXT.split("-")
        expected = [int(n) for n in dotted.split(".")] + [int(build)]
        found = [numbers.FileVersionMS >> 16, numbers.FileVersionMS & 0xFFFF,
                 numbers.FileVersionLS >> 16, numbers.FileVersionLS & 0xFFFF]
        self.assertEqual(found, expected)

    def test_icon_in_six_sizes_with_alpha(self):
        [(group_id, group)] = list(resources(self.pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"]))
        self.assertEqual(group_id, 1)
        count = int.from_bytes(group[4:6], "little")
        sizes, depths = [], []
        for i in range(count):
            entry = group[6 + 14 * i:6 + 14 * (i + 1)]
            sizes.append(entry[0] or 256)
            depths.append(int.from_bytes(entry[6:8], "little"))
        self.assertEqual(sorted(sizes), [16, 24, 32, 48, 64, 256])
        self.assertEqual(set(depths), {32})
        icons = dict(resources(self.pe, pefile.RESOURCE_TYPE["RT_ICON"]))
        self.assertEqual(len(icons), 6)
        for image in icons.values():
            self.assertTrue(image.startswith(b"\x89PNG"))
            self.assertEqual(image[25], 6, "RGBA")

    def test_manifest_runs_as_invoker_with_common_controls_6(self):
        [(manifest_id, manifest)] = list(resources(self.pe, pefile.RESOURCE_TYPE["RT_MANIFEST"]))
        self.assertEqual(manifest_id, 1)
        text = manifest.decode("utf-8")
        self.assertIn('level="asInvoker"', text)
        self.assertIn('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', text)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
