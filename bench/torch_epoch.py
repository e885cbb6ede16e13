#!/usr/bin/env python3
"""Time per epoch of PyTorch on one thread for the Lab engine's yardstick shapes (tanh hidden layers,
a linear output, mean squared error, plain SGD), the same work bench/mlp_bench's BM_Epoch times, and
the playground's default (2-4-2-1 tanh, 250 training points, batches of 10) in epochs per second.

Needs PyTorch: on Debian, `apt-get install python3-torch` (not installed by ./test).
Run with the Python that package serves: /usr/bin/python3 bench/torch_epoch.py [--repeats N]
"""
import argparse
import statistics
import time

import torch

SHAPES = [  # widths, points, batch
    ([2, 8, 8, 1], 500, 10),
    ([2, 50, 50, 1], 3500, 10),
    ([784, 128, 10], 6000, 64),
    ([784, 256, 256, 10], 6000, 64),
]


def network(widths, output=torch.nn.Identity):
    layers = []
    for k in range(1, len(widths)):
        layers.append(torch.nn.Linear(widths[k - 1], widths[k]))
        layers.append(torch.nn.Tanh() if k < len(widths) - 1 else output())
    return torch.nn.Sequential(*layers)


def epoch(model, optimizer, x, t, batch):
    # A fresh order each epoch, then one update per batch, the last one short.
    order = torch.randperm(x.shape[0])
    loss_fn = torch.nn.MSELoss()
    for first in range(0, x.shape[0], batch):
        rows = order[first:first + batch]
        optimizer.zero_grad(set_to_none=True)
        loss = loss_fn(model(x[rows]), t[rows])
        loss.backward()
        optimizer.step()


def time_epochs(widths, points, batch, repeats, output=torch.nn.Identity):
    torch.manual_seed(42)
    x = torch.rand(points, widths[0]) * 2 - 1
    t = torch.rand(points, widths[-1]) * 2 - 1
    model = network(widths, output)
    optimizer = torch.optim.SGD(model.parameters(), lr=0.001)
    epoch(model, optimizer, x, t, batch)  # warm up
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        epoch(model, optimizer, x, t, batch)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=5, help="epochs timed per shape (the median is shown)")
    args = parser.parse_args()
    torch.set_num_threads(1)
    print(f"PyTorch {torch.__version__}, {torch.get_num_threads()} thread")
    for widths, points, batch in SHAPES:
        seconds = time_epochs(widths, points, batch, args.repeats)
        name = "-".join(map(str, widths))
        print(f"{name} x {points}, batch {batch}: {seconds * 1e3:.2f} ms per epoch")
    seconds = time_epochs([2, 4, 2, 1], 250, 10, max(args.repeats, 20), torch.nn.Tanh)
    print(f"playground default 2-4-2-1 tanh x 250, batch 10: {seconds * 1e3:.3f} ms per epoch, "
          f"{1 / seconds:.0f} epochs per second")


if __name__ == "__main__":
    main()
