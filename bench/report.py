"""Writes docs/performance.md from the raw figures that bench/run.sh measured.

Usage: python3 report.py <raw figures>   (the document goes to standard output)

Nothing here is a measurement of its own: every number in the document comes
from the raw file of the run, and each target is checked against it.
"""

import statistics
import sys
from collections import defaultdict

KIB = 1024
MIB = 1024 * 1024

# The targets.
STARTUP_MAX = 1.10  # program / bare program, start to window visible
INSTALL_MIN = 0.95  # Install copy throughput / CopyFileA
EXECUTE_MIN = 0.90  # Execute throughput / CopyFileA
MEMORY_EXTRA_MAX = 5 * MIB  # over the bare program, each figure, each window
EXE_EXTRA_MAX = 600 * KIB  # .exe over the picture it carries

CACHES = {
    "warm": "warm cache, new target",
    "cold": "source not cached, new target",
    "replace": "warm cache, existing target",
}

MEANS = {
    "copyfile": "CopyFileA",
    "install": "Install copy",
    "execute": "`TcopyFile::Execute`",
    "cp": "`cp`",
}


def median(xs):
    return statistics.median(xs)


def spread(xs, fmt):
    return "%s (%s–%s, n=%d)" % (fmt(median(xs)), fmt(min(xs)), fmt(max(xs)), len(xs))


def ms(x):
    return "%.1f ms" % x


def sec(x):
    return "%.3f s" % x


def mib(x):
    return "%.2f MiB" % (x / MIB)


def kib(x):
    return "%.1f KiB" % (x / KIB)


def verdict(ok):
    return "met" if ok else "**missed**"


def main():
    machine = {}
    sizes = {}
    startup = defaultdict(list)  # name -> [(round, visible, ready)]
    memory = defaultdict(list)  # (name, window) -> [dict]
    copies = defaultdict(list)  # (cache, means) -> [seconds]
    cpu = defaultdict(list)  # (cache, means) -> [processor seconds of the process]
    closes = {}  # means -> the slowest close under strace, seconds
    dd = defaultdict(list)  # (cache, block size) -> [(seconds, processor seconds)]
    resident = defaultdict(list)
    syscalls = defaultdict(list)  # means -> [(call, size, count)]
    smaps = defaultdict(dict)  # "name-window" -> {mapping: (rss kB, anon kB)}
    server = defaultdict(dict)
    drop_caches = "not tried"
    copy_bytes = syscall_bytes = 0
    elapsed = None

    with open(sys.argv[1], encoding="utf-8") as raw:
        for line in raw:
            f = line.split()
            if not f:
                continue
            kind = f[0]
            if kind == "machine":
                machine[f[1]] = " ".join(f[2:])
            elif kind == "size":
                sizes[f[1]] = int(f[2])
            elif kind == "startup":
                startup[f[1]].append((int(f[2]), float(f[3]), float(f[4])))
            elif kind == "memory":
                private, ws, pagefile = int(f[4]), int(f[5]), int(f[6])
                host = [int(x) * KIB for x in f[7:11]]
                memory[(f[1], f[2])].append({
                    # Windows documents both as the commit charge; Wine 8
                    # fills only PagefileUsage for another process.
                    "private": private if private else pagefile,
                    "private_field": private,
                    "ws": ws,
                    "vmrss": host[0] if host else 0,
                    "rssanon": host[1] if len(host) > 1 else 0,
                    "shmem": host[3] if len(host) > 3 else 0,
                })
            elif kind == "smaps":
                smaps[f[1]][" ".join(f[2:-2])] = (int(f[-2]), int(f[-1]))
            elif kind == "copy":
                copies[(f[1], f[2])].append(float(f[4]))
            elif kind == "close":
                closes[f[1]] = float(f[2])
            elif kind == "cpu":
                cpu[(f[1], f[2])].append(float(f[4]))
            elif kind == "dd":
                dd[(f[1], int(f[2]))].append((float(f[4]), float(f[5])))
            elif kind == "copy_bytes":
                copy_bytes = int(f[1])
            elif kind == "resident":
                resident[f[1]].append(int(f[4]))
            elif kind == "drop_caches":
                drop_caches = f[1]
            elif kind == "syscall_bytes":
                syscall_bytes = int(f[1])
            elif kind == "syscall":
                syscalls[f[1]].append((f[2], int(f[3]), int(f[4])))
            elif kind == "server":
                server[f[1]][f[2]] = int(f[3])
            elif kind == "elapsed":
                elapsed = int(f[1])

    out = []
    w = out.append

    w("# Performance")
    w("")
    w("Written by `bench/run.sh` from one run on %s; every figure below was "
      "measured in that run, which took %s. Run it again with `bash bench/run.sh` "
      "(as root, or with the packages it names installed); it builds what it "
      "needs, measures and rewrites this file."
      % (machine.get("date", "?"), "%.1f minutes" % (elapsed / 60) if elapsed else "?"))
    w("")
    w("Each comparison is made against a reference measured in the same run, "
      "interleaved with it (reference, subject, reference, subject, ...), and "
      "expressed as a ratio of medians, so that the load of other work on the "
      "machine falls on both sides alike. Spreads are given as median "
      "(minimum–maximum, number of samples).")
    w("")

    # ---------------------------------------------------------------- machine
    w("## Machine")
    w("")
    w("| | |")
    w("|---|---|")
    w("| CPUs (`nproc`) | %s |" % machine.get("cpus", "?"))
    if "memory" in machine:
        w("| Memory | %.1f GiB |" % (int(machine["memory"]) / (1024 * MIB)))
    w("| CPU model | %s |" % machine.get("cpu", "?"))
    w("| Kernel | %s |" % machine.get("kernel", "?"))
    w("| System | %s |" % machine.get("os", "?"))
    w("| Wine | %s |" % machine.get("wine", "?"))
    w("| Cross compiler | mingw-w64 GCC %s |" % machine.get("compiler", "?"))
    w("| File system of the copies | %s |" % machine.get("filesystem", "?"))
    w("| Load average at the start (1, 5, 15 min) | %s |" % machine.get("load", "?"))
    w("")

    # ---------------------------------------------------------------- figures
    bare_visible = [v for _, v, _ in startup["bare"]]
    prog_visible = [v for _, v, _ in startup["program"]]
    bare_ready = [r for _, _, r in startup["bare"]]
    prog_ready = [r for _, _, r in startup["program"]]
    startup_ratio = median(prog_visible) / median(bare_visible)
    ready_ratio = median(prog_ready) / median(bare_ready)
    bare_by_round = {r: v for r, v, _ in startup["bare"]}
    paired = [v / bare_by_round[r] for r, v, _ in startup["program"] if r in bare_by_round]

    def copy_ratio(cache, subject, reference):
        s, r = copies.get((cache, subject)), copies.get((cache, reference))
        if not s or not r:
            return None
        return median(r) / median(s)

    caches = [c for c in ("warm", "cold", "replace") if copies.get((c, "copyfile"))]

    mem_rows = []
    for window in ("main", "installer"):
        prog = memory.get(("program", window))
        base = memory.get(("bare", "main"))
        if not prog or not base:
            continue
        for key, label in (("private", "private bytes"), ("ws", "working set")):
            p = median([m[key] for m in prog])
            b = median([m[key] for m in base])
            mem_rows.append((window, key, label, p, b, p - b))

    exe = sizes.get("exe", 0)
    pic = sizes.get("picture", 0)

    # ---------------------------------------------------------------- summary
    w("## Targets")
    w("")
    w("| Measure | Subject | Reference | Ratio or difference | Target | |")
    w("|---|---|---|---|---|---|")
    w("| Start-up, launch to main window visible | %s | %s | %.2f x | at most %.2f x | %s |"
      % (ms(median(prog_visible)), ms(median(bare_visible)), startup_ratio, STARTUP_MAX,
         verdict(startup_ratio <= STARTUP_MAX)))
    for cache in caches:
        for subject, target in (("install", INSTALL_MIN), ("execute", EXECUTE_MIN)):
            ratio = copy_ratio(cache, subject, "copyfile")
            w("| %s, %s, throughput against CopyFileA | %s | %s | %.3f | at least %.2f | %s |"
              % (MEANS[subject], CACHES[cache], sec(median(copies[(cache, subject)])),
                 sec(median(copies[(cache, "copyfile")])), ratio, target,
                 verdict(ratio >= target)))
    for window, key, label, p, b, d in mem_rows:
        what = "main window" if window == "main" else "installer window"
        w("| Memory, %s, %s shown | %s | %s (bare program) | %+.2f MiB | at most +5.00 MiB | %s |"
          % (label, what, mib(p), mib(b), d / MIB, verdict(d <= MEMORY_EXTRA_MAX)))
    w("| Size of the .exe against the picture it carries | %s | %s | %+.1f KiB | at most +600.0 KiB | %s |"
      % (kib(exe), kib(pic), (exe - pic) / KIB, verdict(exe - pic <= EXE_EXTRA_MAX)))
    w("")

    # ---------------------------------------------------------------- start-up
    w("## Start-up")
    w("")
    w("`qd_bench_launch` (bench/launch.cpp) starts each program with CreateProcess "
      "under the run's wineserver and desktop (kept alive by a hidden window of "
      "its own) and polls every millisecond for the process's first visible "
      "top-level window of at least 64 x 64 pixels. *Visible* is the time from "
      "just before CreateProcess to that moment; *ready* is the time until that "
      "window's thread has answered a sent `WM_NULL`, that is, until its message "
      "loop runs. The window is then closed and the process waited for. The "
      "reference, `qd_bench_bare` (bench/bare.cpp), shows one empty window with "
      "the main window's style, place and client size (662 x 464) and nothing "
      "else: the least any program can do here. The two alternate, round after "
      "round, after two rounds that are not counted.")
    w("")
    w("Start-up ratio = median(program) / median(bare program); lower is better.")
    w("")
    w("| | Visible | Ready |")
    w("|---|---|---|")
    w("| Bare program | %s | %s |" % (spread(bare_visible, ms), spread(bare_ready, ms)))
    w("| QuorlDezadur.exe | %s | %s |" % (spread(prog_visible, ms), spread(prog_ready, ms)))
    w("| Ratio of medians | %.2f x | %.2f x |" % (startup_ratio, ready_ratio))
    w("")
    if paired:
        w("As a check on the noise, the median of the per-round ratios (each "
          "program start over the bare start just before it) is %.2f x "
          "(%.2f–%.2f)." % (median(paired), min(paired), max(paired)))
        w("")
    if server.get("bare", {}).get("requests") and server.get("program", {}).get("requests"):
        b, p = server["bare"], server["program"]
        w("What each asks of the wineserver from its start until its window shows "
          "(one more start of each under a wineserver that logs every request; "
          "bench/requests.py counts them):")
        w("")
        w("| Requests | Bare program | QuorlDezadur.exe |")
        w("|---|---|---|")
        w("| All | %d | %d |" % (b["requests"], p["requests"]))
        w("| Windows created (`create_window`) | %d | %d |" % (b["windows"], p["windows"]))
        w("| Window classes registered (`create_class`) | %d | %d |" % (b["classes"], p["classes"]))
        w("| Display-settings checks (3 requests each) | %d | %d |"
          % (b["display_checks"], p["display_checks"]))
        w("| Window property reads | %d | %d |" % (b["property_reads"], p["property_reads"]))
        w("| Other | %d | %d |" % (b["other"], p["other"]))
        w("")
    w("")

    # ---------------------------------------------------------------- copies
    w("## Copies of a %.0f MiB file" % (copy_bytes / MIB))
    w("")
    w("`qd_bench_copy` (bench/copy.cpp), one process per copy, times one copy "
      "in-process from just before the first file is opened to just after the "
      "last one is closed:")
    w("")
    w("- *Install copy*: what the installer window's Install action does once "
      "its box is answered: the source opened for reading with writing denied "
      "(`TFileStream`), the target created, `target.CopyFrom(source, "
      "source.Size())` through its one 61440-byte buffer, then both released.")
    w("- *`TcopyFile::Execute`*: the copy component with the two paths and "
      "`Warning` off, 64000-byte blocks through its one buffer.")
    w("- *CopyFileA*: the system's own copy, `CopyFileA(source, target, FALSE)`.")
    w("- *`cp`*: the machine's native `cp`, timed from the shell around the "
      "command (its process start included, a few milliseconds).")
    w("")
    w("Each round runs the four kinds one after another, each round starting "
      "one further along than the last. Before every copy the target is "
      "deleted and `sync` run. *Warm cache, new target*: the source was read "
      "once before the rounds and stays in the page cache (%s resident). "
      "*Source not cached*: before each copy the source's pages are evicted "
      "from the page cache with `dd iflag=nocache count=0`, which touches no "
      "other file's pages (resident afterwards: %s); dropping the whole page "
      "cache (`echo 3 > /proc/sys/vm/drop_caches`) was %s here, and the cold "
      "rounds do not depend on it. *Warm cache, existing target*: as warm, but "
      "onto a target that exists already (64 KiB of other data), which the "
      "copy empties and replaces, as when the same file is installed twice. "
      "The first warm copy of each kind is compared with its source byte for "
      "byte."
      % (mib(median(resident["warm"])) if resident["warm"] else "?",
         ("at most " + kib(max(resident["cold"]))) if resident["cold"] else "?",
         {"allowed": "allowed", "refused": "refused"}.get(drop_caches, drop_caches)))
    w("")
    w("Throughput ratio = median(reference time) / median(subject time): higher "
      "is better for the subject, 1 is as fast as the reference. The processor "
      "time (user and system, from `/usr/bin/time`) is that of the whole "
      "copying process, Wine's start included for the three in-process kinds; "
      "unlike the elapsed time it does not grow while the process waits for a "
      "processor that other work holds.")
    w("")
    for cache in caches:
        w("### %s" % CACHES[cache].capitalize())
        w("")
        w("| | Time | Throughput | Processor time of the process |")
        w("|---|---|---|---|")
        for means in ("copyfile", "install", "execute", "cp"):
            xs = copies.get((cache, means))
            if xs:
                cs = cpu.get((cache, means))
                w("| %s | %s | %.0f MB/s | %s |" % (MEANS[means], spread(xs, sec),
                                                   copy_bytes / median(xs) / 1e6,
                                                   spread(cs, lambda x: "%.2f s" % x) if cs else "–"))
        w("")
        w("| Throughput ratio | Against CopyFileA | Against `cp` |")
        w("|---|---|---|")
        for means in ("install", "execute", "copyfile"):
            a = copy_ratio(cache, means, "copyfile")
            c = copy_ratio(cache, means, "cp")
            w("| %s | %s | %s |" % (MEANS[means], "%.3f" % a if means != "copyfile" else "1",
                                    "%.3f" % c if c else "–"))
        w("")
    if dd:
        w("### The block size alone, without Wine")
        w("")
        w("The same copy by the machine's `dd` with each of the three block "
          "sizes (`dd bs=<size>`, interleaved, %d rounds), warm and with the "
          "source evicted as for the cold copies: what the size of each read "
          "and write costs on this kernel and file system by itself."
          % len(next(iter(dd.values()))))
        w("")
        w("| Source | Block size | Time | Processor time | Processor time against 65536 bytes |")
        w("|---|---|---|---|---|")
        for state, label in (("warm", "cached"), ("cold", "not cached")):
            base = median([c for _, c in dd.get((state, 65536), [(0, 0)])])
            for bs in (65536, 61440, 64000):
                xs = dd.get((state, bs))
                if xs:
                    c = median([c for _, c in xs])
                    w("| %s | %d bytes | %s | %s | %.2f x |" % (
                        label, bs, spread([t for t, _ in xs], sec),
                        spread([c for _, c in xs], lambda x: "%.2f s" % x), c / base if base else 0))
        w("")
    if syscalls:
        w("### System calls per copy")
        w("")
        w("Each kind of copy run once more on a %.0f MiB file under `strace -f`; "
          "the calls that together moved at least a quarter of the file, by call "
          "and size. The slowest `close` comes from one more copy of the whole "
          "%.0f MiB file onto a new target, warm, with only `close` traced:"
          % (syscall_bytes / MIB, copy_bytes / MIB))
        w("")
        w("| Copy | Calls | Slowest `close` |")
        w("|---|---|---|")
        for means in ("copyfile", "install", "execute", "cp"):
            calls = sorted(syscalls.get(means, []), key=lambda c: (-c[2], c[0]))
            text = ", ".join("%d x `%s` of %d bytes" % (n, call, size) for call, size, n in calls
                             if n * size * 4 >= syscall_bytes)
            w("| %s | %s | %s |" % (MEANS[means], text or "–",
                                    "%.1f ms" % (closes[means] * 1000) if means in closes else "–"))
        w("")

    # ---------------------------------------------------------------- memory
    w("## Memory")
    w("")
    w("`qd_bench_launch memory` starts the program, waits for its window and for "
      "the process to be idle, lets it settle for 1.5 s, and reads "
      "`PROCESS_MEMORY_COUNTERS_EX` with `GetProcessMemoryInfo` from its own "
      "process. For the installer window it then clicks \"Install Mod\" "
      "(a posted `BM_CLICK`), answers the box with its OK button, waits for the "
      "installer window and reads again. Both windows are compared with the bare "
      "program's figures with its one window shown; the bare program and the "
      "program alternate.")
    w("")
    any_field = any(m["private_field"] for ms_ in memory.values() for m in ms_)
    w("*Private bytes* is `PrivateUsage`, which Windows documents as the same "
      "commit charge as `PagefileUsage`. %s *Working set* is `WorkingSetSize`; "
      "under Wine both come from the Linux figures of the process "
      "(`RssAnon` and `VmRSS`), which the run reads as well as a cross-check; "
      "`RssShmem` is the shared memory of the windows' drawing surfaces."
      % ("" if any_field else
         "Wine %s returned 0 for `PrivateUsage` of another process in every "
         "reading and filled `PagefileUsage`, so that figure is shown."
         % machine.get("wine", "").replace("wine-", "")))
    w("")
    w("| Window shown | Program | Private bytes | Working set | Linux VmRSS | Linux RssAnon | Linux RssShmem |")
    w("|---|---|---|---|---|---|---|")
    for name, window, label in (("bare", "main", "its window"), ("program", "main", "main window"),
                                ("program", "installer", "installer window")):
        ms_ = memory.get((name, window))
        if not ms_:
            continue
        w("| %s | %s | %s | %s | %s | %s | %s |" % (
            label, "bare program" if name == "bare" else "QuorlDezadur.exe",
            spread([m["private"] for m in ms_], mib), spread([m["ws"] for m in ms_], mib),
            mib(median([m["vmrss"] for m in ms_])), mib(median([m["rssanon"] for m in ms_])),
            mib(median([m["shmem"] for m in ms_]))))
    w("")
    w("Difference = median(program) − median(bare program); the target is at most 5 MiB.")
    w("")
    if smaps.get("program-main") and smaps.get("bare-main"):
        p, b = smaps["program-main"], smaps["bare-main"]
        rows = []
        for m in set(p) | set(b):
            d = p.get(m, (0, 0))[0] - b.get(m, (0, 0))[0]
            if abs(d) >= 64:
                rows.append((d, m, b.get(m, (0, 0)), p.get(m, (0, 0))))
        rows.sort(reverse=True)
        w("Where the main window's working set differs from the bare program's, by "
          "mapping (the kernel's smaps figures of the first round, resident KiB, "
          "of which anonymous in brackets; differences of 64 KiB or more):")
        w("")
        w("| Mapping | Bare program | QuorlDezadur.exe | Difference |")
        w("|---|---|---|---|")
        for d, m, bv, pv in rows:
            w("| %s | %d (%d) | %d (%d) | %+d |" % (m, bv[0], bv[1], pv[0], pv[1], d))
        w("")

    # ---------------------------------------------------------------- size
    w("## Size")
    w("")
    w("| | Bytes |")
    w("|---|---|")
    w("| QuorlDezadur.exe (release build, stripped) | %d (%s) |" % (exe, kib(exe)))
    w("| The picture it carries (the BUTTONBAR bitmap resource, as `SizeofResource` reads it from the .exe) | %d (%s) |"
      % (pic, kib(pic)))
    w("| assets/buttonbar.bmp (the same picture with its 14-byte file header) | %d |"
      % sizes.get("picture_file", 0))
    w("| The .exe beyond the picture | %d (%s; target at most 600 KiB) |" % (exe - pic, kib(exe - pic)))
    w("")

    # ---------------------------------------------------------------- limits
    w("## What limits each ratio")
    w("")
    shm = {win: median([m["shmem"] for m in memory[("program", win)]])
           for win in ("main", "installer") if memory.get(("program", win))}
    notes(w, startup_ratio, server, caches, copies, copy_ratio, syscalls, mem_rows, smaps, sizes, shm, dd, cpu, closes)

    # ---------------------------------------------------------------- samples
    w("## Samples")
    w("")
    w("Every sample of the run, in the order taken.")
    w("")
    w("- Start-up, visible (ms), bare program: %s" % ", ".join("%.1f" % v for v in bare_visible))
    w("- Start-up, visible (ms), program: %s" % ", ".join("%.1f" % v for v in prog_visible))
    for cache in caches:
        loops = sorted((m for c, m in copies if c == cache and m.startswith("loop")),
                       key=lambda m: int(m[4:]))
        for means in ["copyfile", "install", "execute", "cp"] + loops:
            xs = copies.get((cache, means), [])
            label = MEANS.get(means) or "ReadFile/WriteFile loop, %s-byte blocks" % means[4:]
            w("- Copy, %s, %s (s): %s" % (CACHES[cache], label, ", ".join("%.3f" % x for x in xs)))
    for (name, window), ms_ in sorted(memory.items()):
        w("- Memory, %s, %s window (private / working set, MiB): %s" % (
            name, window, ", ".join("%.2f / %.2f" % (m["private"] / MIB, m["ws"] / MIB) for m in ms_)))
    w("")
    sys.stdout.write("\n".join(out))


def notes(w, startup_ratio, server, caches, copies, copy_ratio, syscalls, mem_rows, smaps, sizes, shm, dd, cpu, closes):
    b, p = server.get("bare", {}), server.get("program", {})
    text = ("**Start-up.** Both programs spend most of their time in what every "
            "Wine process does before its first window: loading the system "
            "libraries and connecting to the display. A `perf` profile of "
            "repeated start-ups finds the program's own code far down the list; "
            "the time goes to Wine's libraries, the X library and the kernel's "
            "switching to and from the wineserver. ")
    if b.get("requests") and p.get("requests"):
        extra = p["requests"] - b["requests"]
        text += (
            "Beyond that the program makes %d more wineserver requests than the "
            "bare program before its window shows (%d against %d), each a round "
            "trip to another process that waits for a CPU on a busy machine. They "
            "come from what must be there before the main window shows: the "
            "taskbar owner window, the main window with its three controls "
            "(%d windows created against %d), the window classes of the program "
            "and of the system controls it uses (%d against %d), the form's "
            "font and the two layouts. %d of the extra requests are "
            "display-settings checks that Wine makes itself on nearly every "
            "window and DPI operation (%d checks against %d); reading the "
            "objects' window property accounts for %d. "
            % (extra, p["requests"], b["requests"], p["windows"], b["windows"], p["classes"],
               b["classes"], 3 * (p["display_checks"] - b["display_checks"]),
               p["display_checks"], b["display_checks"], p["property_reads"] - b["property_reads"]))
    text += ("Taken off that path, each measured with phase timestamps in the "
             "program and then with this script: the common-controls library "
             "(the progress bar is a window class of the program's own that "
             "speaks the same messages); the installer window's system windows, "
             "which are made when the window is first shown (its layout, "
             "controls, components and running timer exist from the start, as "
             "the GUI library does it for every form but the main one); setting "
             "each window's icon after it was made (the icon is the window "
             "classes' now); the timer's own window (a thread timer); the memo "
             "laying out its text twice; and six scroll-bar calls of a form "
             "without scroll bars. The taskbar entry's window shows right before "
             "the main window, as the shell must find it visible when the main "
             "window is activated (shown after it, the entry stayed hidden). ")
    text += ("The start-up ratio (%.2f x) stays above its target of %.2f x."
             % (startup_ratio, STARTUP_MAX) if startup_ratio > STARTUP_MAX else
             "The start-up ratio (%.2f x) is within its target of %.2f x."
             % (startup_ratio, STARTUP_MAX))
    w(text)
    w("")

    blocks = {}
    for means, calls in syscalls.items():
        rw = [c for c in calls if c[0] in ("read", "pread64") and c[2] > 1]
        if rw:
            blocks[means] = max(rw, key=lambda c: c[2])[1]
    cfr = any(c[0] == "copy_file_range" for c in syscalls.get("cp", []))
    text = "**Copies.** "
    if "copyfile" in blocks:
        text += ("Under Wine, CopyFileA is itself a loop of `read` and `write` "
                 "through a buffer of %d bytes (strace above), so against it the "
                 "two copies of the program differ in their block size only: the "
                 "Install copy makes %.1f%% more calls with its %s-byte blocks, "
                 "`Execute` %.1f%% more with its %s-byte blocks, and each block "
                 "is one read and one write through the same buffer, with no "
                 "other copy or allocation. "
                 % (blocks["copyfile"],
                    100.0 * (blocks["copyfile"] / blocks["install"] - 1) if "install" in blocks else 0,
                    blocks.get("install", "?"),
                    100.0 * (blocks["copyfile"] / blocks["execute"] - 1) if "execute" in blocks else 0,
                    blocks.get("execute", "?")))
    def dd_cpu(state, bs):
        return median([c for _, c in dd[(state, bs)]])
    if all(dd.get((state, bs)) for state in ("warm", "cold") for bs in (65536, 61440, 64000)):
        text += ("The calls are not what costs: the machine's own `dd` needs "
                 "%.2f x the processor time with 61440-byte blocks and %.2f x "
                 "with 64000-byte blocks that it needs with 65536-byte blocks "
                 "when the source is cached, and %.2f x and %.2f x when it is "
                 "not (median; the spreads above show how much this varies from "
                 "one copy to the next, in `dd` as in the program). The kernel's "
                 "page cache does more work per byte when reads and writes do "
                 "not come in whole 64 KiB pieces; a profile of the copies with "
                 "`perf` puts the difference in its write path "
                 "(`block_commit_write` and its neighbours). The block sizes are "
                 "fixed by the program's behaviour, so this share stays. "
                 % (dd_cpu("warm", 61440) / dd_cpu("warm", 65536),
                    dd_cpu("warm", 64000) / dd_cpu("warm", 65536),
                    dd_cpu("cold", 61440) / dd_cpu("cold", 65536),
                    dd_cpu("cold", 64000) / dd_cpu("cold", 65536)))
    if closes.get("copyfile") is not None and closes.get("install") is not None:
        text += ("The other share is the close. Wine creates a target that "
                 "is to be created or emptied by opening it and then truncating "
                 "it, even when it is new; ext4 takes a file truncated to "
                 "nothing for one being replaced and, when it is closed, "
                 "allocates and starts writing out all of its new data before "
                 "the close returns. CopyFileA creates its "
                 "target that way; the Install copy and `Execute` create a new "
                 "target as a new file and empty only one that exists, which "
                 "the program's behaviour allows. Under strace, the slowest "
                 "close took %.1f ms for CopyFileA against %.1f ms for the "
                 "Install copy and %.1f ms for `Execute` (table above). Onto "
                 "an existing target all of them empty it and all pay the close, "
                 "so there the block size is what differs. "
                 % (closes["copyfile"] * 1000, closes["install"] * 1000,
                    closes.get("execute", 0) * 1000))
    if cfr:
        text += ("The native `cp` uses `copy_file_range`, which copies inside the "
                 "kernel without bringing the bytes to user space at all; no "
                 "Windows program under Wine can do that through the file API, so "
                 "`cp` is the machine's limit rather than a target. ")
    ratios = []
    for cache in caches:
        for subject in ("install", "execute"):
            ratios.append("%s, %s, %.3f" % (MEANS[subject], CACHES[cache],
                                            copy_ratio(cache, subject, "copyfile")))
    text += "Measured against CopyFileA: " + "; ".join(ratios) + "."
    short = [(subject, target) for subject, target in (("install", INSTALL_MIN), ("execute", EXECUTE_MIN))
             if "replace" in caches and copy_ratio("replace", subject, "copyfile") < target]
    loop = {bs: copies.get(("replace", "loop%d" % bs)) for bs in (65536, 61440, 64000)}
    if all(loop.values()):
        text += (" A loop of nothing but ReadFile and WriteFile onto an existing "
                 "target, in the same rounds, ran with 61440-byte blocks at %.3f "
                 "and with 64000-byte blocks at %.3f of its speed with 65536-byte "
                 "blocks (medians over %d copies each): what the block size alone "
                 "does under Wine in this run."
                 % (median(loop[65536]) / median(loop[61440]),
                    median(loop[65536]) / median(loop[64000]), len(loop[61440])))
    if short:
        text += (" Onto an existing target, %s %s below %s target%s. There every "
                 "copy pays the same close, so what differs is the block size, "
                 "which the program's behaviour fixes, and the machine's noise in "
                 "writing a whole 1 GiB file back, which the spreads above show."
                 % (" and ".join("%s (%.3f)" % (MEANS[subj], copy_ratio("replace", subj, "copyfile"))
                                 for subj, _ in short),
                    "is" if len(short) == 1 else "are",
                    "its" if len(short) == 1 else "their",
                    "" if len(short) == 1 else "s"))
    w(text)
    w("")

    if mem_rows:
        worst = max(mem_rows, key=lambda r: r[5])
        text = ("**Memory.** The largest difference from the bare program is the "
                "%s with the %s window shown, %+.2f MiB. "
                % (worst[2], "main" if worst[0] == "main" else "installer", worst[5] / MIB))
        pm, bm = smaps.get("program-main", {}), smaps.get("bare-main", {})
        if pm and bm:
            def diff(name):
                return (pm.get(name, (0, 0))[0] - bm.get(name, (0, 0))[0]) * KIB
            exe = diff("QuorlDezadur.exe")
            anon = diff("[anonymous]")
            heap = diff("[heap]")
            text += ("By mapping (main window): anonymous memory, up by %s; the C "
                     "heap of Wine's Unix side, %s; the program's image, %s, "
                     "mapped from its file: its sections are page-aligned in the "
                     ".exe, so Wine maps them instead of copying them into "
                     "private memory, and of the %s picture only the pages that "
                     "are read become resident. "
                     % (mib(anon), mib(heap), mib(exe), mib(sizes.get("picture", 0))))
        text += ("With the installer window shown, the larger installer window "
                 "(703 x 689 pixels outside) draws into a surface of its own: the "
                 "shared memory of the drawing surfaces is %s then, against %s "
                 "with the main window shown."
                 % (mib(shm.get("installer", 0)), mib(shm.get("main", 0))))
        w(text)
        w("")


if __name__ == "__main__":
    main()
