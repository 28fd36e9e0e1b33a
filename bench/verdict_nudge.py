#!/usr/bin/env python3
"""How far a night's verdicts move dupreview's model.

  verdict_nudge.py pick CSV TRUTH COUNT NEAR   the verdicts a reviewer gives:
      the first COUNT - NEAR rows of dupreview.csv (best first) and the NEAR
      rows whose probability is nearest 0.5, each decided from the truth
      file (same when the pair is a true pair); prints "NEW OLD VERDICT"
  verdict_nudge.py compare BASE NUDGED TRUTH   one line: the largest change
      of a weight from BASE to NUDGED (log2 m/u and log2 m/u_same_street,
      in bits, with its field and level), and the distance of each m from
      the m counted from the truth (the sum over the fields of the
      Kullback-Leibler divergence of the true m from it, in bits)
"""
import csv
import math
import sys


def read_model(path, section="default"):
    levels = {}
    current = None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                current = line.strip("[]")
                continue
            if current != section:
                continue
            cells = line.split()
            if len(cells) >= 6 and cells[2] == "m":
                values = dict(zip(cells[2::2], map(float, cells[3::2])))
                levels[(cells[0], cells[1])] = values
    return levels


def pick(csv_path, truth_path, count, near):
    with open(truth_path) as f:
        rows = list(csv.reader(f))[1:]
    truth = {(int(r[0]), int(r[1])) for r in rows}
    with open(csv_path, newline="") as f:
        pairs = [(int(r["new_record"]), int(r["old_record"]),
                  float(r["probability"])) for r in csv.DictReader(f)]
    chosen = pairs[:count - near]
    taken = {(n, m) for n, m, _ in chosen}
    rest = [p for p in pairs if (p[0], p[1]) not in taken]
    rest.sort(key=lambda p: abs(p[2] - 0.5))
    chosen += rest[:near]
    for n, m, _ in chosen:
        print(n, m, "same" if (n, m) in truth else "different")


def weights(model):
    out = {}
    for key, v in model.items():
        out[key + ("u",)] = math.log2(v["m"] / v["u"])
        if "u_same_street" in v:
            out[key + ("u_same_street",)] = math.log2(v["m"] / v["u_same_street"])
    return out


def distance(model, truth):
    total = 0.0
    for key, v in truth.items():
        p = v["m"]
        total += p * math.log2(p / model[key]["m"])
    return total


def compare(base_path, nudged_path, truth_path):
    base, nudged, truth = (read_model(p) for p in
                           (base_path, nudged_path, truth_path))
    wb, wn = weights(base), weights(nudged)
    key = max(wb, key=lambda k: abs(wn[k] - wb[k]))
    print("largest weight change %.2f bits (%s %s, by %s: %+.2f to %+.2f); "
          "distance to the true m %.4f bits without the verdicts, %.4f with"
          % (abs(wn[key] - wb[key]), key[0], key[1], key[2], wb[key],
             wn[key], distance(base, truth), distance(nudged, truth)))


if __name__ == "__main__":
    if sys.argv[1] == "pick":
        pick(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    elif sys.argv[1] == "compare":
        compare(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
