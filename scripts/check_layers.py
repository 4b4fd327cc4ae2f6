#!/usr/bin/env python3
"""Checks that the code keeps its layers.

Reads every `#include "..."` of app/, core/, l10n/ and feature/ and fails on
an edge the table forbids:

  core    core/ and l10n/            -> core
  kit     app/{cubit,keyboard,kit,navigation,overlay,platform,theme}/
                                     -> core, kit
  feature feature/<name>/            -> core, kit, itself, and another
                                        feature's public/ folder when
                                        CMakeLists.txt lists that feature as
                                        used (OKLAVO_FEATURES "name:used,...")
  app     app/bootstrap, app/composition, app/root, app/qml, app/*.cpp
                                     -> everything

The QML modules follow the same table: a feature's QML may import the kit
(Oklavo.Kit), its own module and the modules of the features it lists;
the kit's QML imports no feature and not the app (Oklavo.App).

Usage: check_layers.py [root]     (root defaults to the checkout)
       check_layers.py --self-test
"""
import os
import re
import sys
import tempfile

KIT_DIRS = {"cubit", "keyboard", "kit", "navigation", "overlay", "platform", "theme"}
APP_DIRS = {"bootstrap", "composition", "root", "qml"}
CHECKED = ("app", "core", "l10n", "feature")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
QML_IMPORT = re.compile(r'^\s*import\s+(Oklavo\.[\w.]+)', re.M)


def feature_uri(name):
    """point_of_sale_login -> Oklavo.Feature.PointOfSaleLogin"""
    return "Oklavo.Feature." + "".join(w[:1].upper() + w[1:] for w in name.split("_"))


def qml_allowed(src, uri, features):
    layer, name = src
    if layer == "app":
        return True
    if uri == "Oklavo.Kit":
        return True
    if layer == "feature" and uri.startswith("Oklavo.Feature."):
        return uri in {feature_uri(n) for n in features.get(name, set()) | {name}}
    return False


def read_features(root):
    """name -> set of features whose public headers it may include."""
    text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    m = re.search(r"set\(OKLAVO_FEATURES\s+(.*?)\)", text, re.S)
    if not m:
        raise SystemExit("CMakeLists.txt: no OKLAVO_FEATURES list")
    features = {}
    for entry in re.findall(r'"([^"]+)"', m.group(1)):
        name, _, uses = entry.partition(":")
        features[name] = {u for u in uses.split(",") if u}
    return features


def layer_of(path):
    """(layer, feature name or None) of a path relative to the root, or None when unknown."""
    parts = path.split("/")
    top = parts[0]
    if top in ("core", "l10n"):
        return ("core", None)
    if top == "feature":
        return ("feature", parts[1]) if len(parts) > 2 else None
    if top == "app":
        if len(parts) == 2:
            return ("app", None)
        if parts[1] in KIT_DIRS:
            return ("kit", None)
        if parts[1] in APP_DIRS:
            return ("app", None)
    return None


def allowed(src, dst, target, features):
    layer, name = src
    dlayer, dname = dst
    if layer == "app":
        return True
    if layer == "core":
        return dlayer == "core"
    if layer == "kit":
        return dlayer in ("core", "kit")
    # A feature.
    if dlayer in ("core", "kit"):
        return True
    if dlayer == "feature":
        if dname == name:
            return True
        return dname in features.get(name, set()) and target.split("/")[2] == "public"
    return False


def check(root):
    features = read_features(root)
    problems = []
    for top in CHECKED:
        base = os.path.join(root, top)
        for folder, _, files in os.walk(base):
            for f in sorted(files):
                if f.endswith(".qml"):
                    full = os.path.join(folder, f)
                    rel = os.path.relpath(full, root).replace(os.sep, "/")
                    src = layer_of(rel)
                    if src is None:
                        problems.append(f"{rel}: the folder is in no layer of the table")
                        continue
                    text = open(full, encoding="utf-8", errors="replace").read()
                    for uri in QML_IMPORT.findall(text):
                        if not qml_allowed(src, uri, features):
                            problems.append(f"{rel}: {src[0]} may not import {uri}")
                    continue
                if not f.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(folder, f)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                src = layer_of(rel)
                if src is None:
                    problems.append(f"{rel}: the folder is in no layer of the table")
                    continue
                if src[0] == "feature" and src[1] not in features:
                    problems.append(f"{rel}: feature '{src[1]}' is not listed in OKLAVO_FEATURES")
                    continue
                text = open(full, encoding="utf-8", errors="replace").read()
                for target in INCLUDE.findall(text):
                    if target.split("/")[0] not in CHECKED:
                        continue
                    dst = layer_of(target)
                    if dst is None:
                        problems.append(f"{rel}: includes {target}, which is in no layer")
                    elif not allowed(src, dst, target, features):
                        problems.append(f"{rel}: {src[0]} may not include {target}")
    return problems


def self_test():
    cases = [
        # (file, its text, expected to pass)
        ("core/a.h", '#include "core/b.h"\n#include "l10n/t.h"\n', True),
        ("core/a.cpp", '#include "app/navigation/app_navigator.h"\n', False),
        ("core/a.cpp", '#include "feature/login/public/x.h"\n', False),
        ("l10n/a.h", '#include "app/kit/x.h"\n', False),
        ("app/kit/a.cpp", '#include "core/x.h"\n#include "app/theme/t.h"\n', True),
        ("app/kit/a.cpp", '#include "app/root/application_root.h"\n', False),
        ("app/kit/a.cpp", '#include "feature/login/public/x.h"\n', False),
        ("feature/login/a.cpp", '#include "app/kit/x.h"\n#include "feature/login/cubit/c.h"\n', True),
        ("feature/login/a.cpp", '#include "feature/splash/public/first_route.h"\n', True),
        ("feature/login/a.cpp", '#include "feature/splash/cubit/splash_cubit.h"\n', False),
        ("feature/login/a.cpp", '#include "feature/basket/public/x.h"\n', False),
        ("feature/login/a.cpp", '#include "app/composition/injection.h"\n', False),
        ("feature/other/a.cpp", '#include "core/x.h"\n', False),
        ("app/composition/a.cpp", '#include "feature/basket/cubit/basket_cubit.h"\n', True),
        ("app/mystery/a.cpp", '#include "core/x.h"\n', False),
        ("core/a.cpp", '#include "moc_a.cpp"\n#include <QString>\n', True),
        ("feature/login/view/A.qml", 'import QtQuick\nimport Oklavo.Kit\nimport Oklavo.Feature.Login\n', True),
        ("feature/login/view/A.qml", 'import Oklavo.Feature.Splash\n', True),
        ("feature/login/view/A.qml", 'import Oklavo.Feature.Basket\n', False),
        ("feature/login/view/A.qml", 'import Oklavo.App\n', False),
        ("app/kit/qml/A.qml", 'import Oklavo.Feature.Login\n', False),
        ("app/qml/Root.qml", 'import Oklavo.Feature.Login\nimport Oklavo.App\n', True),
    ]
    failures = 0
    for path, text, passes in cases:
        with tempfile.TemporaryDirectory() as root:
            with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
                f.write('set(OKLAVO_FEATURES\n  "splash"\n  "basket"\n  "login:splash")\n')
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full))
            with open(full, "w") as f:
                f.write(text)
            problems = check(root)
            if (not problems) != passes:
                failures += 1
                print(f"FAIL {path} {text!r}: expected {'pass' if passes else 'a problem'}, got {problems}")
    print(f"{len(cases) - failures}/{len(cases)} cases as expected")
    return 1 if failures else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layers")
        return 1
    print("layers hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
