"""The section of docs/performance.md on the copies: each kind's times and
ratios in each cache state, the block sizes alone under Wine and without it,
and the system calls of each copy."""

from formats import kib, mib, sec, seconds2, spread, table
from raw import MIB
from stats import copy_interval, copy_ratio, median
from targets import CACHES, MEANS, TWINS

# The block sizes of CopyFileA under Wine, of the Install copy and of Execute,
# as run.sh's loop and dd rounds use them.
BLOCK_SIZES = (65536, 61440, 64000)


def write_copies(run):
    out = [
        "## Copies of a %.0f MiB file" % (run.copy_bytes / MIB),
        "",
        "`qd_bench_copy` (bench/copy.cpp), one process per copy, times one copy "
        "in-process from just before the first file is opened to just after the "
        "last one is closed:",
        "",
        "- *Install copy*: what the installer window's Install action does once "
        "its box is answered: the source opened for reading with writing denied "
        "(`TFileStream`), the target created, `target.CopyFrom(source, "
        "source.Size())` through its one 61440-byte buffer, then both released.",
        "- *`TcopyFile::Execute`*: the copy component with the two paths and "
        "`Warning` off, 64000-byte blocks through its one buffer.",
        "- *Twins*: each of the two copies written out by hand as the system calls "
        "it makes, in the same order with the same arguments and block sizes "
        "(the opens with their access, sharing and dispositions, the size, the "
        "reads and writes, the closes), with no stream, file layer or component "
        "between: what that copy would cost with nothing of ours in the way.",
        "- *CopyFileA*: the system's own copy, `CopyFileA(source, target, FALSE)`.",
        "- *`cp`*: the machine's native `cp`, timed from the shell around the "
        "command (its process start included, a few milliseconds).",
        "",
        "Each round runs the six kinds one after another, in the orders of a "
        "Williams design: over each cycle of six rounds each kind goes as often "
        "in each place of a round and right after each other kind as often. "
        "Before every copy the target is "
        "deleted and `sync` run. *Warm cache, new target*: the source was read "
        "once before the rounds and stays in the page cache. *Source not "
        "cached*: before each copy the source's pages are evicted from the page "
        "cache with `dd iflag=nocache count=0`, which touches no other file's "
        "pages; the cold rounds do not depend on whether the whole page cache "
        "can be dropped. *Warm cache, existing target*: as warm, but onto a "
        "target that exists already (64 KiB of other data), which the copy "
        "empties and replaces, as when the same file is installed twice. The "
        "first warm copy of each kind is compared with its source byte for byte.",
        "",
    ]
    out += table(["Page cache", ""], [
        ["The source resident before the warm rounds", mib(median(run.resident["warm"]))],
        ["The source resident after eviction, before a cold copy (most of any)",
         kib(max(run.resident["cold"]))],
        ["Dropping the whole page cache (`echo 3 > /proc/sys/vm/drop_caches`)", run.drop_caches],
    ])
    out += [
        "Throughput ratio = median(reference time) / median(subject time): higher "
        "is better for the subject, 1 is as fast as the reference. The processor "
        "time (user and system, from `/usr/bin/time`) is that of the whole "
        "copying process, Wine's start included for the five in-process kinds; "
        "unlike the elapsed time it does not grow while the process waits for a "
        "processor that other work holds.",
        "",
    ]
    for cache in CACHES:
        out += ["### %s" % CACHES[cache].capitalize(), ""]
        rows = []
        for means in MEANS:
            xs = run.copies.get((cache, means))
            if xs:
                rows.append([MEANS[means], spread(xs, sec), "%.0f MB/s" % (run.copy_bytes / median(xs) / 1e6),
                             spread(run.cpu[(cache, means)], seconds2)])
        out += table(["", "Time", "Throughput", "Processor time of the process"], rows)
        rows = []
        for means in ("install", "execute", "copyfile"):
            t = copy_ratio(run, cache, means, TWINS[means]) if means in TWINS else None
            a = copy_ratio(run, cache, means, "copyfile")
            rows.append([MEANS[means], "%.3f" % t if t else "–",
                         "%.3f" % a if means != "copyfile" else "1",
                         "%.3f" % copy_ratio(run, cache, means, "cp")])
        out += table(["Throughput ratio", "Against its twin", "Against CopyFileA", "Against `cp`"],
                     rows)
        if cache == "replace":
            out += write_block_limit(run)
    out += write_loop(run)
    out += write_dd(run)
    out += write_syscalls(run)
    return out


def loop_samples(run):
    """The bare loops' times onto an existing target by block size."""
    return {bs: run.copies[("replace", "loop%d" % bs)] for bs in BLOCK_SIZES}


def loop_throughput(loop, bs):
    """A loop's throughput against the loop of CopyFileA's block size."""
    return median(loop[65536]) / median(loop[bs])


def write_block_limit(run):
    """Onto an existing target, each copy against CopyFileA beside the same
    comparison for a bare loop of its block size: the limit that the block
    sizes set, which no code of ours can lift."""
    loop = loop_samples(run)
    rows = []
    for means, bs in (("install", 61440), ("execute", 64000)):
        ratio = copy_ratio(run, "replace", means, "copyfile")
        low, high = copy_interval(run, "replace", means, "copyfile")
        rows.append([MEANS[means], "%d bytes" % bs, "%.3f (%.3f – %.3f)" % (ratio, low, high),
                     "%.3f" % loop_throughput(loop, bs)])
    return ["Onto an existing target the copies are held to their twins, not to "
            "CopyFileA: CopyFileA moves 65536 bytes a call, and the copies must use "
            "their own block sizes, which cost time in a bare loop of reads and "
            "writes too, with nothing of ours in it (the next section has the loops):", ""] + table(
        ["Copy", "Its block size", "Throughput against CopyFileA (95 % interval)",
         "A bare loop of that block size against one of 65536 bytes"], rows)


def write_loop(run):
    loop = loop_samples(run)
    rows = [["%d bytes" % bs, spread(loop[bs], sec), "%.3f" % loop_throughput(loop, bs)]
            for bs in BLOCK_SIZES]
    return ["### The block size alone, under Wine", "",
            "A loop of nothing but ReadFile and WriteFile in `qd_bench_copy` with "
            "each of the three block sizes, warm, onto an existing target, in the "
            "same rounds as the copies onto an existing target:", ""] + table(
        ["Block size", "Time", "Throughput against 65536 bytes"], rows)


def write_dd(run):
    out = ["### The block size alone, without Wine", "",
           "The same copy by the machine's `dd` with each of the three block "
           "sizes (`dd bs=<size>`, interleaved, as many rounds as each row's n), "
           "warm and with the source evicted as for the cold copies: what the "
           "size of each read and write costs on this kernel and file system by "
           "itself.", ""]
    rows = []
    for state, label in (("warm", "cached"), ("cold", "not cached")):
        base = median([c for _, c in run.dd[(state, 65536)]])
        for bs in BLOCK_SIZES:
            xs = run.dd[(state, bs)]
            c = median([c for _, c in xs])
            rows.append([label, "%d bytes" % bs, spread([t for t, _ in xs], sec),
                         spread([c for _, c in xs], seconds2), "%.2f x" % (c / base)])
    return out + table(["Source", "Block size", "Time", "Processor time",
                        "Processor time against 65536 bytes"], rows)


def block_size(calls):
    """The size of the most frequent repeated read of a copy, or None."""
    rw = [c for c in calls if c[0] in ("read", "pread64") and c[2] > 1]
    return max(rw, key=lambda c: c[2])[1] if rw else None


def write_syscalls(run):
    out = ["### System calls per copy", "",
           "Each kind of copy run once more on a smaller file under `strace -f`; "
           "the calls that together moved at least a quarter of the file, by call "
           "and size, and how many more calls per byte that is than CopyFileA's "
           "(from the block sizes). The slowest `close` comes from one more copy "
           "of the whole file onto a new target, warm, with only `close` traced:", ""]
    reference = block_size(run.syscalls.get("copyfile", []))
    rows = []
    for means in MEANS:
        calls = sorted(run.syscalls.get(means, []), key=lambda c: (-c[2], c[0]))
        text = ", ".join("%d x `%s` of %d bytes" % (n, call, size) for call, size, n in calls
                         if n * size * 4 >= run.syscall_bytes)
        own = block_size(run.syscalls.get(means, []))
        more = "%+.1f %%" % (100.0 * (reference / own - 1)) if reference and own else "–"
        rows.append([MEANS[means], text or "–", more,
                     "%.1f ms" % (run.closes[means] * 1000) if means in run.closes else "–"])
    return out + table(["Copy", "Calls (%.0f MiB file)" % (run.syscall_bytes / MIB),
                        "Calls against CopyFileA",
                        "Slowest `close` (%.0f MiB file)" % (run.copy_bytes / MIB)], rows)
