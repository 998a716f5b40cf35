"""Tests that the hand-made reference (handmade.cpp) shows what the program's
layouts hold. Run from bench/: python3 -m unittest

The reference carries its texts as C string literals; the program reads them
from app/Unit1.layout and app/Unit2.layout. A text that drifts from its layout
makes the reference lay out another text than the program does.
"""

import os
import re
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
APP = os.path.join(HERE, "..", "app")

QUOTED = re.compile(r"'((?:[^']|'')*)'")


def layout_lines(layout, obj):
    """The Lines of one object of a layout, with each `+` continuation joined."""
    with open(os.path.join(APP, layout), encoding="utf-8") as f:
        text = f.read()
    start = text.index("Lines = (", text.index("object %s:" % obj)) + len("Lines = (")
    lines, joined = [], False
    for line in text[start:text.index(")\n", start)].splitlines():
        line = line.strip()
        if not line:
            continue
        item = "".join(q.replace("''", "'") for q in QUOTED.findall(line))
        if joined:
            lines[-1] += item
        else:
            lines.append(item)
        joined = line.endswith("+")
    return lines


def c_string(name):
    """The value of `constexpr char <name>[] = "..." "...";` in handmade.cpp."""
    with open(os.path.join(HERE, "handmade.cpp"), encoding="utf-8") as f:
        source = f.read()
    body = source[source.index("constexpr char %s[] =" % name):]
    body = body[:re.search(r'"\s*;', body).end()]  # a ";" inside a literal does not end it
    pieces = re.findall(r'"((?:[^"\\]|\\.)*)"', body)
    escapes = {"\\\\": "\\", '\\"': '"', "\\r": "\r", "\\n": "\n"}
    return "".join(re.sub(r"\\.", lambda m: escapes[m.group(0)], p) for p in pieces)


class Texts(unittest.TestCase):
    CASES = [("kMainText", "Unit1.layout"), ("kInstallerText", "Unit2.layout")]

    def test_each_memo_as_its_layout_joins_it(self):
        # The memo ends every line with a line break, the last one too.
        for name, layout in self.CASES:
            with self.subTest(name=name):
                expected = "".join(line + "\r\n" for line in layout_lines(layout, "Memo1"))
                self.assertEqual(c_string(name), expected)

    def test_the_layouts_are_read_whole(self):
        # A reader that stopped early would compare too little on both sides.
        self.assertEqual(len(layout_lines("Unit1.layout", "Memo1")), 7)
        self.assertEqual(layout_lines("Unit2.layout", "Memo1")[-1],
                         "Thanks for playing the mod, and have fun with it! ")


if __name__ == "__main__":
    unittest.main()
