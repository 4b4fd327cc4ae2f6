#!/bin/sh
# Signed copies of a program for the signature test: a test root (also as
# root.der, which the test adds to the Wine prefix's trusted roots), the
# publisher and another publisher under it, the publisher's name under a
# foreign root; plus the program unsigned and a signed copy changed after
# signing. Needs openssl and osslsigncode (scripts/bootstrap).
set -eu
program="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > leaf.ext
root() {
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -subj "/CN=$2" -days 30 \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
leaf() {
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$3" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" -days 30 \
    -extfile leaf.ext 2>/dev/null
}
root root "Oklavo Test Root"
root foreignroot "Someone Else Root"
leaf publisher root "Oklavo Test Publisher"
leaf other root "Another Publisher"
leaf foreign foreignroot "Oklavo Test Publisher"
openssl x509 -in root.pem -outform DER -out root.der
cp "$program" unsigned.exe
for who in publisher other foreign; do
  osslsigncode sign -certs "$who.pem" -key "$who.key" -h sha256 -n Oklavo -in unsigned.exe -out "$who.exe" >/dev/null
done
# One byte of the code changed after signing.
cp publisher.exe tampered.exe
printf 'X' | dd of=tampered.exe bs=1 seek=1100 conv=notrunc 2>/dev/null
printf 'not a program' > text.exe
