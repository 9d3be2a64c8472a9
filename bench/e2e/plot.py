#!/usr/bin/python3
"""The picture of the paced latency distributions."""

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def latency_plot(path, runs_by_label):
    """runs_by_label: {label: [[latency seconds, ...] per run]}. Left, the gateway's histogram;
    right, every program's distribution."""
    pooled = {label: sorted(1000 * value for run in runs for value in run) for label, runs in runs_by_label.items()}
    figure, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2), dpi=100)

    gateway = next((label for label in pooled if label.startswith("mvsource --headless")), None)
    if gateway and pooled[gateway]:
        values = pooled[gateway]
        p50 = values[max(0, -(-50 * len(values) // 100) - 1)]
        p99 = values[max(0, -(-99 * len(values) // 100) - 1)]
        top = max(1.0, 1.5 * p99)
        width = top / 60
        bins = [i * width for i in range(61)]
        counts, _, _ = left.hist([min(value, top) for value in values], bins=bins, color="#3a6ea5",
                                 edgecolor="white")
        left.set_ylim(0, 1.3 * max(counts))  # room for the legend above the bars
        left.axvline(p50, color="#27ae60", linestyle="--", linewidth=1.5, label="p50 %.2f ms" % p50)
        left.axvline(p99, color="#e67e22", linestyle=":", linewidth=1.5, label="p99 %.2f ms" % p99)
        left.set_title("%s, %d paced frames" % (gateway, len(values)))
        left.set_xlabel("latency, ETX written to packet read (ms; the last bar holds the rest)")
        left.set_ylabel("frames per %.2f ms" % width)
        left.legend(loc="upper center", ncol=2, fontsize=8)

    colours = ["#3a6ea5", "#8e44ad", "#27ae60", "#c0392b", "#7f8c8d", "#d35400"]
    for colour, (label, values) in zip(colours, pooled.items()):
        if values:
            shares = [(i + 1) / len(values) for i in range(len(values))]
            right.step([max(value, 0.01) for value in values], shares, where="post", color=colour, label=label)
    right.set_xscale("log")
    right.set_xlabel("latency (ms, log scale)")
    right.set_ylabel("share of frames delivered")
    right.set_title("all programs, paced at 115200 baud")
    right.grid(True, which="both", alpha=0.3)
    right.legend(loc="lower right", fontsize=8)

    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)


def main():
    """Draws the picture again from a measure.py --json file: plot.py RESULTS.json OUT.png"""
    import json
    import sys

    with open(sys.argv[1]) as results:
        saved = json.load(results)
    runs = {saved["summary"][name]["label"]: saved["latencies"][name]
            for name in saved["summary"] if saved["latencies"].get(name)}
    latency_plot(sys.argv[2], runs)


if __name__ == "__main__":
    main()
