#!/usr/bin/env python3
"""Writes pendulum.csv: 200 simulated measurements of a pendulum's period.

For a length L (metres, 0.2 to 2) and a release angle a (degrees, 5 to 80), the period is
T = 2 pi sqrt(L / g) (1 + a^2 / 16 + 11 a^4 / 3072) with a in radians and g = 9.81 m/s^2 (the series
of the exact period to its third term), plus a timing error drawn from a normal distribution of
deviation 0.02 s. Seeded, so that every run writes the same file. Public domain (CC0 1.0).
"""
import math
import random

rng = random.Random(34)
with open("pendulum.csv", "w", newline="") as out:
    out.write("length_m,angle_deg,period_s\n")
    for _ in range(200):
        length = rng.uniform(0.2, 2.0)
        angle = rng.uniform(5.0, 80.0)
        a = math.radians(angle)
        period = 2 * math.pi * math.sqrt(length / 9.81) * (1 + a**2 / 16 + 11 * a**4 / 3072)
        period += rng.gauss(0.0, 0.02)
        out.write(f"{length:.3f},{angle:.1f},{period:.3f}\n")
