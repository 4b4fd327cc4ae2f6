#!/usr/bin/env python3
"""Writes the weather card's sixteen looping animations (Lottie JSON, 150 x 150,
30 frames a second, 3 seconds a loop) from a few plain shapes: a sun with
turning rays, a moon with twinkling stars, drifting clouds, falling rain and
snow, sliding fog and a flashing bolt. Our own artwork, under the project's
licence; standard library only.

    scripts/make_weather_animations.py app/assets/weather

Keyframes carry both their start ("s") and end ("e") values, with a closing
keyframe of its time only, which every Lottie player reads.
"""
import json
import math
import os
import sys

W = H = 150
FPS = 30
FRAMES = 90

SUN = [1.0, 0.78, 0.2, 1]
SUN_RAY = [1.0, 0.85, 0.35, 1]
MOON = [0.96, 0.93, 0.78, 1]
STAR = [1.0, 1.0, 0.9, 1]
CLOUD_DAY = [1.0, 1.0, 1.0, 1]
CLOUD_DAY_BACK = [0.86, 0.88, 0.93, 1]
CLOUD_NIGHT = [0.78, 0.8, 0.88, 1]
CLOUD_NIGHT_BACK = [0.6, 0.62, 0.72, 1]
CLOUD_DARK = [0.5, 0.52, 0.6, 1]
RAIN = [0.55, 0.78, 1.0, 1]
SNOW = [1.0, 1.0, 1.0, 1]
FOG = [0.92, 0.93, 0.97, 1]
BOLT = [1.0, 0.84, 0.1, 1]


def static(value):
    return {"a": 0, "k": value}


def animated(times_values, ease=True):
    """Keyframes [(frame, value), ...]: each but the last with its start and end."""
    keys = []
    for (t, v), (_, nxt) in zip(times_values, times_values[1:]):
        key = {"t": t, "s": v, "e": nxt}
        if ease:
            key["i"] = {"x": [0.58], "y": [1]}
            key["o"] = {"x": [0.42], "y": [0]}
        else:
            key["i"] = {"x": [1], "y": [1]}
            key["o"] = {"x": [0], "y": [0]}
        keys.append(key)
    keys.append({"t": times_values[-1][0]})
    return {"a": 1, "k": keys}


def transform():
    return {"ty": "tr", "p": static([0, 0]), "a": static([0, 0]), "s": static([100, 100]),
            "r": static(0), "o": static(100), "sk": static(0), "sa": static(0), "nm": "t"}


def fill(colour):
    return {"ty": "fl", "c": static(colour), "o": static(100), "r": 1, "nm": "fill"}


def stroke(colour, width):
    return {"ty": "st", "c": static(colour), "o": static(100), "w": static(width), "lc": 2, "lj": 2, "nm": "stroke"}


def ellipse(x, y, w, h):
    return {"ty": "el", "p": static([x, y]), "s": static([w, h]), "d": 1, "nm": "ellipse"}


def rect(x, y, w, h, r):
    return {"ty": "rc", "p": static([x, y]), "s": static([w, h]), "r": static(r), "d": 1, "nm": "rect"}


def path(points, closed=True):
    zero = [[0, 0] for _ in points]
    return {"ty": "sh", "ks": static({"i": zero, "o": zero, "v": [list(p) for p in points], "c": closed}),
            "d": 1, "nm": "path"}


def group(items, name="g"):
    return {"ty": "gr", "nm": name, "it": items + [transform()]}


def layer(name, shapes, position=(0, 0), rotation=None, opacity=None, pos_keys=None, scale_keys=None):
    ks = {
        "o": opacity if opacity is not None else static(100),
        "r": rotation if rotation is not None else static(0),
        "p": pos_keys if pos_keys is not None else static([position[0], position[1], 0]),
        "a": static([0, 0, 0]),
        "s": scale_keys if scale_keys is not None else static([100, 100, 100]),
    }
    return {"ddd": 0, "ty": 4, "nm": name, "sr": 1, "ao": 0, "ip": 0, "op": FRAMES, "st": 0, "bm": 0,
            "ks": ks, "shapes": shapes}


# ---- the pieces, each a list of layers (first on top)

def sun(x, y, radius):
    rays = []
    for i in range(8):
        a = i * math.pi / 4
        r1, r2 = radius + 6, radius + 16
        rays.append(group([path([(r1 * math.cos(a), r1 * math.sin(a)), (r2 * math.cos(a), r2 * math.sin(a))],
                                closed=False), stroke(SUN_RAY, 5)], "ray"))
    turning = animated([(0, [0]), (FRAMES, [45])], ease=False)
    pulse = animated([(0, [100, 100, 100]), (FRAMES // 2, [106, 106, 100]), (FRAMES, [100, 100, 100])])
    return [
        layer("sun", [group([ellipse(0, 0, radius * 2, radius * 2), fill(SUN)], "disc")], (x, y), scale_keys=pulse),
        layer("rays", rays, (x, y), rotation=turning),
    ]


def moon(x, y, radius, stars=True):
    # A crescent: the outer circle's arc and an inner circle's arc back.
    pts = []
    steps = 28
    for i in range(steps + 1):
        a = math.radians(60 + i * 240 / steps)
        pts.append((radius * math.cos(a), radius * math.sin(a)))
    inner_cx, inner_r = radius * 0.45, radius * 0.82
    # Back along the inner circle, from the lower tip to the upper one.
    tip_lo, tip_hi = pts[-1], pts[0]
    a_lo = math.atan2(tip_lo[1], tip_lo[0] - inner_cx)
    a_hi = math.atan2(tip_hi[1], tip_hi[0] - inner_cx)
    if a_lo < a_hi:
        a_lo += 2 * math.pi
    for i in range(1, steps):
        a = a_lo + (a_hi - a_lo) * i / steps
        pts.append((inner_cx + inner_r * math.cos(a), inner_r * math.sin(a)))
    out = [layer("moon", [group([path(pts), fill(MOON)], "crescent")], (x, y),
                 rotation=animated([(0, [-4]), (FRAMES // 2, [4]), (FRAMES, [-4])]))]
    if stars:
        spots = ((x + radius + 14, y - radius, 5, 0), (x - radius - 6, y - radius + 4, 4, 30),
                 (x + radius + 4, y + radius - 2, 3, 60))
        for i, (sx, sy, size, phase) in enumerate(spots):
            bright, dim = ([100], [30]) if phase == 0 else ([30], [100])
            twinkle = animated([(0, bright), (45, dim), (FRAMES, bright)])
            out.append(layer("star%d" % i, [group([ellipse(0, 0, size, size), fill(STAR)], "star")], (sx, sy), opacity=twinkle))
    return out


def cloud(x, y, scale, colour, drift=6, name="cloud"):
    s = scale
    shapes = [group([
        ellipse(-18 * s, 6 * s, 36 * s, 30 * s),
        ellipse(4 * s, -6 * s, 46 * s, 44 * s),
        ellipse(24 * s, 8 * s, 30 * s, 26 * s),
        rect(2 * s, 14 * s, 76 * s, 22 * s, 11 * s),
        fill(colour)], name)]
    move = animated([(0, [x - drift / 2, y, 0]), (FRAMES // 2, [x + drift / 2, y, 0]), (FRAMES, [x - drift / 2, y, 0])])
    return [layer(name, shapes, pos_keys=move)]


def falling(kind, count, top, bottom, left, right, speed_frames):
    """Rain drops (short slanted lines) or snow flakes (dots), staggered."""
    out = []
    span = right - left
    for i in range(count):
        x = left + span * (i + 0.5) / count
        # Neighbours start far apart in their fall.
        delay = speed_frames * ((i * 3) % count + (0.5 if i % 2 else 0)) / (count + 0.5)
        if kind == "rain":
            shape = group([path([(0, 0), (-3, 9)], closed=False), stroke(RAIN, 3)], "drop")
            dx = -6
        else:
            shape = group([ellipse(0, 0, 6, 6), fill(SNOW)], "flake")
            dx = 4 if i % 2 else -4
        # Each piece falls from top to bottom once per loop, starting at its own phase.
        keys = []
        frac = delay / speed_frames
        start = (x, top + (bottom - top) * frac)
        keys.append((0, [start[0] + dx * frac, start[1], 0]))
        t_hit = int(round((1 - frac) * speed_frames))
        if 0 < t_hit < FRAMES:
            keys.append((t_hit, [x + dx, bottom, 0]))
            keys.append((t_hit, [x, top, 0]))
        keys.append((FRAMES, [start[0] + dx * frac, start[1], 0]))
        # Keyframes at the same frame make a jump back to the top.
        pos = {"a": 1, "k": []}
        for (t, v), (_, nxt) in zip(keys, keys[1:]):
            pos["k"].append({"t": t, "s": v, "e": nxt, "i": {"x": [1], "y": [1]}, "o": {"x": [0], "y": [0]}})
        pos["k"].append({"t": FRAMES})
        out.append(layer("%s%d" % (kind, i), [shape], pos_keys=pos))
    return out


def fog(top, lines=3):
    out = []
    for i in range(lines):
        y = top + i * 14
        w = 90 - (i % 2) * 20
        shift = 8 if i % 2 else -8
        move = animated([(0, [75 - shift, y, 0]), (FRAMES // 2, [75 + shift, y, 0]), (FRAMES, [75 - shift, y, 0])])
        out.append(layer("fog%d" % i, [group([rect(0, 0, w, 7, 3.5), fill(FOG)], "line")], pos_keys=move))
    return out


def bolt(x, y):
    pts = [(4, -26), (-12, 2), (0, 2), (-6, 26), (14, -6), (2, -6), (10, -26)]
    flash = {"a": 1, "k": []}
    steps = [(0, 0), (20, 0), (22, 100), (28, 100), (30, 0), (34, 0), (36, 100), (42, 100), (44, 0), (FRAMES, 0)]
    for (t, v), (_, nxt) in zip(steps, steps[1:]):
        flash["k"].append({"t": t, "s": [v], "e": [nxt], "i": {"x": [1], "y": [1]}, "o": {"x": [0], "y": [0]}})
    flash["k"].append({"t": FRAMES})
    return [layer("bolt", [group([path(pts), fill(BOLT)], "bolt")], (x, y), opacity=flash)]


def behind(is_day, x, y, r):
    return sun(x, y, r) if is_day else moon(x, y, r, stars=False)


# ---- the sixteen scenes

def scene(name, layers):
    for i, l in enumerate(layers):
        l["ind"] = i + 1
    return {"v": "5.7.4", "fr": FPS, "ip": 0, "op": FRAMES, "w": W, "h": H, "nm": name, "ddd": 0,
            "assets": [], "layers": layers}


def scenes():
    out = {}
    out["clear_day"] = sun(75, 75, 30)
    out["clear_night"] = moon(75, 75, 34)
    for day in (True, False):
        suffix = "day" if day else "night"
        front = CLOUD_DAY if day else CLOUD_NIGHT
        back = CLOUD_DAY_BACK if day else CLOUD_NIGHT_BACK
        out["partly_cloudy_" + suffix] = cloud(66, 88, 1.0, front) + behind(day, 92, 58, 22 if day else 24)
        out["overcast_" + suffix] = (cloud(62, 84, 1.0, front, name="front") + cloud(88, 62, 0.8, back, drift=10, name="back")
                                     + behind(day, 100, 46, 14 if day else 16))
        out["fog_" + suffix] = fog(98) + behind(day, 75, 62, 24 if day else 28)
        out["overcast_%s_rain" % suffix] = (cloud(66, 64, 1.0, front) + behind(day, 96, 38, 14 if day else 16)
                                            + falling("rain", 5, 100, 136, 40, 108, 30))
        out["extreme_%s_rain" % suffix] = (cloud(66, 62, 1.05, CLOUD_DARK) + behind(day, 98, 34, 14 if day else 16)
                                           + falling("rain", 9, 96, 140, 34, 114, 18))
        out["overcast_%s_snow" % suffix] = (cloud(66, 64, 1.0, front) + behind(day, 96, 38, 14 if day else 16)
                                            + falling("snow", 6, 100, 140, 40, 110, 60))
        out["thunderstorms_%s_rain" % suffix] = (bolt(78, 112) + cloud(66, 60, 1.05, CLOUD_DARK)
                                                 + behind(day, 98, 32, 14 if day else 16)
                                                 + falling("rain", 6, 96, 140, 34, 114, 22))
    return out


def rounded(value):
    """Numbers to two decimals, to keep the files small."""
    if isinstance(value, float):
        r = round(value, 2)
        return int(r) if r == int(r) else r
    if isinstance(value, list):
        return [rounded(v) for v in value]
    if isinstance(value, dict):
        return {k: rounded(v) for k, v in value.items()}
    return value


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "app/assets/weather"
    os.makedirs(target, exist_ok=True)
    made = scenes()
    assert len(made) == 16, len(made)
    for name, layers in sorted(made.items()):
        with open(os.path.join(target, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(rounded(scene(name, layers)), f, separators=(",", ":"))
            f.write("\n")
    with open(os.path.join(target, "weather.qrc"), "w", encoding="utf-8") as f:
        f.write('<RCC>\n  <qresource prefix="/assets/weather">\n')
        for name in sorted(made):
            f.write("    <file>%s.json</file>\n" % name)
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
