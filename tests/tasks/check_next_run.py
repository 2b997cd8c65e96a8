"""Checks the next run times of triggers against croniter. Reads the JSON lines that
next_run_cases prints. For each trigger the expected next run is computed from the trigger's own
fields with croniter expressions (for the week of the month croniter's own "#n" and "L") and a
plain reading of the calendar rules (begin and end date, every n days or weeks, repetition);
the program's cron lines must also match every run time, checked with croniter.match."""

import datetime
import json
import sys

from croniter import CroniterBadDateError, croniter

MINUTE = datetime.timedelta(minutes=1)
LIMIT = datetime.timedelta(days=11 * 366)


def parse(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M")


def bits(mask, count, first):
    return [b + first for b in range(count) if mask & (1 << b)]


def field(values):
    return ",".join(str(v) for v in values)


def first_after(expression, after, accept, end):
    """The first time after `after` that croniter gives for expression and accept() takes."""
    it = croniter(expression, after)
    while True:
        try:
            t = it.get_next(datetime.datetime)
        except CroniterBadDateError:  # a date that never comes (February 30)
            return None
        if t - after > LIMIT or (end and t >= end):
            return None
        if accept(t):
            return t


def expected_next(c):
    begin = parse(c["begin"] + "T00:00")
    start = begin.replace(hour=c["hour"], minute=c["minute"])
    end = parse(c["end"] + "T00:00") if c["end"] else None
    after = parse(c["after"])
    m, h = c["minute"], c["hour"]
    kind = c["kind"]
    if kind == 0:  # once
        return start if start > after and (not end or start < end) else None
    if kind == 1:  # daily
        span = max(1, c["days_interval"]) * 1440
        step, window = span, 1
        if 0 < c["interval"] < span:
            step, window = c["interval"], min(c["duration"] or span, span)
        # Every minute from the later of `after` and the start, read by the calendar rule alone.
        t = max(after + MINUTE, start)
        t = t.replace(second=0, microsecond=0)
        while t - after <= LIMIT:
            if end and t >= end:
                return None
            into = int((t - start).total_seconds() // 60) % span
            if into < window and into % step == 0:
                return t
            # Jump to the next candidate of this series or to the start of the next series.
            if into < window:
                t += min(step - into % step, span - into) * MINUTE
            else:
                t += (span - into) * MINUTE
        return None
    if kind == 2:  # weekly
        first_sunday = begin - datetime.timedelta(days=(begin.weekday() + 1) % 7)
        weeks = max(1, c["weeks_interval"])
        return first_after("%d %d * * %s" % (m, h, field(bits(c["dow"], 7, 0))), max(after, start - MINUTE),
                           lambda t: ((t.date() - first_sunday.date()).days // 7) % weeks == 0,
                           end)
    if kind == 3:  # monthly by date
        return first_after("%d %d %s %s *" % (m, h, field(bits(c["dom"], 31, 1)),
                                             field(bits(c["months"], 12, 1))),
                           max(after, start - MINUTE), lambda t: True, end)
    if kind == 4:  # monthly by weekday: croniter's own "#n" and "L"
        day = bits(c["dow"], 7, 0)[0]
        weeks = bits(c["weeks"], 5, 1)
        found = []
        for week in weeks:
            dow = "L%d" % day if week == 5 else "%d#%d" % (day, week)
            t = first_after("%d %d * %s %s" % (m, h, field(bits(c["months"], 12, 1)), dow),
                            max(after, start - MINUTE), lambda t: True, end)
            if t:
                found.append(t)
        return min(found) if found else None
    raise AssertionError("unknown kind %d" % kind)


def main():
    cases = failures = 0
    for line in sys.stdin:
        c = json.loads(line)
        cases += 1
        want = expected_next(c)
        got = parse(c["next"]) if c["next"] else None
        problem = None
        if want != got:
            problem = "next run %s, croniter says %s" % (got, want)
        elif got and not any(croniter.match(expr, got) for expr in c["lines"]):
            problem = "next run %s matches none of the cron lines" % got
        if problem:
            failures += 1
            if failures <= 20:
                print("MISMATCH %s: %s" % (problem, line.strip()))
    print("%d cases checked against croniter, %d mismatches" % (cases, failures))
    if cases < 1000:
        print("too few cases")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
