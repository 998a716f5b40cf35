"""Tests of requests.py on a small wineserver log. Run from bench/: python3 -m unittest"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# One start of the program (thread 0030) while another process (thread 0024)
# presses two buttons (and sends one press and posts another message, which
# are no presses): the requests of the program's thread, a window property
# read among them, and the shows that end a count (a small window does not).
LOG = r"""0030: get_startup_info() = 0 { info={imagepath=L"C:\\bench\\QuorlDezadur.exe"} }
0030: create_window( parent=00000000, owner=00000000, atom=0000 )
0030: get_window_property( window=00010042, atom=c001 )
0030: set_window_pos( swp_flags=0040, handle=00010042, window={100,100;803,789} )
0030: get_window_property( window=00010042, atom=c001 )
0024: send_message( id=0030, type=6, flags=0, win=00020044, msg=000000f5, wparam=00000000 )
0030: get_message( flags=00000000, get_win=00000000 )
0030: get_window_property( window=00010042, atom=c001 )
0024: send_message( id=0030, type=0, flags=0, win=00020046, msg=000000f5, wparam=00000000 )
0024: send_message( id=0030, type=6, flags=0, win=00020046, msg=00000010, wparam=00000000 )
0024: send_message( id=0030, type=6, flags=0, win=00020046, msg=000000f5, wparam=00000000 )
0030: get_message( flags=00000000, get_win=00000000 )
0030: get_process_winstation( )
0030: set_user_object_info( handle=0034, flags=00000000 )
0030: enum_key( hkey=0048, index=0 )
0030: get_window_property( window=00010050, atom=c001 )
0030: set_window_pos( swp_flags=0040, handle=00010052, window={0,0;20,20} )
0030: set_window_pos( swp_flags=0041, handle=00010050, window={100,100;803,789} )
0030: get_window_property( window=00010050, atom=c001 )
"""


def counts(*args):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "server.log")
        with open(path, "w", encoding="utf-8") as f:
            f.write(LOG)
        out = subprocess.run([sys.executable, os.path.join(HERE, "requests.py"), *args[:-1], path,
                              args[-1]], check=True, capture_output=True, text=True).stdout
    return {f[2]: int(f[3]) for f in (line.split() for line in out.splitlines())}


class Requests(unittest.TestCase):
    def test_from_the_start_to_the_first_window_shown(self):
        self.assertEqual(counts("QuorlDezadur.exe=program"), {
            "requests": 5, "windows": 1, "classes": 0, "display_checks": 0, "property_reads": 1,
            "other": 3})

    def test_from_a_press_to_the_next_window_shown(self):
        # From the second BM_CLICK: the first window shown after it is the
        # large one, and the small one before it does not end the count.
        self.assertEqual(counts("--after-presses", "2", "QuorlDezadur.exe=program"), {
            "requests": 7, "windows": 0, "classes": 0, "display_checks": 1, "property_reads": 1,
            "other": 3})

    def test_a_program_never_shown_counts_nothing(self):
        self.assertEqual(counts("--after-presses", "3", "QuorlDezadur.exe=program"), {"requests": 0})


if __name__ == "__main__":
    unittest.main()
