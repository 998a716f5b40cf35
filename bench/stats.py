"""The figures derived from a Run: medians, the rounds taken in pairs, and
the 95 % interval of a ratio of medians.

The rounds of run.sh take their programs and copies in turn, so that each
round holds one sample of each side, measured side by side; a ratio's
interval is drawn over whole rounds for that reason.
"""

import random
import statistics


def median(xs):
    return statistics.median(xs)


def visible(run, name, table="startup"):
    return [v for _, v, _ in getattr(run, table).get(name, [])]


def ready(run, name, table="startup"):
    return [r for _, _, r in getattr(run, table).get(name, [])]


def round_pairs(run, subject, reference, table="startup"):
    """(subject, reference) visible times of the rounds both were measured in."""
    samples = getattr(run, table)
    ref = {r: v for r, v, _ in samples.get(reference, [])}
    return [(v, ref[r]) for r, v, _ in samples.get(subject, []) if r in ref]


def paired_ratios(run, pick, reference, table):
    """Each program sample over the reference's sample of the same round."""
    samples = getattr(run, table)
    ref = {r: pick((r, v, d)) for r, v, d in samples.get(reference, [])}
    return [pick((r, v, d)) / ref[r] for r, v, d in samples.get("program", []) if r in ref]


# A bootstrap over the run's rounds (each round's samples of both sides drawn
# together, as they were measured side by side), with a fixed seed so that
# one raw file always gives one document.
BOOTSTRAP_DRAWS = 2000
BOOTSTRAP_SEED = 20261217


def ratio_interval(pairs):
    """The 95 % interval (low, high) of median(numerators) /
    median(denominators) over rounds drawn with replacement from `pairs`,
    one (numerator, denominator) a round; None without a pair."""
    if not pairs:
        return None
    rng = random.Random(BOOTSTRAP_SEED)
    n = len(pairs)
    ratios = []
    for _ in range(BOOTSTRAP_DRAWS):
        drawn = [pairs[rng.randrange(n)] for _ in range(n)]
        ratios.append(median([a for a, _ in drawn]) / median([b for _, b in drawn]))
    ratios.sort()
    return ratios[int(0.025 * (BOOTSTRAP_DRAWS - 1))], ratios[int(round(0.975 * (BOOTSTRAP_DRAWS - 1)))]


def copy_ratio(run, cache, subject, reference):
    """median(reference time) / median(subject time), or None."""
    s, r = run.copies.get((cache, subject)), run.copies.get((cache, reference))
    if not s or not r:
        return None
    return median(r) / median(s)


def copy_interval(run, cache, subject, reference):
    """The 95 % interval of copy_ratio, for two kinds that were both measured."""
    # The rounds took turns, one copy of each a round, in the same order.
    return ratio_interval(list(zip(run.copies[(cache, reference)], run.copies[(cache, subject)])))
