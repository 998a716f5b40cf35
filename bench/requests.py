"""Counts what a program asks of the wineserver before its window shows.

Reads a wineserver debug log (wineserver -f -d2) in which each program named
on the command line was started at least once, and prints, for the last start
of each, lines for the raw figures of run.sh (bench/raw.py reads them):

    server <name> <what> <count>

where <what> is: requests (all requests of the program's first thread from
its start to the request that shows its first window of at least 64 x 64
pixels; with --after-presses N, from the N-th press of a button that another
process posts after the program's start, a BM_CLICK, to the request that
shows a window of that size after it), windows (create_window requests among them), classes
(create_class), display_checks (the three-request sequence
get_process_winstation, set_user_object_info, enum_key with which Wine
checks its display settings before monitor and DPI work), property_reads
(get_window_property) and other (requests in none of these groups).

Usage: python3 requests.py [--after-presses N] <server log> <exe file name>=<name>...
"""

import re
import sys

REQUEST = re.compile(r"^([0-9a-f]{4,8}): ([a-z_]+)\( ")
SHOW = re.compile(r"swp_flags=([0-9a-f]+).*?window=\{(-?\d+),(-?\d+);(-?\d+),(-?\d+)\}")
IMAGE = re.compile(r'imagepath=L"([^"]*)"')
# A posted message (type 6, MSG_POSTED) of BM_CLICK, as another process's
# PostMessage gives it to the server.
PRESS = re.compile(r"^([0-9a-f]{4,8}): send_message\( .*\btype=6, .*\bmsg=000000f5\b")


def main():
    args = sys.argv[1:]
    presses = 0
    if args[:1] == ["--after-presses"]:
        presses = int(args[1])
        args = args[2:]
    log_path = args[0]
    names = dict(arg.split("=", 1) for arg in args[1:])
    starts = {}  # thread id -> name, for the first thread of each program
    requests = {}  # thread id -> list of request names (until its window shows)
    waiting = {}  # thread id -> presses still to come before the count starts
    shown = set()
    order = []
    with open(log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            if "get_startup_info() = 0" in line:
                tid = line.split(":", 1)[0]
                image = IMAGE.search(line)
                if image:
                    exe = image.group(1).rsplit("\\", 1)[-1]
                    if exe in names:
                        starts[tid] = names[exe]
                        requests[tid] = [] if presses else ["init_first_thread",
                                                            "get_startup_info"]
                        waiting[tid] = presses
                        order.append(tid)
                continue
            if PRESS.match(line):
                # A press by another process counts for the programs started
                # before it whose count has not begun.
                for t in waiting:
                    if waiting[t] > 0 and t not in shown:
                        waiting[t] -= 1
                continue
            m = REQUEST.match(line)
            if not m:
                continue
            tid, request = m.group(1), m.group(2)
            if tid not in starts or tid in shown or waiting[tid] > 0:
                continue
            requests[tid].append(request)
            if request == "set_window_pos":
                s = SHOW.search(line)
                if s and int(s.group(1), 16) & 0x0040:  # SWP_SHOWWINDOW
                    width = int(s.group(4)) - int(s.group(2))
                    height = int(s.group(5)) - int(s.group(3))
                    if width >= 64 and height >= 64:
                        shown.add(tid)
    last = {}
    for tid in order:
        if tid in shown:
            last[starts[tid]] = tid
    for name in names.values():
        if name not in last:
            print("server %s requests 0" % name)
            continue
        seq = requests[last[name]]
        checks = 0
        i = 0
        while i + 2 < len(seq):
            if seq[i:i + 3] == ["get_process_winstation", "set_user_object_info", "enum_key"]:
                checks += 1
                i += 3
            else:
                i += 1
        windows = seq.count("create_window")
        classes = seq.count("create_class")
        props = seq.count("get_window_property")
        print("server %s requests %d" % (name, len(seq)))
        print("server %s windows %d" % (name, windows))
        print("server %s classes %d" % (name, classes))
        print("server %s display_checks %d" % (name, checks))
        print("server %s property_reads %d" % (name, props))
        print("server %s other %d" % (name, len(seq) - 3 * checks - windows - classes - props))


if __name__ == "__main__":
    main()
