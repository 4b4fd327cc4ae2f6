#!/usr/bin/env python3
"""A signed stand-in installer for a try-out's self-update (scripts/run).

    make_update_installer.py FOLDER PUBLISHER VERSION

Makes, once, in FOLDER a signing root of its own ("root.pem") and a code
signing certificate for PUBLISHER under it, then writes
FOLDER/OklavoSetup-VERSION.exe: a small valid Windows program file signed
with that certificate (osslsigncode), as a real installer is signed by the
publisher. A till built with OKLAVO_UPDATE_SIGNING_ROOT=FOLDER/root.pem and
OKLAVO_UPDATE_PUBLISHER=PUBLISHER accepts it; any other till rejects it.
Prints the installer's path.
"""
import os
import struct
import subprocess
import sys


def program_file(payload: bytes) -> bytes:
    """One section of code ("ret") followed by `payload` (PE32+, x86-64)."""
    align = 0x200
    raw = ((1 + len(payload) + align - 1) // align) * align
    data = bytearray(align + raw)
    data[0:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, 0x40)
    pe = 0x40
    data[pe:pe + 4] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", data, pe + 4, 0x8664, 1, 0, 0, 0, 240, 0x0022)
    opt = pe + 24
    struct.pack_into("<H", data, opt, 0x20B)
    struct.pack_into("<I", data, opt + 4, raw)
    struct.pack_into("<I", data, opt + 16, 0x1000)
    struct.pack_into("<I", data, opt + 20, 0x1000)
    struct.pack_into("<Q", data, opt + 24, 0x140000000)
    struct.pack_into("<I", data, opt + 32, 0x1000)
    struct.pack_into("<I", data, opt + 36, align)
    struct.pack_into("<H", data, opt + 40, 6)
    struct.pack_into("<H", data, opt + 48, 6)
    image = 0x1000 + ((raw + 0xFFF) // 0x1000) * 0x1000
    struct.pack_into("<I", data, opt + 56, image)
    struct.pack_into("<I", data, opt + 60, align)
    struct.pack_into("<H", data, opt + 68, 3)
    struct.pack_into("<H", data, opt + 70, 0x8160)
    struct.pack_into("<QQQQ", data, opt + 72, 0x100000, 0x1000, 0x100000, 0x1000)
    struct.pack_into("<I", data, opt + 108, 16)
    section = opt + 240
    data[section:section + 5] = b".text"
    struct.pack_into("<IIII", data, section + 8, 1 + len(payload), 0x1000, raw, align)
    struct.pack_into("<I", data, section + 36, 0x60000020)
    data[align] = 0xC3
    data[align + 1:align + 1 + len(payload)] = payload
    return bytes(data)


def run(folder, *arguments):
    subprocess.run(arguments, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder, publisher, version = sys.argv[1], sys.argv[2], sys.argv[3]
    if not version or any(not (c.isalnum() or c in ".-+") for c in version):
        print("make_update_installer: the version holds only letters, digits, dots, hyphens and plus signs",
              file=sys.stderr)
        return 2
    os.makedirs(folder, mode=0o700, exist_ok=True)
    if not os.path.exists(os.path.join(folder, "publisher.pem")):
        with open(os.path.join(folder, "leaf.ext"), "w", encoding="ascii") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
        run(folder, "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key", "-out",
            "root.pem", "-subj", "/CN=Oklavo Try-out Update Root", "-days", "365", "-addext",
            "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        run(folder, "openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "publisher.key", "-out",
            "publisher.csr", "-subj", "/CN=" + publisher)
        run(folder, "openssl", "x509", "-req", "-in", "publisher.csr", "-CA", "root.pem", "-CAkey", "root.key",
            "-CAcreateserial", "-out", "publisher.pem", "-days", "365", "-extfile", "leaf.ext")
    unsigned = os.path.join(folder, "unsigned.exe")
    with open(unsigned, "wb") as f:
        f.write(program_file(("Oklavo " + version + " try-out installer").encode("ascii") * 64))
    installer = os.path.join(folder, "OklavoSetup-" + version + ".exe")
    if os.path.exists(installer):
        os.remove(installer)
    run(folder, "osslsigncode", "sign", "-certs", "publisher.pem", "-key", "publisher.key", "-h", "sha256", "-n",
        "Oklavo", "-in", unsigned, "-out", installer)
    os.remove(unsigned)
    print(installer)
    return 0


if __name__ == "__main__":
    sys.exit(main())
