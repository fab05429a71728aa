#!/usr/bin/python3
"""The winget and Scoop manifests make package writes, read as the package
managers read them: well-formed YAML and JSON, every field winget's 1.6.0
schemas require (version, installer and defaultLocale manifests) with the
form they give it, the hashes those of the zips and of SHA256SUMS, and the
nested program in its zip, built for the architecture the manifest names.

Usage: manifests.py PACKAGES_DIR. Exit 0 when all holds, 1 with the faults
on stderr, 77 (skipped) with no PACKAGES_DIR.
"""
import hashlib
import json
import os
import re
import struct
import sys
import zipfile

import yaml

# winget's 1.6.0 schemas: the fields each manifest requires and the form
# the schema gives them (None: a non-empty string will do).
ID = r"^[^.\s\\/:*?\"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?\"<>|\x01-\x1f]{1,32}){1,7}$"
VERSION = r"^[^\\/:*?\"<>|\x01-\x1f]{1,128}$"
LOCALE = r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$"
URL = r"^[Hh][Tt][Tt][Pp][Ss]?://.+$"
SHA256 = r"^[A-Fa-f0-9]{64}$"
REQUIRED = {
    "version": {
        "PackageIdentifier": ID,
        "PackageVersion": VERSION,
        "DefaultLocale": LOCALE,
        "ManifestType": r"^version$",
        "ManifestVersion": r"^1\.6\.0$",
    },
    "installer": {
        "PackageIdentifier": ID,
        "PackageVersion": VERSION,
        "Installers": list,
        "ManifestType": r"^installer$",
        "ManifestVersion": r"^1\.6\.0$",
    },
    "defaultLocale": {
        "PackageIdentifier": ID,
        "PackageVersion": VERSION,
        "PackageLocale": LOCALE,
        "Publisher": r"^.{2,256}$",
        "PackageName": r"^.{2,256}$",
        "License": r"^.{3,512}$",
        "ShortDescription": r"^.{3,256}$",
        "ManifestType": r"^defaultLocale$",
        "ManifestVersion": r"^1\.6\.0$",
    },
}
INSTALLER_REQUIRED = {
    "Architecture": r"^(x86|x64|arm|arm64|neutral)$",
    "InstallerUrl": URL,
    "InstallerSha256": SHA256,
}
# What each package's architecture is, in winget's words and the PE
# header's machine field.
ARCHES = {"win64": ("x64", 0x8664), "win32": ("x86", 0x14C)}

faults = []


def fault(text):
    faults.append(text)


def check_fields(where, data, fields):
    if not isinstance(data, dict):
        fault(f"{where}: not a mapping")
        return
    for name, form in fields.items():
        if name not in data or data[name] is None:
            fault(f"{where}: no {name}")
        elif form is list:
            if not isinstance(data[name], list) or not data[name]:
                fault(f"{where}: {name} is not a non-empty list")
        elif not isinstance(data[name], str):
            fault(f"{where}: {name} is {data[name]!r}, not a string")
        elif not re.match(form, data[name]):
            fault(f"{where}: {name} {data[name]!r} is not of the form {form}")


def load_yaml(path):
    try:
        with open(path, encoding="utf-8") as f:
            return yaml.safe_load(f)
    except (OSError, yaml.YAMLError) as e:
        fault(f"{path}: {e}")
        return None


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def pe_machine(data):
    """The machine field of a PE file's header, or None."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    (offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[offset : offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, offset + 4)[0]


def zip_member(zip_path, member):
    """The bytes of member in the zip (None when it holds no such file)."""
    with zipfile.ZipFile(zip_path) as z:
        try:
            return z.read(member)
        except KeyError:
            return None


def main():
    if len(sys.argv) != 2 or not sys.argv[1]:
        print("no packages folder given (make package, then make test): skipped")
        return 77
    out = sys.argv[1]

    sums = {}
    with open(os.path.join(out, "SHA256SUMS")) as f:
        for line in f:
            digest, name = line.rstrip("\n").split("  ", 1)
            sums[name] = digest
    zips = {}
    for name in sums:
        m = re.match(r"^Pelvorin-(.+)-(win64|win32)\.zip$", name)
        if m:
            zips[m.group(2)] = (name, m.group(1))
    if not zips:
        fault("SHA256SUMS lists no Windows zip")
        return 1
    versions = {v for _, v in zips.values()}
    if len(versions) != 1:
        fault(f"the zips are of more than one version: {sorted(versions)}")
    version = sorted(versions)[0]
    for arch, (name, _) in zips.items():
        if sha256(os.path.join(out, name)) != sums[name]:
            fault(f"SHA256SUMS: {name}'s hash is not that of the file")

    # winget: the three files in <id>/<version>/, named after the id.
    winget = os.path.join(out, "winget")
    ids = os.listdir(winget) if os.path.isdir(winget) else []
    if len(ids) != 1:
        fault(f"{winget}: expected one package folder, found {ids}")
        return 1
    pkg = ids[0]
    folder = os.path.join(winget, pkg, version)
    paths = {
        "version": os.path.join(folder, f"{pkg}.yaml"),
        "installer": os.path.join(folder, f"{pkg}.installer.yaml"),
    }
    manifests = {kind: load_yaml(p) for kind, p in paths.items()}
    locale = (manifests["version"] or {}).get("DefaultLocale")
    paths["defaultLocale"] = os.path.join(folder, f"{pkg}.locale.{locale}.yaml")
    manifests["defaultLocale"] = load_yaml(paths["defaultLocale"])
    others = set(os.listdir(folder)) - {os.path.basename(p) for p in paths.values()}
    if others:
        fault(f"{folder}: files no manifest names: {sorted(others)}")
    for kind, data in manifests.items():
        if data is None:
            continue
        check_fields(paths[kind], data, REQUIRED[kind])
        if data.get("PackageIdentifier") != pkg:
            fault(f"{paths[kind]}: PackageIdentifier {data.get('PackageIdentifier')!r} is not {pkg!r}")
        if data.get("PackageVersion") != version:
            fault(f"{paths[kind]}: PackageVersion {data.get('PackageVersion')!r} is not the zips' {version!r}")
    if manifests["defaultLocale"] and manifests["defaultLocale"].get("PackageLocale") != locale:
        fault(f"{paths['defaultLocale']}: PackageLocale is not the DefaultLocale {locale!r}")

    inst = manifests["installer"] or {}
    seen = set()
    for i, entry in enumerate(inst.get("Installers") or []):
        where = f"{paths['installer']}: installer {i + 1}"
        check_fields(where, entry, INSTALLER_REQUIRED)
        if not isinstance(entry, dict):
            continue
        field = lambda name: entry.get(name, inst.get(name))  # noqa: E731
        if field("InstallerType") != "zip":
            fault(f"{where}: InstallerType is {field('InstallerType')!r}, not zip")
        if field("NestedInstallerType") != "portable":
            fault(f"{where}: NestedInstallerType is {field('NestedInstallerType')!r}, not portable")
        arch = next((a for a, (w, _) in ARCHES.items() if w == entry.get("Architecture")), None)
        if arch is None or arch not in zips:
            fault(f"{where}: Architecture {entry.get('Architecture')!r} has no zip")
            continue
        if arch in seen:
            fault(f"{where}: a second installer for {entry['Architecture']}")
        seen.add(arch)
        name = zips[arch][0]
        url = str(entry.get("InstallerUrl", ""))
        if url.rsplit("/", 1)[-1] != name:
            fault(f"{where}: InstallerUrl {url!r} does not lead to {name}")
        if str(entry.get("InstallerSha256", "")).lower() != sums[name]:
            fault(f"{where}: InstallerSha256 is not {name}'s hash in SHA256SUMS")
        files = field("NestedInstallerFiles")
        if not isinstance(files, list) or not files:
            fault(f"{where}: no NestedInstallerFiles")
            continue
        for f in files:
            rel = f.get("RelativeFilePath") if isinstance(f, dict) else None
            if not isinstance(rel, str) or not rel:
                fault(f"{where}: a nested file with no RelativeFilePath")
                continue
            alias = f.get("PortableCommandAlias")
            if not isinstance(alias, str) or not re.match(r"^\S{1,40}$", alias):
                fault(f"{where}: {rel}: PortableCommandAlias {alias!r} is not a command name")
            data = zip_member(os.path.join(out, name), rel.replace("\\", "/"))
            if data is None:
                fault(f"{where}: RelativeFilePath {rel!r} is not in {name}")
            elif pe_machine(data) != ARCHES[arch][1]:
                fault(f"{where}: {rel} in {name} is not a {entry['Architecture']} Windows program")
    missing = set(zips) - seen
    if missing:
        fault(f"{paths['installer']}: no installer for the zips of {sorted(missing)}")

    # Scoop: the win64 zip.
    scoop = os.path.join(out, "scoop", "pelvorin.json")
    try:
        with open(scoop, encoding="utf-8") as f:
            app = json.load(f)
    except (OSError, ValueError) as e:
        fault(f"{scoop}: {e}")
        app = None
    if isinstance(app, dict):
        for name in ("version", "description", "homepage", "license"):
            if not isinstance(app.get(name), str) or not app[name]:
                fault(f"{scoop}: no {name}")
        if app.get("version") != version:
            fault(f"{scoop}: version {app.get('version')!r} is not the zips' {version!r}")
        if not re.match(URL, str(app.get("homepage", ""))):
            fault(f"{scoop}: homepage is not a URL")
        x64 = (app.get("architecture") or {}).get("64bit") or {}
        name = zips.get("win64", (None,))[0]
        if name is None:
            fault(f"{scoop}: there is no win64 zip")
        else:
            url = str(x64.get("url", ""))
            if not re.match(URL, url) or url.rsplit("/", 1)[-1] != name:
                fault(f"{scoop}: architecture.64bit.url {url!r} does not lead to {name}")
            if str(x64.get("hash", "")).lower() != sums[name]:
                fault(f"{scoop}: architecture.64bit.hash is not {name}'s hash in SHA256SUMS")
            prefix = app.get("extract_dir", "")
            prefix = prefix + "/" if prefix else ""
            entries = []
            for key in ("bin", "shortcuts"):
                value = app.get(key)
                if not isinstance(value, list) or not value:
                    fault(f"{scoop}: no {key}")
                    continue
                for item in value:
                    entries.append((key, item[0] if isinstance(item, list) else item))
            for key, rel in entries:
                data = zip_member(os.path.join(out, name), prefix + str(rel).replace("\\", "/"))
                if data is None:
                    fault(f"{scoop}: {key} {rel!r} is not in {name} (under {prefix or 'its top'})")
                elif pe_machine(data) != ARCHES["win64"][1]:
                    fault(f"{scoop}: {key} {rel!r} is not an x64 Windows program")

    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        return 1
    arches = ", ".join(ARCHES[a][0] for a in sorted(seen))
    print(f"winget {pkg} {version} ({arches}) and Scoop pelvorin.json: every required field, hashes and files as in the zips")
    return 0


if __name__ == "__main__":
    sys.exit(main())
