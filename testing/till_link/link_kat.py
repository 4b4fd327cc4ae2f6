#!/usr/bin/env python3
"""Known answers of the till link's cryptography, computed apart from the C++.

Prints (or with --check FILE compares with FILE) a JSON document of fixed
inputs and the values the till must derive from them: the link keys, the
relay room id and claim verifier, the token fingerprint, envelope
signatures, the device token's encryption and the canonical text of JSON
values. HMAC and SHA-256 come from the standard library, HKDF and AES-GCM
from python3-cryptography; the canonical text is written by the small
encoder below (not json.dumps).
"""

import base64
import decimal
import hashlib
import hmac
import json
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

TAG = "oklavo-link/v1"
LABELS = {
    "signing_key": TAG + "|signing-key",
    "pairing_key": TAG + "|pairing-key",
    "standby_wake": TAG + "|standby-wake",
    "relay_room": TAG + "|relay-room",
    "relay_claim": TAG + "|relay-claim",
    "kdf_salt": TAG + "|kdf-salt",
    "token_enc_info": TAG + "|token-enc-info",
    "token_aad": TAG + "|token-aad",
}


def mac(key: str | bytes, message: str) -> bytes:
    if isinstance(key, str):
        key = key.encode()
    return hmac.new(key, message.encode(), hashlib.sha256).digest()


def b64url(raw: bytes) -> str:
    return base64.urlsafe_b64encode(raw).decode().rstrip("=")


def hkdf_key(device_id: str, secret: str) -> bytes:
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=LABELS["kdf_salt"].encode(),
                info=(LABELS["token_enc_info"] + "|" + device_id).encode()).derive(secret.encode())


# --- reference canonical encoder -------------------------------------------

def enc_string(s: str) -> str:
    out = ['"']
    for ch in s:
        o = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch in "\b\t\n\f\r":
            out.append({"\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r"}[ch])
        elif o < 0x20:
            out.append("\\u%04x" % o)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def enc_float(x: float) -> str:
    if x == 0:
        return "-0.0" if str(x).startswith("-") else "0.0"
    sign = "-" if x < 0 else ""
    d = decimal.Decimal(repr(abs(x)))  # repr: shortest round-trip digits
    _, digit_tuple, exp = d.normalize().as_tuple()
    digits = "".join(map(str, digit_tuple))
    k = len(digits)
    n = exp + k  # value = 0.digits * 10**n
    if k <= n <= 21:
        body = digits + "0" * (n - k) + ".0"
    elif 0 < n <= 21:
        body = digits[:n] + "." + digits[n:]
    elif -6 < n <= 0:
        body = "0." + "0" * (-n) + digits
    else:
        e = n - 1
        body = digits[0] + ("." + digits[1:] if k > 1 else "") + "e" + ("+" if e >= 0 else "-") + str(abs(e))
    return sign + body


def canonical(v) -> str:
    if isinstance(v, dict):
        items = sorted(v.items(), key=lambda kv: kv[0].encode("utf-16-be"))
        return "{" + ",".join(enc_string(k) + ":" + canonical(x) for k, x in items) + "}"
    if isinstance(v, list):
        return "[" + ",".join(canonical(x) for x in v) + "]"
    if isinstance(v, bool):
        return "true" if v else "false"
    if v is None:
        return "null"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return enc_float(v)
    return enc_string(v)


# --- the vectors ------------------------------------------------------------

DEVICE = "slave-7f3a"
MASTER = "master-01"
TOKEN = "T0kenT0kenT0kenT0kenT0kenT0kenT0kenT0kenT0k"  # 43 characters
SECRET = "qrSecretqrSecretqrSecretqrSecretqrSecretqrS"  # 43 characters
TURKISH_DEVICE = "kasa-ğüşiöç-2"

CANONICAL_INPUTS = [
    '{"b":1,"a":{"d":[{"z":1,"y":2}],"c":3}}',
    '{"a":1,"B":2,"_":3,"A":[]}',
    '{"\\ud83d\\ude00":1,"\\uffff":2,"\\ue000":3,"z":4}',
    '{"n":[5,5.0,-0.0,100.0,1e21,1e20,123456789012345678901.0,1e-6,1e-7,0.1,1.5e-10,-2.5e+30,3.14159,9007199254740993]}',
    '{"s":"q\\"b\\\\ \\b\\t\\n\\f\\r \\u0001\\u001f\\u007f é€😀 /"}',
    '{"big":9223372036854775807,"neg":-9223372036854775808,"u":18446744073709551615}',
    '{"t":true,"f":false,"z":null,"e":{},"l":[]}',
]

ENVELOPES = [
    {"type": "API_REQUEST", "direction": "s2m", "request_id": "req-1", "counter": 1734600000000,
     "payload": '{"path":"/api/sales","method":"POST","body":{"total":125.5,"lines":[{"qty":2,"price":62.75}]}}'},
    {"type": "PING", "direction": "m2s", "request_id": None, "counter": 9007199254740993, "payload": "{}"},
    {"type": "PAIR", "direction": "s2m", "request_id": "pair-9", "counter": 1, "payload": "{}", "key": "pairing"},
]


def signing_string(e, payload) -> str:
    return "\n".join([TAG, e["direction"], e["type"], e["request_id"] or "", DEVICE, str(e["counter"]),
                      canonical(payload)])


def vectors() -> dict:
    device_key = mac(TOKEN, LABELS["signing_key"] + "|" + MASTER + "|" + DEVICE)
    pairing_key = mac(SECRET, LABELS["pairing_key"] + "|" + DEVICE)
    derivations = []
    for device in (DEVICE, TURKISH_DEVICE):
        derivations.append({
            "device_id": device,
            "master_id": MASTER,
            "token": TOKEN,
            "secret": SECRET,
            "device_key": mac(TOKEN, LABELS["signing_key"] + "|" + MASTER + "|" + device).hex(),
            "pairing_key": mac(SECRET, LABELS["pairing_key"] + "|" + device).hex(),
            "pairing_encryption_key": hkdf_key(device, SECRET).hex(),
            "standby_wake_key": mac(SECRET, LABELS["standby_wake"] + "|" + device).hex(),
            "relay_room_id": b64url(mac(SECRET, LABELS["relay_room"] + "|" + device)),
            "relay_verifier": b64url(mac(SECRET, LABELS["relay_claim"] + "|" + device)),
            "token_fingerprint": hashlib.sha256(TOKEN.encode()).hexdigest()[:12],
        })
    envelopes = []
    for e in ENVELOPES:
        payload = json.loads(e["payload"])
        key = pairing_key if e.get("key") == "pairing" else device_key
        sig = base64.b64encode(hmac.new(key, signing_string(e, payload).encode(), hashlib.sha256).digest()).decode()
        envelopes.append({**{k: e[k] for k in ("type", "direction", "request_id", "counter", "payload")},
                          "device_id": DEVICE, "key": key.hex(), "signing_string": signing_string(e, payload),
                          "sig": sig})
    ciphers = []
    for device, request_id, nonce in ((DEVICE, "pair-9", bytes(range(12))), (TURKISH_DEVICE, None, bytes(range(200, 212)))):
        key = hkdf_key(device, SECRET)
        aad = (LABELS["token_aad"] + "|" + device + "|" + (request_id or "")).encode()
        token_enc = b64url(nonce + AESGCM(key).encrypt(nonce, TOKEN.encode(), aad))
        ciphers.append({"device_id": device, "request_id": request_id, "key": key.hex(), "nonce": nonce.hex(),
                        "token": TOKEN, "token_enc": token_enc})
    canon = [{"input": text, "canonical": canonical(json.loads(text))} for text in CANONICAL_INPUTS]
    return {"labels": LABELS, "derivations": derivations, "envelopes": envelopes, "token_cipher": ciphers,
            "canonical": canon}


def main() -> int:
    text = json.dumps(vectors(), indent=1, ensure_ascii=False) + "\n"
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != text:
                print("known answers differ from " + sys.argv[2] + "; regenerate with link_kat.py", file=sys.stderr)
                return 1
        print("known answers match")
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
