"""End-to-end tests of the release archive (the build's `package` target):
what it holds, and the program run from it.

The archive is unpacked into a fresh folder on drive C: of the Wine prefix,
as a person unpacks it, and the program is started from there; nothing of
the build's dist folder is used for the run.

Run one test as `python3 test_package.py Archive.test_layout`; CTest runs
each as e2e.<name> (tests/e2e/CMakeLists.txt). Besides what harness.py
needs, QD_PACKAGE (the archive) and QD_VERSION (the project's version);
QD_PACKAGE_SIGNED=1 when the archive's program must carry an Authenticode
signature (scripts/signing.sh runs these tests on a signed archive), else
it must carry none.
"""

import os
import shutil
import struct
import tempfile
import unittest
import zipfile

from harness import ctest
from test_installer import InstallerShown, read_bytes

EXE = "QuorlDezadur.exe"
DATA = "quorldata/a_antipoison.uti"
README = "ReadMe.txt"
FIXED_FILE_INFO = struct.pack("<I", 0xFEEF04BD)


def archive_path(test):
    path = os.environ.get("QD_PACKAGE")
    if not path or not os.path.isfile(path):
        test.fail("the release archive %r is missing: build the `package` target "
                  "(scripts/setup.sh does) before the tests" % path)
    return path


def split_signature(exe):
    """A PE file as (image, certificate table): the table that Authenticode
    signing appends (None if there is none), and the rest, with what signing
    writes into the headers zeroed (the CheckSum and the table's data
    directory entry)."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", exe, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    entry = directories + 8 * 4  # IMAGE_DIRECTORY_ENTRY_SECURITY
    offset, size = struct.unpack_from("<II", exe, entry)
    table = exe[offset:offset + size] if size else None
    image = bytearray(exe[:offset] if size else exe)
    image[optional + 64:optional + 68] = bytes(4)
    image[entry:entry + 8] = bytes(8)
    return bytes(image), table


def fixed_file_version(exe):
    """FILEVERSION of a program's version resource, as four numbers."""
    at = exe.find(FIXED_FILE_INFO)
    if at < 0:
        return None
    most, least = struct.unpack_from("<II", exe, at + 8)
    return (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)


def version_string(exe, key):
    """A value of the version resource's string table (UTF-16, after its
    key and the padding to a 32-bit boundary), or None."""
    at = exe.find((key + "\0").encode("utf-16-le"))
    if at < 0:
        return None
    at += 2 * (len(key) + 1)
    while exe[at:at + 2] == b"\0\0":
        at += 2
    end = at
    while exe[end:end + 2] != b"\0\0":
        end += 2
    return exe[at:end].decode("utf-16-le")


class Archive(unittest.TestCase):
    """The archive itself: its name, entries, program and readme."""

    def setUp(self):
        self.path = archive_path(self)
        self.version = os.environ.get("QD_VERSION")
        if not self.version:
            self.fail("QD_VERSION is not set: run the tests through ctest")
        with zipfile.ZipFile(self.path) as archive:
            self.assertIsNone(archive.testzip(), "an entry fails its CRC check")
            self.names = archive.namelist()
            self.files = {info.filename: archive.read(info)
                          for info in archive.infolist() if not info.is_dir()}

    @ctest("package_layout")
    def test_layout(self):
        # The folder as the program reads it: the data folder beside the
        # .exe, at the top of the archive. Zip names use forward slashes;
        # a backslash would make a file named "quorldata\a_antipoison.uti".
        self.assertEqual(sorted(self.files), sorted([EXE, DATA, README]))
        self.assertEqual(len(self.names), len(set(self.names)), "no entry twice")
        for name in self.names:
            self.assertNotIn("\\", name)
            self.assertFalse(name.startswith("/") or ".." in name.split("/"), name)
        dist = os.environ["QD_DIST_DIR"]
        built = read_bytes(os.path.join(dist, EXE))
        self.assertTrue(split_signature(built)[1] is None, "dist's program is signed")
        if os.environ.get("QD_PACKAGE_SIGNED") == "1":
            self.assert_signed_copy(self.files[EXE], built)
        else:
            self.assertTrue(split_signature(self.files[EXE])[1] is None,
                            "the archive's program is signed (QD_PACKAGE_SIGNED is not 1)")
            self.assertEqual(self.files[EXE], built,
                             "the archive's program is not the one this build made")
        self.assertEqual(self.files[DATA], read_bytes(os.path.join(dist, *DATA.split("/"))),
                         "the archive's modification file is not the shipped one")

    def assert_signed_copy(self, packed, built):
        # The build's program, signed: the table at its end is the file's
        # last part, starts on an 8-byte boundary (zeros pad up to it) and
        # holds one WIN_CERTIFICATE of PKCS#7 signed data (revision 2.0,
        # type 2), padded to 8 bytes.
        image, table = split_signature(packed)
        self.assertIsNotNone(table, "the archive's program is not signed")
        self.assertEqual(len(image) + len(table), len(packed), "the table ends the file")
        self.assertEqual(len(image) % 8, 0, "the table starts on an 8-byte boundary")
        length, revision, kind = struct.unpack_from("<IHH", table)
        self.assertEqual((revision, kind), (0x0200, 0x0002), "WIN_CERTIFICATE revision, type")
        self.assertEqual((length + 7) // 8 * 8, len(table), "one certificate in the table")
        unsigned = split_signature(built)[0]
        padding = len(image) - len(unsigned)
        self.assertTrue(0 <= padding < 8, "%d bytes between the program and its table" % padding)
        self.assertEqual(image, unsigned + bytes(padding),
                         "the archive's program is not the one this build made, signed")

    @ctest("package_version")
    def test_version_in_name_and_program(self):
        self.assertEqual(os.path.basename(self.path),
                         "QuorlDezadur-%s-win64.zip" % self.version)
        numbers = tuple(int(n) for n in self.version.split("."))
        numbers += (0,) * (4 - len(numbers))
        exe = self.files[EXE]
        self.assertEqual(fixed_file_version(exe), numbers, "FILEVERSION")
        self.assertEqual(version_string(exe, "FileVersion"), self.version)
        self.assertEqual(version_string(exe, "ProductVersion"), self.version)
        self.assertIn(b'name="QuorlDezadur" version="%s"' % ".".join(map(str, numbers)).encode(),
                      exe, "the manifest's assembly version")

    @ctest("package_readme")
    def test_readme(self):
        data = self.files[README]
        text = data.decode("ascii")
        self.assertTrue(data.endswith(b"\r\n"), "the last line ends with CRLF")
        self.assertNotIn(b"\n", data.replace(b"\r\n", b""), "a line ends with LF alone")
        self.assertNotIn(b"\r", data.replace(b"\r\n", b""), "a line ends with CR alone")
        self.assertEqual(text.splitlines()[0], "Quorl Dezadur %s" % self.version)
        for fact in ("quorldata\\a_antipoison.uti", '"Install Mod"', "override folder",
                     "delete a_antipoison.uti"):
            self.assertIn(fact, text)


class Unpacked(InstallerShown):
    """The main road, from the unpacked archive: start, "Install Mod", OK,
    a typed target, Install, OK, and the file is there."""

    def copy_dist(self, exe_name=EXE):
        # In place of the dist folder: the archive, unpacked into a folder
        # of drive C: with a blank in its name.
        drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        self.folder = tempfile.mkdtemp(prefix="Quorl Dezadur ", dir=drive_c)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        with zipfile.ZipFile(archive_path(self)) as archive:
            archive.extractall(self.folder)
        self.require(os.path.join(self.folder, exe_name), "the program in the archive")
        return exe_name

    @ctest("package_install")
    def test_install_from_the_unpacked_archive(self):
        self.assertTrue(self.program.win_exe.upper().startswith("C:\\QUORL DEZADUR "),
                        self.program.win_exe)
        self.install_to_typed_target()


if __name__ == "__main__":
    unittest.main()
